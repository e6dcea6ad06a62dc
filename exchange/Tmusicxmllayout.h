#pragma once
// The notes of one part laid out as notation: measures, voices, note values tied together, rests.
// Plain numbers in song ticks (48 a quarter note); the MusicXML writer turns them into elements.
//
// Notes of equal start and length form one chord; a chord goes into the first voice that is free
// at its start, so overlapping notes of other lengths open further voices. A note that crosses a
// barline is cut there and tied. Every length is written as note values tied together (plain,
// dotted, and triplet values for lengths off the straight grid); gaps in a voice are rests.
#include <cstdint>
#include <vector>

struct TMxNote {
    int32_t start;
    int32_t length;
    uint8_t key;
    uint8_t velocity;
};

// One written note value. type: 0 whole, 1 half, 2 quarter, 3 eighth, 4 16th, 5 32nd, 6 64th,
// 7 128th.
struct TMxValue {
    int ticks;
    uint8_t type;
    uint8_t dots;
    bool triplet;
    bool operator==(const TMxValue&) const = default;
};

// The note values that make `ticks` (1 and more), fewest pieces first, then fewest triplet pieces;
// the longest first when `onGrid` (a position on the straight grid of 3 ticks), the triplet values
// first otherwise, so that they complete the triplet group they continue.
std::vector<TMxValue> mxNoteValues(int ticks, bool onGrid = true);

struct TMxKey {
    uint8_t key;
    uint8_t velocity;
    bool operator==(const TMxKey&) const = default;
};

// One written note (a chord of keys, or a rest when keys is empty) inside a measure.
struct TMxPiece {
    enum Tuplet : uint8_t { NoTuplet = 0, TupletStart = 1, TupletStop = 2 };  // bits
    int32_t offset;  // from the measure's start
    int32_t noteStart;  // the song tick where the note it belongs to starts (rests: the piece's own)
    TMxValue value;
    std::vector<TMxKey> keys;
    bool tieStop = false;   // continues the note before it
    bool tieStart = false;  // goes on in the next piece
    uint8_t tuplet = NoTuplet;
    bool wholeMeasure = false;  // a rest that fills a measure of any length
};

struct TMxVoice {
    int number;  // 1..
    std::vector<TMxPiece> pieces;  // cover the whole measure
};

struct TMxMeasure {
    int32_t start;
    int32_t length;
    std::vector<TMxVoice> voices;  // voice 1 always (a lone whole-measure rest when empty), others where they sound
};

// Display quantisation (what is written, never what plays): a start within an eighth of a value of
// that value's grid in its measure (quarter, eighth, triplet eighth, 16th, triplet 16th, 16th
// sextuplet... down to the 64th) moves onto it, so a start off the grid by less than the smallest
// value the part uses snaps; a length a little short of a written value (a quarter of the value at
// most: a whole note held 190 ticks, a gated note) or a little over it (a sixteenth at most) becomes
// that value, without reaching past the next start of the part. Exact values stay exact, and
// triplets stay triplets.
void mxQuantise(std::vector<TMxNote>& notes, const std::vector<int32_t>& measureLengths);

// Lays out the notes over measures of the given lengths (one entry per measure). Notes of no
// length are dropped; notes past the last measure are cut at its end.
std::vector<TMxMeasure> mxLayout(std::vector<TMxNote> notes, const std::vector<int32_t>& measureLengths);
