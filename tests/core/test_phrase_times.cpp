// Changing a phrase's time signature and measure count moves and drops its notes and control
// changes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PhraseDump.h"
#include "model/Tphrase.h"
#include "model/Tqverr.h"

namespace {

// Collects note positions in the track's own iteration order, so the expected vectors also check
// that order.
std::vector<int> Positions(const TNoteTrack& t) {
    std::vector<int> r;
    for (const TNote& n : t) r.push_back(n.position);
    return r;
}

std::vector<int> Positions(const TCCTrack& t) {
    std::vector<int> r;
    for (const TCCMoment& m : t) r.push_back(m.position);
    return r;
}

// Builds a control-change moment at one position with one value; the value is narrowed to int16_t
// and every other field is fixed, so tests vary only where and what.
TCCMoment Single(int position, int value) { return TCCMoment(0, position, int16_t(value), false, 12, 0, 1); }

class PhraseTimes : public ::testing::Test {
protected:
    // Starts with no owner; the tests below set the measure count and signature they rely on
    // before adding notes or moments.
    TPhrase p{nullptr, TPhrase::TypePhrase};

    // Notes at 100 (length 96), 150 and 200; the same positions as expression moments and, on
    // the pitch-bend track, a ramp at 150.
    void FillFourFour() {
        p.SetMeasureCnt(4, false);
        p.GetNoteTrack().Add(TNote(100, 1, 96, 90, false));
        p.GetNoteTrack().Add(TNote(150, 2, 24, 90, false));
        p.GetNoteTrack().Add(TNote(200, 3, 24, 90, false));
        for (int pos : {100, 150, 200}) p.GetCCTrack(0).Add(Single(pos, 64));
        p.GetCCTrack(4).Add(TCCMoment(1, 150, 0, false, 96, 8191, 4));
    }
};

TEST_F(PhraseTimes, FourFourToThreeFourDropsWhatDoesNotFitAndMovesTheRest) {
    FillFourFour();
    // The true result reports that something is dropped: a 3/4 measure is 144 ticks against 192
    // for 4/4.
    EXPECT_TRUE(p.SetTimes(3, 4, false));
    EXPECT_EQ(p.GetNumerator(), 3);
    EXPECT_EQ(p.GetDenominator(), 4);
    // 150 is offset 150 of measure 0, beyond 144: lost. 200 is offset 8 of measure 1: 144 + 8.
    EXPECT_EQ(Positions(p.GetNoteTrack()), (std::vector<int>{100, 152}));
    EXPECT_EQ(p.GetNoteTrack()[0].length, 96);  // lengths never change
    EXPECT_EQ(p.GetNoteTrack()[1].row, 3);
    EXPECT_EQ(Positions(p.GetCCTrack(0)), (std::vector<int>{100, 152}));
    // The ramp at 150 starts past 144 in measure 0, so the whole moment goes and this track is
    // left empty.
    EXPECT_TRUE(p.GetCCTrack(4).empty());
    // Changing the signature keeps the measure count, so the phrase shrinks from 768 to 576 ticks.
    EXPECT_EQ(p.GetMeasureCnt(), 4);
}

TEST_F(PhraseTimes, FourFourToSixEightMovesLikeThreeFour) {
    FillFourFour();
    EXPECT_TRUE(p.SetTimes(6, 8, false));
    EXPECT_EQ(p.GetDenominator(), 8);
    // A 6/8 measure is six eighths of 24 ticks, 144, the same length as 3/4, so the same elements
    // move or drop.
    EXPECT_EQ(Positions(p.GetNoteTrack()), (std::vector<int>{100, 152}));
    EXPECT_EQ(Positions(p.GetCCTrack(0)), (std::vector<int>{100, 152}));
}

TEST_F(PhraseTimes, TestModeAnswersWithoutChangingAnything) {
    FillFourFour();
    const std::string before = DumpPhrase(p);
    EXPECT_TRUE(p.SetTimes(3, 4, true));
    EXPECT_TRUE(p.SetTimes(6, 8, true));
    // An 8/4 measure is 384 ticks, so every element keeps its measure and offset and nothing would
    // be lost: false.
    EXPECT_FALSE(p.SetTimes(8, 4, true));
    // One 4/4 measure ends at 192, which would drop the note and moments at 200.
    EXPECT_TRUE(p.SetMeasureCnt(1, true));
    EXPECT_FALSE(p.SetMeasureCnt(200, true));
    EXPECT_EQ(DumpPhrase(p), before);
}

TEST_F(PhraseTimes, LossInAControlChangeTrackAloneIsReported) {
    p.GetNoteTrack().Add(TNote(10, 0, 24, 90, false));
    p.GetCCTrack(5).Add(Single(170, 120));
    // The note at 10 fits either way; only the moment at 170, past 144, would go, and that alone
    // makes the answer true.
    EXPECT_TRUE(p.SetTimes(3, 4, true));
    EXPECT_EQ(p.GetCCTrack(5).size(), 1u);
    EXPECT_TRUE(p.SetTimes(3, 4, false));
    EXPECT_EQ(Positions(p.GetNoteTrack()), (std::vector<int>{10}));
    EXPECT_TRUE(p.GetCCTrack(5).empty());
}

TEST_F(PhraseTimes, SixEightToFourFourLosesNothing) {
    // Empty phrase, so this only sets the 6/8 signature: 144 ticks a measure.
    p.SetTimes(6, 8, false);
    p.GetNoteTrack().Add(TNote(150, 2, 24, 90, false));
    p.GetNoteTrack().Add(TNote(10, 2, 300, 90, true));
    p.GetCCTrack(3).Add(Single(150, -20));
    EXPECT_FALSE(p.SetTimes(4, 4, true));
    EXPECT_FALSE(p.SetTimes(4, 4, false));
    // 150 is measure 1, offset 6, under 6/8; under 4/4 that becomes 192 + 6 = 198. The note at 10
    // keeps its length even though it runs past its measure.
    EXPECT_EQ(Positions(p.GetNoteTrack()), (std::vector<int>{10, 198}));
    EXPECT_EQ(p.GetNoteTrack()[0].length, 300);
    EXPECT_TRUE(p.GetNoteTrack()[0].selected);
    EXPECT_EQ(Positions(p.GetCCTrack(3)), (std::vector<int>{198}));
    EXPECT_EQ(p.GetCCTrack(3)[0].value, -20);
}

TEST_F(PhraseTimes, MovedElementsKeepTheTrackOrder) {
    // 200 and 300 are offsets 8 and 108 of measure 1; under 2/4 (96 ticks) 108 no longer fits.
    p.SetMeasureCnt(8, false);
    // The notes are added out of order; the expected result still lists them by ascending
    // position.
    for (int pos : {300, 200, 40}) p.GetNoteTrack().Add(TNote(pos, 0, 1, 90, false));
    EXPECT_TRUE(p.SetTimes(2, 4, false));
    EXPECT_EQ(Positions(p.GetNoteTrack()), (std::vector<int>{40, 104}));
}

TEST_F(PhraseTimes, BadSignatureRaisesAndChangesNothing) {
    FillFourFour();
    const std::string before = DumpPhrase(p);
    struct Case { int numerator, denominator; };
    for (Case c : {Case{4, 2}, Case{17, 4}, Case{0, 4}, Case{-1, 8}, Case{4, 16}, Case{16, 0}}) {
        for (bool test : {false, true}) {
            SCOPED_TRACE(std::to_string(c.numerator) + "/" + std::to_string(c.denominator));
            try {
                // Each case must throw in both test mode and real mode and leave the dump
                // untouched: numerators outside 1 to 16 and denominators other than 4 or 8 are
                // refused.
                p.SetTimes(int8_t(c.numerator), int8_t(c.denominator), test);
                ADD_FAILURE() << "accepted";
            } catch (const TQvErr& e) {
                EXPECT_EQ(e.Kind(), 1);
                EXPECT_EQ(e.Message(), "引数値が正しくありません in TPhrase::SetTimes");
            }
            EXPECT_EQ(DumpPhrase(p), before);
        }
    }
    // The bounds themselves are accepted.
    EXPECT_FALSE(p.SetTimes(16, 8, false));
    EXPECT_EQ(p.GetNumerator(), 16);
    p.SetTimes(1, 4, false);
    EXPECT_EQ(p.GetNumerator(), 1);
}

TEST_F(PhraseTimes, StoreTimesChecksButMovesNothing) {
    FillFourFour();
    // Only the signature is stored; the note at 150 stays even though it no longer fits a 144-tick
    // measure.
    p.StoreTimes(3, 4);
    EXPECT_EQ(p.GetNumerator(), 3);
    EXPECT_EQ(Positions(p.GetNoteTrack()), (std::vector<int>{100, 150, 200}));
    // A refused signature leaves the stored 3/4 in place, as the checks below confirm.
    EXPECT_THROW(p.StoreTimes(0, 4), TQvErr);
    EXPECT_THROW(p.StoreTimes(4, 5), TQvErr);
    EXPECT_EQ(p.GetNumerator(), 3);
    EXPECT_EQ(p.GetDenominator(), 4);
}

TEST_F(PhraseTimes, FewerMeasuresDropWhatStartsAtTheNewEnd) {
    p.SetMeasureCnt(4, false);
    p.GetNoteTrack().Add(TNote(383, 0, 96, 90, false));  // reaches past the end; kept as it is
    p.GetNoteTrack().Add(TNote(384, 1, 24, 90, false));
    p.GetNoteTrack().Add(TNote(700, 1, 24, 90, false));
    p.GetCCTrack(1).Add(Single(383, -64));
    p.GetCCTrack(1).Add(Single(384, 63));
    const std::string before = DumpPhrase(p);

    EXPECT_TRUE(p.SetMeasureCnt(2, true));
    EXPECT_EQ(DumpPhrase(p), before);

    // Two 4/4 measures end at 384: elements starting at 384 or later go, and the note at 383 stays
    // with its length of 96.
    EXPECT_TRUE(p.SetMeasureCnt(2, false));
    EXPECT_EQ(p.GetMeasureCnt(), 2);
    EXPECT_EQ(Positions(p.GetNoteTrack()), (std::vector<int>{383}));
    EXPECT_EQ(p.GetNoteTrack()[0].length, 96);
    EXPECT_EQ(Positions(p.GetCCTrack(1)), (std::vector<int>{383}));

    // Growing never loses anything and never brings back what was dropped.
    EXPECT_FALSE(p.SetMeasureCnt(3, false));
    EXPECT_EQ(p.GetMeasureCnt(), 3);
    EXPECT_EQ(Positions(p.GetNoteTrack()), (std::vector<int>{383}));
}

TEST_F(PhraseTimes, MeasureCountUsesThePhrasesSignature) {
    p.SetTimes(6, 8, false);
    p.SetMeasureCnt(3, false);
    p.GetCCTrack(2).Add(Single(287, 1));
    p.GetCCTrack(2).Add(Single(288, 1));
    // Two 6/8 measures end at 288, so the moment at 288 goes and 287 stays.
    EXPECT_TRUE(p.SetMeasureCnt(2, false));  // 2 x 144
    EXPECT_EQ(Positions(p.GetCCTrack(2)), (std::vector<int>{287}));
}

}  // namespace
