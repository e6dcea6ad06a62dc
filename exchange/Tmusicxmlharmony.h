#pragma once
// What notation needs to know about the song's harmony: the key signature of a scale, the
// spelling of a pitch in a key (and in the chord in force), and the MusicXML kind of each chord
// of the chord table.
#include <array>
#include <cstdint>

#include "model/Globalvalue.h"

// A key signature: fifths -6..5 (Gb major / Eb minor for six flats), the mode and its tonic.
struct TMxKeySig {
    int fifths = 0;
    bool minor = false;
    int tonic = 0;  // pitch class
    bool operator==(const TMxKeySig&) const = default;
};

// The key of a scale scene: MAJOR gives the major key of its root, N MINOR, H MINOR and SPANISH
// (whose tones are the harmonic minor's) the minor key; any other scale the major or natural
// minor key holding the most of its pitch classes, ties going to the key on the scale's root,
// then to a tonic in the scale, then to fewer accidentals, then to major.
// bits: the scale's set relative to its root (bit i = i semitones up).
TMxKeySig mxKeyOfScale(int scaleId, int root, uint16_t bits);

// A written pitch: step 0..6 for C D E F G A B, alteration in semitones, octave (middle C is C4).
struct TMxPitch {
    int step = 0;
    int alter = 0;
    int octave = 4;
    bool operator==(const TMxPitch&) const = default;
};

// The chord in force, as the spelling needs it; bits relative to the root, 0 for none.
struct TMxChordContext {
    int root = 0;
    uint16_t bits = 0;
};

// The spelling of a chord's root in a key: the key's own letter when the key holds it; else the
// sharp or flat name whose chord tones need fewer accidentals against the key (ties: sharps in
// sharp keys, flats in flat and in C major / A minor).
TMxPitch mxSpellChordRoot(int pitchClass, uint16_t chordBits, const TMxKeySig& key);

// The spelling of a MIDI key. Rule, first that applies: (1) a tone of the key keeps the key's
// letter; (1a) a tone that moves on (or, without a next note, came) by a semitone takes the letter
// of its motion: motion > 0 (leading up: a lower neighbour of D is C sharp) the sharp side,
// motion < 0 the flat side; (2) a tone of the chord in force is spelled from the chord's root by its interval
// (third on the third letter, fifth on the fifth, sixth or diminished seventh on the sixth,
// seventh on the seventh), where that needs no double accidental; (3) in a minor key the
// leading tone is the raised seventh; (4) otherwise sharps in sharp keys, flats in flat keys,
// and C# Eb F# Ab Bb without a signature.
TMxPitch mxSpell(int midiKey, const TMxKeySig& key, const TMxChordContext& chord, int motion = 0);

// A chord's MusicXML description: the kind, the kind's text (the chord's name in the table) and
// up to two degree elements for altered, added or removed tones.
using TMxDegree = TChordDegree;
struct TMxChordKind {
    const char* kind;
    const char* text;
    std::array<TMxDegree, 2> degrees;
};

// For a chord id 0..25 (others as the major triad); the user chords as the triads they hold.
TMxChordKind mxChordKind(int chordId);

// The pitch class of the bass of a chord shifted by `shift` (the shift's chord tone, counting
// the tones upward from the root, negative from the top), or -1 when the root stays lowest.
int mxChordBass(int root, uint16_t bits, int shift);
