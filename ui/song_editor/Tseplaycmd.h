#pragma once
// Song play in the song editor: "最初から(&S)", "キーカーソルの拍から(&K)" and loop play play the song
// in the test-play window while the grid shows the play position as a vertical line and scrolls
// to keep it in view.
#include <optional>

class QPainter;
class TSEPlayOwner;
class TSEPaneBase;

// The x (in bitmap coordinates) of a song tick on the grid, a step being 24 ticks wide, or nothing
// when the data area does not show it.
std::optional<int> SEPlayLineX(const TSEPaneBase& grid, int tick);
// The first step that shows a play tick: the grid's own while the tick is in view, else the first
// step of the measure that holds it (the tick's own step when that measure is wider than the area).
int SEFirstStepForPlay(const TSEPaneBase& grid, int tick);

class TSEPlayCmd {
public:
    explicit TSEPlayCmd(TSEPlayOwner& window);
    TSEPlayCmd(const TSEPlayCmd&) = delete;
    TSEPlayCmd& operator=(const TSEPlayCmd&) = delete;

    void MitPlayFromStartClick();
    // From the first tick of the beat that holds the grid cursor's step.
    void MitPlayFromCursorClick();
    // "範囲をループ演奏(&R)": loops the whole measures that cover the grid's range, or the measure
    // that holds the cursor's step when there is no range.
    void MitPlayLoopClick();
    // Plays [startTick, endTick) over and over until stopped; an empty range plays nothing.
    void PlayLoop(int startTick, int endTick);

    // The play position the grid shows, -1 while nothing plays.
    int PlayTick() const { return playTick_; }
    // Draws the play line over the grid (the paint box's painter; the bitmap lies at (1, 1)).
    void PaintPlayLine(QPainter& painter) const;

private:
    void Play(int startTick, int loopEnd = -1);
    void Follow(int tick);

    TSEPlayOwner& window_;
    int playTick_ = -1;
};
