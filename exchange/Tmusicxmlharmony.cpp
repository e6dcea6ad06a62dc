/*
 * Works out key signatures and letter spellings for MusicXML, with pitch classes 0..11 from C,
 * letters 0..6 from C, and chord tones as a 12-bit mask of semitones above the root. A scale
 * becomes a key signature, directly for a few scale ids, else by the major or minor key sharing
 * most of its tones. A pitch is spelled by trying in turn the key signature's letter, the letter
 * beside a semitone neighbour it moves to, its letter as a chord tone counted from the spelled
 * chord root, and fixed sharp or flat tables. Chord roots outside the key take whichever spelling
 * gives the chord fewer accidentals.
 */
#include "exchange/Tmusicxmlharmony.h"

#include <cstdlib>

namespace {

// Pitch class of each natural letter, C to B.
constexpr std::array<int, 7> kNaturalPc = {0, 2, 4, 5, 7, 9, 11};
constexpr std::array<int, 7> kSharpOrder = {3, 0, 4, 1, 5, 2, 6};  // F C G D A E B
constexpr std::array<int, 7> kFlatOrder = {6, 2, 5, 1, 4, 0, 3};   // B E A D G C F
constexpr std::array<int, 12> kMajorFifths = {0, -5, 2, -3, 4, -1, -6, 1, -4, 3, -2, 5};
constexpr uint16_t kMajorBits = 0x0AB5;
constexpr uint16_t kMinorBits = 0x05AD;

// C++ % keeps the sign of a, so this wraps into 0..m-1: mod(-1, 12) is 11.
int mod(int a, int m) { return ((a % m) + m) % m; }

// Bit i moves up root semitones, wrapping at 12: with root 2, bit 0 becomes bit 2 and bit 11
// becomes bit 1.
uint16_t rotate(uint16_t bits, int root) {
    uint16_t out = 0;
    for (int i = 0; i < 12; ++i) {
        if (bits & (1u << i)) out = static_cast<uint16_t>(out | (1u << mod(i + root, 12)));
    }
    return out;
}

int popcount(uint16_t v) { return __builtin_popcount(v); }

// The alteration the key signature gives a letter.
int keyAlter(int letter, int fifths) {
    // With fifths -3 the first three letters of the flat order (B, E, A) are flattened, so A gives
    // -1 and D gives 0.
    for (int i = 0; i < std::abs(fifths); ++i) {
        if ((fifths > 0 ? kSharpOrder : kFlatOrder)[static_cast<std::size_t>(i)] == letter) return fifths > 0 ? 1 : -1;
    }
    return 0;
}

// The alteration that makes a letter sound the pitch class, -6..5.
int alterFor(int letter, int pc) {
    // B (pitch class 11) sounding pitch class 0 gives 1, B#; D sounding pitch class 1 gives 11,
    // folded to -1, Db.
    int a = mod(pc - kNaturalPc[static_cast<std::size_t>(letter)], 12);
    return a > 5 ? a - 12 : a;
}

// Letters from a chord's root for each interval in semitones.
constexpr std::array<int, 12> kIntervalLetters = {0, 1, 1, 2, 2, 3, 4, 4, 4, 5, 6, 6};

int intervalLetters(int semis, uint16_t bits) {
    // The diminished seventh reads as a sixth; a minor sixth without a fifth as the raised fifth.
    if (semis == 9 && (bits & (1u << 10)) == 0 && (bits & (1u << 6)) && (bits & (1u << 3))) return 5;
    // With the fifth present, 8 semitones above C is read as a sixth, Ab; without it, as a raised
    // fifth, G#.
    if (semis == 8 && (bits & (1u << 7))) return 5;
    return kIntervalLetters[static_cast<std::size_t>(semis)];
}

bool inKey(int letter, int pc, const TMxKeySig& key) { return mod(kNaturalPc[static_cast<std::size_t>(letter)] + keyAlter(letter, key.fifths), 12) == pc; }

// Octave 4 is a placeholder; mxSpell works out the real octave.
TMxPitch byLetter(int letter, int pc) { return {letter, alterFor(letter, pc), 4}; }

TMxPitch fallback(int pc, const TMxKeySig& key) {
    for (int letter = 0; letter < 7; ++letter) {
        if (inKey(letter, pc, key)) return byLetter(letter, pc);
    }
    // In minor, the tone a semitone below the tonic is written on the letter below the tonic's: in
    // A minor pitch class 8 becomes G#.
    if (key.minor && pc == mod(key.tonic - 1, 12)) {
        for (int letter = 0; letter < 7; ++letter) {
            if (inKey(letter, key.tonic, key)) return byLetter(mod(letter - 1, 7), pc);
        }
    }
    static constexpr std::array<int, 12> kSharpLetter = {0, 0, 1, 1, 2, 3, 3, 4, 4, 5, 5, 6};
    static constexpr std::array<int, 12> kFlatLetter = {0, 1, 1, 2, 2, 3, 4, 4, 5, 5, 6, 6};
    static constexpr std::array<bool, 12> kNeutralSharp = {true, true, true, false, true, true, true, true, false, true, false, true};
    // Sharp keys use the sharp table and flat keys the flat table; with no sharps or flats each
    // pitch class has its own choice.
    const bool sharp = key.fifths > 0 || (key.fifths == 0 && kNeutralSharp[static_cast<std::size_t>(pc)]);
    return byLetter((sharp ? kSharpLetter : kFlatLetter)[static_cast<std::size_t>(pc)], pc);
}

TMxPitch fromChord(int pc, const TMxPitch& root, int rootPc, uint16_t bits) {
    const int semis = mod(pc - rootPc, 12);
    return byLetter(mod(root.step + intervalLetters(semis, bits), 7), pc);
}

// Accidentals a spelled chord needs against the key; a double accidental counts ten.
int chordCost(const TMxPitch& root, int rootPc, uint16_t bits, const TMxKeySig& key) {
    int cost = 0;
    for (int i = 0; i < 12; ++i) {
        if ((bits & (1u << i)) == 0) continue;
        const TMxPitch p = fromChord(mod(rootPc + i, 12), root, rootPc, bits);
        // A double accidental costs 10 and, differing from the signature, 1 more.
        if (std::abs(p.alter) > 1) cost += 10;
        if (p.alter != keyAlter(p.step, key.fifths)) cost += 1;
    }
    return cost;
}


}  // namespace

TMxKeySig mxKeyOfScale(int scaleId, int root, uint16_t bits) {
    root = mod(root, 12);
    if (scaleId == 0) return {kMajorFifths[static_cast<std::size_t>(root)], false, root};
    // Minor keys take the signature of the major key three semitones up: A minor (root 9) takes
    // C's.
    if (scaleId == 1 || scaleId == 2 || scaleId == 7) return {kMajorFifths[static_cast<std::size_t>((root + 3) % 12)], true, root};
    const uint16_t scale = rotate(bits, root);
    TMxKeySig best;
    int bestScore = -1;
    for (int minor = 0; minor < 2; ++minor) {
        for (int tonic = 0; tonic < 12; ++tonic) {
            const TMxKeySig k{kMajorFifths[static_cast<std::size_t>(minor ? (tonic + 3) % 12 : tonic)], minor == 1, tonic};
            const int held = popcount(static_cast<uint16_t>(scale & rotate(minor ? kMinorBits : kMajorBits, tonic)));
            // The lower terms add to at most 32 + 16 + 12 + 1 = 61 < 64, so one more shared tone
            // always wins, then the tonic being the root, then the scale holding the tonic, then
            // fewer accidentals, then major.
            const int score = held * 64 + (tonic == root ? 32 : 0) + ((scale >> tonic) & 1 ? 16 : 0) + (6 - std::abs(k.fifths)) * 2 + (minor ? 0 : 1);
            // The strict > keeps the first of equal scores: majors before minors, lower tonics
            // first.
            if (score > bestScore) bestScore = score, best = k;
        }
    }
    return best;
}

TMxPitch mxSpellChordRoot(int pc, uint16_t bits, const TMxKeySig& key) {
    pc = mod(pc, 12);
    for (int letter = 0; letter < 7; ++letter) {
        if (inKey(letter, pc, key)) return byLetter(letter, pc);
    }
    static constexpr std::array<int, 12> kSharpLetter = {0, 0, 1, 1, 2, 3, 3, 4, 4, 5, 5, 6};
    static constexpr std::array<int, 12> kFlatLetter = {0, 1, 1, 2, 2, 3, 4, 4, 5, 5, 6, 6};
    const TMxPitch sharp = byLetter(kSharpLetter[static_cast<std::size_t>(pc)], pc);
    const TMxPitch flat = byLetter(kFlatLetter[static_cast<std::size_t>(pc)], pc);
    const int s = chordCost(sharp, pc, bits, key);
    const int f = chordCost(flat, pc, bits, key);
    if (s != f) return s < f ? sharp : flat;
    // On equal cost, sharp keys take the sharp spelling and all others, C major included, the flat
    // one.
    return key.fifths > 0 ? sharp : flat;
}

TMxPitch mxSpell(int midiKey, const TMxKeySig& key, const TMxChordContext& chord, int motion) {
    const int pc = mod(midiKey, 12);
    TMxPitch p;
    bool done = false;
    for (int letter = 0; letter < 7 && !done; ++letter) {
        if (inKey(letter, pc, key)) p = byLetter(letter, pc), done = true;
    }
    if (!done && motion != 0) {
        // The neighbour it moves to keeps its own letter; this tone takes the letter next to it.
        const int target = mod(pc + (motion > 0 ? 1 : -1), 12);
        for (int letter = 0; letter < 7 && !done; ++letter) {
            if (!inKey(letter, target, key)) continue;
            // In C major, F# leading up to G: G sits on letter 4, so this tone takes letter 3, F#;
            // leading down to F it takes letter 4, Gb.
            const TMxPitch c = byLetter(mod(letter + (motion > 0 ? -1 : 1), 7), pc);
            if (std::abs(c.alter) <= 1) p = c, done = true;
        }
    }
    // Only a tone of the chord is spelled from the chord root.
    if (!done && chord.bits != 0 && (chord.bits >> mod(pc - chord.root, 12)) & 1) {
        const TMxPitch root = mxSpellChordRoot(chord.root, chord.bits, key);
        const TMxPitch c = fromChord(pc, root, mod(chord.root, 12), chord.bits);
        if (std::abs(c.alter) <= 1) p = c, done = true;
    }
    if (!done) p = fallback(pc, key);
    // The octave of the written letter: B#3 sounds as C4, Cb4 as B3.
    p.octave = (midiKey - p.alter - kNaturalPc[static_cast<std::size_t>(p.step)] + 120) / 12 - 11;
    return p;
}

TMxChordKind mxChordKind(int chordId) {
    // An id outside the table falls back to kDefaultChordID.
    const int id = chordId >= 0 && chordId < int(kChordKinds.size()) ? chordId : kDefaultChordID;
    // The user chords are written with the name of the triad they read as.
    const int named = id == 24 ? 12 : id == 25 ? 13 : id;
    const TChordKindDef& def = kChordKinds[static_cast<std::size_t>(id)];
    return {def.kind, kChordTable[static_cast<std::size_t>(named)].name, def.degrees};
}

int mxChordBass(int root, uint16_t bits, int shift) {
    std::array<int, 12> tones{};
    int count = 0;
    for (int i = 0; i < 12; ++i) {
        if (bits & (1u << i)) tones[static_cast<std::size_t>(count++)] = i;
    }
    if (count == 0) return -1;
    // The shift picks a chord tone in rising order, wrapping: for tones {0, 4, 7}, shift 1 gives
    // 4, shift -1 gives 7, and shift 3 wraps to the root and returns -1.
    const int index = mod(shift, count);
    if (index == 0) return -1;
    return mod(root + tones[static_cast<std::size_t>(index)], 12);
}
