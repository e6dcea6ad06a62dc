// Time signatures, measures, the song's measure list and time positions.
#include <gtest/gtest.h>

#include <string>

#include "model/Globalvalue.h"
#include "model/Tmeasure.h"
#include "model/Tqverr.h"
#include "model/Ttimepos.h"

namespace {

// Builds a measure list holding exactly the given time-signature ids, in order. The list is
// cleared first because a new TMeasureProgress already holds eight 4/4 measures, as
// NewListAndMeasureLookUp checks.
TMeasureProgress Measures(std::initializer_list<int> ids) {
    TMeasureProgress m;
    m.clearMeasures();
    for (int id : ids) m.addMeasure(TMeasure(id));
    return m;
}

// Prints a position as "(measure, beat, tick)". Comparing these strings makes a failed expectation
// show all three fields readably.
std::string Text(const TTimePos& p) {
    return "(" + std::to_string(p.measure) + ", " + std::to_string(p.beat) + ", " + std::to_string(p.tick) + ")";
}

}  // namespace

// The table is indexed by time-signature id, so row N must describe id N. Quarter-note metres give
// 48 ticks a beat and eighth-note metres give 24.
TEST(TMeasure, EveryTimeSignature) {
    struct Case { const char* text; int eighths; int ticksPerBeat; int ticks; };
    const Case table[] = {
        {"3/4", 6, 48, 144}, {"4/4", 8, 48, 192}, {"5/4", 10, 48, 240}, {"6/4", 12, 48, 288}, {"5/8", 5, 24, 120},
        {"6/8", 6, 24, 144}, {"7/8", 7, 24, 168}, {"8/8", 8, 24, 192},  {"9/8", 9, 24, 216},
    };
    for (int id = 0; id < 9; ++id) {
        const TMeasure m(id);
        EXPECT_EQ(m.getTimesID(), id);
        EXPECT_EQ(timesText(m.getTimes()), table[id].text) << id;
        EXPECT_EQ(m.getEighths(), table[id].eighths) << id;
        EXPECT_EQ(m.getTicksPerBeat(), table[id].ticksPerBeat) << id;
        EXPECT_EQ(m.getTicks(), table[id].ticks) << id;
        // Holds for every id. For example, 7/8 gives 24 × 7 = 168 ticks and 5/4 gives 48 × 5 =
        // 240.
        EXPECT_EQ(m.getTicksPerBeat() * m.getNumerator(), m.getTicks()) << id;
        EXPECT_EQ(timesIDOf(m.getTimes()), id);
    }
    // A default-built measure has id 1, which is 4/4.
    EXPECT_EQ(TMeasure().getTimesID(), 1);
    // 16/4 has no id in the table, yet it can still be built and printed.
    EXPECT_EQ(timesIDOf(makeTimes(16, 4)), -1);
    EXPECT_EQ(timesText(makeTimes(16, 4)), "16/4");
}

TEST(TMeasure, UnknownIdIsRefusedAndChangesNothing) {
    // -1 and 9 are the first values on each side of the valid range 0..8.
    for (int bad : {-1, 9}) {
        try {
            TMeasure m(bad);
            // Reached only if the constructor accepted the bad id.
            ADD_FAILURE() << bad;
        } catch (const TQvErr& e) {
            EXPECT_EQ(e.Kind(), 1);
            EXPECT_EQ(e.Message(), "引数値が正しくありません in TMeasure::TMeasure");
        }
        // The measure starts at id 5, so the check below shows that a refused setTimesID leaves
        // the old id in place.
        TMeasure m(5);
        try {
            m.setTimesID(bad);
            ADD_FAILURE() << bad;
        } catch (const TQvErr& e) {
            EXPECT_EQ(e.Message(), "引数値が正しくありません in TMeasure::setTimesID");
        }
        EXPECT_EQ(m.getTimesID(), 5);
    }
}

TEST(TMeasureProgress, NewListAndMeasureLookUp) {
    TMeasureProgress m;
    // A fresh list is eight 4/4 measures: 8 × 8 = 64 eighths.
    EXPECT_EQ(m.getMeasureCount(), 8);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(m.getMeasure(i).getTimesID(), 1);
    EXPECT_EQ(m.getTotalEighths(), 64);

    // Ids 0, 6 and 1 are 3/4, 7/8 and 4/4.
    TMeasureProgress mixed = Measures({0, 6, 1});  // 6 + 7 + 8 eighths
    EXPECT_EQ(mixed.getMeasureCount(), 3);
    EXPECT_EQ(mixed.getMeasure(1).getTimesID(), 6);
    EXPECT_EQ(mixed.getTotalEighths(), 21);
    EXPECT_EQ(mixed.getMeasureStartEighth(0), 0);
    // Measure 2 starts after 6 + 7 = 13 eighths. An index equal to the count gives the total of
    // 21, and any larger index is held at that total.
    EXPECT_EQ(mixed.getMeasureStartEighth(2), 13);
    EXPECT_EQ(mixed.getMeasureStartEighth(3), 21);
    EXPECT_EQ(mixed.getMeasureStartEighth(99), 21);
    // An index outside the list gives a default 4/4 measure rather than an error.
    for (int outside : {-1, 3, 1000}) EXPECT_EQ(mixed.getMeasure(outside).getTimesID(), 1) << outside;

    // getMeasure answers a copy.
    TMeasure copy = mixed.getMeasure(0);
    copy.setTimesID(8);
    EXPECT_EQ(mixed.getMeasure(0).getTimesID(), 0);
}

TEST(TMeasureProgress, EmptyListHasNoTime) {
    TMeasureProgress m = Measures({});
    EXPECT_EQ(m.getMeasureCount(), 0);
    EXPECT_EQ(m.getTotalEighths(), 0);
    // Even with no measures, getMeasure answers a default 4/4 measure.
    EXPECT_EQ(m.getMeasure(0).getTimesID(), 1);
    // With no measures, every tick, including ones that would fit a 4/4 bar, maps to the origin.
    for (int tick : {0, 1, 100, 192}) EXPECT_EQ(m.songTickToTimePos(tick), TTimePos(0, 0, 0)) << tick;
}

TEST(TMeasureProgress, SongTickToTimePosAcrossMixedMeasures) {
    struct Case { int tick; TTimePos pos; };
    const TMeasureProgress song = Measures({0, 6, 1});  // 3/4, 7/8, 4/4: 144 + 168 + 192 = 504 ticks
    // Each case subtracts the earlier measures' ticks and then divides by that measure's ticks per
    // beat. For 311: 311 − 144 = 167 in the 7/8 bar, and 167 / 24 = beat 6, remainder 23. Ticks
    // from 504 up, and negative ticks, fall outside the song and give (0, 0, 0).
    const Case cases[] = {
        {0, {0, 0, 0}},   {47, {0, 0, 47}},  {48, {0, 1, 0}},   {143, {0, 2, 47}}, {144, {1, 0, 0}},
        {167, {1, 0, 23}}, {168, {1, 1, 0}}, {311, {1, 6, 23}}, {312, {2, 0, 0}},  {503, {2, 3, 47}},
        {504, {0, 0, 0}}, {10000, {0, 0, 0}}, {-1, {0, 0, 0}},
    };
    for (const Case& c : cases) EXPECT_EQ(Text(song.songTickToTimePos(c.tick)), Text(c.pos)) << c.tick;

    const TMeasureProgress two = Measures({1, 5});  // 4/4, 6/8
    // 200 − 192 = 8 ticks into the 6/8 bar, giving beat 0, tick 8. Then 240 − 192 = 48 = 2 × 24,
    // giving beat 2.
    EXPECT_EQ(two.songTickToTimePos(200), TTimePos(1, 0, 8));
    EXPECT_EQ(two.songTickToTimePos(240), TTimePos(1, 2, 0));
    // 336 = 192 + 144 is just past the last measure, so it maps to the origin.
    EXPECT_EQ(two.songTickToTimePos(336), TTimePos(0, 0, 0));
}

TEST(TTimePos, PhraseTickToTimePosAndBack) {
    struct Case { int numerator; int denominator; int tick; TTimePos pos; };
    // Positions floor toward minus infinity, so a negative tick lands in a negative measure with a
    // non-negative beat and tick. For example, −1 in 4/4 is 191 ticks into measure −1, which is
    // beat 3, tick 47. Likewise 1000 = 5 × 192 + 40, and −25 in 6/8 is 119 into measure −1, which
    // is 4 × 24 + 23.
    const Case cases[] = {
        {4, 4, 0, {0, 0, 0}},     {4, 4, 191, {0, 3, 47}}, {4, 4, 192, {1, 0, 0}},    {4, 4, -1, {-1, 3, 47}},
        {4, 4, -192, {-1, 0, 0}}, {4, 4, -193, {-2, 3, 47}}, {4, 4, 1000, {5, 0, 40}},
        {6, 8, 144, {1, 0, 0}},   {6, 8, 100, {0, 4, 4}},  {6, 8, -25, {-1, 4, 23}},
        {3, 4, 144, {1, 0, 0}},   {5, 8, 119, {0, 4, 23}}, {16, 4, 767, {0, 15, 47}}, {16, 4, 768, {1, 0, 0}},
        {1, 8, 50, {2, 0, 2}},
    };
    for (const Case& c : cases) {
        const auto n = static_cast<uint8_t>(c.numerator), d = static_cast<uint8_t>(c.denominator);
        const TTimePos pos = phraseTickToTimePos(n, d, c.tick);
        EXPECT_EQ(Text(pos), Text(c.pos)) << c.numerator << "/" << c.denominator << " tick " << c.tick;
        // Converting back must return the original tick, so the two functions stay inverse for
        // every case, negatives included.
        EXPECT_EQ(phraseTimePosToTick(n, d, pos), c.tick) << c.numerator << "/" << c.denominator << " tick " << c.tick;
    }
    try {
        // A numerator of 0 would make a measure zero ticks long, and it is refused with a TQvErr.
        phraseTickToTimePos(0, 4, 10);
        ADD_FAILURE() << "numerator 0 accepted";
    } catch (const TQvErr& e) {
        EXPECT_EQ(e.Message(), "引数値が正しくありません in phraseTickToTimePos");
    }
}
