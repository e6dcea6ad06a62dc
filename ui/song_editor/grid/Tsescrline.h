#pragma once
// The track rows below the separator, which scroll vertically.
#include <memory>

#include "ui/song_editor/grid/Tseline.h"
#include "ui/song_editor/grid/Tsepane.h"

class TArrangerTrack;
class TRhythmTrack;
class TSequencerTrack;

// A track row with a title pane and a data pane, both owned; its index is the track's position in
// the song's list of its kind (0 when it is not there).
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
    TSELineSequence(TSong* song, const TSEGridGeometry* grid, TSequencerTrack* track);
};

class TSELineArrange : public TSEScrLine {
public:
    TSELineArrange(TSong* song, const TSEGridGeometry* grid, TArrangerTrack* track);
};

class TSELineRhythm : public TSEScrLine {
public:
    TSELineRhythm(TSong* song, const TSEGridGeometry* grid, TRhythmTrack* track);
};
