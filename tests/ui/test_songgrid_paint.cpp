// The song grid's drawing, read back from the bitmap: scene blocks and their colours, the measure
// grid and the measure row, sequencer note marks, track titles, pending digits and the caret.
#include <gtest/gtest.h>

#include <QImage>

#include "SongGridFixture.h"
#include "ui/common/Tcolors.h"
#include "ui/song_editor/grid/Tsepane.h"

namespace {

class SongGridPaintTest : public SongGridTest {
protected:
    // Two measures of 4/4 (16 steps), one track of each kind: S0 120..136, A0 170..186, R0 220..236.
    void SetUp() override {
        SetMeasures({1, 1});
        AddTracks(1, 1, 1);
    }
    void Paint() {
        Build(600, 400);
        grid.Draw(bitmap);
    }
    TColor At(int x, int y) const { return ToTColor(bitmap.pixelColor(x, y)); }
    // A pixel of the cell of step s on a row, clear of the row's text.
    TColor Cell(int step, const TSELine& line) const { return At(grid.XOfStep(step) + 13, line.rect.bottom - 1); }
    bool HasInk(int left, int top, int right, int bottom) const {
        for (int y = top; y < bottom; ++y) {
            for (int x = left; x < right; ++x) {
                if (qGray(bitmap.pixel(x, y)) < 128) return true;
            }
        }
        return false;
    }
    void AddPhrase(int number, int type, int mode, const std::string& name) {
        auto phrase = std::make_unique<TPhrase>(&song, type);
        if (type == TPhrase::TypePhrase) phrase->SetMode(static_cast<int8_t>(mode));
        phrase->SetName(name);
        song.SetPhrase(number, std::move(phrase));
    }
    const TSELine& Line(int kind, int index) const {
        const TSELine* line = grid.FindLine(kind, index);
        EXPECT_NE(line, nullptr);
        return *line;
    }

    QImage bitmap{600, 400, QImage::Format_RGB32};
};

TEST_F(SongGridPaintTest, ArrangerBlocksTakeTheColourOfTheirPhrasesToneMode) {
    AddPhrase(5, TPhrase::TypePhrase, 0, "chromatic");
    AddPhrase(6, TPhrase::TypePhrase, 1, "scale");
    AddPhrase(7, TPhrase::TypePhrase, 2, "chord");
    TArrangerTrack& track = *song.getArrangerTrack(0);
    const struct { int step, index; } scenes[] = {{2, 5}, {4, 6}, {6, 7}, {8, 99}, {11, 30}};
    for (const auto& s : scenes) track.SetScene(s.step, std::make_unique<TArrangeScene>(static_cast<uint8_t>(s.index)));
    Paint();
    const TSELine& a0 = Line(6, 0);
    // Before the first scene, then chromatic, scale and chord tone, the end marker 99 and a
    // phrase index without a phrase.
    const TColor expected[16] = {clWhite,  clWhite,  11184895, 11184895, 11206655, 11206655, 11206570, 11206570,
                                 clWhite,  clWhite,  clWhite,  clWhite,  clWhite,  clWhite,  clWhite,  clWhite};
    for (int s = 0; s < 16; ++s) EXPECT_EQ(Cell(s, a0), expected[s]) << "step " << s;
    // Cells leave their last column to the grid: a beat line inside a measure, nothing between beats.
    const int below = a0.rect.bottom - 1;  // under the labels
    EXPECT_EQ(At(grid.XOfStep(4) - 1, below), kSEGridGrey);
    EXPECT_EQ(At(grid.XOfStep(3) - 1, below), clWhite);
    EXPECT_EQ(At(grid.XOfStep(8) - 1, below), clBlack);

    // Labels: index and name, or the index and a point alone.
    struct Label {
        int index;
        const char* text;
        TColor colour;
    };
    for (const Label l : {Label{5, "05.chromatic", 11184895}, Label{6, "06.scale", 11206655},
                          Label{7, "07.chord", 11206570}, Label{99, "99.", clWhite}, Label{30, "30.", clWhite}}) {
        const TSEBlockStyle style = grid.ArrangeBlockStyle(l.index);
        EXPECT_EQ(style.text, l.text);
        EXPECT_EQ(style.colour, l.colour);
    }
    // The labels are written at their blocks' first step: the white 99 block has ink, the white
    // steps before the first scene have none.
    EXPECT_TRUE(HasInk(grid.XOfStep(8), a0.rect.top + 2, grid.XOfStep(10), a0.rect.top + 14));
    EXPECT_FALSE(HasInk(grid.XOfStep(0), a0.rect.top + 1, grid.XOfStep(2) - 1, a0.rect.bottom));
}

TEST_F(SongGridPaintTest, RhythmBlocksAreBlueWithAPhraseAndWhiteFromIndex39) {
    AddPhrase(1003, TPhrase::TypeRhythm, 0, "drums");
    TRhythmTrack& track = *song.getRhythmTrack(0);
    track.SetScene(1, std::make_unique<TRhythmScene>(3));
    track.SetScene(5, std::make_unique<TRhythmScene>(45));
    track.SetScene(9, std::make_unique<TRhythmScene>(39));
    track.SetScene(12, std::make_unique<TRhythmScene>(4));
    Paint();
    const TSELine& r0 = Line(7, 0);
    EXPECT_EQ(Cell(0, r0), clWhite);
    for (int s = 1; s < 5; ++s) EXPECT_EQ(Cell(s, r0), kSERhythmColour) << s;
    for (int s = 5; s < 16; ++s) EXPECT_EQ(Cell(s, r0), clWhite) << s;  // 45, 39 and 04 (no phrase)
    EXPECT_TRUE(HasInk(grid.XOfStep(5), r0.rect.top + 2, grid.XOfStep(7), r0.rect.top + 14));

    const TSEBlockStyle withPhrase = grid.RhythmBlockStyle(3);
    EXPECT_EQ(withPhrase.text, "03.drums");
    EXPECT_EQ(withPhrase.colour, kSERhythmColour);
    for (const int index : {45, 39}) {
        const TSEBlockStyle style = grid.RhythmBlockStyle(index);
        EXPECT_EQ(style.text, std::to_string(index) + ".");
        EXPECT_EQ(style.colour, clWhite);
    }
}

TEST_F(SongGridPaintTest, BlocksRunFromSceneToSceneAndStartSixteenStepsEarly) {
    SetMeasures({1, 1, 1, 1, 1, 1, 1, 1});  // 64 steps
    AddPhrase(6, TPhrase::TypePhrase, 1, "scale");
    TArrangerTrack& track = *song.getArrangerTrack(0);
    EXPECT_TRUE(grid.ArrangeBlocks(track).empty());
    track.SetScene(2, std::make_unique<TArrangeScene>(5));
    track.SetScene(10, std::make_unique<TArrangeScene>(6));
    EXPECT_EQ(grid.ArrangeBlocks(track), (std::vector<TSEBlock>{{-1, 2, 99}, {2, 10, 5}, {10, 64, 6}}));
    grid.SetFirstStep(20);  // from step 4: the block of the scene at 2 goes on to 10
    EXPECT_EQ(grid.ArrangeBlocks(track), (std::vector<TSEBlock>{{3, 10, 5}, {10, 64, 6}}));
    grid.SetFirstStep(40);  // from step 24: the phrase placed at 10 still plays
    EXPECT_EQ(grid.ArrangeBlocks(track), (std::vector<TSEBlock>{{23, 64, 6}}));
    Build(600, 400);
    grid.Draw(bitmap);
    EXPECT_EQ(Cell(40, Line(6, 0)), 11206655);
    EXPECT_EQ(Cell(55, Line(6, 0)), 11206655);
}

TEST_F(SongGridPaintTest, MeasureGridAndMeasureRow) {
    SetMeasures({1, 5});  // 4/4 (8 steps) and 6/8 (6 steps): the song ends at step 14
    Paint();
    const TSELine& text = Line(2, 0);
    const int y = text.rect.top + 8;
    // 4/4: beats every 2 steps; 6/8: every step; measure ends black.
    struct Column {
        int step;
        TColor colour;
    };
    for (const Column c : {Column{1, clWhite}, Column{2, kSEGridGrey}, Column{3, clWhite}, Column{6, kSEGridGrey},
                           Column{8, clBlack}, Column{9, kSEGridGrey}, Column{13, kSEGridGrey}, Column{14, clBlack},
                           Column{15, clWhite}}) {
        EXPECT_EQ(At(grid.XOfStep(c.step) - 1, y), c.colour) << "before step " << c.step;
    }
    EXPECT_EQ(At(grid.XOfStep(3), text.rect.bottom), clBlack);   // bottom line across the measures
    EXPECT_EQ(At(grid.XOfStep(15), text.rect.bottom), clWhite);  // not past the song's end

    // The measure row: the box of the first measure with its triangle, the line between the halves,
    // the one-step end cell after the last measure.
    const TSELine& measure = Line(1, 0);
    ASSERT_EQ(measure.rect, (TSERect{0, 0, 600, 32}));
    EXPECT_EQ(At(163, 18), clBlack);   // frame corner
    EXPECT_EQ(At(174, 29), clBlack);
    EXPECT_EQ(At(166, 24), clBlack);   // inside the triangle (165, 20), (172, 24), (165, 27)
    EXPECT_EQ(At(173, 20), clWhite);   // inside the box, outside the triangle
    EXPECT_EQ(At(grid.XOfStep(3), 16), clBlack);
    EXPECT_EQ(At(grid.XOfStep(15) - 1, 8), clBlack);   // right edge of the end cell
    EXPECT_EQ(At(grid.XOfStep(16) - 1, 8), clWhite);
    EXPECT_TRUE(HasInk(grid.XOfStep(14) + 1, 0, grid.XOfStep(14) + 12, 14));  // "*"
    EXPECT_FALSE(HasInk(grid.XOfStep(15) + 1, 0, 600, 14));
}

TEST_F(SongGridPaintTest, TextsAndScenesBeginningLeftOfTheViewShowTheirVisiblePart) {
    song.setText(0, std::string("WWWWWWWWWWWWWWWWWWWWWWWWWWWWWW"));
    auto chord = std::make_unique<TChordScene>(song.getChordPallet());
    chord->setRootID(1);
    song.setChordSceneAt(1, std::move(chord));
    grid.SetFirstStep(2);
    Paint();
    const TSELine& text = Line(2, 0);
    const TSELine& chordRow = Line(4, 0);
    // The text starts at x 130, under the title column: only the part right of it is drawn.
    EXPECT_TRUE(HasInk(161, text.rect.top + 2, 300, text.rect.bottom - 2));
    EXPECT_FALSE(HasInk(100, text.rect.top, 160, text.rect.bottom));
    // "C# ..." starts at x 147: its tail shows, its head is cut at the pane.
    EXPECT_TRUE(HasInk(161, chordRow.rect.top + 2, 200, chordRow.rect.bottom - 2));
    EXPECT_FALSE(HasInk(100, chordRow.rect.top, 160, chordRow.rect.bottom));
}

TEST_F(SongGridPaintTest, SequencerRowsMarkEachStepWhereANoteStarts) {
    TNoteTrack& notes = song.getSequencerTrack(0)->GetPhrase()->GetNoteTrack();
    for (const int tick : {48, 60, 120, 999 * 24}) notes.Add(TNote(tick, 60, 12, 96, false));
    Paint();
    const TSELine& s0 = Line(5, 0);
    const int top = s0.rect.top;
    for (const int step : {2, 5}) {
        const int x = grid.XOfStep(step);
        SCOPED_TRACE(step);
        EXPECT_EQ(At(x + 2, top + 3), clBlack);    // frame (x + 2, top + 3) .. (x + 13, bottom - 2)
        EXPECT_EQ(At(x + 12, s0.rect.bottom - 3), clBlack);
        EXPECT_EQ(At(x + 7, top + 8), clWhite);    // open inside
        EXPECT_EQ(At(x + 13, top + 8), clWhite);
    }
    EXPECT_FALSE(HasInk(grid.XOfStep(3), top, grid.XOfStep(5) - 1, s0.rect.bottom));
}

TEST_F(SongGridPaintTest, TrackAndGroupTitles) {
    song.getArrangerTrack(0)->SetChannel(2);
    Paint();
    const TSELine& a0 = Line(6, 0);
    const int y = a0.rect.top + 1;
    for (const int x : {106, 124, 142, 160}) EXPECT_EQ(At(x, y), clBlack) << x;  // box edges, right edge
    EXPECT_EQ(At(20, a0.rect.bottom), clBlack);
    EXPECT_TRUE(HasInk(107, a0.rect.top + 2, 124, a0.rect.bottom));   // the channel "02"
    EXPECT_FALSE(HasInk(125, a0.rect.top, 142, a0.rect.bottom));       // marks are not set
    EXPECT_FALSE(HasInk(143, a0.rect.top, 160, a0.rect.bottom));
    EXPECT_TRUE(HasInk(2, a0.rect.top + 2, 105, a0.rect.bottom));      // the name

    const TSELine& title = Line(6, -1);
    EXPECT_EQ(At(300, title.rect.top - 1), clBlack);
    EXPECT_EQ(At(300, title.rect.bottom), clBlack);
    EXPECT_TRUE(HasInk(108, title.rect.top + 18, 160, title.rect.top + 30));  // "Ch Ac Sl"
    EXPECT_FALSE(HasInk(300, title.rect.top, 600, title.rect.bottom));
}

TEST_F(SongGridPaintTest, PendingDigitsAndTheCaret) {
    Build(600, 400);
    PutCursorOn(6, 0);
    GoRight(3);
    grid.TypeDigit(4);
    grid.TypeDigit(2);
    grid.BuildLines();
    grid.Draw(bitmap);
    const TSELine& a0 = Line(6, 0);
    const int x = grid.XOfStep(3);
    EXPECT_EQ(At(x + 1, a0.rect.top + 1), clBlue);
    EXPECT_EQ(At(x, a0.rect.top + 1), clWhite);  // the box starts one pixel into the cell
    const TSERect caret = grid.CaretRect();
    EXPECT_GT(caret.left, x + 4);                // after the digits' text
    EXPECT_EQ(caret.Width(), 2);
    EXPECT_EQ(caret.top, a0.rect.top + 2);
    EXPECT_EQ(caret.bottom, a0.rect.bottom - 2);
    EXPECT_EQ(At(caret.left, caret.top), clBlack);
    EXPECT_EQ(At(caret.right - 1, caret.bottom - 1), clBlack);

    // Without the keyboard focus no caret is drawn; what lies under it is what the blink puts back.
    owner.focus = false;
    QImage unfocused(600, 400, QImage::Format_RGB32);
    grid.Draw(unfocused);
    const QImage under = unfocused.copy(caret.left, caret.top, caret.Width(), caret.Height());
    EXPECT_NE(ToTColor(unfocused.pixelColor(caret.left, caret.top + 4)), clBlack);
    owner.focus = true;
    for (int i = 0; i < 10; ++i) grid.BlinkTick(bitmap);
    ASSERT_TRUE(grid.GetCaretHidden());
    EXPECT_EQ(bitmap.copy(caret.left, caret.top, caret.Width(), caret.Height()), under);
    for (int i = 0; i < 10; ++i) grid.BlinkTick(bitmap);
    EXPECT_EQ(At(caret.left, caret.top + 4), clBlack);

    // Scrolled so that the cursor's step is left of the view: neither digits nor caret are drawn
    // over the track titles.
    grid.SetFirstStep(8);
    grid.BuildLines();
    grid.Draw(bitmap);
    EXPECT_EQ(grid.CaretRect(), TSERect{});
    const int top = Line(6, 0).rect.top;  // the lines were rebuilt
    for (int px = 0; px < 600; ++px) ASSERT_NE(At(px, top + 1), clBlue) << px;
}

}  // namespace
