/*
 * Advances the key cursor's blink and the pending keyboard edit's countdown by one Timer1 step
 * each.
 */
#include "ui/phrase_editor/roll/Tperollcursor.h"

bool TRollBlink::Step(bool cursorEnabled) {
    if (--countdown_ > 0) return false;
    visible_ = cursorEnabled && !visible_;
    countdown_ = kSteps;
    return true;
}

bool TRollKeyEditCountdown::Step() {
    if (held_ || countdown_ <= 0) return false;
    if (countdown_ == 1) return true;
    --countdown_;
    return false;
}
