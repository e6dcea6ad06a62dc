#pragma once
// Chord symbols as musicians write them ("Am7", "G/B", "Bb", "F#m7-5") and the song's chords
// (table id, root, shift): reading a typed symbol, and writing a chord's name spelled in a key.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class TChordScene;
class TScaleScene;

struct TChordSymbol {
    uint8_t id = 12;    // chord table id, 0..23
    uint8_t root = 0;   // pitch class
    int8_t shift = 0;   // the chord tone in the bass, counted upward from the root (0: the root)
    bool operator==(const TChordSymbol&) const = default;
};

// A symbol read, or why it cannot be.
struct TChordSymbolRead {
    std::optional<TChordSymbol> chord;
    std::string error;  // set when there is no chord
};

// Reads a root (A to G, then # or b, also ♯ ♭), a quality and an optional slash bass. Qualities:
// the table's own names ("", m, 7, M7, m7, m7-5, dim, dim7, 6, m6, sus4, 7sus4, +5, -5, 7+5, 7-5,
// mM7, m+5, m7+5, M7+5, M7-5, M7sus4, mM7-5, mM7+5) and the usual other spellings (maj7, min, -,
// -7, m7b5, ø, o, o7, aug, +, 7#5, 7b5, sus, 7sus, mmaj7, maj7#5, ...). The slash's note must be a
// tone of the chord: it becomes the shift. Blanks around the text are ignored.
TChordSymbolRead ReadChordSymbol(std::string_view text);

// The symbol of a chord ("Ab7", "G/B"). With a scale (the key in force), the root and bass are
// spelled in its key (A flat, not G sharp, in E flat major) and a shift that puts another tone in
// the bass is written as a slash chord; without one, the sharps of the note-name table are used and
// the bass is written too.
std::string ChordSymbolText(const TChordSymbol& chord, const TScaleScene* key = nullptr);
std::string ChordSymbolText(const TChordScene& chord, const TScaleScene* key = nullptr);

// A pitch class as a note name in the key of a scale ("Bb" in F major); the sharps of the
// note-name table without one.
std::string PitchNameInKey(int pitchClass, const TScaleScene* key);
