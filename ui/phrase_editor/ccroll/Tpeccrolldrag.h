#pragma once
// What a mouse drag or a pending keyboard edit does to the control changes of the roll, as
// numbers: drag modes 1 (band) and 2..9 (the part pressed, TCCPart), with Shift keeping values,
// Ctrl keeping times, and the modes that act as if Shift were held (3, 7, 8, 9).
#include <cstdint>

#include "model/Tccmoment.h"
#include "ui/phrase_editor/ccroll/Tpeccrollgeometry.h"

// The snapping settings of the roll and the end of the phrase in ticks.
struct TCCEditRules {
    bool fitVL = false;     // EDCCRollFitVL: times to vertical grid lines
    bool fitHL = false;     // EDCCRollFitHL: values to horizontal grid lines
    int vlineInterval = 12; // EDVLineInterval
    int endTick = 0;        // control changes beyond it leave the roll
};

struct TCCDrag {
    int mode = 0;  // 0 none, 1 band, 2..9 the part pressed
    int originX = 0, originY = 0;
    int mouseX = 0, mouseY = 0;
    TCCMoment reference;  // the control change pressed
};

struct TCCDragResult {
    int tickDelta = 0;
    int valueDelta = 0;
    bool leftRoll = false;  // a move removed control changes beyond either end
    TCCMoment moved;        // the reference as the drag changes it (for the status bar)
};

// Applies the drag to `work` (a fresh copy of the phrase's track). `shift` and `ctrl` are the
// keys held. Band selection selects every control change whose span from its start x to its end x
// meets the span of the drag, whatever its value.
TCCDragResult ApplyCCDrag(TCCTrack& work, const TCCRollView& view, const TCCEditRules& rules,
                          const TCCDrag& drag, bool shift, bool ctrl);

// The keyboard's pending edit: deltas gathered by Shift and Ctrl arrows until committed.
struct TCCKeyEdit {
    int tickDelta = 0;
    int valueDelta = 0;
    int lengthDelta = 0;
    int endValueDelta = 0;

    bool Any() const { return tickDelta != 0 || valueDelta != 0 || lengthDelta != 0 || endValueDelta != 0; }
};

// Every selected control change moves by the tick delta; one that then lies before 0 or beyond
// rules.endTick is removed (the answer is true when any was). The others change their start value
// by the value delta and, when continuous, their length by the length delta (at least 1) and their
// end value by the value delta plus the end-value delta; a changed value is snapped to the nearest
// grid line when rules.fitHL is set, then clamped.
bool ApplyCCKeyEdit(TCCTrack& work, const TCCValueAxis& axis, const TCCEditRules& rules, const TCCKeyEdit& edit);

// The control change at a tick, searched from the last: a single one at exactly that tick or a
// continuous one whose span from its start to its end holds it. -1 when there is none.
int CCIndexAtTick(const TCCTrack& track, int tick);

// A new control change as the settings make it: type, start and end value, length, interval.
TCCMoment NewCCMoment(int type, int tick, int value, int length, int interval, bool selected);
