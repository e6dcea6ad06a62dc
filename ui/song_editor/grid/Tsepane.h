#pragma once
// The panes of the grid's lines: the title pane on the left and the data pane on the right of every
// row except the separator and the group titles.
#include <string>

#include "ui/song_editor/grid/Tsegridgeometry.h"
#include "ui/song_editor/grid/Tseline.h"

class TMidiTrack;
class TSECanvas;
class TSEGridGeometry;
class TSong;

class TSEPane {
public:
    TSEPane(TSong* song, const TSEGridGeometry* grid) : song_(song), grid_(grid) {}
    virtual ~TSEPane() = default;
    TSEPane(const TSEPane&) = delete;
    TSEPane& operator=(const TSEPane&) = delete;

    // The measure grid: grey beat lines, the bottom line and each measure's right edge.
    virtual void Draw(TSECanvas& canvas);

    TSERect rect;

protected:
    TSong* song_;
    const TSEGridGeometry* grid_;
};

// The title of a fixed row ("Measure", "Text Track", "Scale Progress", "Chord Progress").
class TSEPaneTopTitle : public TSEPane {
public:
    TSEPaneTopTitle(TSong* song, const TSEGridGeometry* grid, const char* title) : TSEPane(song, grid), title_(title) {}
    void Draw(TSECanvas& canvas) override;

private:
    const char* title_;
};

class TSEPaneMeasureT : public TSEPaneTopTitle {
public:
    TSEPaneMeasureT(TSong* song, const TSEGridGeometry* grid) : TSEPaneTopTitle(song, grid, "Measure") {}
};
class TSEPaneTextT : public TSEPaneTopTitle {
public:
    TSEPaneTextT(TSong* song, const TSEGridGeometry* grid) : TSEPaneTopTitle(song, grid, "Text Track") {}
};
class TSEPaneScaleT : public TSEPaneTopTitle {
public:
    TSEPaneScaleT(TSong* song, const TSEGridGeometry* grid) : TSEPaneTopTitle(song, grid, "Scale Progress") {}
};
class TSEPaneChordT : public TSEPaneTopTitle {
public:
    TSEPaneChordT(TSong* song, const TSEGridGeometry* grid) : TSEPaneTopTitle(song, grid, "Chord Progress") {}
};

// Measure numbers, time signatures, measure boxes and the "*" end cell.
class TSEPaneMeasureD : public TSEPane {
public:
    using TSEPane::TSEPane;
    void Draw(TSECanvas& canvas) override;
};

// The grid and the song's texts.
class TSEPaneTextD : public TSEPane {
public:
    using TSEPane::TSEPane;
    void Draw(TSECanvas& canvas) override;
};

// The grid and the placed scale scenes.
class TSEPaneScaleD : public TSEPane {
public:
    using TSEPane::TSEPane;
    void Draw(TSECanvas& canvas) override;
};

// The grid and the placed chord scenes.
class TSEPaneChordD : public TSEPane {
public:
    using TSEPane::TSEPane;
    void Draw(TSECanvas& canvas) override;
};

// A pane of one track (not owned).
class TSEPaneTrk : public TSEPane {
public:
    TSEPaneTrk(TSong* song, const TSEGridGeometry* grid, TMidiTrack* track) : TSEPane(song, grid), track_(track) {}
    // The track's name, empty without a track.
    virtual std::string GetTrackName() const;
    TMidiTrack* Track() const { return track_; }

protected:
    TMidiTrack* track_;
};

// The track title: the name, the channel box and the two mark boxes.
class TSEPaneTrkT : public TSEPaneTrk {
public:
    using TSEPaneTrk::TSEPaneTrk;
    void Draw(TSECanvas& canvas) override;

private:
    // The "M" and "S" boxes left of the channel box.
    void DrawListenBoxes(TSECanvas& canvas);
};

class TSEPaneSequenceT : public TSEPaneTrkT {
public:
    using TSEPaneTrkT::TSEPaneTrkT;
};
class TSEPaneArrangeT : public TSEPaneTrkT {
public:
    using TSEPaneTrkT::TSEPaneTrkT;
};
class TSEPaneRhythmT : public TSEPaneTrkT {
public:
    using TSEPaneTrkT::TSEPaneTrkT;
};

// The grid and a mark on every step where a note of the track's phrase starts.
class TSEPaneSequenceD : public TSEPaneTrk {
public:
    using TSEPaneTrk::TSEPaneTrk;
    void Draw(TSECanvas& canvas) override;
};

// The grid and the scene blocks, coloured by the phrase's tone mode.
class TSEPaneArrangeD : public TSEPaneTrk {
public:
    using TSEPaneTrk::TSEPaneTrk;
    void Draw(TSECanvas& canvas) override;
};

// The grid and the rhythm scene blocks.
class TSEPaneRhythmD : public TSEPaneTrk {
public:
    using TSEPaneTrk::TSEPaneTrk;
    void Draw(TSECanvas& canvas) override;
};

// The grey of the beat lines.
inline constexpr int kSEGridGrey = 13421772;
