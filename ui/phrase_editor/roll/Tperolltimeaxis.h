#pragma once
// Where time lies across both rolls, as plain numbers: the header column, the x of a tick at a
// scroll position and zoom, auto-scroll while a drag holds the mouse past either edge, and the
// scroll position that keeps a tick in view, and snapping to grid multiples. Scroll positions count eighth notes (24 ticks).

// Both rolls leave this many pixels for their header column; the first tick shown starts here.
inline constexpr int kRollLeft = 128;
// Pixels between the roll's left edge and where time starts for tick `tick`, scroll in eighths.
constexpr int RollTickToX(long long tick, int scroll, int hzoom) {
    return static_cast<int>(kRollLeft + hzoom * (tick - 24LL * scroll));
}

// Horizontal auto-scroll while a drag holds the mouse left of the note area or right of the paint
// box: one eighth every second timer step.
class TRollAutoScroll {
public:
    explicit TRollAutoScroll(int delay = 0) : delay_(delay) {}
    void Reset(int delay) { delay_ = delay; }
    // The eighths to scroll now: -1, 0 or +1. `maxScroll` is the scroll bar's maximum.
    int Step(int mouseX, int paintWidth, int scroll, int maxScroll);
    int Delay() const { return delay_; }

private:
    int delay_;
};

// The scroll position (eighths) that keeps `tick` in view: unchanged when the tick lies within
// the whole columns shown, else the column of the tick becomes the last whole one (or the first,
// for a tick before the scroll position).
int ScrollToShowTick(int tick, int scroll, int paintWidth, int hzoom);

// Rounds to the nearest multiple of `step`, halves away from zero.
int RoundToMultiple(int value, int step);
// The largest multiple of `step` not above `value` (for non-negative values).
int SnapDown(int value, int step);
