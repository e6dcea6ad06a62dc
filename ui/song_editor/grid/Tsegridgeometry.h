#pragma once
// The song grid's arithmetic as plain numbers: steps to measures and x positions, what lies under
// a point, and the scene blocks the arranger and rhythm rows show. It reads the song and the
// grid's metrics and changes neither.
#include <string>
#include <vector>

#include "ui/common/Tcolors.h"
#include "ui/song_editor/grid/Tsegridmetrics.h"

class TArrangerTrack;
class TRhythmTrack;
class TSELines;
class TSong;

// A step as measure and offset inside it.
struct TSEMeasurePos {
    int measure = 0;
    int offset = 0;
    bool operator==(const TSEMeasurePos&) const = default;
};

// What lies under a point of the paint box.
enum class TSEHitResult : int {
    Nothing = 1,       // no line, or the separator
    MeasureBox = 2,    // the box of the measure that holds the step
    GroupTitle = 3,    // a group title line
    Title = 4,         // the title column (a track's name)
    ChannelBox = 5,    // a track's "Ch" box
    FirstMark = 6,     // a track's "Ac" box
    SecondMark = 7,    // a track's "Sl" box
    Data = 8,          // a step cell of the data area
    Beyond = 9,        // the data area right of the song's end
    MuteBox = 10,      // a track's "M" box
    SoloBox = 11,      // a track's "S" box
};

struct TSEHit {
    TSEHitResult result = TSEHitResult::Nothing;
    int kind = 0;     // of the line hit
    int index = -1;   // of the line hit (-1 for a group title)
    int step = 0;     // (x - titleWidth) / stepWidth + firstStep
};

// The "M" and "S" boxes left of a track title's "Ch" box: each kSEListenBoxWidth wide, the two
// starting kSEListenBoxes left of the title's right edge.
inline constexpr int kSEListenBoxWidth = 13;
inline constexpr int kSEListenBoxes = 54 + 2 * kSEListenBoxWidth;

// Fill colours of scene blocks.
inline constexpr int kSEArrangeColours[3] = {11184895, 11206655, 11206570};  // chromatic, scale, chord tone
inline constexpr int kSERhythmColour = 16755370;

// Text and fill colour of a scene block.
struct TSEBlockStyle {
    std::string text;
    TColor colour = clWhite;
};

// A run of steps [start, end) that shows one scene's phrase index.
struct TSEBlock {
    int start = 0, end = 0;
    int phraseIndex = 0;
    bool operator==(const TSEBlock&) const = default;
};

class TSEGridGeometry {
public:
    TSEGridGeometry(const TSong& song, const TSEGridMetrics& metrics) : song_(song), metrics_(metrics) {}

    const TSEGridMetrics& Metrics() const { return metrics_; }
    int GetTitleWidth() const { return metrics_.titleWidth; }
    int GetLineHeight() const { return metrics_.lineHeight; }
    int GetStepWidth() const { return metrics_.stepWidth; }
    int GetFirstStep() const { return metrics_.firstStep; }

    // The song's length in steps (its measures').
    int SongLength() const;
    TSEMeasurePos StepToMeasure(int step) const;
    int MeasureToStep(int measure, int offset) const;
    int StepX(int measure, int offset) const;
    // The x of a step: (step - firstStep) x stepWidth + titleWidth + 1.
    int XOfStep(int step) const;

    // What lies under (x, y) among the fixed lines and the scroll lines not hidden by scrolling.
    TSEHit HitTest(const TSELines& topLines, const TSELines& scrollLines, int x, int y) const;

    // Blocks of an arranger or rhythm track from step s0 = max(firstStep - 16, 0) to the end of
    // the song: each from its scene to the next. The first one starts at s0 - 1 with the last scene
    // placed before s0, or with the end marker (drawn white) when there is none; a track without
    // any scene up to the song's end has no blocks.
    std::vector<TSEBlock> ArrangeBlocks(const TArrangerTrack& track) const;
    std::vector<TSEBlock> RhythmBlocks(const TRhythmTrack& track) const;
    TSEBlockStyle ArrangeBlockStyle(int phraseIndex) const;
    TSEBlockStyle RhythmBlockStyle(int phraseIndex) const;

private:
    const TSong& song_;
    const TSEGridMetrics& metrics_;
};
