#pragma once
// Constant tables shared by the model and every window: note names, bit masks, time signatures,
// the scale and chord tables, velocity levels, note-length presets and harmony colours.
#include <array>
#include <cstdint>
#include <string>

// ---- time ----
inline constexpr int kTicksPerQuarter = 48;
inline constexpr int kTicksPerStep = 24;  // one step is an eighth note of song time

// ---- pitch classes ----
// Sharps only; index = pitch class, C = 0.
inline constexpr std::array<const char*, 12> kNoteNames = {
    "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};

// kBitTable[i] == 1 << i, the membership bit of pitch class i in a 12-bit set.
inline constexpr std::array<uint16_t, 12> kBitTable = {
    0x0001, 0x0002, 0x0004, 0x0008, 0x0010, 0x0020, 0x0040, 0x0080, 0x0100, 0x0200, 0x0400, 0x0800};

// ---- scale and chord tables ----
// One entry of a constant pitch-class-set table: bit i = i semitones above the root.
struct TToneBitsDef {
    const char* name;
    uint16_t bits;
};

// Index = scale id. Every list of scales is filled from this table in id order.
inline constexpr std::array<TToneBitsDef, 12> kScaleTable = {{
    {"MAJOR", 0x0AB5},
    {"N MINOR", 0x05AD},
    {"H MINOR", 0x09AD},
    {"PENTA1", 0x0295},
    {"PENTA2", 0x04A3},
    {"OKINAWA", 0x08B1},
    {"ARABIAN", 0x04B3},
    {"SPANISH", 0x09AD},
    {"WHOLE", 0x0555},
    {"DIMINIS", 0x06DB},
    {"BLUE N", 0x04E9},
    {"USER", 0x0AB5},
}};

// Index = chord id; the name is the chord symbol's suffix (empty for the major triad, id 12).
inline constexpr std::array<TToneBitsDef, 26> kChordTable = {{
    {"M7+5", 0x0911},
    {"M7-5", 0x0851},
    {"M7sus4", 0x08A1},
    {"M7", 0x0891},
    {"7+5", 0x0511},
    {"7-5", 0x0451},
    {"7sus4", 0x04A1},
    {"7", 0x0491},
    {"6", 0x0291},
    {"+5", 0x0111},
    {"-5", 0x0051},
    {"sus4", 0x00A1},
    {"", 0x0091},
    {"m", 0x0089},
    {"m+5", 0x0109},
    {"m6", 0x0289},
    {"m7", 0x0489},
    {"m7-5", 0x0449},
    {"m7+5", 0x0509},
    {"mM7", 0x0889},
    {"mM7-5", 0x0849},
    {"mM7+5", 0x0909},
    {"dim", 0x0049},
    {"dim7", 0x0249},
    {"USER1", 0x0091},
    {"USER2", 0x0089},
}};

// Each chord's quality as notation names it (the chord kinds of MusicXML), index = chord id, with
// up to two altered, added or removed degrees where the quality alone does not give the chord.
// The user chords read as the triads whose tones they start with.
struct TChordDegree {
    int value;         // 0: none
    int alter;         // semitones
    const char* type;  // "add", "alter" or "subtract"
};
struct TChordKindDef {
    const char* kind;
    std::array<TChordDegree, 2> degrees;
};
inline constexpr TChordDegree kNoDegree = {0, 0, ""};
inline constexpr TChordDegree kSharpFifth = {5, 1, "alter"};
inline constexpr TChordDegree kFlatFifth = {5, -1, "alter"};
inline constexpr std::array<TChordKindDef, 26> kChordKinds = {{
    {"major-seventh", {kSharpFifth, kNoDegree}},                                         // M7+5
    {"major-seventh", {kFlatFifth, kNoDegree}},                                          // M7-5
    {"major-seventh", {TChordDegree{3, 0, "subtract"}, TChordDegree{4, 0, "add"}}},      // M7sus4
    {"major-seventh", {kNoDegree, kNoDegree}},                                           // M7
    {"augmented-seventh", {kNoDegree, kNoDegree}},                                       // 7+5
    {"dominant", {kFlatFifth, kNoDegree}},                                               // 7-5
    {"dominant", {TChordDegree{3, 0, "subtract"}, TChordDegree{4, 0, "add"}}},           // 7sus4
    {"dominant", {kNoDegree, kNoDegree}},                                                // 7
    {"major-sixth", {kNoDegree, kNoDegree}},                                             // 6
    {"augmented", {kNoDegree, kNoDegree}},                                               // +5
    {"major", {kFlatFifth, kNoDegree}},                                                  // -5
    {"suspended-fourth", {kNoDegree, kNoDegree}},                                        // sus4
    {"major", {kNoDegree, kNoDegree}},                                                   // (major)
    {"minor", {kNoDegree, kNoDegree}},                                                   // m
    {"minor", {kSharpFifth, kNoDegree}},                                                 // m+5
    {"minor-sixth", {kNoDegree, kNoDegree}},                                             // m6
    {"minor-seventh", {kNoDegree, kNoDegree}},                                           // m7
    {"half-diminished", {kNoDegree, kNoDegree}},                                         // m7-5
    {"minor-seventh", {kSharpFifth, kNoDegree}},                                         // m7+5
    {"major-minor", {kNoDegree, kNoDegree}},                                             // mM7
    {"major-minor", {kFlatFifth, kNoDegree}},                                            // mM7-5
    {"major-minor", {kSharpFifth, kNoDegree}},                                           // mM7+5
    {"diminished", {kNoDegree, kNoDegree}},                                              // dim
    {"diminished-seventh", {kNoDegree, kNoDegree}},                                      // dim7
    {"major", {kNoDegree, kNoDegree}},                                                   // USER1
    {"minor", {kNoDegree, kNoDegree}},                                                   // USER2
}};
static_assert(kChordKinds.size() == kChordTable.size());

inline constexpr uint8_t kDefaultScaleID = 0;   // "MAJOR"
inline constexpr uint8_t kDefaultChordID = 12;  // the major triad

// ---- time signatures ----
// A time signature as one 16-bit value: low byte numerator, high byte denominator.
// Index = time-signature id: 3/4, 4/4, 5/4, 6/4, 5/8, 6/8, 7/8, 8/8, 9/8.
inline constexpr std::array<uint16_t, 9> kTimesTable = {
    0x0403, 0x0404, 0x0405, 0x0406, 0x0805, 0x0806, 0x0807, 0x0808, 0x0809};
inline constexpr int kDefaultTimesID = 1;  // 4/4

constexpr uint8_t timesNumerator(uint16_t times) { return static_cast<uint8_t>(times & 0xFF); }
constexpr uint8_t timesDenominator(uint16_t times) { return static_cast<uint8_t>(times >> 8); }
constexpr uint16_t makeTimes(uint8_t numerator, uint8_t denominator) {
    return static_cast<uint16_t>(numerator | (denominator << 8));
}
// A measure counts n eighths in n/8, 2n otherwise.
constexpr int timesEighths(uint8_t numerator, uint8_t denominator) {
    return denominator == 8 ? numerator : 2 * numerator;
}
// A beat is a quarter (48 ticks) in n/4, an eighth (24 ticks) otherwise.
constexpr int timesTicksPerBeat(uint8_t denominator) { return denominator == 4 ? 48 : 24; }
// "4/4": numerator, "/", denominator.
std::string timesText(uint16_t times);
// The id of a time-signature value, or -1 when the table does not hold it.
int timesIDOf(uint16_t times);

// ---- notes ----
// Velocity level 0..8 -> velocity.
inline constexpr std::array<uint8_t, 9> kVelocityLevels = {0, 16, 32, 48, 64, 80, 96, 112, 127};

// Note-length presets in ticks, in menu order: whole .. 64th, dotted half .. dotted 32nd,
// triplet eighth, sixteenth, thirty-second.
inline constexpr std::array<int, 15> kNoteLengthPresets = {192, 96, 48, 24, 12, 6, 3, 144, 72, 36, 18, 9, 16, 8, 4};

// ---- harmony colours ----
struct TRgb {
    uint8_t red;
    uint8_t green;
    uint8_t blue;
    friend constexpr bool operator==(const TRgb&, const TRgb&) = default;
};
inline constexpr TRgb kChordToneColour = {170, 255, 170};    // light green
inline constexpr TRgb kScaleToneColour = {255, 255, 170};    // light yellow
inline constexpr TRgb kOutsideScaleColour = {255, 170, 170};  // light red
