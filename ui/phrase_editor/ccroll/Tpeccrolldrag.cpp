/*
 * Turns a mouse drag or a pending keyboard edit into changes to a working copy of the
 * control-change track. ApplyCCDrag picks a helper by drag mode: a band selection, or a move of
 * points, starts, ends or the slanted line. Each move helper derives a tick delta and a value
 * delta from the reference control change and the mouse, applies them through ForSelected to every
 * selected one and to the result's copy of the reference, and re-sorts when times change. The
 * mouse code refills the working copy from the committed track before every call, so deltas are
 * always measured from the drag's origin.
 */
#include "ui/phrase_editor/ccroll/Tpeccrolldrag.h"

#include <algorithm>
#include <functional>

#include "ui/phrase_editor/roll/Tperolltimeaxis.h"

namespace {

// The value is clamped to the axis's range first, then narrowed to int16_t.
int16_t Clamped(const TCCValueAxis& axis, int value) { return static_cast<int16_t>(axis.Clamp(value)); }

// The tick delta of a drag against the reference tick r: the mouse's movement in ticks, or the
// movement that puts r + delta on the nearest vertical grid line when snapping.
int TickDelta(const TCCDrag& drag, const TCCRollView& view, const TCCEditRules& rules, long long r, bool ctrl) {
    if (ctrl) return 0;
    // Pixels over pixels per tick, truncating toward zero: 25 pixels at hzoom 2 give 12 ticks.
    const int dt = (drag.mouseX - drag.originX) / view.hzoom;
    if (!rules.fitVL || rules.vlineInterval <= 0) return dt;
    // The reference lands on the grid even if it started off it: r 50, dt 12 and interval 12 round
    // 62 to 60, so the delta is 10.
    return static_cast<int>(RoundToMultiple(static_cast<int>(r + dt), rules.vlineInterval) - r);
}

// The value of the mouse y, on the nearest horizontal grid line when snapping.
int MouseValue(const TCCDrag& drag, const TCCRollView& view, const TCCEditRules& rules) {
    const int y = rules.fitHL ? view.axis.SnapY(drag.mouseY) : drag.mouseY;
    return view.axis.YToValue(y);
}

int ValueDelta(const TCCDrag& drag, const TCCRollView& view, const TCCEditRules& rules, int w, bool shift) {
    // The delta from the reference's value w to the mouse's value, so the reference takes the
    // mouse's value rather than moving by the mouse's movement.
    return shift ? 0 : MouseValue(drag, view, rules) - w;
}

// Applies `change` to every selected control change of the track and to the reference copy.
void ForSelected(TCCTrack& work, TCCMoment& moved, const std::function<void(TCCMoment&)>& change) {
    for (TCCMoment& m : work)
        if (m.selected) change(m);
    // The reference copy is not in the track, so it is changed separately to keep the status bar
    // in step.
    change(moved);
}

void Move(TCCTrack& work, const TCCRollView& view, const TCCEditRules& rules, const TCCDrag& drag, bool shift,
          bool ctrl, TCCDragResult& result) {
    // Nothing changes when neither axis moved, or when each axis that moved is locked by its key.
    if ((drag.mouseX == drag.originX || ctrl) && (drag.mouseY == drag.originY || shift)) return;
    const TCCMoment& ref = drag.reference;
    const int dt = TickDelta(drag, view, rules, ref.position, ctrl);
    const int dv = ValueDelta(drag, view, rules, ref.value, shift);
    result.tickDelta = dt;
    result.valueDelta = dv;
    auto change = [&](TCCMoment& m) {
        m.position += dt;
        m.value = Clamped(view.axis, m.value + dv);
        if (m.IsContinuous()) m.endValue = Clamped(view.axis, m.endValue + dv);
    };
    ForSelected(work, result.moved, change);
    // Only selected, moved ones outside 0..endTick are erased, and leftRoll reports it to the
    // caller.
    auto outside = [&](const TCCMoment& m) { return m.position < 0 || m.position > rules.endTick; };
    for (auto it = work.begin(); it != work.end();) {
        if (it->selected && outside(*it)) {
            it = work.Erase(it);
            result.leftRoll = true;
        } else {
            ++it;
        }
    }
    work.Sort();
}

// The start of continuous ones moves while their end tick stays.
void MoveStart(TCCTrack& work, const TCCRollView& view, const TCCEditRules& rules, const TCCDrag& drag, bool shift,
               bool ctrl, TCCDragResult& result) {
    const TCCMoment& ref = drag.reference;
    const int dt = TickDelta(drag, view, rules, ref.position, ctrl);
    const int dv = ValueDelta(drag, view, rules, ref.value, shift);
    result.tickDelta = dt;
    result.valueDelta = dv;
    ForSelected(work, result.moved, [&](TCCMoment& m) {
        // Single control changes are left alone by start and end drags.
        if (!m.IsContinuous()) return;
        const long long endTick = static_cast<long long>(m.position) + m.length;
        // Worked in 64 bits. The start stays in 0..endTick and below the fixed end, so the length
        // stays at least 1: position 10, length 20 and dt 30 give start 29 and length 1.
        const long long start = std::min(std::clamp<long long>(static_cast<long long>(m.position) + dt, 0, rules.endTick),
                                         endTick - 1);
        m.position = static_cast<int32_t>(start);
        m.length = static_cast<int32_t>(endTick - start);
        m.value = Clamped(view.axis, m.value + dv);
    });
    work.Sort();
}

void MoveEnd(TCCTrack& work, const TCCRollView& view, const TCCEditRules& rules, const TCCDrag& drag, bool shift,
             bool ctrl, TCCDragResult& result) {
    const TCCMoment& ref = drag.reference;
    // The reference tick is the end, so snapping puts the end on a grid line.
    const int dt = TickDelta(drag, view, rules, static_cast<long long>(ref.position) + ref.length, ctrl);
    const int dv = ValueDelta(drag, view, rules, ref.endValue, shift);
    result.tickDelta = dt;
    result.valueDelta = dv;
    ForSelected(work, result.moved, [&](TCCMoment& m) {
        if (!m.IsContinuous()) return;
        // The start does not move, so no sort is needed.
        m.length = static_cast<int32_t>(std::max<long long>(1, static_cast<long long>(m.length) + dt));
        m.endValue = Clamped(view.axis, m.endValue + dv);
    });
}

// The slanted line changes values only: both ends by the same amount.
void MoveTopLine(TCCTrack& work, const TCCRollView& view, const TCCEditRules& rules, const TCCDrag& drag,
                 bool shift, TCCDragResult& result) {
    if (drag.mouseY == drag.originY || shift) return;
    // Measured from the origin's value, not the reference's, so the line moves by the mouse's
    // movement.
    const int dv = MouseValue(drag, view, rules) - view.axis.YToValue(drag.originY);
    result.valueDelta = dv;
    ForSelected(work, result.moved, [&](TCCMoment& m) {
        m.value = Clamped(view.axis, m.value + dv);
        if (m.IsContinuous()) m.endValue = Clamped(view.axis, m.endValue + dv);
    });
}

void SelectBand(TCCTrack& work, const TCCRollView& view, const TCCDrag& drag) {
    const int lo = std::min(drag.originX, drag.mouseX);
    const int hi = std::max(drag.originX, drag.mouseX);
    for (TCCMoment& m : work) {
        const int startX = view.StartPoint(m).x;
        const int endX = m.IsContinuous() ? view.EndPoint(m).x : startX;
        // Selection only grows here. The mouse press clears the selection before a band, and work
        // is refilled each move, so shrinking the band deselects.
        if (startX <= hi && endX >= lo) m.selected = true;
    }
}

}  // namespace

TCCDragResult ApplyCCDrag(TCCTrack& work, const TCCRollView& view, const TCCEditRules& rules, const TCCDrag& drag,
                          bool shift, bool ctrl) {
    TCCDragResult result;
    result.moved = drag.reference;
    switch (drag.mode) {
    case CCPartEmpty: SelectBand(work, view, drag); break;
    case CCPartPoint: Move(work, view, rules, drag, shift, ctrl, result); break;
    case CCPartBar:
    // Bars and the inside pass shift as true: they move in time only. The left and right lines
    // below likewise change times only.
    case CCPartInside: Move(work, view, rules, drag, true, ctrl, result); break;
    case CCPartStart: MoveStart(work, view, rules, drag, shift, ctrl, result); break;
    case CCPartLeft: MoveStart(work, view, rules, drag, true, ctrl, result); break;
    case CCPartEnd: MoveEnd(work, view, rules, drag, shift, ctrl, result); break;
    case CCPartRight: MoveEnd(work, view, rules, drag, true, ctrl, result); break;
    // The slanted line changes no times, so Ctrl is not passed.
    case CCPartTopLine: MoveTopLine(work, view, rules, drag, shift, result); break;
    default: break;
    }
    return result;
}

bool ApplyCCKeyEdit(TCCTrack& work, const TCCValueAxis& axis, const TCCEditRules& rules, const TCCKeyEdit& edit) {
    auto changed = [&](int value, int delta) {
        // A zero delta leaves the value unsnapped.
        if (delta == 0) return static_cast<int16_t>(value);
        const int v = value + delta;
        return static_cast<int16_t>(axis.Clamp(rules.fitHL ? axis.SnapValue(v) : v));
    };
    bool left = false;
    for (auto it = work.begin(); it != work.end();) {
        TCCMoment& m = *it;
        if (!m.selected) {
            ++it;
            continue;
        }
        const long long tick = static_cast<long long>(m.position) + edit.tickDelta;
        // Checked before any value changes: a removed one sets the answer to true.
        if (tick < 0 || tick > rules.endTick) {
            it = work.Erase(it);
            left = true;
            continue;
        }
        m.position = static_cast<int32_t>(tick);
        m.value = changed(m.value, edit.valueDelta);
        if (m.IsContinuous()) {
            m.length = std::max(1, m.length + edit.lengthDelta);
            // The end value takes both deltas: a value delta of 5 and an end-value delta of -2
            // move it by 3.
            m.endValue = changed(m.endValue, edit.valueDelta + edit.endValueDelta);
        }
        ++it;
    }
    work.Sort();
    return left;
}

int CCIndexAtTick(const TCCTrack& track, int tick) {
    // Searched from the last, like the hit test. A continuous one's span includes its end tick.
    for (int i = track.Count() - 1; i >= 0; --i) {
        const TCCMoment& m = track[static_cast<size_t>(i)];
        if (m.IsContinuous() ? tick >= m.position && tick <= static_cast<long long>(m.position) + m.length
                             : tick == m.position)
            return i;
    }
    return -1;
}

TCCMoment NewCCMoment(int type, int tick, int value, int length, int interval, bool selected) {
    TCCMoment m;
    m.type = type;
    m.position = tick;
    m.value = static_cast<int16_t>(value);
    m.endValue = static_cast<int16_t>(value);
    // A setting of 0 would make a ramp that never advances.
    m.length = std::max(1, length);
    // The interval is kept in 1..32767 so it is positive and fits int16_t.
    m.interval = static_cast<int16_t>(std::clamp(interval, 1, 32767));
    m.selected = selected;
    return m;
}
