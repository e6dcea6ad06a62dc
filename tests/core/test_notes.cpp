/*
 * Checks the ordering and editing rules of TNote and TNoteTrack, and the generic TOrderedTrack
 * beneath them. Notes are built with N and read back through FieldsOf and Contents as tuples that
 * include the selection flag, so the checks see differences that TNote's own equality ignores.
 * Track builds a sequence through Add, and so in sorted order; Raw forces an exact sequence by
 * overwriting slots after adding. Randomised cases compare Add, AddAll, Sort, Erase and
 * MergeOverlaps against simple reference walks, and a counting element bounds how many comparisons
 * insertion costs.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <list>
#include <ostream>
#include <tuple>
#include <vector>

#include "model/Myrandom.h"
#include "model/Tnote.h"

namespace {

// Every field, `selected` included, so that comparisons see what note equality ignores.
using Fields = std::tuple<int32_t, int, int32_t, int, bool>;

Fields FieldsOf(const TNote& n) { return {n.position, n.row, n.length, n.velocity, n.selected}; }

// Reads the notes in sequence order, so two tracks holding the same notes in different places give
// different vectors.
std::vector<Fields> Contents(const TNoteTrack& t) {
    std::vector<Fields> out;
    for (const TNote& n : t) out.push_back(FieldsOf(n));
    return out;
}

// Length 24 and velocity 96 match the default note checked below; row is narrowed to int8_t and
// velocity to uint8_t, so callers can pass plain ints such as -128 or 127.
TNote N(int32_t position, int row, int32_t length = 24, int velocity = 96, bool selected = false) {
    return TNote(position, static_cast<int8_t>(row), length, static_cast<uint8_t>(velocity), selected);
}

TNoteTrack Track(const std::vector<TNote>& notes) {
    TNoteTrack t;
    for (const TNote& n : notes) t.Add(n);
    return t;
}

// Appends without ordering, to build sequences that Add would never make.
TNoteTrack Raw(const std::vector<TNote>& notes) {
    TNoteTrack t;
    for (const TNote& n : notes) t.Add(n);
    // Add has already made notes.size() slots in its own order, and writing each slot by index
    // then puts notes[i] at i. For {N(96, 0), N(0, 0)}, Add yields 0 then 96, and the overwrite
    // restores 96 then 0.
    for (std::size_t i = 0; i < notes.size(); ++i) t[i] = notes[i];
    return t;
}

}  // namespace

TEST(TNote, DefaultIsTheLineReadersStartingNote) {
    const TNote n;
    // A default note sits at row 60, with the same length and velocity that N fills in.
    EXPECT_EQ(FieldsOf(n), Fields(0, 60, 24, 96, false));
    // The constructor stores every argument as given, including a negative position and row.
    EXPECT_EQ(FieldsOf(N(-5, -3, 7, 127, true)), Fields(-5, -3, 7, 127, true));
}

TEST(TNote, EqualityIgnoresSelectionOnly) {
    const TNote base = N(48, 5, 24, 100);
    // Only the selection differs here, and the notes are still equal; each line after this changes
    // exactly one other field.
    EXPECT_EQ(base, N(48, 5, 24, 100, true));
    EXPECT_NE(base, N(49, 5, 24, 100));
    EXPECT_NE(base, N(48, 6, 24, 100));
    EXPECT_NE(base, N(48, 5, 25, 100));
    EXPECT_NE(base, N(48, 5, 24, 101));
}

TEST(TNote, Order) {
    // aFirst and bFirst are the expected a.Precedes(b) and b.Precedes(a); both false means neither
    // comes before the other, as for notes that differ only in length or velocity.
    struct Case { TNote a, b; bool aFirst, bFirst; const char* why; };
    const Case cases[] = {
        {N(0, 0), N(1, 100), true, false, "earlier position first, whatever the row"},
        {N(0, 0, 24, 96, true), N(1, 0), true, false, "position decides before selection"},
        {N(5, 2), N(5, 9, 24, 96, true), true, false, "unselected before selected at one position"},
        {N(5, 2, 24, 96, true), N(5, 9, 24, 96, true), false, true, "same selection: higher row first"},
        {N(5, 7), N(5, -3), true, false, "rows are signed: 7 above -3"},
        {N(5, 127), N(5, -128), true, false, "the extremes of the row width"},
        {N(5, 4, 10), N(5, 4, 99), false, false, "length and velocity do not order"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(c.a.Precedes(c.b), c.aFirst);
        EXPECT_EQ(c.b.Precedes(c.a), c.bFirst);
    }
}

TEST(TNoteTrack, AddInsertsBeforeTheFirstNoteItPrecedes) {
    struct Case { const char* why; std::vector<TNote> added; std::vector<Fields> expected; };
    const Case cases[] = {
        {"rows 5, 7, 6 at one position come out 7, 6, 5",
         {N(0, 5), N(0, 7), N(0, 6)},
         {{0, 7, 24, 96, false}, {0, 6, 24, 96, false}, {0, 5, 24, 96, false}}},
        {"selected row 9 added first still follows unselected row 2",
         {N(0, 9, 24, 96, true), N(0, 2)},
         {{0, 2, 24, 96, false}, {0, 9, 24, 96, true}}},
        {"selected row 9 added second",
         {N(0, 2), N(0, 9, 24, 96, true)},
         {{0, 2, 24, 96, false}, {0, 9, 24, 96, true}}},
        {"a note like an existing one goes directly after it",
         {N(0, 5, 10), N(0, 4), N(0, 5, 20)},
         {{0, 5, 10, 96, false}, {0, 5, 20, 96, false}, {0, 4, 24, 96, false}}},
        {"positions first, rows within a position",
         {N(96, 1), N(0, 1), N(48, 3), N(48, 8), N(0, 2)},
         {{0, 2, 24, 96, false}, {0, 1, 24, 96, false}, {48, 8, 24, 96, false},
          {48, 3, 24, 96, false}, {96, 1, 24, 96, false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // Track adds in the listed order, so each case checks where Add puts a note among those
        // already present; a note equal in order lands after its equals, as the fourth case shows
        // with lengths 10 then 20.
        EXPECT_EQ(Contents(Track(c.added)), c.expected);
    }
}

TEST(TNoteTrack, AddWalksFromTheFirstNoteOfAnUnsortedSequence) {
    TNoteTrack t = Raw({N(96, 0), N(0, 0)});
    // Add returns the index where the note went; 48 precedes 96 in slot 0, so the walk stops there
    // without reaching the stray 0 behind it.
    EXPECT_EQ(t.Add(N(48, 0)), 0u);  // it precedes the first note already
    EXPECT_EQ(t[0].position, 48);
    EXPECT_EQ(t[1].position, 96);
    EXPECT_EQ(t[2].position, 0);  // left out of order until Sort
    t.Sort();
    EXPECT_EQ(Contents(t), (std::vector<Fields>{{0, 0, 24, 96, false}, {48, 0, 24, 96, false},
                                                {96, 0, 24, 96, false}}));
}

// Adding in order takes a short cut; whatever happens between two adds (edits in place, selection,
// sorting, erasing), every add must land where a walk from the first note puts it.
TEST(TNoteTrack, AddMatchesTheWalkFromTheFirstNoteAfterAnyChange) {
    // Reference for Add: insert before the first note that the new one precedes, or at the end
    // when it precedes none.
    auto walk = [](std::vector<TNote>& ref, const TNote& n) {
        ref.insert(std::find_if(ref.begin(), ref.end(), [&](const TNote& m) { return n.Precedes(m); }), n);
    };
    TMyRandom rnd(11);
    TNoteTrack t;
    std::vector<TNote> ref;
    int position = 0;
    for (int step = 0; step < 3000; ++step) {
        // Picks the step: values below 14 add one note, 14 and 15 move a note, 16 to 18 change
        // selection or sort, 19 adds a batch or copies, and any other value erases.
        const int what = rnd.NextInt(21);
        // An empty reference always adds, so the steps that index a note always have one.
        if (what < 14 || ref.empty()) {
            // Mostly in order, as a file is read; now and then an earlier note.
            position += rnd.NextInt(3) * 12;
            // When what is 0, the position is drawn from 0 up to the current one, placing the note
            // before some already added; rows run from -4 to 3, so signed rows and row ties both
            // occur, and about one note in six is selected.
            const TNote n = N(what == 0 ? rnd.NextInt(position + 1) : position, rnd.NextInt(8) - 4, 24,
                              96, rnd.NextInt(6) == 0);
            t.Add(n);
            walk(ref, n);
        } else if (what < 16) {
            // The moved note may now break the order, so the next Add cannot rely on the track
            // still being sorted.
            const std::size_t i = static_cast<std::size_t>(rnd.NextInt(static_cast<int>(ref.size())));
            // Anywhere, also past the notes still to come.
            t[i].position = ref[i].position = rnd.NextInt(position + 48);
        } else if (what == 16) {
            const bool on = rnd.NextInt(2) == 0;
            // Selection takes part in Precedes, so this changes where later notes go without
            // moving any existing one.
            if (on) t.SelectAll(); else t.DeselectAll();
            for (TNote& m : ref) m.selected = on;
        } else if (what == 17) {
            // Flipping the last note's selection changes its place in the order without moving it.
            t.back().selected = ref.back().selected = !ref.back().selected;
        } else if (what == 18) {
            t.Sort();
            // The reference uses a stable sort, so Sort must keep notes that neither precedes in
            // their current relative order.
            std::stable_sort(ref.begin(), ref.end(), [](const TNote& a, const TNote& b) { return a.Precedes(b); });
        } else if (what == 19 && rnd.NextInt(2) == 0) {
            // Several at once, in any order, as a file's reader adds them.
            std::vector<TNote> added;
            for (int k = rnd.NextInt(6); k > 0; --k)
                added.push_back(N(rnd.NextInt(position + 48), rnd.NextInt(8) - 4, 24, 96, rnd.NextInt(6) == 0));
            // The reference walks the batch one note at a time in its given order, so AddAll must
            // give the same sequence as calling Add for each note in turn; the batch may be empty.
            t.AddAll(added);
            for (const TNote& n : added) walk(ref, n);
        } else if (what == 19) {
            // Through a track that was in order before it took a copy of this one.
            TNoteTrack other;
            other.Add(N(0, 0));
            // other already holds a note, so Assign must replace its contents entirely; copying
            // other back into t then checks that none of other's earlier state affects later adds.
            other.Assign(t);
            t = other;
        } else {
            const auto i = static_cast<std::ptrdiff_t>(rnd.NextInt(static_cast<int>(ref.size())));
            // Erase and the reference remove the same index; ref is never empty here, because an
            // empty ref always takes the add branch.
            t.Erase(t.begin() + i);
            ref.erase(ref.begin() + i);
        }
        std::vector<Fields> expected;
        for (const TNote& m : ref) expected.push_back(FieldsOf(m));
        // ASSERT stops at the first divergence and names the step, since later steps would only
        // repeat it.
        ASSERT_EQ(Contents(t), expected) << "after step " << step;
    }
}

// An element that counts the comparisons of its order (position, then the higher row first).
struct Counted {
    int position = 0;
    int row = 0;
    bool selected = false;
    // Shared by all Counted values and reset before each measured run.
    static inline long long comparisons = 0;
    bool Precedes(const Counted& other) const {
        ++comparisons;
        // Unlike TNote, selection plays no part: position first, then the higher row.
        return position != other.position ? position < other.position : row > other.row;
    }
    // Defaulted equality compares all three fields; the content checks rely on it.
    bool operator==(const Counted&) const = default;
};

// Orders other programs write: several notes at one tick with the lower pitch first (each one goes
// a few places before the end), and the whole file backwards. Reading them costs n log n
// comparisons, not a walk through the track for each note.
TEST(TOrderedTrack, AddingInAnotherOrderCostsNLogNComparisons) {
    const int n = 40000;
    std::vector<Counted> lowerFirst, backwards;
    for (int i = 0; i < n; ++i) {
        // lowerFirst holds four notes per position with rows 0 to 3 ascending, the reverse of the
        // order, so each one belongs up to three places before the end; backwards holds positions
        // 40000 down to 1.
        lowerFirst.push_back({i / 4, i % 4});
        backwards.push_back({n - i, 0});
    }
    auto sorted = [](std::vector<Counted> v) {
        // A stable sort gives the expected sequence, keeping equal elements in the order they were
        // added.
        std::stable_sort(v.begin(), v.end(), [](const Counted& a, const Counted& b) { return a.Precedes(b); });
        return v;
    };
    auto contents = [](const TOrderedTrack<Counted>& t) { return std::vector<Counted>(t.begin(), t.end()); };

    TOrderedTrack<Counted> one;
    Counted::comparisons = 0;
    // Adding all 40000 elements one by one must take fewer than 8n comparisons in all, which rules
    // out walking the track from the front on each Add.
    for (const Counted& c : lowerFirst) one.Add(c);
    EXPECT_LT(Counted::comparisons, 8LL * n);
    EXPECT_EQ(contents(one), sorted(lowerFirst));

    for (const auto* order : {&lowerFirst, &backwards}) {
        TOrderedTrack<Counted> all;
        // The track starts non-empty, so AddAll has to merge into existing contents.
        all.Add({0, 0});
        Counted::comparisons = 0;
        all.AddAll(*order);
        // 4n times 16 bounds n log n with a factor of 4; log2(40000) is about 15.3.
        EXPECT_LT(Counted::comparisons, 4LL * n * 16);  // 16 > log2(n)
        std::vector<Counted> expected = {{0, 0}};
        // The existing {0, 0} comes before the added elements, so the stable sort keeps it ahead
        // of any equal added element.
        expected.insert(expected.end(), order->begin(), order->end());
        EXPECT_EQ(contents(all), sorted(expected));
    }
}

TEST(TNoteTrack, SortIsStableAfterEditsInPlace) {
    // Velocities tag the notes. Sequence: v1 (0, 5), v3 (24, 5), v4 (48, 7), v2 (48, 5).
    TNoteTrack t = Track({N(0, 5, 24, 1), N(24, 5, 24, 3), N(48, 5, 24, 2), N(48, 7, 24, 4)});
    t[0].position = 48;     // v1 now matches v2 in the order and sits before it
    t[1].row = 9;
    t[2].selected = true;   // v4 moves after the unselected notes at 48 despite its higher row
    // Sort must use the edited fields and keep v1 before v2, which compare equal, in the order
    // they already stood.
    t.Sort();
    EXPECT_EQ(Contents(t), (std::vector<Fields>{{24, 9, 24, 3, false}, {48, 5, 24, 1, false},
                                                {48, 5, 24, 2, false}, {48, 7, 24, 4, true}}));
}

TEST(TNoteTrack, RemoveTakesTheFirstEqualNote) {
    // Add puts the unselected row 5 first, row 3 next, and the selected row 5 last.
    TNoteTrack t = Track({N(0, 5, 24, 96, false), N(0, 3), N(0, 5, 24, 96, true)});
    ASSERT_EQ(Contents(t), (std::vector<Fields>{{0, 5, 24, 96, false}, {0, 3, 24, 96, false},
                                                {0, 5, 24, 96, true}}));
    // Matching ignores selection, so the first note in sequence that equals the argument, the
    // unselected one, is removed.
    EXPECT_TRUE(t.Remove(N(0, 5, 24, 96, true)));  // selection is not compared
    EXPECT_EQ(Contents(t), (std::vector<Fields>{{0, 3, 24, 96, false}, {0, 5, 24, 96, true}}));

    const auto before = Contents(t);
    // Notes that differ from a stored one only in velocity or only in length find no match, so
    // Remove returns false and changes nothing.
    EXPECT_FALSE(t.Remove(N(0, 5, 24, 95)));
    EXPECT_FALSE(t.Remove(N(0, 5, 23, 96)));
    EXPECT_EQ(Contents(t), before);
}

TEST(TNoteTrack, EraseReturnsTheFollowingNote) {
    TNoteTrack t = Track({N(0, 1), N(10, 1), N(20, 1)});
    // Erase returns an iterator to the note after the erased one, or end() when the last note was
    // erased.
    auto next = t.Erase(t.begin() + 1);
    ASSERT_NE(next, t.end());
    EXPECT_EQ(next->position, 20);
    next = t.Erase(t.begin() + 1);
    EXPECT_EQ(next, t.end());
    EXPECT_EQ(t.Count(), 1);
}

TEST(TNoteTrack, Selection) {
    TNoteTrack t = Track({N(0, 1, 24, 96, true), N(10, 1), N(20, 1, 24, 96, true)});
    // Counts only the notes whose flag is set.
    EXPECT_EQ(t.CountSelected(), 2);
    t.SelectAll();
    EXPECT_EQ(t.CountSelected(), 3);
    t.DeselectAll();
    EXPECT_EQ(t.CountSelected(), 0);
    for (const TNote& n : t) EXPECT_FALSE(n.selected);
    EXPECT_EQ(TNoteTrack().CountSelected(), 0);
}

TEST(TNoteTrack, CopiesAreDeepAndKeepTheSourceOrder) {
    // Out of order on purpose: copies must not re-sort.
    const TNoteTrack source = Raw({N(96, 2, 24, 96, true), N(0, 1)});
    const auto original = Contents(source);

    // The copy constructor keeps the source's sequence, in order or not, and shares no notes with
    // it: editing and adding through copy leaves source unchanged.
    TNoteTrack copy(source);
    EXPECT_EQ(Contents(copy), original);
    copy[0].length = 1;
    copy[1].selected = true;
    copy.Add(N(0, 9));
    EXPECT_EQ(Contents(source), original);

    TNoteTrack target = Track({N(5, 5), N(6, 6), N(7, 7)});
    // Assign replaces target's three notes with source's two, in source's sequence.
    target.Assign(source);
    EXPECT_EQ(Contents(target), original);
    target[1].row = 50;
    EXPECT_EQ(Contents(source), original);

    // Assigning a track to itself leaves its notes in place.
    target.Assign(target);
    EXPECT_EQ(target.Count(), 2);
    target.Assign(TNoteTrack());
    EXPECT_TRUE(target.empty());
}

TEST(TNoteTrack, EqualityComparesNotesInPlaceIgnoringSelection) {
    const TNoteTrack a = Track({N(0, 1), N(24, 2, 24, 96, true)});
    TNoteTrack b = Track({N(0, 1, 24, 96, true), N(24, 2)});
    b.Sort();  // b's selection moved nothing: positions differ
    // Notes are compared pairwise by index with selection ignored, so a equals b.
    EXPECT_TRUE(a == b);
    // A missing note, or a different length, makes the tracks unequal.
    EXPECT_FALSE(a == Track({N(0, 1)}));
    EXPECT_FALSE(a == Track({N(0, 1), N(24, 2, 25)}));
    EXPECT_FALSE(Raw({N(0, 1), N(0, 2)}) == Raw({N(0, 2), N(0, 1)}));  // same notes, other places
    EXPECT_TRUE(TNoteTrack() == TNoteTrack());
}

TEST(TNoteTrack, MergeOverlaps) {
    struct Case { const char* why; std::vector<TNote> notes; std::vector<Fields> expected; };
    // Each case's notes go through Add first, so MergeOverlaps sees them sorted. Trace of the
    // sixth case: the first row-5 note ends at 48 and the row-6 note is stepped over; (40, 20)
    // ends at 60 and lengthens the first note to 60; (50, 5) ends at 55 and is absorbed; (60, 4)
    // starts at the new end and stays.
    const Case cases[] = {
        {"overlap lengthens the first to the later end",
         {N(0, 5, 48), N(24, 5, 48)},
         {{0, 5, 72, 96, false}}},
        {"touching notes stay apart",
         {N(0, 5, 48), N(48, 5, 48)},
         {{0, 5, 48, 96, false}, {48, 5, 48, 96, false}}},
        {"a note inside the first is absorbed without lengthening",
         {N(0, 5, 96), N(24, 5, 24)},
         {{0, 5, 96, 96, false}}},
        {"the lengthened first note absorbs the third as well",
         {N(0, 5, 48), N(24, 5, 48), N(60, 5, 24)},
         {{0, 5, 84, 96, false}}},
        {"different rows never merge",
         {N(0, 5, 48), N(24, 6, 48)},
         {{0, 5, 48, 96, false}, {24, 6, 48, 96, false}}},
        {"a note of another row inside the span does not stop the search",
         {N(0, 5, 48, 10), N(10, 6, 100, 20), N(40, 5, 20, 30), N(50, 5, 5, 40), N(60, 5, 4, 50)},
         {{0, 5, 60, 10, false}, {10, 6, 100, 20, false}, {60, 5, 4, 50, false}}},
        {"equal start: the one earlier in sequence keeps its velocity and selection",
         {N(0, 5, 10, 70, false), N(0, 5, 30, 80, true)},
         {{0, 5, 30, 70, false}}},
        {"rows are compared for equality only, signed",
         {N(0, -1, 48), N(10, -1, 48), N(20, 127, 48), N(30, -128, 48)},
         {{0, -1, 58, 96, false}, {20, 127, 48, 96, false}, {30, -128, 48, 96, false}}},
        {"each row folds on its own",
         {N(0, 1, 30), N(0, 2, 30), N(20, 1, 30), N(20, 2, 5), N(60, 2, 10)},
         {{0, 2, 30, 96, false}, {0, 1, 50, 96, false}, {60, 2, 10, 96, false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        TNoteTrack t = Track(c.notes);
        // A note that starts exactly at the current end is not merged, as the touching case shows.
        t.MergeOverlaps();
        EXPECT_EQ(Contents(t), c.expected);
    }
}

TEST(TNoteTrack, MergeOverlapsStopsAtTheFirstNoteAtOrPastTheEndInSequence) {
    // Out of order: the third note overlaps the first but comes after one that starts at its end.
    TNoteTrack t = Raw({N(0, 5, 48), N(48, 6, 10), N(24, 5, 48)});
    // The scan from the first note stops at the row-6 note starting at 48, the first note's end,
    // so the overlapping row-5 note behind it is never reached and all three notes stay.
    t.MergeOverlaps();
    EXPECT_EQ(Contents(t), (std::vector<Fields>{{0, 5, 48, 96, false}, {48, 6, 10, 96, false},
                                                {24, 5, 48, 96, false}}));
}

namespace {
// The folding step by step on a linked list, removing each absorbed note at once.
std::vector<Fields> MergeByList(const TNoteTrack& track) {
    // Copies the track's sequence, sorted or not, into a list so that absorbed notes can be erased
    // without shifting the rest.
    std::list<TNote> l(track.begin(), track.end());
    for (auto q = l.begin(); q != l.end(); ++q) {
        // Exclusive end of q's span; notes that start at or beyond it are not merged into q.
        int64_t end = int64_t{q->position} + q->length;
        // Stops at the first later note that starts at or past end, whatever its row, which
        // matches the stop rule checked above.
        for (auto r = std::next(q); r != l.end() && r->position < end;) {
            // Notes of other rows are stepped over without ending the search.
            if (r->row != q->row) { ++r; continue; }
            if (r->position + r->length > end) {
                // A same-row note reaching past end lengthens q to that note's end, and end moves
                // with it, so later notes are compared against the longer span.
                q->length = r->position + r->length - q->position;
                end = q->position + q->length;
            }
            // The absorbed note is removed whether or not it lengthened q; erase returns the next
            // note, so the scan continues from there.
            r = l.erase(r);
        }
    }
    std::vector<Fields> out;
    for (const TNote& n : l) out.push_back(FieldsOf(n));
    return out;
}
}  // namespace

TEST(TNoteTrack, MergeOverlapsMatchesNoteByNoteRemovalOnDenseTracks) {
    // A fixed seed keeps the rounds repeatable.
    TMyRandom rnd(20240611);
    for (int round = 0; round < 20; ++round) {
        TNoteTrack t;
        // 2000 notes over 4000 ticks, 6 rows and lengths up to 120 overlap often, so every round
        // has merges to do.
        for (int i = 0; i < 2000; ++i)
            t.Add(N(rnd.NextInt(4000), rnd.NextInt(6), 1 + rnd.NextInt(120), 1 + rnd.NextInt(127),
                    rnd.NextInt(4) == 0));
        const auto expected = MergeByList(t);
        t.MergeOverlaps();
        ASSERT_EQ(Contents(t), expected) << "round " << round;
        // Confirms that the round merged something, so the match above compares more than an
        // unchanged track.
        ASSERT_LT(t.size(), 2000u);
    }
}
