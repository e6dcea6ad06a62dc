/*
 * Computes the auto-scroll steps, the scroll position that brings a tick into view, and grid
 * rounding.
 */
#include "ui/phrase_editor/roll/Tperolltimeaxis.h"

int TRollAutoScroll::Step(int mouseX, int paintWidth, int scroll, int maxScroll) {
    int step = 0;
    if (mouseX < kRollLeft && scroll > 0) {
        step = -1;
    } else if (mouseX >= paintWidth && scroll < maxScroll) {
        step = 1;
    }
    if (step == 0) return 0;
    // After each scroll the delay becomes 1, so the drag scrolls on every other call.
    if (delay_ > 0) {
        --delay_;
        return 0;
    }
    delay_ = 1;
    return step;
}

int ScrollToShowTick(int tick, int scroll, int paintWidth, int hzoom) {
    const int columns = (paintWidth - kRollLeft) / (24 * hzoom);
    // Example: width 608 and hzoom 2 give 10 columns; at scroll 0, tick 300 exceeds 240, so the
    // result is 12 - 10 + 1 = 3.
    if (tick > 24 * (scroll + (columns == 0 ? 1 : columns))) {
        return columns == 0 ? tick / 24 : tick / 24 - columns + 1;
    }
    if (tick < 24 * scroll) return tick / 24;
    return scroll;
}

int RoundToMultiple(int value, int step) {
    if (step <= 0) return value;
    const int q = value / step;
    const int r = value % step;
    // Example: -7 by 2 gives q -3 and r -1; twice 1 reaches 2, so the result is -8.
    if (2 * (r < 0 ? -r : r) >= step) return (q + (value < 0 ? -1 : 1)) * step;
    return q * step;
}

int SnapDown(int value, int step) { return step > 0 ? value - value % step : value; }
