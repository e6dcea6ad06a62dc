// The song grid's plain-number units on their own: the cursor's moves over rows and groups and its
// digit entry, and the geometry read from metrics without a grid.
#include <gtest/gtest.h>

#include "model/Tmeasure.h"
#include "song/Tsong.h"
#include "ui/song_editor/grid/Tsegridcursor.h"
#include "ui/song_editor/grid/Tsegridgeometry.h"

namespace {

struct Row {
    int kind, index;
    bool operator==(const Row&) const = default;
};

Row RowOf(const TSEGridCursor& c) { return {c.kind, c.index}; }

TEST(SongGridCursor, MovesDownAndUpThroughGroupsSkippingEmptyOnes) {
    // Two sequencer tracks, no arranger track, one rhythm track.
    const TSETrackCounts counts{2, 0, 1};
    const Row path[] = {{kSEKindMeasure, 0}, {kSEKindTempo, 0},     {kSEKindText, 0},
                        {kSEKindScale, 0},   {kSEKindChord, 0},     {kSEKindSequencer, 0},
                        {kSEKindSequencer, 1}, {kSEKindRhythm, 0}};
    TSEGridCursor c;
    for (size_t i = 1; i < std::size(path); ++i) {
        c.Down(counts);
        EXPECT_EQ(RowOf(c), path[i]) << i;
    }
    c.Down(counts);  // the last row stays
    EXPECT_EQ(RowOf(c), (Row{kSEKindRhythm, 0}));
    for (size_t i = std::size(path) - 1; i-- > 0;) {
        c.Up(counts);
        EXPECT_EQ(RowOf(c), path[i]) << i;
    }
    c.Up(counts);  // the measure row stays
    EXPECT_EQ(RowOf(c), (Row{kSEKindMeasure, 0}));

    // Without tracks below the chord row, Down stays; a rhythm row's Up with nothing above it
    // goes to the chord row.
    TSEGridCursor alone;
    alone.SetRow(kSEKindChord);
    alone.Down({0, 0, 0});
    EXPECT_EQ(RowOf(alone), (Row{kSEKindChord, 0}));
    alone.SetRow(kSEKindRhythm);
    alone.Up({0, 0, 1});
    EXPECT_EQ(RowOf(alone), (Row{kSEKindChord, 0}));
}

TEST(SongGridCursor, KeepValidClampsStepAndTrackAndDropsDigitsOffTrackRows) {
    TSEGridCursor c;
    c.kind = kSEKindArranger;
    c.index = 5;
    c.step = 90;
    EXPECT_TRUE(c.TypeDigit(4));
    c.KeepValid({0, 3, 0}, 64);
    EXPECT_EQ(RowOf(c), (Row{kSEKindArranger, 2}));
    EXPECT_EQ(c.step, 64);
    EXPECT_EQ(c.Digits(), "4");  // still an arranger row

    // The group lost its tracks: the cursor stays on a track row while the song has one.
    c.KeepValid({0, 0, 2}, 64);
    EXPECT_EQ(RowOf(c), (Row{kSEKindRhythm, 0}));
    c.KeepValid({3, 0, 0}, 64);
    EXPECT_EQ(RowOf(c), (Row{kSEKindSequencer, 2}));
    EXPECT_EQ(c.Digits(), "");
    c.KeepValid({0, 0, 0}, 64);
    EXPECT_EQ(RowOf(c), (Row{kSEKindChord, 0}));
}

TEST(SongGridCursor, DigitsKeepTheLastTwoAndRunOutAfterTwoSeconds) {
    TSEGridCursor c;
    EXPECT_FALSE(c.TypeDigit(3));  // the measure row takes no digits, but the timeout restarts
    EXPECT_EQ(c.DigitTimeout(), TSEGridCursor::kDigitTimeoutTicks);
    c.SetRow(kSEKindRhythm);
    for (int d : {1, 2, 7}) EXPECT_TRUE(c.TypeDigit(d));
    EXPECT_FALSE(c.TypeDigit(10));
    EXPECT_EQ(c.Digits(), "27");
    EXPECT_TRUE(c.EraseLastDigit());
    EXPECT_EQ(c.Digits(), "2");
    for (int t = 1; t < TSEGridCursor::kDigitTimeoutTicks; ++t) EXPECT_FALSE(c.DigitTimeoutStep()) << t;
    EXPECT_TRUE(c.DigitTimeoutStep());
    EXPECT_EQ(c.TakeDigits(), 2);
    EXPECT_EQ(c.TakeDigits(), std::nullopt);
    EXPECT_FALSE(c.ClearDigits());
}

TEST(SongGridGeometry, ReadsItsMetricsAsTheyChange) {
    TSong song;
    song.clearMeasures();
    for (int id : {0, 5, 1}) song.addMeasure(TMeasure(id));  // 3/4, 6/8, 4/4: 6 + 6 + 8 steps
    TSEGridMetrics metrics;
    metrics.titleWidth = 100;
    metrics.stepWidth = 10;
    const TSEGridGeometry g(song, metrics);
    EXPECT_EQ(g.SongLength(), 20);
    EXPECT_EQ(g.StepToMeasure(13), (TSEMeasurePos{2, 1}));
    EXPECT_EQ(g.XOfStep(3), 3 * 10 + 101);
    metrics.firstStep = 6;
    EXPECT_EQ(g.XOfStep(3), -3 * 10 + 101);
    EXPECT_EQ(g.StepX(2, 0), 6 * 10 + 101);
}

}  // namespace
