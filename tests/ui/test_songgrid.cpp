// The song grid's plain-number parts: steps and measures, the layout of the lines, hit testing, the
// cursor moves with their scrolling, digit entry, delete and backspace, clicks and double clicks.
#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>

#include "SongGridFixture.h"
#include "ui/song_editor/grid/Tsescrline.h"
#include "ui/song_editor/grid/Tsetopline.h"

namespace {

TEST_F(SongGridTest, StepsAndMeasuresOverMixedSignatures) {
    // 3/4 (6 steps), 6/8 (6), 9/8 (9), 4/4 (8): measures start at 0, 6, 12, 21; the song ends at 29.
    SetMeasures({0, 5, 8, 1});
    ASSERT_EQ(grid.SongLength(), 29);
    struct Case {
        int step, measure, offset;
    };
    for (const Case c : {Case{0, 0, 0}, Case{5, 0, 5}, Case{6, 1, 0}, Case{11, 1, 5}, Case{12, 2, 0}, Case{20, 2, 8},
                         Case{21, 3, 0}, Case{28, 3, 7}, Case{29, 4, 0}, Case{33, 4, 4}}) {
        SCOPED_TRACE(c.step);
        EXPECT_EQ(grid.StepToMeasure(c.step), (TSEMeasurePos{c.measure, c.offset}));
        EXPECT_EQ(grid.MeasureToStep(c.measure, c.offset), c.step);
    }
    // A measure index past the end counts all measures.
    EXPECT_EQ(grid.MeasureToStep(9, 1), 30);
    // x = (step - firstStep) x 16 + 160 + 1.
    EXPECT_EQ(grid.StepX(2, 3), 15 * 16 + 161);
    grid.SetFirstStep(6);
    EXPECT_EQ(grid.StepX(2, 3), 9 * 16 + 161);
    EXPECT_EQ(grid.StepX(1, 0), 161);
    EXPECT_EQ(grid.StepX(0, 0), 161 - 96);
}

TEST_F(SongGridTest, SongWithoutTracksShowsThreeGroupTitlesBelowTheSeparator) {
    Build(600, 400);
    struct Expect {
        int kind, index, number, top, bottom;
    };
    const Expect fixed[] = {{1, 0, 0, 0, 32},  {8, 0, 1, 33, 49},  {2, 0, 2, 50, 66},
                            {3, 0, 3, 67, 83}, {4, 0, 4, 84, 100}, {0, -1, -1, 101, 103}};
    const TSELine* l = grid.TopLines().First();
    for (const Expect& e : fixed) {
        ASSERT_NE(l, nullptr);
        SCOPED_TRACE(e.kind);
        EXPECT_EQ(l->kind, e.kind);
        EXPECT_EQ(l->index, e.index);
        EXPECT_EQ(l->number, e.number);
        EXPECT_EQ(l->rect, (TSERect{0, e.top, 600, e.bottom}));
        l = l->Next();
    }
    EXPECT_EQ(l, nullptr);
    EXPECT_EQ(grid.GetScrollTop(), 104);

    ASSERT_EQ(grid.ScrollLineCount(), 3);
    int top = 104;
    int kind = 5;
    for (const TSELine* t = grid.ScrollLines().First(); t != nullptr; t = t->Next()) {
        EXPECT_EQ(t->kind, kind++);
        EXPECT_EQ(t->index, -1);
        EXPECT_EQ(t->number, -1);
        EXPECT_EQ(t->rect, (TSERect{0, top, 600, top + 32}));
        top += 33;
    }
    // The panes of a fixed row: the title up to titleWidth, the data one pixel right of it.
    const auto* measure = dynamic_cast<const TSETopLine*>(grid.TopLines().First());
    ASSERT_NE(measure, nullptr);
    EXPECT_EQ(measure->TitlePane()->rect, (TSERect{0, 0, 160, 32}));
    EXPECT_EQ(measure->DataPane()->rect, (TSERect{161, 0, 600, 32}));
}

TEST_F(SongGridTest, TrackRowsAreNumberedInGroupsAndFirstLineHidesTheTopOnes) {
    AddTracks(2, 1, 1);
    // Scroll lines: Seq title, S0, S1, Arr title, A0, Rhy title, R0.
    grid.SetFirstLine(2);
    Build(600, 400);
    ASSERT_EQ(grid.ScrollLineCount(), 7);
    struct Expect {
        int kind, index, number, top, bottom;
    };
    const Expect rows[] = {{5, -1, -1, -1, -1}, {5, 0, 5, -1, -1}, {5, 1, 6, 104, 120},   {6, -1, -1, 121, 153},
                           {6, 0, 7, 154, 170}, {7, -1, -1, 171, 203}, {7, 0, 8, 204, 220}};
    const TSELine* l = grid.ScrollLines().First();
    for (const Expect& e : rows) {
        ASSERT_NE(l, nullptr);
        SCOPED_TRACE(testing::Message() << e.kind << "/" << e.index);
        EXPECT_EQ(l->kind, e.kind);
        EXPECT_EQ(l->index, e.index);
        EXPECT_EQ(l->number, e.number);
        EXPECT_EQ(l->rect.top, e.top);
        EXPECT_EQ(l->rect.bottom, e.bottom);
        l = l->Next();
    }
    // Hidden rows are found by no search; shown ones carry their track.
    EXPECT_EQ(grid.FindLine(5, 0), nullptr);
    const auto* a0 = dynamic_cast<const TSELineArrange*>(grid.FindLine(6, 0));
    ASSERT_NE(a0, nullptr);
    EXPECT_EQ(a0->TitlePane()->GetTrackName(), "arr0");
    EXPECT_EQ(a0->DataPane()->rect, (TSERect{161, 154, 600, 170}));
}

TEST_F(SongGridTest, HitTestZonesAndTheirPixelBorders) {
    // Two measures of 4/4: 16 steps, the data beyond x 16 x 16 + 160 = 416.
    SetMeasures({1, 1});
    AddTracks(1, 1, 0);
    Build(600, 400);
    // Tempo row 33..49, text row 50..66, chord row 84..100, separator 101..103; Seq title 104..136,
    // S0 137..153, Arr title 154..186, A0 187..203, Rhy title 204..236.
    using R = TSEHitResult;
    struct Case {
        int x, y;
        R result;
        int kind, index, step;
    };
    const Case cases[] = {
        {300, 390, R::Nothing, 0, -1, 8},    // below every line
        {300, 32, R::Nothing, 0, -1, 8},     // the pixel row between two lines
        {300, 102, R::Nothing, 0, -1, 8},    // separator
        {159, 5, R::Title, 1, 0, 0},         // title column ends at titleWidth
        {160, 5, R::Data, 1, 0, 0},
        {163, 18, R::MeasureBox, 1, 0, 0},   // box of measure 1: (163, 18) .. (175, 30)
        {174, 29, R::MeasureBox, 1, 0, 0},
        {162, 18, R::Data, 1, 0, 0},
        {175, 20, R::Data, 1, 0, 0},
        {163, 30, R::Data, 1, 0, 0},
        {163, 17, R::Data, 1, 0, 0},
        {291, 20, R::MeasureBox, 1, 0, 8},   // box of measure 2, step 8
        {200, 20, R::Data, 1, 0, 2},         // a measure's other steps
        {416, 40, R::Data, 8, 0, 16},        // tempo row: the end cell is not beyond
        {417, 40, R::Beyond, 8, 0, 16},
        {416, 57, R::Data, 2, 0, 16},        // text row
        {420, 5, R::Beyond, 1, 0, 16},       // no box right of the song's end
        {50, 117, R::GroupTitle, 5, -1, -6}, // group title, anywhere across
        {300, 167, R::GroupTitle, 6, -1, 8},
        {0, 142, R::Title, 5, 0, -10},       // track name ... x <= 80
        {80, 142, R::Title, 5, 0, -5},
        {81, 142, R::MuteBox, 5, 0, -4},     // "M" 81..93
        {93, 142, R::MuteBox, 5, 0, -4},
        {94, 142, R::SoloBox, 5, 0, -4},     // "S" 94..106
        {106, 142, R::SoloBox, 5, 0, -3},
        {107, 142, R::ChannelBox, 5, 0, -3}, // "Ch" 107..124
        {124, 142, R::ChannelBox, 5, 0, -2},
        {125, 142, R::FirstMark, 5, 0, -2},  // "Ac" 125..142
        {142, 142, R::FirstMark, 5, 0, -1},
        {143, 142, R::SecondMark, 5, 0, -1}, // "Sl" 143..159
        {159, 142, R::SecondMark, 5, 0, 0},
        {160, 142, R::Data, 5, 0, 0},
        {417, 197, R::Beyond, 6, 0, 16},
        {400, 197, R::Data, 6, 0, 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "(" << c.x << ", " << c.y << ")");
        const TSEHit hit = grid.HitTest(c.x, c.y);
        EXPECT_EQ(hit.result, c.result);
        EXPECT_EQ(hit.kind, c.kind);
        EXPECT_EQ(hit.index, c.index);
        EXPECT_EQ(hit.step, c.step);
    }
    // Scrolled by one measure: steps count from firstStep and "beyond" moves left.
    grid.SetFirstStep(8);
    grid.BuildLines();
    EXPECT_EQ(grid.HitTest(200, 40).step, 10);
    EXPECT_EQ(grid.HitTest(288, 40).result, R::Data);
    EXPECT_EQ(grid.HitTest(289, 40).result, R::Beyond);
    EXPECT_EQ(grid.HitTest(163, 18).result, R::MeasureBox);  // measure 2 now at the left edge
}

struct Row {
    int kind, index;
    bool operator==(const Row&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Row& r) { return os << r.kind << "/" << r.index; }

TEST_F(SongGridTest, CursorWalksDownAndUpThroughEveryRow) {
    AddTracks(2, 2, 1);
    Build(600, 1000);
    const std::vector<Row> rows = {{1, 0}, {8, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {5, 1}, {6, 0}, {6, 1}, {7, 0}};
    for (size_t i = 1; i < rows.size(); ++i) {
        grid.CursorDown();
        EXPECT_EQ((Row{grid.GetCursorKind(), grid.GetCursorIndex()}), rows[i]);
    }
    grid.CursorDown();  // the last rhythm track stays
    EXPECT_EQ((Row{grid.GetCursorKind(), grid.GetCursorIndex()}), rows.back());
    // The palettes take the keys when the cursor reaches their rows, once each.
    EXPECT_EQ(std::count(owner.calls.begin(), owner.calls.end(), "ScaleKeyIn"), 1);
    EXPECT_EQ(std::count(owner.calls.begin(), owner.calls.end(), "ChordKeyIn"), 1);

    for (size_t i = rows.size() - 1; i-- > 0;) {
        grid.CursorUp();
        EXPECT_EQ((Row{grid.GetCursorKind(), grid.GetCursorIndex()}), rows[i]);
    }
    grid.CursorUp();  // the measure row stays
    EXPECT_EQ((Row{grid.GetCursorKind(), grid.GetCursorIndex()}), (Row{1, 0}));
    EXPECT_TRUE(owner.names.empty());
}

TEST_F(SongGridTest, CursorSkipsEmptyGroups) {
    struct Case {
        int sequencer, arranger, rhythm;
        Row from, up, down;
    };
    const Case cases[] = {
        // Up from the first arranger track without sequencer tracks reaches the chord row.
        {0, 2, 1, {6, 0}, {4, 0}, {6, 1}},
        {2, 1, 1, {6, 0}, {5, 1}, {7, 0}},
        // From the first rhythm track up: the last arranger, else the last sequencer, else chord.
        {0, 3, 1, {7, 0}, {6, 2}, {7, 0}},
        {2, 0, 1, {7, 0}, {5, 1}, {7, 0}},
        {0, 0, 1, {7, 0}, {4, 0}, {7, 0}},
        // Down from the chord row: the first group that has tracks.
        {0, 1, 0, {4, 0}, {3, 0}, {6, 0}},
        {0, 0, 2, {4, 0}, {3, 0}, {7, 0}},
        // Down from a last track with nothing below stays.
        {1, 1, 0, {6, 0}, {5, 0}, {6, 0}},
        // No tracks at all: the cursor stays on the chord row rather than on a row no line shows.
        {0, 0, 0, {4, 0}, {3, 0}, {4, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sequencer << c.arranger << c.rhythm << " from " << c.from);
        TSong s;
        for (int i = 0; i < c.sequencer; ++i) s.addSequencerTrack(std::make_unique<TSequencerTrack>(&s));
        for (int i = 0; i < c.arranger; ++i) s.addArrangerTrack(std::make_unique<TArrangerTrack>(&s));
        for (int i = 0; i < c.rhythm; ++i) s.addRhythmTrack(std::make_unique<TRhythmTrack>(&s));
        RecordingGridOwner o;
        for (const bool up : {true, false}) {
            TSEPaneBase g(&o, &s);
            g.SetArea(TSERect{0, 0, 600, 1000});
            g.SetCursorRow(c.from.kind);
            for (int i = 0; i < c.from.index; ++i) g.CursorDown();
            ASSERT_EQ((Row{g.GetCursorKind(), g.GetCursorIndex()}), c.from);
            if (up) {
                g.CursorUp();
                EXPECT_EQ((Row{g.GetCursorKind(), g.GetCursorIndex()}), c.up);
            } else {
                g.CursorDown();
                EXPECT_EQ((Row{g.GetCursorKind(), g.GetCursorIndex()}), c.down);
            }
        }
    }
}

TEST_F(SongGridTest, VerticalMovesScrollTheTrackRowsIntoView) {
    AddTracks(0, 6, 0);
    // Area bottom 217. Seq title 104..136, Arr title 137..169, then rows of 17 px: A0 170..186,
    // A1 187..203, A2 204..220 does not fit.
    Build(600, 217);
    PutCursorOn(6, 0);
    grid.CursorDown();
    EXPECT_EQ(grid.GetFirstLine(), 0);
    grid.CursorDown();  // A2: hiding the sequencer title (33 px) is enough
    EXPECT_EQ(grid.GetFirstLine(), 1);
    EXPECT_EQ(grid.CursorLine()->rect, (TSERect{0, 171, 600, 187}));
    grid.CursorDown();  // A3 188..204
    EXPECT_EQ(grid.GetFirstLine(), 1);
    grid.CursorDown();  // A4 would end at 221: the arranger title goes too
    EXPECT_EQ(grid.GetFirstLine(), 2);
    EXPECT_EQ(grid.CursorLine()->rect, (TSERect{0, 172, 600, 188}));
    grid.CursorDown();
    EXPECT_EQ(grid.GetCursorIndex(), 5);
    EXPECT_EQ(grid.GetFirstLine(), 2);

    // Up keeps every row in view without scrolling further than needed.
    while (grid.GetCursorIndex() > 0) {
        grid.CursorUp();
        ASSERT_NE(grid.CursorLine(), nullptr) << grid.GetCursorIndex();
    }
    EXPECT_EQ(grid.GetFirstLine(), 2);  // A0 is the first row shown
    EXPECT_EQ(grid.CursorLine()->rect.top, grid.GetScrollTop());
    // A hidden row scrolls back into view.
    grid.SetFirstLine(5);
    grid.CursorDown();
    grid.CursorUp();
    EXPECT_EQ(grid.GetFirstLine(), 2);
    grid.CursorUp();  // chord row: the track rows go back to the top
    EXPECT_EQ(grid.GetCursorKind(), 4);
    EXPECT_EQ(grid.GetFirstLine(), 0);
}

TEST_F(SongGridTest, HorizontalMovesStopAtTheEndCellAndScrollByMeasures) {
    // 3/4, 6/8, 9/8, 4/4 = 29 steps. The area shows steps x <= 400: 15 steps from firstStep.
    SetMeasures({0, 5, 8, 1});
    Build(400, 300);
    GoRight(14);
    EXPECT_EQ(grid.GetFirstStep(), 0);
    grid.CursorRight();  // step 15 at x 401: one measure on
    EXPECT_EQ(grid.GetCursorStep(), 15);
    EXPECT_EQ(grid.GetFirstStep(), 6);
    GoRight(13);
    EXPECT_EQ(grid.GetCursorStep(), 28);
    EXPECT_EQ(grid.GetFirstStep(), 21);  // the 4/4 measure starts at 21
    grid.CursorRight();
    EXPECT_EQ(grid.GetCursorStep(), 29);  // the end cell
    grid.CursorRight();
    EXPECT_EQ(grid.GetCursorStep(), 29);
    EXPECT_LE(grid.XOfStep(29), 400);
    EXPECT_TRUE(owner.Called("RepaintPalettes"));
    EXPECT_TRUE(owner.Called("RepaintTwelveKey"));

    // Left: past the view's left edge the view goes back a measure at a time.
    while (grid.GetCursorStep() > 12) grid.CursorLeft();
    EXPECT_EQ(grid.GetFirstStep(), 12);
    grid.CursorLeft();
    EXPECT_EQ(grid.GetCursorStep(), 11);
    EXPECT_EQ(grid.GetFirstStep(), 6);
    for (int i = 0; i < 20; ++i) grid.CursorLeft();
    EXPECT_EQ(grid.GetCursorStep(), 0);
    EXPECT_EQ(grid.GetFirstStep(), 0);
}

TEST_F(SongGridTest, NothingScrollsBeforeTheWindowGivesAnArea) {
    AddTracks(3, 3, 3);
    grid.BuildLines();
    GoRight(40);
    EXPECT_EQ(grid.GetCursorStep(), 40);
    EXPECT_EQ(grid.GetFirstStep(), 0);
    for (int i = 0; i < 13; ++i) grid.CursorDown();
    EXPECT_EQ((Row{grid.GetCursorKind(), grid.GetCursorIndex()}), (Row{7, 2}));
    EXPECT_EQ(grid.GetFirstLine(), 0);
}

TEST_F(SongGridTest, DigitsPlaceScenesOnTimeoutEnterAndMove) {
    AddTracks(0, 2, 1);
    Build();
    PutCursorOn(6, 0);
    GoRight(3);

    // 1, 2, 3 and two seconds: the last two digits place phrase 23.
    for (int d : {1, 2, 3}) grid.TypeDigit(d);
    EXPECT_EQ(grid.GetDigits(), "23");
    QImage none;
    for (int i = 0; i < 19; ++i) grid.BlinkTick(none);
    EXPECT_TRUE(owner.names.empty());
    grid.BlinkTick(none);
    ASSERT_EQ(owner.names, std::vector<std::string>{"フレーズ(23)の配置"});
    ASSERT_NE(song.getArrangerTrack(0)->GetScene(3), nullptr);
    EXPECT_EQ(song.getArrangerTrack(0)->GetScene(3)->GetPhraseIndex(), 23);
    EXPECT_TRUE(grid.GetDigits().empty());
    EXPECT_EQ(grid.GetDigitTimeout(), 0);

    // 4 and Enter: phrase 04 at once.
    grid.CursorRight();
    grid.TypeDigit(4);
    grid.CommitDigits();
    EXPECT_EQ(owner.names.back(), "フレーズ(04)の配置");
    EXPECT_EQ(song.getArrangerTrack(0)->GetScene(4)->GetPhraseIndex(), 4);

    // 4 and Down: placed on the row below, at the same step.
    grid.TypeDigit(4);
    grid.CursorDown();
    EXPECT_EQ(owner.names.back(), "フレーズ(04)の配置");
    EXPECT_EQ(song.getArrangerTrack(1)->GetScene(4)->GetPhraseIndex(), 4);
    EXPECT_EQ(song.getArrangerTrack(0)->GetScene(4)->GetPhraseIndex(), 4);

    // A rhythm row takes rhythm scenes, any value up to 99.
    grid.CursorDown();
    ASSERT_EQ(grid.GetCursorKind(), 7);
    grid.TypeDigit(4);
    grid.TypeDigit(5);
    grid.CommitDigits();
    EXPECT_EQ(owner.names.back(), "リズム(45)の配置");
    EXPECT_EQ(song.getRhythmTrack(0)->GetScene(4)->GetPhraseIndex(), 45);

    // Each placement is one undoable command.
    EXPECT_EQ(owner.recorder.Count(), 4);
    owner.recorder.Undo();
    EXPECT_EQ(song.getRhythmTrack(0)->GetScene(4), nullptr);
    EXPECT_TRUE(owner.refused.empty());
}

TEST_F(SongGridTest, DigitsOnOtherRowsOnlyRestartTheTimeout) {
    AddTracks(1, 1, 0);
    Build();
    for (const int kind : {1, 2, 3, 4, 5}) {
        SCOPED_TRACE(kind);
        grid.SetCursorRow(kind);
        grid.TypeDigit(7);
        EXPECT_TRUE(grid.GetDigits().empty());
        EXPECT_EQ(grid.GetDigitTimeout(), 20);
        grid.CommitDigits();
    }
    EXPECT_TRUE(owner.names.empty());
}

TEST_F(SongGridTest, DeleteAndBackspace) {
    AddTracks(0, 1, 1);
    song.getArrangerTrack(0)->SetScene(2, std::make_unique<TArrangeScene>(7));
    song.getRhythmTrack(0)->SetScene(2, std::make_unique<TRhythmScene>(3));
    Build();
    PutCursorOn(6, 0);

    // Delete on an empty arranger step does nothing.
    grid.DeleteAtCursor();
    EXPECT_TRUE(owner.names.empty());

    // Backspace drops the last pending digit first, then the other; Delete drops them all.
    GoRight(2);
    grid.TypeDigit(5);
    grid.TypeDigit(6);
    grid.BackspaceAtCursor();
    EXPECT_EQ(grid.GetDigits(), "5");
    grid.BackspaceAtCursor();
    EXPECT_EQ(grid.GetDigits(), "");
    grid.TypeDigit(9);
    grid.DeleteAtCursor();
    EXPECT_EQ(grid.GetDigits(), "");
    EXPECT_TRUE(owner.names.empty());
    EXPECT_NE(song.getArrangerTrack(0)->GetScene(2), nullptr);

    // Without digits they remove the scene at the cursor.
    grid.BackspaceAtCursor();
    EXPECT_EQ(owner.names, std::vector<std::string>{"フレーズ(07)の除去"});
    EXPECT_EQ(song.getArrangerTrack(0)->GetScene(2), nullptr);
    grid.DeleteAtCursor();
    EXPECT_EQ(owner.names.size(), 1u);

    // A rhythm scene is removed by these keys as well.
    grid.CursorDown();
    ASSERT_EQ(grid.GetCursorKind(), 7);
    grid.DeleteAtCursor();
    EXPECT_EQ(song.getRhythmTrack(0)->GetScene(2), nullptr);
    EXPECT_EQ(owner.names.back(), "リズム(03)の除去");
}

TEST_F(SongGridTest, ClicksMoveTheCursor) {
    SetMeasures({1, 1});
    AddTracks(1, 1, 0);
    Build();
    GoRight(5);
    const TSELine* a0 = grid.FindLine(6, 0);
    ASSERT_NE(a0, nullptr);

    // The "Ch" box: the cursor goes to that row, at the first shown step; nothing else changes.
    owner.calls.clear();
    grid.ClickAt(110, a0->rect.top + 4);
    EXPECT_EQ(grid.GetCursorKind(), 6);
    EXPECT_EQ(grid.GetCursorIndex(), 0);
    EXPECT_EQ(grid.GetCursorStep(), 0);
    EXPECT_TRUE(owner.names.empty());
    EXPECT_FALSE(song.getArrangerTrack(0)->GetFirstMark());
    EXPECT_EQ(song.getArrangerTrack(0)->GetChannel(), 0);
    EXPECT_TRUE(owner.Called("RepaintTwelveKey"));

    // A data cell: its step; past the end of the song, the end cell.
    grid.ClickAt(161 + 3 * 16 + 5, a0->rect.top + 4);
    EXPECT_EQ(grid.GetCursorStep(), 3);
    grid.ClickAt(590, 57);
    EXPECT_EQ((Row{grid.GetCursorKind(), grid.GetCursorStep()}), (Row{2, 16}));

    // A group title puts the cursor on index 0 of its group.
    grid.ClickAt(300, grid.FindLine(5, -1)->rect.top + 3);
    EXPECT_EQ((Row{grid.GetCursorKind(), grid.GetCursorIndex()}), (Row{5, 0}));

    // Nothing under the mouse: nothing moves. Pending digits are placed where they were typed.
    PutCursorOn(6, 0);
    a0 = grid.FindLine(6, 0);  // the lines were rebuilt
    grid.ClickAt(161 + 4 * 16, a0->rect.top + 4);
    grid.TypeDigit(8);
    grid.ClickAt(300, 398);
    EXPECT_EQ(grid.GetCursorStep(), 4);
    EXPECT_EQ(grid.GetDigits(), "8");
    grid.ClickAt(161 + 9 * 16, 57);
    EXPECT_EQ(owner.names.back(), "フレーズ(08)の配置");
    EXPECT_EQ(song.getArrangerTrack(0)->GetScene(4)->GetPhraseIndex(), 8);
    EXPECT_EQ((Row{grid.GetCursorKind(), grid.GetCursorStep()}), (Row{2, 9}));
}

TEST_F(SongGridTest, DoubleClickOpensASequencerTracksPhraseAtTheStep) {
    SetMeasures({1, 1});
    AddTracks(2, 1, 0);
    Build();
    grid.SetFirstStep(8);
    grid.BuildLines();
    const TSELine* s1 = grid.FindLine(5, 1);
    const TSELine* a0 = grid.FindLine(6, 0);
    grid.DoubleClickAt(161 + 2 * 16, s1->rect.top + 2);
    grid.DoubleClickAt(20, s1->rect.top + 2);          // title: nothing
    grid.DoubleClickAt(200, a0->rect.top + 2);         // arranger: nothing
    grid.DoubleClickAt(300, s1->rect.top + 2);         // beyond the song's 16 steps: nothing
    EXPECT_EQ(owner.opened, (std::vector<std::pair<int, int>>{{2001, 10}}));
}

TEST_F(SongGridTest, CaretBlinksEverySecondAndRepaintsItsRectangle) {
    AddTracks(0, 1, 0);
    Build();
    PutCursorOn(6, 0);
    QImage bitmap(600, 400, QImage::Format_RGB32);
    grid.Draw(bitmap);
    const TSERect caret = grid.CaretRect();
    const TSELine* line = grid.CursorLine();
    EXPECT_EQ(caret, (TSERect{160, line->rect.top + 2, 162, line->rect.bottom - 2}));
    for (int tick = 1; tick <= 30; ++tick) {
        grid.BlinkTick(bitmap);
        EXPECT_EQ(grid.GetCaretHidden(), (tick / 10) % 2 == 1) << tick;
    }
    // Each tick repaints the caret in paint-box coordinates (one pixel right and down).
    ASSERT_EQ(owner.rects.size(), 30u);
    EXPECT_EQ(owner.rects.front(), (TSERect{caret.left + 1, caret.top + 1, caret.right + 1, caret.bottom + 1}));
}

}  // namespace

TEST_F(SongGridTest, TheCursorAndTheViewStayInsideASongThatChangedItsShape) {
    SetMeasures({1, 1, 1, 1});
    AddTracks(1, 2, 2);
    Build(600, 120);
    grid.PlaceCursor(kSEKindRhythm, 1, 30);
    grid.SetFirstStep(grid.MeasureToStep(3, 0));
    grid.SetFirstLine(grid.ScrollLineCount() - 1);

    // Fewer tracks and measures: the cursor goes to the group's last track and the song's end, the
    // view to the song's end (as far as the wheel scrolls) and to the last line there is.
    song.removeTrack(TTrackKind::Rhythm, 1);
    song.clearMeasures();
    song.addMeasure(TMeasure(1));
    song.addMeasure(TMeasure(0));
    grid.KeepCursorValid();
    EXPECT_EQ(grid.GetCursorKind(), kSEKindRhythm);
    EXPECT_EQ(grid.GetCursorIndex(), 0);
    EXPECT_EQ(grid.GetCursorStep(), 14);
    EXPECT_EQ(grid.GetFirstStep(), 14);
    EXPECT_EQ(grid.GetFirstLine(), grid.ScrollLineCount() - 1);

    // A group left without tracks puts the cursor on the last track of the group above; a step
    // inside stays.
    song.removeTrack(TTrackKind::Rhythm, 0);
    grid.PlaceCursor(kSEKindRhythm, 0, 5);
    EXPECT_EQ(grid.GetCursorKind(), kSEKindArranger);
    EXPECT_EQ(grid.GetCursorIndex(), song.getArrangerTrackCount() - 1);
    EXPECT_EQ(grid.GetCursorStep(), 5);
    grid.PlaceCursor(kSEKindArranger, 7, -3);
    EXPECT_EQ(grid.GetCursorIndex(), 1);
    EXPECT_EQ(grid.GetCursorStep(), 0);
}
