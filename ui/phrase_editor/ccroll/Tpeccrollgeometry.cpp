/*
 * Names the parts of a control change and finds which part lies under a point of the roll.
 * HitTestCC first rejects points more than 2 pixels left of the roll or beyond its value range. It
 * then checks the track from its last control change, so the one drawn last wins. Points are tried
 * with a 2-pixel tolerance, lines with 1, and a ramp's interior last. A miss inside the value area
 * is reported as an empty place with its clamped value.
 */
#include "ui/phrase_editor/ccroll/Tpeccrollgeometry.h"

#include <algorithm>
#include <cstdlib>

namespace {

bool Near(int a, int b, int tolerance) { return std::abs(a - b) <= tolerance; }

bool Between(int v, int a, int b) { return v >= std::min(a, b) && v <= std::max(a, b); }

}  // namespace

const char* CCPartName(int part) {
    switch (part) {
    case CCPartPoint: return "点";
    case CCPartBar: return "棒";
    case CCPartEnd: return "右点";
    case CCPartStart: return "左点";
    case CCPartTopLine: return "上線";
    case CCPartRight: return "右線";
    case CCPartLeft: return "左線";
    case CCPartInside: return "内部";
    default: return "";
    }
}

TCCHit HitTestCC(const TCCTrack& track, const TCCRollView& view, int x, int y) {
    const TCCValueAxis& s = view.axis;
    // A default hit is part 0 with index -1.
    if (x < kRollLeft - 2 || y < s.MaxY() - 2 || y > s.MinY() + 2) return {};
    const bool inArea = view.InValueArea(x, y);
    const int zeroY = s.ZeroY();
    const int tick = view.XToTick(x);

    for (int i = track.Count() - 1; i >= 0; --i) {
        const TCCMoment& m = track[static_cast<size_t>(i)];
        const TCCRollView::TPoint start = view.StartPoint(m);
        auto hit = [&](int part, int shownTick, int value) { return TCCHit{part, i, shownTick, value}; };
        if (!m.IsContinuous()) {
            if (Near(x, start.x, 2) && Near(y, start.y, 2)) return hit(CCPartPoint, m.position, m.value);
            // A bar runs from the zero line to the point and is only hit inside the value area.
            if (inArea && Near(x, start.x, 1) && Between(y, zeroY, start.y))
                return hit(CCPartBar, m.position, m.value);
            continue;
        }
        const TCCRollView::TPoint end = view.EndPoint(m);
        if (Near(x, end.x, 2) && Near(y, end.y, 2)) return hit(CCPartEnd, m.position, m.endValue);
        if (Near(x, start.x, 2) && Near(y, start.y, 2)) return hit(CCPartStart, m.position, m.value);
        if (!inArea) continue;
        if (Near(x, end.x, 1) && Between(y, zeroY, end.y))
            return hit(CCPartRight, m.position + m.length, m.endValue);
        if (Near(x, start.x, 1) && Between(y, zeroY, start.y)) return hit(CCPartLeft, m.position, m.value);
        if (x < start.x || x > end.x) continue;
        // The slanted line's y at x, interpolated and rounded: start (200,100), end (240,60) and x
        // 220 give y 80. The width is at least 1, so a zero-width ramp never divides by zero.
        const int lineY = start.y + RoundDiv(static_cast<long long>(end.y - start.y) * (x - start.x),
                                             std::max(1, end.x - start.x));
        // The ramp's value at the point's tick is the value shown for the line and the inside.
        const int rampValue = m.ValueAt(tick - m.position).value;
        if (Near(y, lineY, 1)) return hit(CCPartTopLine, m.position, rampValue);
        if (Between(y, zeroY, lineY)) return hit(CCPartInside, m.position, rampValue);
    }
    if (inArea) return {CCPartEmpty, -1, tick, s.Clamp(s.YToValue(y))};
    return {};
}
