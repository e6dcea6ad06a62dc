// The control-change roll as numbers: the value axis of each kind, value to y and back with grid
// snapping, the nine-part hit test, what each drag mode and the keyboard's pending edit do.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ui/phrase_editor/ccroll/Tpeccrolldrag.h"
#include "ui/phrase_editor/ccroll/Tpeccrollgeometry.h"
#include "ui/phrase_editor/ccroll/Tpeccvaluegeometry.h"

namespace {

TCCMoment Single(int tick, int value, bool selected = false) { return TCCMoment(0, tick, value, selected, 12, value, 2); }

TCCMoment Ramp(int tick, int value, int length, int endValue, bool selected = false, int interval = 2) {
    return TCCMoment(1, tick, value, selected, length, endValue, interval);
}

// A single control change's end value is not used and not changed by edits: compare the rest.
MATCHER_P2(IsSingle, tick, value, "") { return !arg.IsContinuous() && arg.position == tick && arg.value == value; }

TCCRollView ViewOf(int kind, int hzoom = 2, int scroll = 0) { return TCCRollView{CCValueAxis(kind), hzoom, scroll}; }

TEST(CCValueAxis, AxisOfEachKind) {
    struct Case {
        int kind;
        int maxY, zeroY, minY, grid;
        int maximum, minimum;
        const char* labels[3];
    };
    const Case cases[] = {
        {0, 15, 142, 142, 16, 127, 0, {"127", "64", "0"}},
        {1, 15, 78, 142, 16, 63, -64, {"63", "0", "-64"}},
        {2, 15, 142, 142, 16, 127, 0, {"127", "64", "0"}},
        {3, 15, 78, 142, 16, 63, -64, {"63", "0", "-64"}},
        {4, 18, 78, 138, 5, 8191, -8192, {"8191", "0", "-8192"}},
        {5, 30, 142, 142, 8, 280, 30, {"280", "120", "0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        const TCCValueAxis s = CCValueAxis(c.kind);
        EXPECT_EQ(s.MaxY(), c.maxY);
        EXPECT_EQ(s.ZeroY(), c.zeroY);
        EXPECT_EQ(s.MinY(), c.minY);
        EXPECT_EQ(s.grid, c.grid);
        EXPECT_EQ(s.maximum, c.maximum);
        EXPECT_EQ(s.minimum, c.minimum);
        EXPECT_EQ(s.maxLabel, c.labels[0]);
        EXPECT_EQ(s.middleLabel, c.labels[1]);
        EXPECT_EQ(s.minLabel, c.labels[2]);
        // The maximum sits on the top line, the middle label's line M above the zero line.
        EXPECT_EQ(s.ValueToY(s.maximum), s.MaxY());
        EXPECT_EQ(s.YToValue(s.MaxY()), s.maximum);
    }
    // The tempo's middle line is its default, 120.
    EXPECT_EQ(CCValueAxis(5).YToValue(CCValueAxis(5).ZeroY() - CCValueAxis(5).middle), 120);
}

TEST(CCValueAxis, ValueToYRoundsHalvesAwayFromZero) {
    EXPECT_EQ(CCValueAxis(0).ValueToY(100), 42);      // 142 - v
    EXPECT_EQ(CCValueAxis(1).ValueToY(-64), 142);     // 78 - v
    EXPECT_EQ(CCValueAxis(4).ValueToY(8191), 18);     // 60 above the zero line
    EXPECT_EQ(CCValueAxis(4).ValueToY(682), 73);      // 4.996 pixels
    EXPECT_EQ(CCValueAxis(4).ValueToY(-8192), 138);   // -60.007
    EXPECT_EQ(CCValueAxis(4).ValueToY(-69), 79);      // -0.505: away from zero
    EXPECT_EQ(CCValueAxis(5).ValueToY(31), 130);      // 12.4 up
    EXPECT_EQ(CCValueAxis(5).ValueToY(120), 94);
    EXPECT_EQ(RoundDiv(-3, 2), -2);
    EXPECT_EQ(RoundDiv(3, 2), 2);
    EXPECT_EQ(RoundDiv(-5, 4), -1);
}

TEST(CCValueAxis, YToValueTruncatesAndUsesTheLowerHalfBelowAZeroMiddle) {
    const TCCValueAxis expression = CCValueAxis(0), panpot = CCValueAxis(1), bend = CCValueAxis(4);
    EXPECT_EQ(expression.YToValue(126), 16);
    EXPECT_EQ(expression.YToValue(150), -8);  // below the axis; clamped by the caller
    EXPECT_EQ(panpot.YToValue(79), -1);       // (79 - 78) x -64 / 64
    EXPECT_EQ(panpot.YToValue(142), -64);
    EXPECT_EQ(bend.YToValue(73), 682);        // 8191 x 5 / 60, truncated
    EXPECT_EQ(bend.YToValue(83), -682);       // 5 x -8192 / 60, truncated toward zero
    EXPECT_EQ(bend.YToValue(79), -136);
}

TEST(CCValueAxis, SnappingGoesToTheNearestGridLine) {
    const TCCValueAxis expression = CCValueAxis(0), bend = CCValueAxis(4), tempo = CCValueAxis(5);
    EXPECT_EQ(expression.SnapY(122), 126);  // 20 above the zero line: the line 16 above
    EXPECT_EQ(expression.SnapY(118), 110);  // 24 above: halves go away from the zero line
    EXPECT_EQ(expression.SnapValue(20), 16);
    EXPECT_EQ(bend.SnapY(81), 83);
    EXPECT_EQ(bend.SnapValue(1683), 1365);  // 12.3 pixels up: the line 10 up
    EXPECT_EQ(tempo.SnapValue(130), 140);   // 52 pixels: halves away from the zero line
    EXPECT_EQ(tempo.SnapValue(128), 120);
    EXPECT_EQ(tempo.Clamp(tempo.SnapValue(30)), 40);
}

TEST(CCValueAxis, DigitValuesOfEachKind) {
    EXPECT_EQ(CCDigitValues(0), (std::array<int16_t, 9>{0, 16, 32, 48, 64, 80, 96, 112, 127}));
    EXPECT_EQ(CCDigitValues(2), CCDigitValues(0));
    EXPECT_EQ(CCDigitValues(1), (std::array<int16_t, 9>{-64, -48, -32, -16, 0, 16, 32, 48, 63}));
    EXPECT_EQ(CCDigitValues(3), CCDigitValues(1));
    EXPECT_EQ(CCDigitValues(4), (std::array<int16_t, 9>{-2730, -2048, -1365, -682, 0, 682, 1365, 2047, 2730}));
    const std::array<int16_t, 9>& tempo = CCDigitValues(5);
    EXPECT_EQ(tempo.front(), 30);
    EXPECT_EQ(tempo.back(), 280);
    EXPECT_TRUE(std::is_sorted(tempo.begin(), tempo.end()));
}

// Expression, zoom 2, scroll 0: a single at tick 24 value 64 has its point at (176, 78); a ramp
// from tick 96 value 16 to tick 144 value 96 runs from (320, 126) to (416, 46).
class CCHitTest : public testing::Test {
protected:
    void SetUp() override {
        track.Add(Single(24, 64));
        track.Add(Ramp(96, 16, 48, 96));
    }
    TCCHit At(int x, int y) const { return HitTestCC(track, view, x, y); }

    TCCTrack track;
    TCCRollView view = ViewOf(0);
};

TEST_F(CCHitTest, PartsOfEachControlChangeInOrder) {
    struct Case {
        int x, y, part, index, tick, value;
    };
    const Case cases[] = {
        {178, 80, CCPartPoint, 0, 24, 64},    // within 2 of the point
        {177, 120, CCPartBar, 0, 24, 64},     // within 1 of the bar
        {179, 120, CCPartEmpty, -1, 25, 22},  // beside the bar: an empty place with its value
        {414, 48, CCPartEnd, 1, 96, 96},      // end point: the end value
        {322, 124, CCPartStart, 1, 96, 16},   // start point: the start value
        {417, 100, CCPartRight, 1, 144, 96},  // end line: the position is the end
        {319, 135, CCPartLeft, 1, 96, 16},    // start line
        {368, 87, CCPartTopLine, 1, 96, 56},  // on the slanted line (y 86 at x 368): value at tick 120
        {368, 120, CCPartInside, 1, 96, 56},
        {368, 80, CCPartEmpty, -1, 120, 62},  // above the line
        {127, 78, CCPartOutside, -1, 0, 0},   // the header's last pixels: points only
        {300, 12, CCPartOutside, -1, 0, 0},   // more than 2 above the maximum
        {300, 145, CCPartOutside, -1, 0, 0},  // more than 2 below the minimum
        {300, 144, CCPartOutside, -1, 0, 0},  // inside the margin but not on a point
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.x << "," << c.y);
        const TCCHit hit = At(c.x, c.y);
        EXPECT_EQ(hit.part, c.part);
        EXPECT_EQ(hit.index, c.index);
        if (c.part != CCPartOutside) {
            EXPECT_EQ(hit.tick, c.tick);
            EXPECT_EQ(hit.value, c.value);
        }
        if (hit.part >= CCPartPoint) EXPECT_STRNE(CCPartName(hit.part), "");
    }
}

TEST_F(CCHitTest, PointsAreFoundInTheMarginsAndTheLastControlChangeWins) {
    TCCTrack edge;
    edge.Add(Single(0, 127));  // point (128, 15)
    edge.Add(Single(0, 127));
    const TCCHit hit = HitTestCC(edge, view, 126, 13);
    EXPECT_EQ(hit.part, CCPartPoint);
    EXPECT_EQ(hit.index, 1);
    EXPECT_EQ(HitTestCC(edge, view, 127, 60).part, CCPartOutside);  // no bar left of the area
    EXPECT_STREQ(CCPartName(CCPartInside), "内部");
    EXPECT_STREQ(CCPartName(CCPartTopLine), "上線");
}

// ---- drags ----

class CCDragTest : public testing::Test {
protected:
    TCCDragResult Drag(int mode, const TCCMoment& reference, int dx, int toY, bool shift = false, bool ctrl = false) {
        TCCDrag drag;
        drag.mode = mode;
        drag.reference = reference;
        drag.originX = view.TickToX(reference.position);
        drag.originY = view.axis.ValueToY(reference.value);
        drag.mouseX = drag.originX + dx;
        drag.mouseY = toY;
        work = track;
        return ApplyCCDrag(work, view, rules, drag, shift, ctrl);
    }

    TCCTrack track, work;
    TCCRollView view = ViewOf(0);
    TCCEditRules rules{true, true, 12, 384};
};

TEST_F(CCDragTest, MoveSnapsTheReferenceAndMovesEverySelectedOne) {
    track.Add(Single(24, 64, true));
    track.Add(Ramp(48, 10, 24, 120, true));
    track.Add(Single(100, 5));
    // 25 pixels right: 12 ticks, to 36 on the grid; up from 78 to 40, snapped to 46 (96).
    const TCCDragResult r = Drag(CCPartPoint, track[0], 25, 40);
    EXPECT_EQ(r.tickDelta, 12);
    EXPECT_EQ(r.valueDelta, 32);
    EXPECT_FALSE(r.leftRoll);
    ASSERT_EQ(work.Count(), 3);
    EXPECT_THAT(work[0], IsSingle(36, 96));
    EXPECT_EQ(work[1], Ramp(60, 42, 24, 127));  // the end value is clamped
    EXPECT_EQ(work[2], Single(100, 5));
    EXPECT_THAT(r.moved, IsSingle(36, 96));

    EXPECT_EQ(Drag(CCPartPoint, track[0], 25, 40, true).valueDelta, 0);  // Shift keeps values
    EXPECT_EQ(Drag(CCPartPoint, track[0], 25, 40, false, true).tickDelta, 0);  // Ctrl keeps times
    // The bar and the inside move as if Shift were held.
    const TCCDragResult bar = Drag(CCPartBar, track[0], 25, 40);
    EXPECT_EQ(bar.valueDelta, 0);
    EXPECT_THAT(work[0], IsSingle(36, 64));
    // Nothing moves when the mouse only moved the way a held key ignores.
    const TCCDragResult still = Drag(CCPartInside, track[1], 0, 10);
    EXPECT_EQ(still.tickDelta, 0);
    EXPECT_EQ(work, track);
}

TEST_F(CCDragTest, MovingPastEitherEndRemovesAndReports) {
    track.Add(Single(372, 64, true));
    track.Add(Single(10, 64, false));
    TCCDragResult r = Drag(CCPartPoint, track[1], 40, 78);  // 396 on the grid; the other is not selected
    EXPECT_TRUE(r.leftRoll);
    ASSERT_EQ(work.Count(), 1);
    EXPECT_EQ(work[0].position, 10);

    track.Clear();
    track.Add(Single(372, 64, true));
    r = Drag(CCPartPoint, track[0], 24, 78);  // 384: the last tick still belongs to the roll
    EXPECT_FALSE(r.leftRoll);
    EXPECT_EQ(work[0].position, 384);

    track.Clear();
    track.Add(Single(12, 64, true));
    r = Drag(CCPartBar, track[0], -40, 78);
    EXPECT_TRUE(r.leftRoll);
    EXPECT_TRUE(work.empty());
}

TEST_F(CCDragTest, StartPointKeepsTheEndTickAndALengthOfAtLeastOne) {
    track.Add(Ramp(48, 64, 24, 64, true));
    TCCDragResult r = Drag(CCPartStart, track[0], 24, 78);
    EXPECT_EQ(r.tickDelta, 12);
    EXPECT_EQ(work[0], Ramp(60, 64, 12, 64));
    r = Drag(CCPartStart, track[0], 200, 78);
    EXPECT_EQ(work[0], Ramp(71, 64, 1, 64));
    r = Drag(CCPartStart, track[0], -200, 30);  // to tick 0, value 112
    EXPECT_EQ(work[0], Ramp(0, 112, 72, 64));
    r = Drag(CCPartLeft, track[0], -24, 30);  // the start line keeps values
    EXPECT_EQ(work[0], Ramp(36, 64, 36, 64));
    EXPECT_EQ(r.moved, Ramp(36, 64, 36, 64));
}

TEST_F(CCDragTest, EndPointChangesLengthAndEndValueOfSelectedRampsOnly) {
    track.Add(Ramp(48, 64, 24, 32, true));
    track.Add(Single(50, 10, true));
    TCCDrag drag;
    drag.mode = CCPartEnd;
    drag.reference = track[0];
    drag.originX = drag.mouseX = view.TickToX(72);
    drag.originY = view.axis.ValueToY(32);
    drag.mouseX -= 100;
    drag.mouseY = 14;  // above the top: the end value is clamped
    work = track;
    const TCCDragResult r = ApplyCCDrag(work, view, rules, drag, false, false);
    EXPECT_EQ(r.tickDelta, -48);  // 72 - 50 rounds to 24 on the grid
    EXPECT_EQ(work[0], Ramp(48, 64, 1, 127));
    EXPECT_EQ(work[1], Single(50, 10));
    drag.mode = CCPartRight;  // the end line keeps values
    work = track;
    ApplyCCDrag(work, view, rules, drag, false, false);
    EXPECT_EQ(work[0], Ramp(48, 64, 1, 32));
}

TEST_F(CCDragTest, TopLineChangesBothValuesByTheMouseValue) {
    track.Add(Ramp(48, 40, 24, 80, true));
    track.Add(Single(100, 120, true));
    TCCDrag drag;
    drag.mode = CCPartTopLine;
    drag.reference = track[0];
    drag.originX = drag.mouseX = 250;
    drag.originY = 82;   // value 60
    drag.mouseY = 61;    // snapped to 62: value 80
    work = track;
    TCCDragResult r = ApplyCCDrag(work, view, rules, drag, false, false);
    EXPECT_EQ(r.valueDelta, 20);
    EXPECT_EQ(work[0], Ramp(48, 60, 24, 100));
    EXPECT_THAT(work[1], IsSingle(100, 127));
    work = track;
    r = ApplyCCDrag(work, view, rules, drag, true, false);
    EXPECT_EQ(work, track);
}

TEST_F(CCDragTest, BandSelectsByTimeAlone) {
    track.Add(Single(24, 127));      // x 176
    track.Add(Single(48, 0));        // x 224
    track.Add(Ramp(0, 0, 30, 10));   // x 128 to 188
    track.Add(Single(120, 64));      // x 368
    ASSERT_EQ(track[0].position, 0);
    TCCDrag drag;
    drag.mode = CCPartEmpty;
    drag.originX = 248;
    drag.originY = 60;
    drag.mouseY = 61;  // the band's height does not matter
    struct Case {
        int mouseX;
        bool selected[4];
    };
    const Case cases[] = {
        {189, {false, false, true, false}},
        {188, {true, false, true, false}},
        {170, {true, true, true, false}},
        {400, {false, false, false, true}},
    };
    for (const Case& c : cases) {
        drag.mouseX = c.mouseX;
        work = track;
        ApplyCCDrag(work, view, rules, drag, false, false);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(work[static_cast<size_t>(i)].selected, c.selected[i]) << c.mouseX << " " << i;
    }
}

TEST(CCKeyEdit, MovesSnapsClampsAndRemoves) {
    const TCCValueAxis bend = CCValueAxis(4);
    TCCTrack track;
    track.Add(Single(0, 1000, true));
    track.Add(Ramp(24, 0, 24, 8000, true));
    track.Add(Single(36, 5));
    TCCEditRules rules{true, true, 12, 384};
    TCCKeyEdit edit;
    edit.valueDelta = 683;
    edit.endValueDelta = 683;
    edit.lengthDelta = -30;
    TCCTrack work = track;
    EXPECT_FALSE(ApplyCCKeyEdit(work, bend, rules, edit));
    EXPECT_THAT(work[0], IsSingle(0, 1365));
    EXPECT_EQ(work[1], Ramp(24, 682, 1, 8191));
    EXPECT_EQ(work[2], Single(36, 5));  // not selected

    rules.fitHL = false;
    work = track;
    ApplyCCKeyEdit(work, bend, rules, edit);
    EXPECT_EQ(work[0].value, 1683);

    edit = TCCKeyEdit();
    edit.tickDelta = -12;
    work = track;
    EXPECT_TRUE(ApplyCCKeyEdit(work, bend, rules, edit));
    ASSERT_EQ(work.Count(), 2);
    EXPECT_EQ(work[0], Ramp(12, 0, 24, 8000));  // values without a delta are not snapped
    EXPECT_EQ(work[1], Single(36, 5));
}

TEST(CCKeyEdit, ControlChangeAtATick) {
    TCCTrack track;
    track.Add(Ramp(0, 0, 48, 10));
    track.Add(Single(24, 5));
    track.Add(Ramp(24, 0, 4, 10));
    EXPECT_EQ(CCIndexAtTick(track, 24), 2);  // searched from the last
    EXPECT_EQ(CCIndexAtTick(track, 28), 2);
    EXPECT_EQ(CCIndexAtTick(track, 29), 0);
    EXPECT_EQ(CCIndexAtTick(track, 48), 0);
    EXPECT_EQ(CCIndexAtTick(track, 49), -1);
}

}  // namespace
