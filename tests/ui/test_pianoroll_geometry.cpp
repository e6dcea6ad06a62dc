// The piano roll's plain-number parts: geometry of every zoom, hit zones, point to position, what
// drags and keyboard edits do to a track, row labels, and the mechanisms both rolls share.
#include <gtest/gtest.h>

#include "model/Tphrase.h"
#include "song/Tsong.h"
#include "ui/phrase_editor/pianoroll/Tpepianorolldrag.h"
#include "ui/phrase_editor/pianoroll/Tpepianorollgeometry.h"
#include "ui/phrase_editor/pianoroll/Tpepianorollpaint.h"
#include "ui/phrase_editor/roll/Tperollinputwidget.h"

namespace {

// Fixture shared by the geometry tests. gtest builds a new fixture for each test, so zoom and time
// changes made in one test never reach another.
class PianoRollGeometryTest : public testing::Test {
protected:
    // A 4/4 phrase of 2 measures (16 eighths), 16 rows with the top row 15 at y 34.
    TPianoRollGeometry View(int width = 600, int height = 300, int scroll = 0) {
        // Builds the geometry from the phrase's current zoom and time settings at each call. Width
        // and height are the paint box, and scroll counts 24-tick columns.
        return TPianoRollGeometry(phrase, width, height, scroll);
    }
    static TNote Note(int tick, int row, int length, bool selected = false) {
        // Every test note has velocity 96, the value VelocityOfLevel(6) returns further down.
        return TNote(tick, static_cast<int8_t>(row), length, 96, selected);
    }

    TSong song;
    // Members initialise in declaration order, so the song exists before the phrase takes its
    // address.
    TPhrase phrase{&song, TPhrase::TypePhrase};
};

TEST_F(PianoRollGeometryTest, RowsAndColumnsOfEveryZoom) {
    struct Case {
        int vzoom, hzoom, rowHeight, fontPoints;
    };
    // Row height and font size follow the vertical zoom only, while column width is 24 pixels per
    // horizontal step. For example, vzoom 2 with hzoom 4 gives 15-pixel rows and 96-pixel columns.
    for (const Case c : {Case{0, 1, 6, 4}, Case{1, 2, 10, 6}, Case{2, 4, 15, 9}, Case{3, 2, 24, 14}}) {
        phrase.SetEDPianoRollVZoom(static_cast<uint8_t>(c.vzoom));
        phrase.SetEDPianoRollHZoom(static_cast<uint8_t>(c.hzoom));
        // Scroll 1 puts tick 24 at the header's right edge, which is why TickToX(24) is 128 at
        // every zoom.
        const TPianoRollGeometry g = View(600, 300, 1);
        SCOPED_TRACE(c.vzoom);
        EXPECT_EQ(g.RowHeight(), c.rowHeight);
        EXPECT_EQ(PianoRollFontPoints(c.vzoom), c.fontPoints);
        EXPECT_EQ(g.ColumnWidth(), 24 * c.hzoom);
        // Row r's top edge is h (T - r - 1) + 34; tick t is at 128 + zoom (t - 24 scroll).
        EXPECT_EQ(g.RowTop(15), 34);
        // Row 0 is the bottom of 16 rows. At vzoom 0 its top is 6 * 15 + 34 = 124.
        EXPECT_EQ(g.RowTop(0), c.rowHeight * 15 + 34);
        EXPECT_EQ(g.TickToX(24), 128);
        // Tick 60 is 36 ticks past the scrolled start, so at hzoom 4 it lands at 128 + 144 = 272.
        EXPECT_EQ(g.TickToX(60), 128 + 36 * c.hzoom);
        const TRect r = g.NoteRect(Note(48, 14, 12));
        EXPECT_EQ(r.left, 128 + 24 * c.hzoom);
        // The note sits 2 pixels inside its row at both edges. Row 14 spans h + 34 to 2h + 34, and
        // the note spans h + 36 to 2h + 32.
        EXPECT_EQ(r.top, c.rowHeight + 36);
        EXPECT_EQ(r.right, r.left + 12 * c.hzoom);
        EXPECT_EQ(r.bottom, r.top + c.rowHeight - 4);
    }
}

TEST_F(PianoRollGeometryTest, NoteAreaEndsAtThePaintBoxOrTheRollsEnd) {
    // 2 measures of 4/4 = 16 eighths of 48 pixels at zoom 2; 16 rows of 15 pixels.
    TRect a = View(2000, 1000).NoteArea();
    EXPECT_EQ(a.left, 128);
    EXPECT_EQ(a.top, 34);
    EXPECT_EQ(a.right, 128 + 16 * 48);
    EXPECT_EQ(a.bottom, 16 * 15 + 34);
    // Scroll 10 hides 10 of the 16 eighth columns, leaving 6 to draw.
    a = View(2000, 1000, 10).NoteArea();
    EXPECT_EQ(a.right, 128 + 6 * 48);
    // When the paint box ends first, the area is clipped to it instead.
    a = View(300, 200).NoteArea();
    EXPECT_EQ(a.right, 300);
    EXPECT_EQ(a.bottom, 200);
    EXPECT_TRUE(View(300, 200).InNoteArea(128, 34));
    EXPECT_FALSE(View(300, 200).InNoteArea(127, 100));
    // The area includes its left edge at 128 but not its right edge at 300.
    EXPECT_FALSE(View(300, 200).InNoteArea(300, 100));
}

TEST_F(PianoRollGeometryTest, ClickThirtyPixelsRightOfTheHeaderIsTickThirtyNine) {
    // Zoom 2, scroll 1: 15 ticks after tick 24. The roll snaps this down to 36 with a grid of 12.
    const auto p = View(600, 300, 1).PointToPosition(158, 40);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->tick, 39);
    // SnapDown floors to the grid: 39 becomes 36, not the nearer 36-or-48 rounding.
    EXPECT_EQ(SnapDown(p->tick, 12), 36);
    EXPECT_EQ(p->row, 15);
    // An odd scroll in 4/4 adds 24 to the tick within the beat: beat 0, tick 39.
    EXPECT_EQ(p->pos, TTimePos(0, 0, 39));
    EXPECT_EQ(phrase.phraseTimePosToTick(p->pos), 39);
}

TEST_F(PianoRollGeometryTest, PointToPositionBounds) {
    const TPianoRollGeometry g = View(2000, 1000);
    // x 127 is inside the header, y 33 is above the top row, and 274 is the first pixel below row
    // 0.
    EXPECT_FALSE(g.PointToPosition(127, 100));
    EXPECT_FALSE(g.PointToPosition(200, 33));
    EXPECT_FALSE(g.PointToPosition(200, 16 * 15 + 34)) << "below row 0";
    // Two measures of 4/4 end at tick 384, 768 pixels right of the header at zoom 2.
    ASSERT_TRUE(g.PointToPosition(128 + 767, 100));
    // Tick 383 is measure 1, beat 3, tick 47, because a 4/4 beat holds 48 ticks and a measure 192.
    EXPECT_EQ(g.PointToPosition(128 + 767, 100)->pos, TTimePos(1, 3, 47));
    EXPECT_FALSE(g.PointToPosition(128 + 768, 100)) << "the measure after the last";

    // 6/8: eighth beats, no correction for an odd scroll.
    phrase.SetTimes(6, 8, false);
    // Scroll 7 starts at tick 168, and 60 pixels add 30 ticks, giving 198. A 6/8 measure is 144
    // ticks, which leaves 54: beat 2, tick 6.
    const auto p = View(600, 300, 7).PointToPosition(128 + 2 * 30, 40);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->tick, 7 * 24 + 30);
    EXPECT_EQ(p->pos, TTimePos(1, 2, 6));
    EXPECT_EQ(phrase.phraseTimePosToTick(p->pos), p->tick);
}

TEST_F(PianoRollGeometryTest, SequencePhrasePositionsAreTheSongs) {
    TPhrase seq(&song, TPhrase::TypeSequence);
    seq.SetRollHeight(128);
    seq.SetEDTopNoteNum(128);
    song.clearMeasures();
    song.addMeasure(TMeasure(0));  // 3/4
    song.addMeasure(TMeasure(1));  // 4/4
    const TPianoRollGeometry g(seq, 2000, 1000, 0);
    // The song's own measures set the length here: 3/4 gives 6 eighths and 4/4 gives 8, so 14 in
    // all.
    EXPECT_EQ(g.TotalEighths(), 14);
    const auto p = g.PointToPosition(128 + 2 * 150, 40);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->tick, 150);
    // The first measure is 3/4, 144 ticks long, so tick 150 is 6 ticks into measure 1.
    EXPECT_EQ(p->pos, TTimePos(1, 0, 6));
    EXPECT_EQ(p->row, 127);
    // Tick 336 is 144 + 192, the end of the song's two measures.
    EXPECT_FALSE(g.PointToPosition(128 + 2 * 336, 40)) << "past the song's last measure";
}

TEST_F(PianoRollGeometryTest, BodyAndEndZones) {
    TNoteTrack track;
    track.Add(Note(0, 15, 3));    // 6 pixels at zoom 2, x 128..134
    track.Add(Note(48, 15, 20));  // 40 pixels, x 224..264
    const TPianoRollGeometry g = View();
    const int y = 40;
    for (int x = 128; x <= 134; ++x) {
        const auto hit = g.HitTest(track, x, y);
        ASSERT_TRUE(hit) << x;
        EXPECT_EQ(hit->index, 0);
        // The 6-pixel note's end zone is x 131 to 134, and its right edge is included.
        EXPECT_EQ(hit->zone, x < 131 ? TNoteZone::Body : TNoteZone::End) << x;
    }
    for (int x = 224; x <= 264; ++x) {
        const auto hit = g.HitTest(track, x, y);
        ASSERT_TRUE(hit) << x;
        // On the 40-pixel note the end zone is the last five pixels, 260 to 264.
        EXPECT_EQ(hit->zone, x < 260 ? TNoteZone::Body : TNoteZone::End) << x;
    }
    EXPECT_FALSE(g.HitTest(track, 135, y));
    EXPECT_FALSE(g.HitTest(track, 130, 35)) << "above the note's top (row top + 2)";
    EXPECT_TRUE(g.HitTest(track, 130, 47)) << "the bottom edge (top + h - 4) is included";
    // The bottom edge is 36 + 15 - 4 = 47, so 48 lies just outside.
    EXPECT_FALSE(g.HitTest(track, 130, 48));
}

TEST_F(PianoRollGeometryTest, HitTestTakesTheLastNoteUnderThePoint) {
    TNoteTrack track;
    track.Add(Note(0, 15, 48));
    track.Add(Note(12, 15, 48));
    // x 160 is tick 16, which is inside both notes (0 to 48 and 12 to 60). The note added later,
    // index 1, is the one reported.
    const auto hit = View().HitTest(track, 160, 40);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->index, 1);
}

TEST(PianoRollRounding, HalvesAwayFromZero) {
    // The rounding is to the nearest multiple. 18 is 1.5 twelves and goes to 24, -6 is -0.5 and
    // goes to -12, and -5 goes to 0.
    EXPECT_EQ(RoundToMultiple(17, 12), 12);
    EXPECT_EQ(RoundToMultiple(18, 12), 24);
    EXPECT_EQ(RoundToMultiple(-6, 12), -12);
    EXPECT_EQ(RoundToMultiple(-5, 12), 0);
    EXPECT_EQ(SnapDown(47, 12), 36);
}

// ---- drags ----

class PianoRollDragTest : public PianoRollGeometryTest {
protected:
    void SetUp() override {
        track.Add(Note(48, 10, 24, true));
        track.Add(Note(96, 5, 24, false));
        // The note at tick 48, row 10, spans x 224 to 272 and starts at y 111. The drag therefore
        // starts inside its body, 4 pixels from its left edge.
        drag.Start(TPianoRollDrag::Move, 228, 34 + 15 * 5 + 5);
        drag.reference = track[0];
    }
    bool Apply(int dx, int dy, bool shift = false, bool ctrl = false) {
        // Each call starts again from the unchanged track, so every delta is measured from the
        // same origin. The return value is true when a note left the roll and was removed.
        work = track;
        drag.mouseX = drag.originX + dx;
        drag.mouseY = drag.originY + dy;
        return ApplyPianoRollDrag(work, drag, View(2000, 1000), TPianoRollRules::Of(phrase), shift, ctrl);
    }
    TNoteTrack track, work;
    TPianoRollDrag drag;
};

TEST_F(PianoRollDragTest, MoveSnapsTheReferenceToTheGrid) {
    // 25 pixels right at zoom 2 = 12 ticks; 31 pixels up = 2 rows.
    EXPECT_FALSE(Apply(25, -31));
    EXPECT_EQ(drag.tickDelta, 12);
    EXPECT_EQ(drag.rowDelta, 2);
    EXPECT_EQ(work[0], Note(60, 12, 24));
    EXPECT_EQ(work[1], Note(96, 5, 24)) << "unselected notes stay";
    EXPECT_EQ(drag.moved, Note(60, 12, 24));
    // 11 pixels = 5 ticks: rounds back to the grid line at 48.
    Apply(11, 0);
    EXPECT_EQ(drag.tickDelta, 0);
    // 13 pixels = 6 ticks: a half rounds away from zero.
    Apply(13, 0);
    EXPECT_EQ(drag.tickDelta, 12);
    // With this setting off the move is not snapped, and the 6 ticks pass through as they are.
    phrase.SetEDPianoRollFitVL(false);
    Apply(13, 0);
    EXPECT_EQ(drag.tickDelta, 6);
}

TEST_F(PianoRollDragTest, ShiftKeepsRowsCtrlKeepsTicks) {
    // Shift: 50 pixels is 25 ticks, snapped to 24. In the Ctrl case, 40 pixels up gives 2 whole
    // rows, not 3.
    Apply(50, -40, /*shift=*/true);
    EXPECT_EQ(drag.tickDelta, 24);
    EXPECT_EQ(drag.rowDelta, 0);
    EXPECT_EQ(work[0], Note(72, 10, 24));
    Apply(50, -40, false, /*ctrl=*/true);
    EXPECT_EQ(drag.tickDelta, 0);
    EXPECT_EQ(drag.rowDelta, 2);
    EXPECT_EQ(work[0], Note(48, 12, 24));
    // Shift with only a vertical movement, or Ctrl with only a horizontal one: nothing moves.
    Apply(0, -40, true);
    EXPECT_EQ(work, track);
    Apply(50, 0, false, true);
    EXPECT_EQ(work, track);
}

TEST_F(PianoRollDragTest, NotesThatLeaveTheRollAreRemovedAndReported) {
    // 2 measures: the end is tick 384. 700 pixels = 350 ticks -> 396 after snapping.
    EXPECT_TRUE(Apply(700, 0, true));
    // Only the unselected note is left, and drag.moved carries row -1 for the note that was
    // dropped.
    EXPECT_EQ(work.Count(), 1);
    EXPECT_EQ(drag.moved.row, -1);
    // 200 pixels left is 100 ticks, snapped to 96, which moves the note from 48 to -48.
    EXPECT_TRUE(Apply(-200, 0, true)) << "before tick 0";
    // Rows are 15 pixels: 90 up goes from row 10 to 16, 165 down goes to -1, and 150 down goes to
    // 0.
    EXPECT_TRUE(Apply(0, -15 * 6, false, true)) << "row 16 of 16 rows";
    EXPECT_TRUE(Apply(0, 15 * 11, false, true)) << "row -1";
    EXPECT_FALSE(Apply(0, 15 * 10, false, true)) << "row 0 stays";
}

TEST_F(PianoRollDragTest, StretchChangesEverySelectedLengthToAtLeastOne) {
    track[1].selected = true;
    drag.Start(TPianoRollDrag::Stretch, 300, 100);
    drag.reference = track[0];
    // 21 pixels is 10 ticks, and unlike a move, the stretch is not snapped to 12. Every selected
    // note grows from 24 to 34.
    Apply(21, 7);
    EXPECT_EQ(drag.lengthDelta, 10);
    EXPECT_EQ(work[0].length, 34);
    EXPECT_EQ(work[1].length, 34);
    EXPECT_EQ(drag.moved.length, 34);
    // -50 ticks would make the lengths negative, so they stop at 1.
    Apply(-100, 0);
    EXPECT_EQ(work[0].length, 1);
    EXPECT_EQ(drag.moved.length, 1);
    // With no movement, the result equals the starting track, the selection flags included.
    Apply(0, 0);
    EXPECT_EQ(work, track);
}

TEST_F(PianoRollDragTest, BandSelectsNotesItMeetsAndKeepsEarlierSelections) {
    track[0].selected = false;
    track.Add(Note(0, 0, 12, true));
    // Note (96, row 5): x 320..368, y 34 + 15*10 + 2 = 186..197.
    drag.Start(TPianoRollDrag::Band, 368, 197);
    work = track;
    drag.mouseX = 400;
    drag.mouseY = 250;
    ApplyPianoRollDrag(work, drag, View(2000, 1000), TPianoRollRules::Of(phrase), false, false);
    EXPECT_EQ(work.CountSelected(), 2) << "the touched corner counts, the earlier selection stays";
    // One pixel past that corner the band meets nothing, leaving only the earlier selection of the
    // note at tick 0.
    drag.Start(TPianoRollDrag::Band, 369, 198);
    work = track;
    ApplyPianoRollDrag(work, drag, View(2000, 1000), TPianoRollRules::Of(phrase), false, false);
    EXPECT_EQ(work.CountSelected(), 1);
}

TEST_F(PianoRollGeometryTest, KeyEditMovesSelectedNotesAndKeepsVelocityInRange) {
    TNoteTrack track;
    track.Add(Note(0, 3, 24, true));
    track.Add(Note(360, 3, 24, true));
    track.Add(Note(24, 3, 24, false));
    TPianoKeyEdit edit;
    edit.tickDelta = 24;
    edit.rowDelta = 1;
    edit.lengthDelta = -30;
    edit.velocityDelta = -127;
    // 384 is the phrase end and 16 the row count. The note at 360 moves to 384 and is removed, so
    // the call returns true.
    EXPECT_TRUE(ApplyPianoKeyEdit(track, edit, 384, 16)) << "the note at 360 reaches 384";
    ASSERT_EQ(track.Count(), 2);
    EXPECT_EQ(track[0], Note(24, 3, 24));
    EXPECT_EQ(track[1].position, 24);
    EXPECT_EQ(track[1].row, 4);
    // Length 24 - 30 stops at 1, and velocity 96 - 127 stops at 1.
    EXPECT_EQ(track[1].length, 1);
    EXPECT_EQ(track[1].velocity, 1);
    edit.Clear();
    edit.velocityDelta = 127;
    // Velocity 1 + 127 stops at 127. No note leaves the roll, so the call returns false.
    EXPECT_FALSE(ApplyPianoKeyEdit(track, edit, 384, 16));
    EXPECT_EQ(track[1].velocity, 127);
    EXPECT_EQ(VelocityOfLevel(6), 96);
    EXPECT_EQ(VelocityOfLevel(8), 127);
}

// ---- labels and texts ----

TEST_F(PianoRollGeometryTest, RowLabelsByPhraseType) {
    // A plain phrase labels a row with its number only.
    EXPECT_EQ(PianoRollRowLabel(phrase, 7), "7");
    TPhrase seq(&song, TPhrase::TypeSequence);
    EXPECT_EQ(PianoRollRowLabel(seq, 60), "060: o 4.C  ");
    EXPECT_EQ(PianoRollRowLabel(seq, 61), "061: o 4.C# ");
    // The minus of octave -1 takes the blank that precedes positive octaves, so every label keeps
    // one width.
    EXPECT_EQ(PianoRollRowLabel(seq, 11), "011: o-1.B  ");
    EXPECT_EQ(PianoRollRowLabel(seq, 127), "127: o 9.G  ");
    TPhrase rhythm(&song, TPhrase::TypeRhythm);
    TRhythmSet tones;
    // A rhythm row shows the name of the tone set for its slot, here slot 3.
    tones.setTone(3, TRhythmTone{38, "Acoustic Snare"});
    rhythm.SetRhythmTones(tones);
    EXPECT_EQ(PianoRollRowLabel(rhythm, 3), "Acoustic Snare");
}

TEST(PianoRollTexts, VelocityLevels) {
    EXPECT_EQ(VelocityLevelText(96), "6");
    // A velocity between levels shows the lower level followed by "+".
    EXPECT_EQ(VelocityLevelText(100), "6+");
    EXPECT_EQ(VelocityLevelText(127), "8");
    EXPECT_EQ(VelocityLevelText(1), "0+");
    EXPECT_EQ(VelocityLevelText(112), "7");
}

// ---- shared mechanisms ----

TEST(RollShared, BlinkIsOneSecondOnOneOff) {
    TRollBlink blink;
    // Step reports true only on each tenth call, the one that flips the cursor, which starts
    // visible.
    for (int i = 0; i < 9; ++i) EXPECT_FALSE(blink.Step(true));
    EXPECT_TRUE(blink.Step(true));
    EXPECT_FALSE(blink.Visible());
    for (int i = 0; i < 9; ++i) blink.Step(true);
    EXPECT_TRUE(blink.Step(true));
    EXPECT_TRUE(blink.Visible());
    // A disabled cursor stays hidden at every flip.
    for (int i = 0; i < 20; ++i) blink.Step(false);
    EXPECT_FALSE(blink.Visible());
    // Show makes the cursor visible and starts a fresh count of 10 steps.
    blink.Show();
    EXPECT_TRUE(blink.Visible());
    EXPECT_EQ(blink.Countdown(), 10);
}

TEST(RollShared, KeyEditCountdownIsDueAfterTwentyStepsAndHeldDuringAQuestion) {
    TRollKeyEditCountdown c;
    // A countdown that was never restarted is not pending and never falls due.
    EXPECT_FALSE(c.Step());
    c.Restart();
    int steps = 1;
    while (!c.Step()) ++steps;
    EXPECT_EQ(steps, 20);
    c.Restart();
    {
        TRollKeyEditCountdown::THold hold(c);
        // While a THold lives, steps neither fall due nor count down; the full 20 is still there
        // afterwards.
        for (int i = 0; i < 50; ++i) EXPECT_FALSE(c.Step());
    }
    EXPECT_EQ(c.Countdown(), 20);
    c.Clear();
    EXPECT_FALSE(c.Pending());
}

TEST(RollShared, AutoScrollStepsEverySecondTimerStep) {
    TRollAutoScroll a(0);
    // Left of the header with scroll 3: scroll now, then wait one step.
    EXPECT_EQ(a.Step(100, 600, 3, 10), -1);
    EXPECT_EQ(a.Step(100, 600, 2, 10), 0);
    EXPECT_EQ(a.Step(100, 600, 2, 10), -1);
    EXPECT_EQ(a.Step(100, 600, 0, 10), 0) << "nothing left of 0";
    // Right of the paint box: the delay left from the last step is used up first.
    EXPECT_EQ(a.Step(600, 600, 0, 10), 0);
    // Right of the box the scroll moves +1, again with an idle step after it.
    EXPECT_EQ(a.Step(600, 600, 0, 10), 1);
    EXPECT_EQ(a.Step(600, 600, 1, 10), 0);
    EXPECT_EQ(a.Step(700, 600, 10, 10), 0) << "at the scroll bar's maximum";
    // Inside the box, x 300, there is no scroll.
    EXPECT_EQ(a.Step(300, 600, 5, 10), 0);
}

TEST(RollShared, ScrollToShowTick) {
    // 600 - 128 = 472 pixels at zoom 2: 9 whole columns.
    EXPECT_EQ(ScrollToShowTick(24 * 9, 0, 600, 2), 0);
    // At scroll 0, ticks up to 216 count as shown, and 217 needs scroll 1.
    EXPECT_EQ(ScrollToShowTick(24 * 9 + 1, 0, 600, 2), 1);
    EXPECT_EQ(ScrollToShowTick(24 * 20, 0, 600, 2), 12);
    // A tick left of the view makes its own column the first: 30 is in column 1.
    EXPECT_EQ(ScrollToShowTick(30, 4, 600, 2), 1);
    // No whole column: the cursor's column becomes the first.
    EXPECT_EQ(ScrollToShowTick(24 * 5, 0, 140, 2), 5);
}

TEST(RollShared, ClipboardLinesAsAStringListSplitsThem) {
    using V = std::vector<std::string>;
    // CRLF, LF and a lone CR each end a line. A final terminator adds no empty line, a blank line
    // in the middle is kept, and empty input gives no lines.
    EXPECT_EQ(SplitClipLines("a\r\nb\r\n"), (V{"a", "b"}));
    EXPECT_EQ(SplitClipLines("a\nb\rc"), (V{"a", "b", "c"}));
    EXPECT_EQ(SplitClipLines("a\r\n\r\nb"), (V{"a", "", "b"}));
    EXPECT_EQ(SplitClipLines(""), V{});
}

// Measure and beat are shown from 1, while the tick is shown as it is.
TEST(RollShared, TimeTextShowsPositionsFromOne) { EXPECT_EQ(RollTimeText(0, 2, 36), "1:3:36"); }

}  // namespace
