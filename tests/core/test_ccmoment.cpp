/*
 * Tests TCCMoment and TCCTrack: building a moment, equality that ignores selection, ordering, and
 * how ValueAt interpolates a ramp and reports each step's status. The track tests cover Add, Sort,
 * copying, Assign, selection counts and Erase. Most of the weight falls on Expand, which turns
 * ramps into single moments, one per step. Where moments meet at one tick, Expand keeps the
 * largest value, leaves its source untouched and stops at a bound tick. The helpers below flatten
 * moments into tuples or (position, value) pairs so that a whole track compares in one EXPECT_EQ.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <tuple>
#include <utility>
#include <vector>

#include "model/Myrandom.h"
#include "model/Tccmoment.h"

namespace {

// Bound given to Expand when nothing should be cut: every int32_t position is at or below it.
constexpr int64_t kAll = std::numeric_limits<int64_t>::max();

// Every field, `selected` included, so that comparisons see what moment equality ignores.
using Fields = std::tuple<int32_t, int32_t, int, bool, int32_t, int, int>;

// Fields appear in constructor argument order (type, position, value, selected, length, endValue,
// interval), so each expected tuple reads like the constructor call that makes it.
Fields FieldsOf(const TCCMoment& m) {
    return {m.type, m.position, m.value, m.selected, m.length, m.endValue, m.interval};
}

// Keeps the track's order, so comparing Contents checks both sort order and the selection flags
// that track equality disregards.
std::vector<Fields> Contents(const TCCTrack& t) {
    std::vector<Fields> out;
    for (const TCCMoment& m : t) out.push_back(FieldsOf(m));
    return out;
}

using Points = std::vector<std::pair<int32_t, int>>;  // (position, value)

// Used on Expand results, where only position and value vary between stepped moments.
Points PointsOf(const TCCTrack& t) {
    Points out;
    for (const TCCMoment& m : t) out.emplace_back(m.position, m.value);
    return out;
}

// Type 0 with length 12, endValue 0 and interval 1, the same fields a default-built moment has;
// the value is narrowed to int16_t before the constructor sees it.
TCCMoment Single(int32_t position, int value, bool selected = false) {
    return TCCMoment(0, position, static_cast<int16_t>(value), selected, 12, 0, 1);
}

// Type 1 makes a ramp; value and endValue are narrowed to int16_t and interval to int8_t, so
// out-of-range arguments wrap here rather than in the moment.
TCCMoment Ramp(int32_t position, int value, int32_t length, int endValue, int interval,
               bool selected = false) {
    return TCCMoment(1, position, static_cast<int16_t>(value), selected, length,
                     static_cast<int16_t>(endValue), static_cast<int8_t>(interval));
}

// Each moment goes through Add, which places it in moment order, so the result does not depend on
// the order of the vector.
TCCTrack Track(const std::vector<TCCMoment>& moments) {
    TCCTrack t;
    for (const TCCMoment& m : moments) t.Add(m);
    return t;
}

}  // namespace

TEST(TCCMoment, ConstructionAndDefaults) {
    EXPECT_EQ(FieldsOf(TCCMoment()), Fields(0, 0, 0, false, 12, 0, 1));
    EXPECT_EQ(FieldsOf(TCCMoment(1, 96, -64, true, 30, 63, 7)), Fields(1, 96, -64, true, 30, 63, 7));
    // An int8_t of -3 comes out as -3 in the wider field, so the conversion sign-extends it.
    EXPECT_EQ(TCCMoment(0, 0, 0, false, 12, 0, int8_t{-3}).interval, -3);  // widened, sign kept
    EXPECT_FALSE(Single(0, 0).IsContinuous());
    EXPECT_TRUE(TCCMoment(2, 0, 0, false, 12, 0, 1).IsContinuous());  // any non-zero type
}

// Each inequality below changes one field of base by one; only the flip of selected leaves the
// moments equal.
TEST(TCCMoment, EqualityIgnoresSelectionOnly) {
    const TCCMoment base(1, 10, 20, false, 30, 40, 5);
    EXPECT_EQ(base, TCCMoment(1, 10, 20, true, 30, 40, 5));
    EXPECT_NE(base, TCCMoment(0, 10, 20, false, 30, 40, 5));
    EXPECT_NE(base, TCCMoment(1, 11, 20, false, 30, 40, 5));
    EXPECT_NE(base, TCCMoment(1, 10, 21, false, 30, 40, 5));
    EXPECT_NE(base, TCCMoment(1, 10, 20, false, 31, 40, 5));
    EXPECT_NE(base, TCCMoment(1, 10, 20, false, 30, 41, 5));
    EXPECT_NE(base, TCCMoment(1, 10, 20, false, 30, 40, 6));
}

// ValueAt takes an offset from the moment's start. Outside 0..length it reports StepOutside with
// value 0. At offset 0, at a multiple of the interval, or at the end it reports StepSounded, and
// elsewhere StepBetween. The value is value + (endValue - value) * offset / length, rounded half
// away from zero.
TEST(TCCMoment, ValueAt) {
    struct Case { TCCMoment m; int32_t offset; int value; int status; const char* why; };
    const TCCMoment r12i2 = Ramp(96, 0, 12, 120, 2);
    // Worked cases: r12i2 at offset 3 gives 120 * 3 / 12 = 30, and 3 is not a multiple of 2, so it
    // is between steps. Ramp(0, 0, 12, 127, 5) at 11 gives 116.4, so 116, between steps. For the
    // pitch-bend width, -8192 + 16383 / 3 = -2731. Single(0, 50) at 6 gives 50 - 50 * 6 / 12 = 25,
    // which sounds because its interval is 1.
    const Case cases[] = {
        {r12i2, -1, 0, TCCMoment::StepOutside, "before the start"},
        {r12i2, 13, 0, TCCMoment::StepOutside, "after the end"},
        {r12i2, 0, 0, TCCMoment::StepSounded, "start"},
        {r12i2, 3, 30, TCCMoment::StepBetween, "between steps"},
        {r12i2, 4, 40, TCCMoment::StepSounded, "a multiple of the interval"},
        {r12i2, 12, 120, TCCMoment::StepSounded, "end gives the end value"},
        {Ramp(0, 0, 12, 127, 5), 12, 127, TCCMoment::StepSounded, "end off the interval grid"},
        {Ramp(0, 0, 12, 127, 5), 11, 116, TCCMoment::StepBetween, "116.4 rounds down"},
        {Ramp(0, 0, 2, 5, 1), 1, 3, TCCMoment::StepSounded, "2.5 rounds to 3"},
        {Ramp(0, 0, 2, -5, 1), 1, -3, TCCMoment::StepSounded, "-2.5 rounds to -3"},
        {Ramp(0, -64, 2, 63, 1), 1, -1, TCCMoment::StepSounded, "-0.5 rounds to -1"},
        {Ramp(0, 63, 2, -64, 1), 1, -1, TCCMoment::StepSounded, "falling: -0.5 rounds to -1"},
        {Ramp(0, 1, 2, 2, 1), 1, 2, TCCMoment::StepSounded, "1.5 rounds to 2"},
        {Ramp(0, -8192, 3, 8191, 1), 1, -2731, TCCMoment::StepSounded, "pitch-bend width"},
        {Single(0, 50), 6, 25, TCCMoment::StepSounded, "a single moment still answers as a ramp"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const TCCMoment::TRampValue at = c.m.ValueAt(c.offset);
        EXPECT_EQ(at.value, c.value);
        EXPECT_EQ(at.status, c.status);
    }
}

// Precedes orders by position ascending, then by signed value descending at one position. It is
// strict: moments differing only in selection precede each other in neither direction.
TEST(TCCMoment, Order) {
    EXPECT_TRUE(Single(0, -100).Precedes(Single(1, 100)));
    EXPECT_TRUE(Single(5, 90).Precedes(Single(5, 10)));
    EXPECT_FALSE(Single(5, 10).Precedes(Single(5, 90)));
    EXPECT_TRUE(Single(5, 1).Precedes(Single(5, -1)));  // signed
    EXPECT_FALSE(Single(5, 7, true).Precedes(Single(5, 7)));
    EXPECT_FALSE(Single(5, 7).Precedes(Single(5, 7, true)));
}

TEST(TCCTrack, AddAndSortKeepTheMomentOrder) {
    // Add leaves -4 first, then the position-0 moments by value: 90, then the two of value 10 in
    // the order they were added (single before ramp).
    TCCTrack t = Track({Single(0, 10), Single(0, 90), Ramp(0, 10, 5, 0, 1), Single(-4, 0)});
    EXPECT_EQ(Contents(t), (std::vector<Fields>{{0, -4, 0, false, 12, 0, 1},
                                                {0, 0, 90, false, 12, 0, 1},
                                                {0, 0, 10, false, 12, 0, 1},
                                                {1, 0, 10, false, 5, 0, 1}}));
    t[0].position = 0;
    t[0].value = 10;  // now tied with the two moments of value 10, and first of them in sequence
    // t[1] is the value-90 single; its selection has to travel with it through Sort.
    t[1].selected = true;
    // Sort keeps tied moments in their current sequence: the moved single was at index 0, so it
    // stays ahead of the other value-10 single and of the ramp. The length check below confirms
    // the ramp stayed last.
    t.Sort();
    EXPECT_EQ(Contents(t), (std::vector<Fields>{{0, 0, 90, true, 12, 0, 1},
                                                {0, 0, 10, false, 12, 0, 1},
                                                {0, 0, 10, false, 12, 0, 1},
                                                {1, 0, 10, false, 5, 0, 1}}));
    EXPECT_EQ(t[1].length, 12);
    EXPECT_EQ(t.CountSelected(), 1);
    t.SelectAll();
    EXPECT_EQ(t.CountSelected(), 4);
    t.DeselectAll();
    EXPECT_EQ(t.CountSelected(), 0);
}

// The copy constructor and Assign copy every moment, so later edits to the copy leave the source
// alone. Assign also drops whatever the target held before.
TEST(TCCTrack, CopiesAreDeepAndEqualityIgnoresSelection) {
    const TCCTrack source = Track({Single(0, 5, true), Ramp(10, 0, 12, 100, 3)});
    const auto original = Contents(source);
    TCCTrack copy(source);
    copy[0].value = 6;
    copy[1].selected = true;
    EXPECT_EQ(Contents(source), original);

    TCCTrack target = Track({Single(1, 1)});
    target.Assign(source);
    EXPECT_EQ(Contents(target), original);
    target.DeselectAll();
    // source's first moment is selected and target's is not, yet the tracks compare equal; a
    // changed interval does break equality.
    EXPECT_TRUE(target == source);
    target[1].interval = 4;
    EXPECT_FALSE(target == source);
    // A track with fewer moments is unequal even though its one moment matches source's first.
    EXPECT_FALSE(Track({Single(0, 5)}) == source);
    // Erase returns the position after the removed moment, here the ramp at 10.
    auto next = target.Erase(target.begin());
    EXPECT_EQ(next->position, 10);
}

// Expand places ramp steps at offsets 0, interval, 2 * interval and so on below the length, plus
// the end at length with the end value, each valued by ValueAt. Where moments meet at one tick the
// largest signed value stays. Overlapping ramps: the first gives 0, 10, 20, 30, 40 at ticks 0 to 4
// and the second gives 100, 50, 0 at 2, 4, 6. Taking the maximum yields 100 at 2 and 50 at 4.
TEST(TCCTrack, Expand) {
    struct Case { const char* why; std::vector<TCCMoment> moments; Points expected; };
    const Case cases[] = {
        {"ramp with interval 4", {Ramp(96, 0, 12, 127, 4)},
         {{96, 0}, {100, 42}, {104, 85}, {108, 127}}},
        {"ramp with interval 5: steps at 0, 5, 10, end at 12", {Ramp(96, 0, 12, 127, 5)},
         {{96, 0}, {101, 53}, {106, 106}, {108, 127}}},
        {"pan ramp -64..63 over 2 ticks", {Ramp(0, -64, 2, 63, 1)},
         {{0, -64}, {1, -1}, {2, 63}}},
        {"length 1: start value, then end value", {Ramp(30, 7, 1, 9, 1)}, {{30, 7}, {31, 9}}},
        {"length 10, interval 4", {Ramp(0, 0, 10, 100, 4)}, {{0, 0}, {4, 40}, {8, 80}, {10, 100}}},
        {"two singles at one tick keep the larger", {Single(0, 10), Single(0, 90)}, {{0, 90}}},
        {"a single beats the end of a ramp at its tick",
         {Single(48, 100), Ramp(36, 0, 12, 20, 6)}, {{36, 0}, {42, 10}, {48, 100}}},
        {"the start of a ramp beats a smaller single at its tick",
         {Single(0, 5), Ramp(0, 50, 4, 0, 2)}, {{0, 50}, {2, 25}, {4, 0}}},
        {"a single beats a smaller ramp start at one tick",
         {Ramp(0, 20, 4, 0, 2), Single(0, 60)}, {{0, 60}, {2, 10}, {4, 0}}},
        {"largest is signed", {Single(3, -10), Single(3, -20)}, {{3, -10}}},
        {"overlapping ramps keep the larger value tick by tick",
         {Ramp(0, 0, 4, 40, 1), Ramp(2, 100, 4, 0, 2)},
         {{0, 0}, {1, 10}, {2, 100}, {3, 30}, {4, 50}, {6, 0}}},
        {"nothing to expand", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const TCCTrack expanded = Track(c.moments).Expand(kAll);
        EXPECT_EQ(PointsOf(expanded), c.expected);
        // Every moment Expand yields is a single, whatever it came from.
        for (const TCCMoment& m : expanded) EXPECT_FALSE(m.IsContinuous());
    }
}

// A single passes through with all its fields, even length 30, endValue 77, interval 3 and its
// selection. Ramp steps are new default-field singles, unselected though the ramp was selected.
TEST(TCCTrack, ExpandedStepsAreFreshMomentsAndSinglesAreCopies) {
    const TCCTrack expanded =
        Track({TCCMoment(0, 0, 9, true, 30, 77, 3), Ramp(10, 0, 4, 8, 2, true)}).Expand(kAll);
    EXPECT_EQ(Contents(expanded), (std::vector<Fields>{{0, 0, 9, true, 30, 77, 3},
                                                       {0, 10, 0, false, 12, 0, 1},
                                                       {0, 12, 4, false, 12, 0, 1},
                                                       {0, 14, 8, false, 12, 0, 1}}));
}

TEST(TCCTrack, ExpandLeavesTheSourceExactlyAsItWas) {
    // Edited in place and not re-sorted, with selections, as the roll leaves a track mid-edit.
    TCCTrack source = Track({Single(0, 10), Single(0, 90, true), Ramp(12, 0, 12, 127, 4),
                             Ramp(20, 64, 8, -64, 3, true), Single(48, 100)});
    // Moving it to 40 leaves the source out of position order; Expand must still return ticks
    // ascending without sorting the source. At tick 20 the rising ramp's 85 beats the falling
    // ramp's start of 64, and at 23 the falling ramp gives 64 - 128 * 3 / 8 = 16.
    source[0].position = 40;  // the single of value 90, which Add put first
    const auto before = Contents(source);
    const TCCTrack expanded = source.Expand(kAll);
    EXPECT_EQ(Contents(source), before);
    EXPECT_EQ(PointsOf(expanded),
              (Points{{0, 10}, {12, 0}, {16, 42}, {20, 85}, {23, 16}, {24, 127}, {26, -32},
                      {28, -64}, {40, 90}, {48, 100}}));
}

TEST(TCCTrack, ExpandSurvivesIntervalsAndLengthsBelowOne) {
    // No producer makes these; expansion must still end and stay defined.
    TCCMoment noInterval = Ramp(0, 0, 3, 30, 1);
    // Interval 0 behaves as a step on every tick, both in Expand and in ValueAt's status.
    noInterval.interval = 0;
    EXPECT_EQ(PointsOf(Track({noInterval}).Expand(kAll)), (Points{{0, 0}, {1, 10}, {2, 20}, {3, 30}}));
    EXPECT_EQ(noInterval.ValueAt(2).status, TCCMoment::StepSounded);

    // Length 0 collapses to one moment at the start holding the end value, 9, and any later offset
    // is outside.
    const TCCMoment point = Ramp(5, 1, 0, 9, 1);
    EXPECT_EQ(PointsOf(Track({point}).Expand(kAll)), (Points{{5, 9}}));
    EXPECT_EQ(point.ValueAt(0).value, 9);
    EXPECT_EQ(point.ValueAt(1).status, TCCMoment::StepOutside);
}

// TMyRandom is seeded with 5, so every run replays the same 200 tracks.
TEST(TCCTrack, ExpandUpToATickKeepsExactlyWhatLiesAtOrBeforeIt) {
    // Random tracks of singles and ramps, expanded whole and up to bounds inside ramps, on their
    // steps and ends, before everything: the bounded result is the whole one cut at the bound.
    TMyRandom rnd(5);
    for (int round = 0; round < 200; ++round) {
        std::vector<TCCMoment> moments;
        const int count = 1 + rnd.NextInt(5);
        for (int i = 0; i < count; ++i) {
            const int32_t at = rnd.NextInt(60);
            if (rnd.NextInt(3) == 0) moments.push_back(Single(at, rnd.NextInt(128)));
            else moments.push_back(Ramp(at, rnd.NextInt(128), 1 + rnd.NextInt(40), rnd.NextInt(128), 1 + rnd.NextInt(7)));
        }
        const TCCTrack track = Track(moments);
        const Points whole = PointsOf(track.Expand(kAll));
        // Starts are below 60 and ramps last at most 40 ticks, so bound 100 lies past every end.
        // Bound -1 lies before every start and must give an empty expansion.
        for (int64_t bound : {int64_t{-1}, int64_t{0}, int64_t{rnd.NextInt(110)}, int64_t{rnd.NextInt(110)}, int64_t{100}}) {
            SCOPED_TRACE(testing::Message() << "round " << round << ", bound " << bound);
            Points cut;
            std::copy_if(whole.begin(), whole.end(), std::back_inserter(cut),
                         [&](const auto& p) { return p.first <= bound; });
            EXPECT_EQ(PointsOf(track.Expand(bound)), cut);
        }
    }
}

// Expanding the whole ramp would make two thousand million moments; the bound has to stop the walk
// early.
TEST(TCCTrack, AnEnormousRampExpandsOnlyUpToTheBound) {
    // The length a file may state (two thousand million ticks, interval 1) with a two-measure bound.
    const TCCTrack track = Track({Ramp(0, 0, 2000000000, 127, 1), Single(500, 9)});
    const TCCTrack expanded = track.Expand(384);
    // Ticks 0 to 384 inclusive give 385 moments; the single at 500 lies past the bound and is
    // dropped.
    ASSERT_EQ(expanded.Count(), 385);
    EXPECT_EQ(expanded.back().position, 384);
    EXPECT_EQ(expanded.back().value, track[0].ValueAt(384).value);
    // The largest bound with a ramp at the last ticks: steps past the last tick hold there.
    constexpr int32_t kLast = std::numeric_limits<int32_t>::max();
    // A step at kLast + 1 would overflow int32_t. The tick kLast holds 40, the end value, not the
    // offset-2 step value 20.
    EXPECT_EQ(PointsOf(Track({Ramp(kLast - 2, 0, 4, 40, 1)}).Expand(kAll)),
              (Points{{kLast - 2, 0}, {kLast - 1, 10}, {kLast, 40}}));
}
