#pragma once
// The track rows below the separator, which scroll vertically.
#include <memory>

#include "ui/song_editor/grid/Tseline.h"
#include "ui/song_editor/grid/Tsepane.h"

class TArrangerTrack;
class TRhythmTrack;
class TSequencerTrack;

// A track row with a title pane and a data pane, both owned; its index is the track's position in
// the song's list of its kind, as the grid builds it.
class TSEScrLine : public TSELine {
public:
    TSEScrLine(std::unique_ptr<TSEPaneTrk> title, std::unique_ptr<TSEPaneTrk> data);
    void Draw(TSECanvas& canvas) override;
    void PlacePanes() override;
    TSEPaneTrk* TitlePane() const { return title_.get(); }
    TSEPaneTrk* DataPane() const { return data_.get(); }

private:
    std::unique_ptr<TSEPaneTrk> title_, data_;
};

class TSELineSequence : public TSEScrLine {
public:
    TSELineSequence(TSong* song, const TSEGridGeometry* grid, int trackIndex);
};

class TSELineArrange : public TSEScrLine {
public:
    TSELineArrange(TSong* song, const TSEGridGeometry* grid, int trackIndex);
};

class TSELineRhythm : public TSEScrLine {
public:
    TSELineRhythm(TSong* song, const TSEGridGeometry* grid, int trackIndex);
};
