// Pitch-class sets, the scale and chord tables, their scenes and the progressions.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model/Globalvalue.h"
#include "model/Tchord.h"
#include "model/Tqverr.h"
#include "model/Tscale.h"
#include "model/Ttonebits.h"

namespace {

// Runs `f`, expecting a TQvErr with exactly this kind, location and message.
void ExpectQvErr(const std::function<void()>& f, int kind, const std::string& location, const std::string& message) {
    // The failure is recorded only after f returns normally, so a call that throws nothing fails
    // the test under the location it was expected to report. An exception of any other type is not
    // caught here; gtest then reports it as a failure of the test.
    try {
        f();
        ADD_FAILURE() << "no TQvErr from " << location;
    } catch (const TQvErr& e) {
        EXPECT_EQ(e.Kind(), kind);
        EXPECT_EQ(e.Location(), location);
        EXPECT_EQ(e.Message(), message);
    }
}

// Argument errors carry this prefix followed by the location, so every expected message below is
// built as kArgError plus the location string.
const std::string kArgError = "引数値が正しくありません in ";

// The static_cast narrows id to uint8_t, and setID is not expected to check it. An id past the
// table, such as 12, is therefore stored, and it only throws when the set is read. setRootID and
// setShift do check, so a root outside 0..11 or a shift outside -4..4 throws before the helper
// returns.
TScaleScene Scale(const TScalePallet& p, int id, int root, int shift = 0) {
    TScaleScene s(&p);
    s.setID(static_cast<uint8_t>(id));
    s.setRootID(root);
    s.setShift(shift);
    return s;
}

// The returned scene is bound to p (getPallet reports &p), so the pallet must outlive the scene
// and every copy of it.
TChordScene Chord(const TChordPallet& p, int id, int root, int shift = 0) {
    TChordScene s(&p);
    s.setID(static_cast<uint8_t>(id));
    s.setRootID(root);
    s.setShift(shift);
    return s;
}

// Pitch classes (relative to the root) that a set holds, read bit by bit through getBit.
std::vector<int> Members(const TToneBits& t) {
    // Only indices 0..11 are read, so bits 12..15 never appear here. For example, 0x0891 has bits
    // 0, 4, 7 and 11 and yields {0, 4, 7, 11}.
    std::vector<int> m;
    for (int i = 0; i < 12; ++i) {
        if (t.getBit(i)) m.push_back(i);
    }
    return m;
}

// A scene counting how many of its kind are alive, to see what a progression deletes.
struct CountedScale : TScaleScene {
    // There is one counter for every CountedScale. The progression test sets it to 0 first so that
    // its counts start from nothing.
    static int alive;
    explicit CountedScale(const TScalePallet* p) : TScaleScene(p) { ++alive; }
    // Because of override, the base destructor is virtual. The progression's TScaleScene-owning
    // pointers therefore run this destructor, and every deletion they make shows up in alive.
    ~CountedScale() override { --alive; }
};
int CountedScale::alive = 0;

}  // namespace

// ---- TToneBits ----

TEST(TToneBits, BitsNameAndRangeOfGetBit) {
    TToneBits t(0x0891, "M7");
    EXPECT_EQ(t.getBits(), 0x0891);
    EXPECT_EQ(t.getName(), "M7");
    EXPECT_EQ(Members(t), (std::vector<int>{0, 4, 7, 11}));
    // -1 and 12 lie just outside 0..11, and 16 lies past the 16-bit word as well. The expected
    // location is TToneBits::setBit even though getBit is called.
    for (int bad : {-1, 12, 16}) {
        ExpectQvErr([&] { t.getBit(bad); }, 1, "TToneBits::setBit", kArgError + "TToneBits::setBit");
    }
}

// ---- TToneBitsScene ----

TEST(TToneBitsScene, SettersCheckRangeAndFailedCallChangesNothing) {
    TScalePallet p;
    // Starting from id 3, root 7 and shift -2 lets the test check afterwards that each refused
    // setter left these values as they were.
    TScaleScene s = Scale(p, 3, 7, -2);
    // Each probe lies one step past a limit: roots must be 0..11 and shifts -4..4.
    ExpectQvErr([&] { s.setRootID(12); }, 1, "TToneBitsScene::setRootID", kArgError + "TToneBitsScene::setRootID");
    ExpectQvErr([&] { s.setRootID(-1); }, 1, "TToneBitsScene::setRootID", kArgError + "TToneBitsScene::setRootID");
    ExpectQvErr([&] { s.setShift(5); }, 1, "TToneBitsScene::setShift", kArgError + "TToneBitsScene::setShift");
    ExpectQvErr([&] { s.setShift(-5); }, 1, "TToneBitsScene::setShift", kArgError + "TToneBitsScene::setShift");
    // An int that an 8-bit field would wrap into range is still refused.
    ExpectQvErr([&] { s.setShift(260); }, 1, "TToneBitsScene::setShift", kArgError + "TToneBitsScene::setShift");
    // After five refused calls the scene still holds its starting values, so a setter must check
    // its argument before storing it.
    EXPECT_EQ(s.getID(), 3);
    EXPECT_EQ(s.getRootID(), 7);
    EXPECT_EQ(s.getShift(), -2);

    // Both ends of each range are accepted, so the limits are inclusive.
    s.setShift(-4);
    EXPECT_EQ(s.getShift(), -4);
    s.setShift(4);
    EXPECT_EQ(s.getShift(), 4);
    s.setRootID(0);
    s.setRootID(11);
    EXPECT_EQ(s.getRootID(), 11);
}

TEST(TToneBitsScene, BaseSuppliesNoSetAndReadsAsEmpty) {
    // A bare base scene has no set. getBits reads 0, but getBit throws kind 3 with its own
    // message, which does not start with the argument-error prefix.
    TToneBitsScene base;
    EXPECT_EQ(base.getID(), 0);
    EXPECT_EQ(base.getRootID(), 0);
    EXPECT_EQ(base.getShift(), 0);
    EXPECT_EQ(base.getBits(), 0);
    ExpectQvErr([&] { base.getBit(0); }, 3, "TToneBits::getBit", "呼ばれるはずの無い基底クラスのgetBitが呼ばれた");
    // Unlike getBit, the counting and lookup queries answer on the base without throwing. They
    // give zero tones, no notes, and -1 for every degree from -8 to 8.
    EXPECT_EQ(base.countTones(), 0);
    EXPECT_FALSE(base.hasNote(60));
    EXPECT_EQ(base.countTonesIn(0x0FFF), 0);
    for (int degree = -8; degree <= 8; ++degree) EXPECT_EQ(base.getNoteNumber(degree, 4), -1) << degree;

    TScalePallet p;
    // A new scale scene is id 0 at root C, which is C major, so inclusion is checked against a
    // nonempty set.
    TScaleScene major(&p);
    EXPECT_TRUE(base.isIncludedIn(major));  // the empty set is in every set
    // Major holds tones that the empty set lacks, so it is not included in it.
    EXPECT_FALSE(major.isIncludedIn(base));
}

// As in walkedNoteNumber, the walk starts at 12*4+0 = 48 with n = 7 + degree. Degree 0 is then the
// eighth member met, 60. Degree -7 is 48 itself. Degree -8 gives n = -1, and so -1.
TEST(TToneBitsScene, NoteNumbersOfCMajorAtOctave4) {
    TScalePallet p;
    const TScaleScene major(&p);
    struct Case { int degree; int note; };
    const Case cases[] = {
        {-8, -1}, {-7, 48}, {-6, 50}, {-5, 52}, {-4, 53}, {-3, 55}, {-2, 57}, {-1, 59},
        {0, 60},  {1, 62},  {2, 64},  {3, 65},  {4, 67},  {5, 69},  {6, 71},  {7, 72},
    };
    for (const Case& c : cases) EXPECT_EQ(major.getNoteNumber(c.degree, 4), c.note) << "degree " << c.degree;
}

TEST(TToneBitsScene, NoteNumbersOfTriadsWithShiftsRootsAndOctaves) {
    TChordPallet p;
    struct Case { int root; int shift; int degree; int octave; int note; };
    // Chord 12 is the triad {0, 4, 7}, so n = 3 + degree + shift. Take root 0, shift 1, degree -1,
    // octave 4: n = 3, and the walk from 48 meets 48, 52, 55, 60, so the answer is 60. At root 11
    // and octave 9 the walk from 119 meets only 119, 123 and 126 before passing 127.
    const Case cases[] = {
        // A new chord scene (C major triad) at octave 4.
        {0, 0, 0, 4, 60}, {0, 0, 1, 4, 64}, {0, 0, 2, 4, 67}, {0, 0, 3, 4, 72}, {0, 0, -1, 4, 55},
        // The shift moves degree 0 by whole chord tones.
        {0, 1, 0, 4, 64}, {0, -1, 0, 4, 55}, {0, 2, 0, 4, 67}, {0, 4, 0, 4, 76}, {0, 1, -1, 4, 60},
        {0, -3, 0, 4, 48}, {0, -4, 0, 4, -1}, {0, -1, -3, 4, -1},
        // Root B at octave 9: the top of the MIDI range.
        {11, 0, -3, 9, 119}, {11, 0, -2, 9, 123}, {11, 0, -1, 9, 126}, {11, 0, 0, 9, -1}, {11, 1, -1, 9, -1},
        // Octave 0 reaches note 0; nothing exists below it.
        {0, 0, -3, 0, 0}, {0, 0, 0, 0, 12}, {0, 0, 0, -1, 0}, {0, 0, -1, -1, -1}, {0, 0, -2, -1, -1},
        {4, 0, -3, -1, -1}, {4, 0, -1, -1, -1}, {4, 0, 0, -1, 4},
    };
    for (const Case& c : cases) {
        // A fresh scene per case keeps one case's root and shift from carrying into the next.
        TChordScene s = Chord(p, 12, c.root, c.shift);
        EXPECT_EQ(s.getNoteNumber(c.degree, c.octave), c.note)
            << "root " << c.root << " shift " << c.shift << " degree " << c.degree << " octave " << c.octave;
    }
}

namespace {

// A scene of any set, bits above the twelfth included.
class SetScene : public TToneBitsScene {
public:
    // getBit here has no range check. Indices 12..15 read the high bits directly, so the test can
    // feed sets that the tables never hold.
    explicit SetScene(uint16_t bits) : bits_(bits) {}
    uint16_t getBits() const override { return bits_; }
    bool getBit(int index) const override { return (bits_ >> index) & 1; }

private:
    // The full 16-bit value is kept, and getBits returns it unmasked.
    uint16_t bits_;
};

// What a note number is: the n-th member (n = members + degree + shift) met walking up from the
// root of octave + 1, none below 0 or above 127.
int walkedNoteNumber(const TToneBitsScene& s, int degree, int octave) {
    // With no bit set anywhere, high bits included, no degree has a note.
    if (s.getBits() == 0) return -1;
    // n is how many members to pass before stopping. Degree 0 with shift 0 therefore lands one
    // full round of members above the walk's start; for the triad, n = 3.
    int n = s.countTones() + degree + s.getShift();
    // A negative n asks for a tone below the walk's start, which the walk cannot reach.
    if (n < 0) return -1;
    // At octave -1 the start is negative, for example -12 + root. Those k are still walked and
    // counted so that the count stays aligned, but a hit below 0 answers -1.
    for (int k = 12 * octave + s.getRootID(); k < 128; ++k) {
        if (!s.hasNote(k)) continue;
        if (n == 0) return k < 0 ? -1 : k;
        --n;
    }
    // The walk passed 127 with members still to skip, so the note would lie above the MIDI range.
    return -1;
}

}  // namespace

// Every set, at roots, shifts and octaves that reach both ends of the MIDI range.
TEST(TToneBitsScene, NoteNumbersOfEverySetAreThoseOfTheWalkOverItsMembers) {
    // Together these places use negative and positive shifts, octaves -1 and 9, and roots 0 to 11,
    // so some walks start below note 0 and some run past 127.
    struct Place { int root; int shift; int octave; };
    const Place places[] = {{0, 0, 4}, {7, -4, -1}, {11, 4, 9}, {5, 2, 0}, {2, -1, 7}};
    std::vector<uint16_t> sets;
    for (uint16_t bits = 0; bits < 0x1000; ++bits) sets.push_back(bits);
    // 0x1000 and 0x8000 have members only in the high bits. 0x2091 adds bit 13 to the triad {0, 4,
    // 7}.
    sets.insert(sets.end(), {0x1000, 0x8000, 0x2091});  // members only above pitch class 11, or some below
    int checked = 0;
    for (const uint16_t bits : sets) {
        SetScene s(bits);
        for (const Place& at : places) {
            s.setRootID(at.root);
            s.setShift(at.shift);
            // Degrees -14..40 go past any set's reach at both ends, so both of the walk's -1
            // outcomes are met.
            for (int degree = -14; degree <= 40; ++degree) {
                const int expected = walkedNoteNumber(s, degree, at.octave);
                if (s.getNoteNumber(degree, at.octave) != expected) {
                    ADD_FAILURE() << "set " << s.getBits() << " root " << at.root << " shift " << at.shift << " octave "
                                  << at.octave << " degree " << degree << ": " << s.getNoteNumber(degree, at.octave)
                                  << " != " << expected;
                    // The test stops at the first mismatch, so one broken rule is reported once
                    // and not over a million times.
                    return;
                }
                // Only real notes are counted. The final check thus shows that agreement did not
                // come from both sides answering -1 throughout.
                checked += expected >= 0;
            }
        }
    }
    EXPECT_GT(checked, 100000);
}

TEST(TToneBitsScene, HasNoteTakesPitchClassesAndNoteNumbersFromTheRoot) {
    TScalePallet p;
    // Scale 1 at root 9 covers exactly the white keys. hasNote must therefore compare n % 12 with
    // the set moved to its root, not with the set as written from C.
    const TScaleScene aMinor = Scale(p, 1, 9);  // A B C D E F G
    const std::vector<int> white = {0, 2, 4, 5, 7, 9, 11};
    for (int n = 0; n < 128; ++n) {
        const bool expected = std::find(white.begin(), white.end(), n % 12) != white.end();
        EXPECT_EQ(aMinor.hasNote(n), expected) << n;
    }
    // The root does not change the count.
    EXPECT_EQ(aMinor.countTones(), 7);
}

TEST(TToneBitsScene, InclusionHonoursBothRoots) {
    TScalePallet sp;
    TChordPallet cp;
    // Each chord and scale sits at its own root, and inclusion compares absolute pitch classes. C,
    // E and G all lie in G major, but D major lacks C.
    struct Case { const char* what; TChordScene chord; TScaleScene scale; bool included; };
    const Case cases[] = {
        {"C in C major", Chord(cp, 12, 0), Scale(sp, 0, 0), true},
        {"C in G major", Chord(cp, 12, 0), Scale(sp, 0, 7), true},
        {"C in F# major", Chord(cp, 12, 0), Scale(sp, 0, 6), false},
        {"C in F major", Chord(cp, 12, 0), Scale(sp, 0, 5), true},
        {"C in D major", Chord(cp, 12, 0), Scale(sp, 0, 2), false},
        {"C in A natural minor", Chord(cp, 12, 0), Scale(sp, 1, 9), true},
        {"Cm in C major", Chord(cp, 13, 0), Scale(sp, 0, 0), false},
        {"Bm7-5 in C major", Chord(cp, 17, 11), Scale(sp, 0, 0), true},
        {"CM7 in C major pentatonic", Chord(cp, 3, 0), Scale(sp, 3, 0), false},
    };
    for (const Case& c : cases) EXPECT_EQ(c.chord.isIncludedIn(c.scale), c.included) << c.what;

    // dim {0, 3, 6} at 0 is {0, 3, 6}, and dim7 {0, 3, 6, 9} at 3 is {3, 6, 9, 0}, a strict
    // superset. Inclusion therefore holds one way only and holds for a set with itself.
    const TChordScene dim = Chord(cp, 22, 0), dim7 = Chord(cp, 23, 3);
    EXPECT_TRUE(dim.isIncludedIn(dim7));
    EXPECT_FALSE(dim7.isIncludedIn(dim));
    EXPECT_TRUE(dim7.isIncludedIn(dim7));
    // A seven-tone scale cannot fit in a three-tone triad.
    EXPECT_FALSE(Scale(sp, 0, 0).isIncludedIn(Chord(cp, 12, 0)));
}

TEST(TToneBitsScene, CountTonesInAnAbsoluteMask) {
    TScalePallet sp;
    TChordPallet cp;
    // Mask bit 0 is C. The G triad at root 7 is {7, 11, 2}, and 0x0884 sets bits 2, 7 and 11, so
    // all three count.
    const TChordScene g = Chord(cp, 12, 7);  // G B D
    EXPECT_EQ(g.countTonesIn(0x0001), 0);    // C
    EXPECT_EQ(g.countTonesIn(0x0080), 1);    // G
    EXPECT_EQ(g.countTonesIn(0x0884), 3);    // D G B
    EXPECT_EQ(g.countTonesIn(0x0091), 1);    // C E G: only G
    // 0x0AB5 is C major. A natural minor at root 9 has the same seven pitch classes, so all seven
    // count.
    EXPECT_EQ(Scale(sp, 1, 9).countTonesIn(0x0AB5), 7);
    // An empty mask counts nothing, and the full 12-bit mask counts every tone, whatever the root.
    for (int id = 0; id < TChordPallet::kCount; ++id) {
        const TChordScene c = Chord(cp, id, id % 12);
        EXPECT_EQ(c.countTonesIn(0), 0);
        EXPECT_EQ(c.countTonesIn(0x0FFF), c.countTones());
    }
}

// ---- the tables ----

TEST(TScalePallet, EveryEntryHasItsNameAndSet) {
    // Rows are in id order, so table[id] is what the pallet must hold at id. H MINOR and SPANISH
    // share 0x09AD, and USER starts as MAJOR.
    struct Case { const char* name; uint16_t bits; std::vector<int> semitones; };
    const Case table[] = {
        {"MAJOR", 0x0AB5, {0, 2, 4, 5, 7, 9, 11}},      {"N MINOR", 0x05AD, {0, 2, 3, 5, 7, 8, 10}},
        {"H MINOR", 0x09AD, {0, 2, 3, 5, 7, 8, 11}},    {"PENTA1", 0x0295, {0, 2, 4, 7, 9}},
        {"PENTA2", 0x04A3, {0, 1, 5, 7, 10}},           {"OKINAWA", 0x08B1, {0, 4, 5, 7, 11}},
        {"ARABIAN", 0x04B3, {0, 1, 4, 5, 7, 10}},       {"SPANISH", 0x09AD, {0, 2, 3, 5, 7, 8, 11}},
        {"WHOLE", 0x0555, {0, 2, 4, 6, 8, 10}},         {"DIMINIS", 0x06DB, {0, 1, 3, 4, 6, 7, 9, 10}},
        {"BLUE N", 0x04E9, {0, 3, 5, 6, 7, 10}},        {"USER", 0x0AB5, {0, 2, 4, 5, 7, 9, 11}},
    };
    TScalePallet p;
    // ASSERT ends the test on a wrong count, because the loop indexes table by id up to 11.
    ASSERT_EQ(p.getCount(), 12);
    for (int id = 0; id < 12; ++id) {
        const TScale& s = p.getScale(static_cast<uint8_t>(id));
        EXPECT_EQ(s.getName(), table[id].name) << id;
        EXPECT_EQ(s.getBits(), table[id].bits) << id;
        EXPECT_EQ(Members(s), table[id].semitones) << id;
        EXPECT_EQ(Scale(p, id, 0).countTones(), static_cast<int>(table[id].semitones.size()));
    }
    // Valid ids are 0..11, so 12 is the first refused id. 255 is the largest uint8_t.
    for (int bad : {12, 13, 255}) {
        ExpectQvErr([&] { p.getScale(static_cast<uint8_t>(bad)); }, 1, "TScalePallet::getScale",
                    kArgError + "TScalePallet::getScale");
    }
}

TEST(TChordPallet, EveryEntryHasItsNameAndSet) {
    struct Case { const char* name; uint16_t bits; std::vector<int> semitones; };
    // Entry 12 has an empty name and is the plain triad, so display text built as root, space,
    // name reads "C " for it. USER1 and USER2 start as entries 12 and 13.
    const Case table[] = {
        {"M7+5", 0x0911, {0, 4, 8, 11}},   {"M7-5", 0x0851, {0, 4, 6, 11}},  {"M7sus4", 0x08A1, {0, 5, 7, 11}},
        {"M7", 0x0891, {0, 4, 7, 11}},     {"7+5", 0x0511, {0, 4, 8, 10}},   {"7-5", 0x0451, {0, 4, 6, 10}},
        {"7sus4", 0x04A1, {0, 5, 7, 10}},  {"7", 0x0491, {0, 4, 7, 10}},     {"6", 0x0291, {0, 4, 7, 9}},
        {"+5", 0x0111, {0, 4, 8}},         {"-5", 0x0051, {0, 4, 6}},        {"sus4", 0x00A1, {0, 5, 7}},
        {"", 0x0091, {0, 4, 7}},           {"m", 0x0089, {0, 3, 7}},         {"m+5", 0x0109, {0, 3, 8}},
        {"m6", 0x0289, {0, 3, 7, 9}},      {"m7", 0x0489, {0, 3, 7, 10}},    {"m7-5", 0x0449, {0, 3, 6, 10}},
        {"m7+5", 0x0509, {0, 3, 8, 10}},   {"mM7", 0x0889, {0, 3, 7, 11}},   {"mM7-5", 0x0849, {0, 3, 6, 11}},
        {"mM7+5", 0x0909, {0, 3, 8, 11}},  {"dim", 0x0049, {0, 3, 6}},       {"dim7", 0x0249, {0, 3, 6, 9}},
        {"USER1", 0x0091, {0, 4, 7}},      {"USER2", 0x0089, {0, 3, 7}},
    };
    TChordPallet p;
    // ASSERT guards the loop, which indexes the 26 rows by id.
    ASSERT_EQ(p.getCount(), 26);
    for (int id = 0; id < 26; ++id) {
        const TChord& c = p.getChord(static_cast<uint8_t>(id));
        EXPECT_EQ(c.getName(), table[id].name) << id;
        EXPECT_EQ(c.getBits(), table[id].bits) << id;
        EXPECT_EQ(Members(c), table[id].semitones) << id;
        EXPECT_EQ(Chord(p, id, 5).countTones(), static_cast<int>(table[id].semitones.size()));
    }
    // 26 is the first id past the end.
    for (int bad : {26, 27, 255}) {
        ExpectQvErr([&] { p.getChord(static_cast<uint8_t>(bad)); }, 1, "TChordPallet::getChord",
                    kArgError + "TChordPallet::getChord");
    }
}

// ---- scenes over the tables ----

TEST(TScaleScene, NewSceneDisplayTextsAndSharedSets) {
    TScalePallet p;
    TScaleScene s(&p);
    EXPECT_EQ(s.getID(), 0);
    EXPECT_EQ(s.getRootID(), 0);
    EXPECT_EQ(s.getShift(), 0);
    EXPECT_EQ(s.getPallet(), &p);
    // Display text is the root's name, a space, and the entry's name.
    EXPECT_EQ(s.getDisplayText(), "C MAJOR");
    EXPECT_EQ(Scale(p, 1, 6).getDisplayText(), "F# N MINOR");
    EXPECT_EQ(Scale(p, 10, 10).getDisplayText(), "A# BLUE N");
    const char* roots[] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    // Every root is named with sharps, never flats.
    for (int r = 0; r < 12; ++r) EXPECT_EQ(Scale(p, 11, r).getDisplayText(), std::string(roots[r]) + " USER");

    // "SPANISH" and "H MINOR" are separate entries with one set.
    const TScaleScene spanish = Scale(p, 7, 5, 1), harmonic = Scale(p, 2, 5, 1);
    // Two entries with one set, placed at the same root and shift, give equal note numbers and
    // include each other.
    for (int degree = -8; degree <= 8; ++degree) {
        EXPECT_EQ(spanish.getNoteNumber(degree, 3), harmonic.getNoteNumber(degree, 3)) << degree;
    }
    EXPECT_TRUE(spanish.isIncludedIn(harmonic));
    EXPECT_TRUE(harmonic.isIncludedIn(spanish));
}

TEST(TChordScene, NewSceneAndDisplayTexts) {
    TChordPallet p;
    // A new chord scene starts at id 12, the triad, not at id 0.
    TChordScene c(&p);
    EXPECT_EQ(c.getID(), 12);
    EXPECT_EQ(c.getRootID(), 0);
    EXPECT_EQ(c.getShift(), 0);
    EXPECT_EQ(c.getDisplayText(), "C ");
    EXPECT_EQ(Chord(p, 3, 0).getDisplayText(), "C M7");
    EXPECT_EQ(Chord(p, 17, 9).getDisplayText(), "A m7-5");
    EXPECT_EQ(Chord(p, 16, 9).getDisplayText(), "A m7");
    EXPECT_EQ(Chord(p, 23, 3).countTones(), 4);
}

TEST(TToneBitsScene, IdOutsideTheTableAndSceneWithoutTable) {
    TScalePallet sp;
    TChordPallet cp;
    // Ids one past each table are accepted here. Only reading the set throws.
    TScaleScene s = Scale(sp, 12, 0);
    TChordScene c = Chord(cp, 26, 0);
    // getDisplayText does not throw on a missing id; it returns "Not Found" instead.
    EXPECT_EQ(s.getDisplayText(), "Not Found");
    EXPECT_EQ(c.getDisplayText(), "Not Found");
    const std::string scaleErr = kArgError + "TScalePallet::getScale";
    const std::string chordErr = kArgError + "TChordPallet::getChord";
    // Each query that needs the set reports the pallet's location, not the scene's.
    ExpectQvErr([&] { s.getBits(); }, 1, "TScalePallet::getScale", scaleErr);
    ExpectQvErr([&] { s.countTones(); }, 1, "TScalePallet::getScale", scaleErr);
    ExpectQvErr([&] { s.getNoteNumber(0, 4); }, 1, "TScalePallet::getScale", scaleErr);
    ExpectQvErr([&] { c.hasNote(60); }, 1, "TChordPallet::getChord", chordErr);
    // Both scenes have bad ids, yet the chord's error is expected. The receiver's set must
    // therefore be looked up before the argument's.
    ExpectQvErr([&] { c.isIncludedIn(s); }, 1, "TChordPallet::getChord", chordErr);

    // Without a pallet, a scene reads as empty instead of throwing: no bits, no tones, -1 for
    // notes, and "Not Found" for its text.
    const TScaleScene noTable(nullptr);
    const TChordScene noChordTable(nullptr);
    EXPECT_EQ(noTable.getBits(), 0);
    EXPECT_FALSE(noTable.getBit(0));
    EXPECT_EQ(noTable.countTones(), 0);
    EXPECT_EQ(noTable.getNoteNumber(0, 4), -1);
    EXPECT_EQ(noTable.getDisplayText(), "Not Found");
    EXPECT_FALSE(noChordTable.getBit(0));
    EXPECT_EQ(noChordTable.getDisplayText(), "Not Found");
}

TEST(TToneBitsScene, CopyAndAssignmentTakeIdRootShiftAndTable) {
    // Two pallets let the test tell which one a copy is bound to.
    TChordPallet p1, p2;
    TChordScene a = Chord(p1, 16, 9, 2);
    TChordScene copy(a);
    EXPECT_EQ(copy.getID(), 16);
    EXPECT_EQ(copy.getRootID(), 9);
    EXPECT_EQ(copy.getShift(), 2);
    EXPECT_EQ(copy.getPallet(), &p1);
    TChordScene b(&p2);
    // Assignment rebinds b from p2 to p1 along with id, root and shift.
    b = a;
    EXPECT_EQ(b.getPallet(), &p1);
    EXPECT_EQ(b.getDisplayText(), "A m7");
    // Changing a later leaves b as it was, so copies share no state.
    a.setRootID(0);
    EXPECT_EQ(b.getRootID(), 9);
}

// ---- progressions ----

TEST(TScaleProgress, NewProgressionAndDefaultInForce) {
    TScalePallet p;
    TScaleProgress prog;
    EXPECT_EQ(prog.getStepCount(), 0);
    const TScaleScene dflt(&p);
    // The result is a reference. With no scene before the step it is the very default passed in,
    // so the caller's default must outlive its use.
    EXPECT_EQ(&prog.getScaleInForce(0, dflt), &dflt);
    prog.setLength(64);
    EXPECT_EQ(prog.getStepCount(), 64);
    // Steps -1 and 64 lie outside 0..63. getSceneAt gives null for them instead of throwing.
    for (int step = -1; step <= 64; ++step) {
        EXPECT_EQ(prog.getSceneAt(step), nullptr) << step;
        EXPECT_EQ(&prog.getScaleInForce(step, dflt), &dflt) << step;
    }
    EXPECT_EQ(prog.getScaleInForce(10, dflt).getDisplayText(), "C MAJOR");
}

TEST(TScaleProgress, SceneInForceUntilTheNextOne) {
    TScalePallet p;
    TScaleProgress prog;
    prog.setLength(64);
    const TScaleScene dflt(&p);
    // A null return means the step was empty and the progression took the scene.
    EXPECT_EQ(prog.setSceneAt(8, std::make_unique<TScaleScene>(Scale(p, 1, 9))), nullptr);
    EXPECT_EQ(prog.setSceneAt(24, std::make_unique<TScaleScene>(Scale(p, 3, 2))), nullptr);
    const TScaleScene* first = prog.getSceneAt(8);
    const TScaleScene* second = prog.getSceneAt(24);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->getDisplayText(), "A N MINOR");
    // A scene is found only at its own step; getSceneAt does not look back.
    EXPECT_EQ(prog.getSceneAt(9), nullptr);

    struct Case { int step; const TScaleScene* expected; };
    // The scene in force is the last one placed at or before the step. Steps past the end, such as
    // 64 and 1000, see the last scene, and steps before 8, negative ones included, see the
    // default.
    const Case cases[] = {{-5, &dflt}, {0, &dflt},   {7, &dflt},    {8, first},     {23, first},
                          {24, second}, {63, second}, {64, second}, {1000, second}};
    for (const Case& c : cases) EXPECT_EQ(&prog.getScaleInForce(c.step, dflt), c.expected) << c.step;
}

TEST(TScaleProgress, OutsideStepHandsTheSceneBack) {
    TScalePallet p;
    TScaleProgress prog;
    prog.setLength(64);
    // 64 and 65 are past the last step and -1 is before the first. Each is refused by handing the
    // same pointer back.
    for (int step : {64, 65, -1}) {
        auto scene = std::make_unique<TScaleScene>(&p);
        TScaleScene* raw = scene.get();
        std::unique_ptr<TScaleScene> back = prog.setSceneAt(step, std::move(scene));
        EXPECT_EQ(back.get(), raw) << step;  // the caller still owns it
        EXPECT_EQ(prog.getSceneAt(step), nullptr);
    }
    // No refused scene landed at any valid step.
    for (int step = 0; step < 64; ++step) EXPECT_EQ(prog.getSceneAt(step), nullptr);
}

TEST(TScaleProgress, DeletesWhatItReplacesDropsAndHolds) {
    TScalePallet p;
    // alive is static and shared, so it is reset before counting.
    CountedScale::alive = 0;
    {
        TScaleProgress prog;
        prog.setLength(64);
        prog.setSceneAt(3, std::make_unique<CountedScale>(&p));
        // Placing a scene at an occupied step deletes the old one, so only one is alive.
        prog.setSceneAt(3, std::make_unique<CountedScale>(&p));  // over the old one
        EXPECT_EQ(CountedScale::alive, 1);
        prog.setSceneAt(3, nullptr);  // none empties the step
        EXPECT_EQ(CountedScale::alive, 0);
        EXPECT_EQ(prog.getSceneAt(3), nullptr);

        prog.setSceneAt(10, std::make_unique<CountedScale>(&p));
        prog.setSceneAt(40, std::make_unique<CountedScale>(&p));
        // This raw pointer stays valid only while the progression holds the scene.
        TScaleScene* at10 = prog.getSceneAt(10);
        prog.setLength(32);  // drops the scene at 40
        // Shortening deletes scenes at steps at or past the new length, so only the scene at 10
        // survives.
        EXPECT_EQ(CountedScale::alive, 1);
        EXPECT_EQ(prog.getStepCount(), 32);
        const TScaleScene dflt(&p);
        // Step 50 is past the new end, and the last scene in range, at 10, is in force.
        EXPECT_EQ(&prog.getScaleInForce(50, dflt), at10);
        // Lengthening again does not bring dropped scenes back. Step 40 stays empty, and step 10
        // keeps the same object.
        prog.setLength(64);
        EXPECT_EQ(prog.getSceneAt(40), nullptr);
        EXPECT_EQ(prog.getSceneAt(10), at10);

        // A negative length is refused and the length stays 64.
        ExpectQvErr([&] { prog.setLength(-1); }, 1, "TScaleProgress::setLength", kArgError + "TScaleProgress::setLength");
        EXPECT_EQ(prog.getStepCount(), 64);
        prog.setSceneAt(63, std::make_unique<CountedScale>(&p));
        // The scenes at 10 and 63 are alive.
        EXPECT_EQ(CountedScale::alive, 2);
    }
    EXPECT_EQ(CountedScale::alive, 0);  // destroying the progression deletes its scenes
}

TEST(TChordProgress, ChordInForceAndStepsInPlace) {
    TChordPallet p;
    TChordProgress prog;
    prog.setLength(64);
    const TChordScene dflt(&p);
    // With no scene placed, the default is returned, and its text is "C ".
    EXPECT_EQ(prog.getChordInForce(30, dflt).getDisplayText(), "C ");
    prog.setSceneAt(16, std::make_unique<TChordScene>(Chord(p, 16, 9)));
    // Step 15 comes before the only scene, so the default is in force.
    EXPECT_EQ(&prog.getChordInForce(15, dflt), &dflt);
    EXPECT_EQ(prog.getChordInForce(16, dflt).getDisplayText(), "A m7");
    EXPECT_EQ(prog.getChordInForce(200, dflt).getDisplayText(), "A m7");
    // A scene keeps its identity while its content is replaced in place.
    TChordScene* placed = prog.getSceneAt(16);
    *placed = Chord(p, 3, 0);
    EXPECT_EQ(prog.getSceneAt(16), placed);
    EXPECT_EQ(prog.getChordInForce(20, dflt).getDisplayText(), "C M7");
    // Step 64 is past the end, so the scene comes back. back owns it and frees it when it leaves
    // scope.
    auto back = prog.setSceneAt(64, std::make_unique<TChordScene>(&p));
    EXPECT_NE(back, nullptr);
    // Chord progressions refuse negative lengths under their own location.
    ExpectQvErr([&] { prog.setLength(-3); }, 1, "TChordProgress::setLength", kArgError + "TChordProgress::setLength");
}
