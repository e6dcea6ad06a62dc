// Chord symbols typed or written: reading them into the chord table with the slash as the shift,
// and writing a chord's symbol spelled in the key in force.
#include <gtest/gtest.h>

#include <string>

#include "SongBuilder.h"
#include "exchange/Tchordsymbol.h"
#include "exchange/Tmusicxml.h"
#include "model/Globalvalue.h"
#include "model/Tchord.h"
#include "model/Tscale.h"

namespace {

// Each good text must give exactly this id, root and shift. The root is a pitch class 0 to 11 with
// C at 0, so Cb wraps to 11. The shift counts chord tones up from the root to the bass: C/G has
// shift 2 and C7/Bb has shift 3. "Cb5" reads as C with b5 (id 10, root 0), not as Cb, and spaces
// around " Am " are ignored.
TEST(ChordSymbol, ReadsWhatMusiciansWrite) {
    struct Case {
        const char* text;
        int id, root, shift;
    };
    const Case good[] = {
        {"Am7", 16, 9, 0},  {"G/B", 12, 7, 1},   {"Bb", 12, 10, 0},  {"F#m7-5", 17, 6, 0}, {"C6", 8, 0, 0},
        {"Dsus4", 11, 2, 0}, {"E7+5", 4, 4, 0},  {"Cdim7", 23, 0, 0}, {"D/F#", 12, 2, 1},  {"C/G", 12, 0, 2},
        {"Ebmaj7", 3, 3, 0}, {"Bm7b5", 17, 11, 0}, {"Cb", 12, 11, 0}, {"C-5", 10, 0, 0},  {"Cb5", 10, 0, 0},
        {"A-7", 16, 9, 0},  {"Gaug", 9, 7, 0},   {"F7sus", 6, 5, 0},  {" Am ", 13, 9, 0},  {"B♭7", 7, 10, 0},
        {"C7/Bb", 7, 0, 3}, {"AmM7", 19, 9, 0},  {"Co7", 23, 0, 0},   {"Fø", 17, 5, 0},
    };
    // Several spellings share one id, e.g. Cdim7 and Co7 both give 23, and F#m7-5, Bm7b5 and Fø
    // all give 17.
    for (const Case& c : good) {
        SCOPED_TRACE(c.text);
        const TChordSymbolRead r = ReadChordSymbol(c.text);
        ASSERT_TRUE(r.chord) << r.error;
        EXPECT_EQ(*r.chord, (TChordSymbol{static_cast<uint8_t>(c.id), static_cast<uint8_t>(c.root), static_cast<int8_t>(c.shift)}));
    }
    struct Bad {
        const char* text;
        const char* says;
    };
    // The errors are matched as substrings, so the surrounding wording may change. A lower-case
    // root, a name the table does not hold, a bass that is no chord tone, and a bass name followed
    // by more text are all refused.
    const Bad bad[] = {
        {"", "コードが空です"},
        {"H7", "根音（A～G）で始まる"},
        {"am", "根音（A～G）で始まる"},
        {"Cmaj9", "「maj9」というコードの種類はありません"},
        {"Cxyz", "「xyz」というコードの種類はありません"},
        {"C/D", "Dはこのコードの構成音ではありません"},
        {"C/", "スラッシュの後には音名"},
        {"C/Bbb7", "スラッシュの後には音名"},
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.text);
        const TChordSymbolRead r = ReadChordSymbol(b.text);
        // A refused text leaves chord empty; only error carries the reason.
        EXPECT_FALSE(r.chord);
        EXPECT_NE(r.error.find(b.says), std::string::npos) << r.error;
    }
}

// Every table chord at every root and bass reads back from its own symbol, with and without a key.
TEST(ChordSymbol, EveryChordReadsBackFromItsSymbol) {
    // Each symbol is written both with no key and with scale 0 rooted at pitch 3, so both the
    // sharp and the flat spellings have to parse back.
    TScalePallet scales;
    TScaleScene eFlat(&scales);
    eFlat.setID(0);
    eFlat.setRootID(3);
    // 24 ids times 12 roots times one shift per chord tone, the count of set bits in the table
    // entry, times the two keys.
    for (int id = 0; id < 24; ++id)
        for (int root = 0; root < 12; ++root)
            for (int shift = 0; shift < __builtin_popcount(kChordTable[static_cast<size_t>(id)].bits); ++shift)
                for (const TScaleScene* key : {static_cast<const TScaleScene*>(nullptr), static_cast<const TScaleScene*>(&eFlat)}) {
                    const TChordSymbol c{static_cast<uint8_t>(id), static_cast<uint8_t>(root), static_cast<int8_t>(shift)};
                    const std::string text = ChordSymbolText(c, key);
                    const TChordSymbolRead r = ReadChordSymbol(text);
                    ASSERT_TRUE(r.chord) << text << ": " << r.error;
                    EXPECT_EQ(*r.chord, c) << text;
                }
}

// The key chooses sharps or flats: pitch 8 is written "Ab" under scale 0 rooted at 8 but "G#" with
// no key, and pitch 10 is "Bb" under root 5 but "A#" with no key.
TEST(ChordSymbol, SpelledInTheKeyInForce) {
    TScalePallet scales;
    TChordPallet chords;
    struct Case {
        int scaleId, keyRoot;  // -1: no key
        int id, root, shift;
        const char* text;
    };
    const Case cases[] = {
        {0, 8, 12, 8, 0, "Ab"},     {-1, 0, 12, 8, 0, "G#"},     {0, 3, 7, 3, 0, "Eb7"},     {0, 5, 12, 10, 0, "Bb"},
        {0, 2, 13, 6, 0, "F#m"},    {0, 7, 12, 7, 1, "G/B"},     {0, 2, 12, 2, 1, "D/F#"},   {1, 5, 12, 1, 0, "Db"},
        {1, 9, 7, 4, 0, "E7"},      {0, 0, 12, 10, 0, "Bb"},     {0, 2, 12, 6, 0, "F#"},     {0, 3, 16, 5, 2, "Fm7/C"},
        {-1, 0, 12, 7, 1, "G/B"},   {0, 10, 17, 9, 0, "Am7-5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // A fresh key per case; with scaleId -1 it stays unset and nullptr is passed instead.
        TScaleScene key(&scales);
        if (c.scaleId >= 0) {
            key.setID(static_cast<uint8_t>(c.scaleId));
            key.setRootID(static_cast<uint8_t>(c.keyRoot));
        }
        // ChordSymbolText also accepts a TChordScene, reading its id, root and shift.
        TChordScene scene(&chords);
        scene.setID(static_cast<uint8_t>(c.id));
        scene.setRootID(static_cast<uint8_t>(c.root));
        scene.setShift(c.shift);
        EXPECT_EQ(ChordSymbolText(scene, c.scaleId >= 0 ? &key : nullptr), c.text);
    }
    TScaleScene f(&scales);
    f.setID(0);
    f.setRootID(5);
    EXPECT_EQ(PitchNameInKey(10, &f), "Bb");
    EXPECT_EQ(PitchNameInKey(10, nullptr), "A#");
}

// The score spells each chord as its symbol does: root, kind text and bass of the first harmony
// element, against ChordSymbolText in the key in force.
TEST(ChordSymbol, TheScoreWritesTheSameSpelling) {
    struct Case {
        int scaleId, keyRoot, id, root, shift;
        const char* text;
    };
    const Case cases[] = {
        {0, 8, 12, 8, 0, "Ab"},  {0, 3, 7, 3, 0, "Eb7"},   {0, 5, 12, 10, 0, "Bb"},  {0, 2, 12, 6, 0, "F#"},
        {0, 7, 12, 7, 1, "G/B"}, {0, 2, 12, 2, 1, "D/F#"}, {1, 5, 16, 5, 2, "Fm7/C"}, {1, 9, 7, 4, 0, "E7"},
    };
    // Returns the text between the first a and the next b after it, or an empty string when a is
    // absent; if b is absent the substring runs to the end of x.
    auto between = [](const std::string& x, const std::string& a, const std::string& b) {
        const size_t i = x.find(a);
        if (i == std::string::npos) return std::string();
        const size_t j = x.find(b, i + a.size());
        return x.substr(i + a.size(), j - i - a.size());
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        SongBuilder b;
        // One note gives the song content; the key and chord are both placed at tick 0, and the
        // shift is set on the scene afterwards.
        SongBuilder::note(b.sequencer(0), 0, 60, 48);
        b.scaleAt(0, c.scaleId, c.keyRoot);
        b.chordAt(0, c.id, c.root);
        b.song.getChordSceneAt(0)->setShift(c.shift);
        const std::string harmony = between(musicXmlOfSong(b.song), "<harmony>", "</harmony>");
        ASSERT_FALSE(harmony.empty());
        // Rebuilds a pitch name from a root or bass element: the step letter plus "#" for alter 1
        // or "b" for alter -1, and empty when the element is absent.
        auto note = [&](const std::string& where, const std::string& kind) {
            const std::string part = between(harmony, "<" + where + ">", "</" + where + ">");
            if (part.empty()) return std::string();
            const std::string alter = between(part, "<" + kind + "-alter>", "</" + kind + "-alter>");
            return between(part, "<" + kind + "-step>", "</" + kind + "-step>") + (alter == "1" ? "#" : alter == "-1" ? "b" : "");
        };
        // Root, then the kind's text attribute, then "/" and the bass only when a bass element
        // exists, e.g. "F" + "m7" + "/C".
        std::string written = note("root", "root") + between(harmony, "text=\"", "\"");
        if (const std::string bass = note("bass", "bass"); !bass.empty()) written += "/" + bass;
        const TChordScene& scene = *b.song.getChordSceneAt(0);
        EXPECT_EQ(written, c.text);
        // Both the score and ChordSymbolText use the scale in force at tick 0, so the two
        // spellings must agree with each other and with the table.
        EXPECT_EQ(ChordSymbolText(scene, &b.song.getScaleInForce(0)), c.text);
    }
}

}  // namespace
