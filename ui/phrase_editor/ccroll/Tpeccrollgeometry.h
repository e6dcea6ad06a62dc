#pragma once
// Geometry of the control-change roll (ticks and values to pixels and back, the points of a
// control change) and the hit test of its nine parts. Plain numbers: no window needed.
#include <cstdint>

#include "model/Tccmoment.h"
#include "ui/phrase_editor/ccroll/Tpeccvaluegeometry.h"
#include "ui/phrase_editor/roll/Tperolltimeaxis.h"

// The parts of a control change under a point, by their drag mode numbers.
enum TCCPart : int {
    CCPartOutside = 0,
    CCPartEmpty = 1,   // no control change, inside the value area
    CCPartPoint = 2,   // "点": a single one's point
    CCPartBar = 3,     // "棒": a single one's bar
    CCPartEnd = 4,     // "右点": a continuous one's end point
    CCPartStart = 5,   // "左点": its start point
    CCPartTopLine = 6, // "上線": its slanted line
    CCPartRight = 7,   // "右線": its end line
    CCPartLeft = 8,    // "左線": its start line
    CCPartInside = 9,  // "内部": between the zero line and the slanted line
};

// "点", "棒", "右点", "左点", "上線", "右線", "左線", "内部" for parts 2..9; empty otherwise.
const char* CCPartName(int part);

// What the roll shows: the value axis, pixels per tick and the first eighth shown.
struct TCCRollView {
    TCCValueAxis axis;
    int hzoom = 2;   // EDPianoRollHZoom, pixels per tick
    int scroll = 0;  // eighths

    int TickToX(long long tick) const { return RollTickToX(tick, scroll, hzoom); }
    // 24 x scroll + (x - 128) / H, the division truncating toward zero.
    int XToTick(int x) const { return 24 * scroll + (x - kRollLeft) / hzoom; }

    struct TPoint {
        int x, y;
    };
    TPoint StartPoint(const TCCMoment& m) const { return {TickToX(m.position), axis.ValueToY(m.value)}; }
    TPoint EndPoint(const TCCMoment& m) const {
        return {TickToX(static_cast<long long>(m.position) + m.length), axis.ValueToY(m.endValue)};
    }
    // Left of x 128 the roll shows nothing; above the maximum or below the minimum neither.
    bool InValueArea(int x, int y) const {
        return x >= kRollLeft && y >= axis.MaxY() && y <= axis.MinY();
    }
};

struct TCCHit {
    int part = CCPartOutside;
    int index = -1;  // the control change hit, or -1
    int tick = 0;    // the position shown: the control change's start (its end for part 7), or the point's tick
    int value = 0;   // the value shown (see HitTestCC)
};

// Walks the track from its last control change to its first; the first match wins. For a
// continuous one the parts are tried in the order 4, 5, 7, 8, 6, 9. A point left of x 128 or
// outside the value area only hits points (2, 4, 5). The value is the single value (2, 3), the
// end value (4, 7), the start value (5, 8), the ramp's value at the point's tick (6, 9), or the
// point's value, clamped to the kind's range, for an empty place.
TCCHit HitTestCC(const TCCTrack& track, const TCCRollView& view, int x, int y);
