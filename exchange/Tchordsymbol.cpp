/*
 * Converts between chord-symbol text and `TChordSymbol` values in both directions.
 * `ReadChordSymbol` trims the input and parses a root note name. It splits off a slash bass,
 * matches the quality against the table names and then the aliases, and turns the bass into a
 * shift. Any failure returns no chord and a message that quotes the trimmed input. Writing goes
 * the other way: root, then table name, then an optional "/bass". Notes are spelled for the key
 * through the `mx` helpers when `key` has a pallet, otherwise taken from `kNoteNames`.
 */
#include "exchange/Tchordsymbol.h"

#include <array>
#include <cctype>
#include <utility>

#include "exchange/Tmusicxmlharmony.h"
#include "model/Globalvalue.h"
#include "model/Tchord.h"
#include "model/Tscale.h"

namespace {

// Ids at or above this count are never matched by name; `ChordSymbolText` for a scene folds them
// onto table ids.
constexpr int kTableChords = 24;  // USER1 and USER2 repeat the triads

// Other spellings of the table's qualities.
constexpr std::array<std::pair<std::string_view, uint8_t>, 40> kAliases = {{
    {"maj", 12},    {"M", 12},       {"min", 13},      {"-", 13},        {"mi", 13},       {"maj7", 3},
    {"Maj7", 3},    {"ma7", 3},      {"j7", 3},        {"△7", 3},        {"△", 3},         {"min7", 16},
    {"-7", 16},     {"mi7", 16},     {"m7b5", 17},     {"ø", 17},        {"ø7", 17},       {"min7b5", 17},
    {"o", 22},      {"°", 22},       {"o7", 23},       {"°7", 23},       {"aug", 9},       {"+", 9},
    {"#5", 9},      {"7#5", 4},      {"aug7", 4},      {"+7", 4},        {"7b5", 5},       {"sus", 11},
    {"7sus", 6},    {"mmaj7", 19},   {"m(maj7)", 19},  {"minmaj7", 19},  {"maj7#5", 0},    {"maj7b5", 1},
    {"maj7sus4", 2}, {"b5", 10},     {"m#5", 14},      {"m7#5", 18},
}};

// Table names are tried before aliases, so a string in both resolves to the table id.
std::optional<uint8_t> qualityOf(std::string_view q) {
    for (int id = 0; id < kTableChords; ++id)
        if (q == kChordTable[static_cast<size_t>(id)].name) return static_cast<uint8_t>(id);
    for (const auto& [name, id] : kAliases)
        if (q == name) return id;
    return std::nullopt;
}

// A note name at the start of `text`: its pitch class and length, or none.
std::optional<std::pair<int, size_t>> noteAt(std::string_view text) {
    // Indexed by letter minus 'A'; the sharp and flat loop can leave `pc` at -1 or 12, which the
    // return wraps into 0..11.
    static constexpr std::array<int, 7> kLetters = {9, 11, 0, 2, 4, 5, 7};  // A..G
    if (text.empty() || text[0] < 'A' || text[0] > 'G') return std::nullopt;
    int pc = kLetters[static_cast<size_t>(text[0] - 'A')];
    size_t n = 1;
    for (;;) {
        const std::string_view rest = text.substr(n);
        // `n` counts bytes, so each ♯ or ♭ adds its UTF-8 length. For "Bb7", B gives 11, the flat
        // makes it 10, n = 2, and "7" ends the loop.
        if (rest.rfind("#", 0) == 0) ++pc, n += 1;
        else if (rest.rfind("♯", 0) == 0) ++pc, n += std::string_view("♯").size();
        else if (rest.rfind("♭", 0) == 0) --pc, n += std::string_view("♭").size();
        // "b" is a flat unless it begins the quality "b5" right after the letter.
        else if (rest.rfind("b", 0) == 0 && rest != "b5" && rest.rfind("b5/", 0) != 0) --pc, n += 1;
        else break;
        // Stops at a run of accidentals longer than five bytes, which is two ♯ or ♭ signs.
        if (n > 5) return std::nullopt;
    }
    return std::pair{(pc % 12 + 12) % 12, n};
}

// Rotates the 12-bit tone set up by `root` semitones. Tones at 0, 4 and 7 with root 2 become 2, 6
// and 9.
uint16_t chordSet(const TChordSymbol& c) {
    const uint32_t b = kChordTable[c.id].bits;
    return static_cast<uint16_t>(((b << c.root) | (b >> (12 - c.root))) & 0x0FFF);
}

std::string spelled(const TMxPitch& p) {
    // `step` indexes "CDEFGAB", and each unit of `alter` adds one '#' or 'b'.
    std::string s(1, "CDEFGAB"[p.step]);
    for (int a = p.alter; a > 0; --a) s += '#';
    for (int a = p.alter; a < 0; ++a) s += 'b';
    return s;
}

std::optional<TMxKeySig> keyOf(const TScaleScene* key) {
    // With no key or no pallet, callers use the plain `kNoteNames` spelling.
    if (!key || !key->getPallet()) return std::nullopt;
    return mxKeyOfScale(key->getID(), key->getRootID(), key->getPallet()->getScale(key->getID()).getBits());
}

}  // namespace

TChordSymbolRead ReadChordSymbol(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    // Built before the empty check so every error message quotes the trimmed text.
    const std::string quoted = "「" + std::string(text) + "」";
    if (text.empty()) return {std::nullopt, "コードが空です"};
    const auto root = noteAt(text);
    if (!root) return {std::nullopt, quoted + ": 根音（A～G）で始まるコード名を入力してください"};
    std::string_view rest = text.substr(root->second);
    std::string_view bassText;
    if (const size_t slash = rest.find('/'); slash != std::string_view::npos) {
        bassText = rest.substr(slash + 1);
        rest = rest.substr(0, slash);
    }
    const auto id = qualityOf(rest);
    if (!id) return {std::nullopt, quoted + ": 「" + std::string(rest) + "」というコードの種類はありません"};
    TChordSymbol c{*id, static_cast<uint8_t>(root->first), 0};
    // A trailing '/' leaves `bassText` empty, and `noteAt` then fails, so "C/" is an error and not
    // a plain chord.
    if (!bassText.empty() || text.back() == '/') {
        const auto bass = noteAt(bassText);
        if (!bass || bass->second != bassText.size()) return {std::nullopt, quoted + ": スラッシュの後には音名（A～G）を書いてください"};
        const uint16_t bits = kChordTable[*id].bits;
        int index = 0;
        bool found = false;
        // The shift counts the chord tones below the bass, from bit 0 up. For C/E with tones 0, 4
        // and 7, C is skipped (index 1) and E matches, so the shift is 1.
        for (int i = 0; i < 12 && !found; ++i) {
            if (!(bits & (1 << i))) continue;
            if ((c.root + i) % 12 == bass->first) found = true;
            else ++index;
        }
        if (!found) return {std::nullopt, quoted + ": " + std::string(bassText) + "はこのコードの構成音ではありません"};
        c.shift = static_cast<int8_t>(index);
    }
    return {c, ""};
}

std::string PitchNameInKey(int pitchClass, const TScaleScene* key) {
    pitchClass = (pitchClass % 12 + 12) % 12;
    const auto sig = keyOf(key);
    if (!sig) return kNoteNames[static_cast<size_t>(pitchClass)];
    // Pitch 60 + class puts the note in one octave; only the spelling is kept.
    return spelled(mxSpell(60 + pitchClass, *sig, TMxChordContext{}));
}

std::string ChordSymbolText(const TChordSymbol& chord, const TScaleScene* key) {
    const uint16_t bits = kChordTable[chord.id].bits;
    const int bass = mxChordBass(chord.root, bits, chord.shift);
    const auto sig = keyOf(key);
    std::string text;
    if (!sig) {
        text = std::string(kNoteNames[chord.root % 12]) + kChordTable[chord.id].name;
        // A negative `bass` from `mxChordBass` means no slash is written.
        if (bass >= 0) text += std::string("/") + kNoteNames[static_cast<size_t>(bass)];
        return text;
    }
    text = spelled(mxSpellChordRoot(chord.root, bits, *sig)) + kChordTable[chord.id].name;
    if (bass >= 0) text += "/" + spelled(mxSpell(60 + bass, *sig, TMxChordContext{chord.root, bits}));
    return text;
}

std::string ChordSymbolText(const TChordScene& chord, const TScaleScene* key) {
    // Id 24 is written as table entry 12 (the aliases' "maj"), and any id above 24 as entry 13
    // ("min").
    const uint8_t id = chord.getID() < kTableChords ? chord.getID() : (chord.getID() == 24 ? 12 : 13);
    return ChordSymbolText(TChordSymbol{id, static_cast<uint8_t>(chord.getRootID()), static_cast<int8_t>(chord.getShift())}, key);
}
