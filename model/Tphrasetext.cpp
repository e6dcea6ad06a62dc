/*
 * Turns a phrase into its text body and back. Phrase2Text writes one key line for each property,
 * the editor settings by index, only the initial values that are set, the used rhythm tone slots,
 * and then every note and control change. Text2Phrase resets the phrase to a new one, lets
 * applyLine treat each line by its item count, sets properties at once and holds notes and control
 * changes aside. Once every line has been applied, it checks the held items against the phrase's
 * final end tick and roll height, adds them in one go, reports the unused line indexes and looks
 * up the tone name. Line2NewNote and Line2NewCC read a single line against a phrase as it stands;
 * SplitItems does the item splitting for all of them.
 */
#include "model/Tphrasetext.h"

#include <algorithm>
#include <array>
#include <exception>
#include <functional>
#include <limits>
#include <new>
#include <string>
#include <unordered_map>

#include "model/Tphrase.h"
#include "platform/Tutf16.h"
#include "model/Tqverr.h"
#include "model/Ttonelookup.h"
#include "platform/Tdecimal.h"

namespace {

constexpr const char* CRLF = "\r\n";
constexpr const char* UndefinedTone = "未定義";

// Bytes 1 to 32 (controls and the space) count as blanks. Bytes of multi-byte characters never do,
// whether char is signed (they are negative) or unsigned (they are above 32).
bool isBlank(char c) { return c >= 1 && c <= 32; }

// The editor settings by index, as the body names them.
constexpr std::array<const char*, TRhythmInitVal::EDPropertyCount> EDKeys = {
    "EDPropertyVisible", "EDCCVisible",      "EDPianoRollVZoom", "EDPianoRollHZoom", "EDVLineInterval",
    "EDPianoRollFitVL",  "EDCCRollFitVL",    "EDCCRollFitHL",    "EDNewNoteLength",  "EDNewNoteVelosity",
    "EDNewCCType",       "EDNewCCLength",    "EDNewCCInterval",  "EDCCID",           "EDTopNoteNum",
    "EDScaleBG",         "EDChordBG"};

// An item as a 32-bit integer, or TQvErr kind 2 with the message.
int32_t itemToInt(const std::string& item, const char* location, const char* message) {
    // Any item that DecimalToInt cannot turn into a value raises kind 2, so a malformed number
    // fails the whole line rather than reading as 0.
    if (const auto v = DecimalToInt(item)) return *v;
    throw TQvErr(location, 2, message);
}

// The tick where the phrase ends: the end of its last measure, or, for a sequence phrase, the end
// of the song's last measure (0 without a song). The song sums its measures for it, so a reader
// asks once per body. Positions are checked by their ticks so that far positions cannot wrap the
// 16-bit measure of a time position.
int64_t phraseEndTick(const TPhrase& phrase) {
    // A sequence phrase spans the whole song. For example, a song of 64 eighths ends at tick 24 x
    // 64 = 1536.
    if (phrase.GetType() == TPhrase::TypeSequence) {
        const TPhraseOwner* owner = phrase.GetOwner();
        return owner != nullptr ? int64_t{24} * owner->getTotalEighths() : 0;
    }
    // Computed in 64 bits. For example, a measure of 192 ticks and a MeasureCnt of 2 end at tick
    // 384, so positions 0 to 383 fit.
    return int64_t{phrase.MeasureTicks()} * phrase.GetMeasureCnt();
}

// Each call asks phraseEndTick again, which for a sequence phrase asks the song again; Text2Phrase
// therefore computes the end once and does not use this.
bool fitsPhrase(const TPhrase& phrase, int64_t position) { return position >= 0 && position < phraseEndTick(phrase); }

// Used when no phrase is given: the sum of the item and the offset is made in 64 bits, so it
// cannot wrap, and it must still fit the 32-bit note position.
bool fitsInt32(int64_t position) { return position >= 0 && position <= std::numeric_limits<int32_t>::max(); }

// The test Text2Phrase applies after every line: the start lies inside the phrase and the row
// inside the roll. The note's length is not tested against the end.
bool noteFits(int64_t endTick, int rollHeight, const TNote& note) {
    return note.position >= 0 && note.position < endTick && note.row >= 0 && note.row < rollHeight;
}

}  // namespace

std::vector<std::string> SplitItems(std::string_view text) {
    // Everything from the first NUL byte on is ignored.
    if (const size_t nul = text.find('\0'); nul != std::string_view::npos) text = text.substr(0, nul);
    std::vector<std::string> items;
    size_t p = 0;
    const size_t n = text.size();
    while (p < n && isBlank(text[p])) ++p;
    while (p < n) {
        std::string item;
        // A quoted item runs to its closing quote, and a doubled quote inside it stands for one
        // quote. For example, "a""b" reads as a"b. Without a closing quote the item takes the rest
        // of the line. Text after a closing quote starts a new item.
        if (text[p] == '"') {
            ++p;
            while (p < n) {
                if (text[p] == '"') {
                    if (p + 1 < n && text[p + 1] == '"') {
                        item.push_back('"');
                        p += 2;
                        continue;
                    }
                    ++p;  // the closing quote
                    break;
                }
                item.push_back(text[p++]);
            }
        } else {
            // An unquoted item ends at a blank or a comma, so two commas in a row give an empty
            // item between them. For example, "Note 0,,1" gives Note, 0, an empty item and 1.
            const size_t start = p;
            while (p < n && !isBlank(text[p]) && text[p] != ',') ++p;
            item.assign(text.substr(start, p - start));
        }
        items.push_back(std::move(item));
        while (p < n && isBlank(text[p])) ++p;
        // A comma that is the line's last byte still yields an empty item after it: "a," gives a
        // and an empty item.
        if (p < n && text[p] == ',') {
            if (p + 1 == n) items.emplace_back();
            ++p;
            while (p < n && isBlank(text[p])) ++p;
        }
    }
    return items;
}

// The inverse of the quoted branch of SplitItems: each quote is doubled and the whole is enclosed,
// so any name reads back as it was written.
std::string QuoteItem(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"') out.push_back('"');
        out.push_back(c);
    }
    out.push_back('"');
    return out;
}

// Five items once split (the key, then four comma-separated fields), which is the count readNote
// demands.
std::string Note2Line(const TNote& note) {
    return "Note " + std::to_string(note.position) + "," + std::to_string(note.row) + "," +
           std::to_string(note.length) + "," + std::to_string(note.velocity);
}

// Eight items once split, which is the count readCC demands; the kind comes first, as applyLine
// expects.
std::string CC2Line(int kind, const TCCMoment& m) {
    return "CC " + std::to_string(kind) + "," + std::to_string(static_cast<int16_t>(m.type)) + "," +
           std::to_string(m.position) + "," + std::to_string(m.value) + "," + std::to_string(m.length) + "," +
           std::to_string(m.endValue) + "," + std::to_string(m.interval);
}

std::string Phrase2Text(const TPhrase& p) {
    std::string t;
    auto line = [&t](const char* key, const std::string& value) {
        t += key;
        t += ' ';
        t += value;
        t += CRLF;
    };
    auto num = [&line](const char* key, int value) { line(key, std::to_string(value)); };
    // Times, TestScale and TestChord are written as two comma-separated values, giving the
    // three-item lines that applyLine handles.
    auto pair = [&line](const char* key, int a, int b) { line(key, std::to_string(a) + "," + std::to_string(b)); };
    // An initial value is written only when set.
    auto initVal = [&num](const char* key, int value, int notSet) {
        if (value != notSet) num(key, value);
    };

    // The name is quoted so that blanks and commas in it stay inside one item.
    line("Name", QuoteItem(p.GetName()));
    num("Type", p.GetType());
    pair("Times", p.GetNumerator(), p.GetDenominator());
    num("Mode", p.GetMode());
    num("Octave", p.GetOctave());
    num("MeasureCnt", p.GetMeasureCnt());
    num("RollHeight", p.GetRollHeight());
    pair("TestScale", p.GetScaleScene().getID(), p.GetScaleScene().getRootID());
    pair("TestChord", p.GetChordScene().getID(), p.GetChordScene().getRootID());
    num("TestTempo", p.GetTestTempo());
    // The flags are written as 0 or 1; the reader takes any nonzero value as true.
    num("Loop", p.GetLoop());
    num("ChdCngNoteDiv", p.GetChdCngNoteDiv());
    num("InitValEnable", p.GetInitValEnable());
    num("BankMSB", p.GetBankMSB());
    num("BankLSB", p.GetBankLSB());
    num("ProgramNumber", p.GetProgramNumber());
    // GetEDProperty gives the unsigned bytes as 0..255. The reader stores each one again through a
    // cast to uint8_t, and EDNewCCType and EDTopNoteNum at their own widths.
    for (int i = 0; i < TRhythmInitVal::EDPropertyCount; ++i) num(EDKeys[static_cast<size_t>(i)], p.GetEDProperty(i));

    constexpr int NotSet = TRhythmInitVal::NotSet;
    constexpr int NotSetSigned = TRhythmInitVal::NotSetSigned;
    // An initial value equal to its not-set value writes no line, and a phrase read from a body
    // without that line keeps the reset's not-set value, so the round trip holds.
    initVal("Volume", p.GetVolume(), NotSet);
    initVal("Expression", p.GetExpression(), NotSet);
    initVal("Panpot", p.GetPanpot(), NotSetSigned);
    initVal("Reverb", p.GetReverb(), NotSet);
    initVal("Chorus", p.GetChorus(), NotSet);
    initVal("PitchBendSense", p.GetPitchBendSense(), NotSet);
    initVal("PitchBend", p.GetPitchBend(), TSequenceInitVal::PitchBendNotSet);
    initVal("Moduration", p.GetModuration(), NotSet);
    initVal("HarmonicContent", p.GetHarmonicContent(), NotSetSigned);
    initVal("Brightness", p.GetBrightness(), NotSetSigned);
    initVal("Monophonic", p.GetMonophonic(), NotSet);
    initVal("Portamento", p.GetPortamento(), NotSet);
    initVal("PortamentoTime", p.GetPortamentoTime(), NotSet);
    initVal("AttackTime", p.GetAttackTime(), NotSetSigned);
    initVal("ReleaseTime", p.GetReleaseTime(), NotSetSigned);

    for (int slot = 0; slot < TRhythmSet::Count; ++slot) {
        const TRhythmTone& tone = p.GetRhythmTones().getTone(slot);
        // A slot whose note number is -1 is left out.
        if (tone.noteNumber == -1) continue;
        line("RhythmTone", std::to_string(slot) + "," + std::to_string(tone.noteNumber) + "," + QuoteItem(tone.name));
    }
    // The notes and the control changes come last. Text2Phrase nevertheless keeps them back until
    // every line has been applied, so their place in the body does not matter.
    for (const TNote& note : p.GetNoteTrack()) t += Note2Line(note) + CRLF;
    for (int kind = 0; kind < TPhrase::CCKindCount; ++kind) {
        for (const TCCMoment& m : p.GetCCTrack(kind)) t += CC2Line(kind, m) + CRLF;
    }
    return t;
}

namespace {

// The fields of a note line. With a phrase, the note must fit it as Line2NewNote says; without
// one, only the field ranges are checked and the fit is the caller's (noteFits).
std::optional<TNote> readNote(const TPhrase* phrase, std::string_view line, int offset) {
    static constexpr const char* where = "Line2NewNote";
    const std::vector<std::string> items = SplitItems(line);
    // A line of the wrong shape is not a note at all and answers none; it raises no error.
    if (items.size() != 5 || items[0] != "Note") return std::nullopt;

    // The offset shifts the position. For example, position 10 with an offset of 96 gives 106,
    // which is then checked.
    const int64_t position = int64_t{itemToInt(items[1], where, "音符データ(位置)異常")} + offset;
    // A position outside the phrase (or, without one, outside 0..INT32_MAX) answers none, as does
    // a row outside the roll. A non-number, a length of 0 or less, or a velocity outside 1..127
    // raises TQvErr kind 2 instead.
    if (phrase != nullptr ? !fitsPhrase(*phrase, position) : !fitsInt32(position)) return std::nullopt;
    const int32_t row = itemToInt(items[2], where, "音符データ(音程)異常");
    // Without a phrase, the row is held under 128, so the int8_t cast below keeps it. The phrase's
    // own roll height is applied later by noteFits.
    if (row < 0 || row >= (phrase != nullptr ? phrase->GetRollHeight() : int32_t{INT8_MAX} + 1)) return std::nullopt;
    const int32_t length = itemToInt(items[3], where, "音符データ(音長)異常");
    if (length <= 0) throw TQvErr(where, 2, "音符データ(音長)異常");
    const int32_t velocity = itemToInt(items[4], where, "音符データ(強度)異常");
    if (velocity < 1 || velocity > 127) throw TQvErr(where, 2, "音符データ(強度)異常");

    TNote note;
    note.position = static_cast<int32_t>(position);
    note.row = static_cast<int8_t>(row);
    note.length = length;
    note.velocity = static_cast<uint8_t>(velocity);
    return note;
}

}  // namespace

std::optional<TNote> Line2NewNote(const TPhrase& phrase, std::string_view line, int offset) {
    return readNote(&phrase, line, offset);
}

namespace {

// The fields of a control-change line; with a phrase, the moment must fit it as Line2NewCC says.
std::optional<TCCMoment> readCC(const TPhrase* phrase, std::string_view line, int offset, int16_t* kind) {
    static constexpr const char* where = "Line2NewCC";
    const std::vector<std::string> items = SplitItems(line);
    if (items.size() != 8 || items[0] != "CC") return std::nullopt;

    // The kind is stored before any other field is checked, so it is set even when the line then
    // answers none or raises.
    if (kind != nullptr) *kind = static_cast<int16_t>(itemToInt(items[1], where, "ＣＣデータ(ＣＣ種類)異常"));
    const auto type = static_cast<int8_t>(itemToInt(items[2], where, "ＣＣデータ(タイプ)異常"));
    // A type above 1 answers none rather than raising.
    if (type > 1) return std::nullopt;
    const int64_t position = int64_t{itemToInt(items[3], where, "ＣＣデータ(位置)異常")} + offset;
    if (phrase != nullptr ? !fitsPhrase(*phrase, position) : !fitsInt32(position)) return std::nullopt;
    const auto value = static_cast<int16_t>(itemToInt(items[4], where, "ＣＣデータ(開始値)異常"));
    const int32_t length = itemToInt(items[5], where, "ＣＣデータ(長さ)異常");
    if (length <= 0) throw TQvErr(where, 2, "ＣＣデータ(長さ)異常");
    const auto endValue = static_cast<int16_t>(itemToInt(items[6], where, "ＣＣデータ(終了値)異常"));
    // The property dialog accepts intervals up to 32767, so the reader does too.
    const int32_t interval = itemToInt(items[7], where, "ＣＣデータ(間隔)異常");
    // Once checked against 1..32767, the interval fits the int16_t field without change.
    if (interval < 1 || interval > 32767) throw TQvErr(where, 2, "ＣＣデータ(間隔)異常");

    TCCMoment m;
    m.type = type;
    m.position = static_cast<int32_t>(position);
    m.value = value;
    m.length = length;
    m.endValue = endValue;
    m.interval = static_cast<int16_t>(interval);
    return m;
}

}  // namespace

std::optional<TCCMoment> Line2NewCC(const TPhrase& phrase, std::string_view line, int offset, int16_t* kind) {
    return readCC(&phrase, line, offset, kind);
}

namespace {

using TLineAction = std::function<void(TPhrase&, const std::vector<std::string>&)>;

// An item as an integer inside Text2Phrase, where any failure only skips the line.
int32_t value(const std::string& item) { return itemToInt(item, "Text2Phrase", "入力値が正しくありません"); }
// Only the low 8 bits are kept and read as signed. For example, "Volume 200" becomes -56, which
// SetVolume (-1..127) refuses, so the line is skipped.
int8_t byte(const std::string& item) { return static_cast<int8_t>(value(item)); }
int16_t word(const std::string& item) { return static_cast<int16_t>(value(item)); }

// Property lines: key and one value.
const std::unordered_map<std::string, TLineAction>& propertyActions() {
    using I = const std::vector<std::string>&;
    // Built once, on first use, and shared by every later reading. A property line sets the phrase
    // at once through its checked setter; a value the setter refuses raises and leaves the
    // property as it was.
    static const std::unordered_map<std::string, TLineAction> actions = {
        {"Name", [](TPhrase& p, I it) { p.SetName(BlankControls(it[1])); }},
        // Only the three phrase types exist; anything else would leave the editors without a kind.
        {"Type", [](TPhrase& p, I it) {
             // A type outside 1..3 raises kind 1, and the phrase keeps the type the reset gave it,
             // TypePhrase.
             const int32_t type = value(it[1]);
             if (type < TPhrase::TypePhrase || type > TPhrase::TypeSequence) throw TQvErr("Text2Phrase", 1);
             p.SetType(type);
         }},
        {"Mode", [](TPhrase& p, I it) { p.SetMode(byte(it[1])); }},
        {"Octave", [](TPhrase& p, I it) { p.SetOctave(byte(it[1])); }},
        {"TestTempo", [](TPhrase& p, I it) { p.SetTempo(word(it[1])); }},
        {"RollHeight", [](TPhrase& p, I it) { p.SetRollHeight(word(it[1])); }},
        {"MeasureCnt", [](TPhrase& p, I it) { p.SetMeasureCnt(word(it[1]), false); }},
        {"Loop", [](TPhrase& p, I it) { p.SetLoop(value(it[1]) != 0); }},
        {"ChdCngNoteDiv", [](TPhrase& p, I it) { p.SetChdCngNoteDiv(value(it[1]) != 0); }},
        {"InitValEnable", [](TPhrase& p, I it) { p.SetInitValEnable(value(it[1]) != 0); }},
        {"BankMSB", [](TPhrase& p, I it) { p.SetBankMSB(byte(it[1])); }},
        {"BankLSB", [](TPhrase& p, I it) { p.SetBankLSB(byte(it[1])); }},
        {"ProgramNumber", [](TPhrase& p, I it) { p.SetProgramNumber(byte(it[1])); }},
        {"Volume", [](TPhrase& p, I it) { p.SetVolume(byte(it[1])); }},
        {"Expression", [](TPhrase& p, I it) { p.SetExpression(byte(it[1])); }},
        {"Panpot", [](TPhrase& p, I it) { p.SetPanpot(byte(it[1])); }},
        {"Reverb", [](TPhrase& p, I it) { p.SetReverbt(byte(it[1])); }},
        {"Chorus", [](TPhrase& p, I it) { p.SetChorus(byte(it[1])); }},
        {"PitchBendSense", [](TPhrase& p, I it) { p.SetPitchBendSense(byte(it[1])); }},
        {"PitchBend", [](TPhrase& p, I it) { p.SetPitchBend(word(it[1])); }},
        {"Moduration", [](TPhrase& p, I it) { p.SetModuration(byte(it[1])); }},
        {"HarmonicContent", [](TPhrase& p, I it) { p.SetHarmonicContent(byte(it[1])); }},
        {"Brightness", [](TPhrase& p, I it) { p.SetBrightness(byte(it[1])); }},
        {"Monophonic", [](TPhrase& p, I it) { p.SetMonophonic(byte(it[1])); }},
        {"Portamento", [](TPhrase& p, I it) { p.SetPortamento(byte(it[1])); }},
        {"PortamentoTime", [](TPhrase& p, I it) { p.SetPortamentoTime(byte(it[1])); }},
        {"AttackTime", [](TPhrase& p, I it) { p.SetAttackTime(byte(it[1])); }},
        {"ReleaseTime", [](TPhrase& p, I it) { p.SetReleaseTime(byte(it[1])); }},
        {"EDPropertyVisible", [](TPhrase& p, I it) { p.SetEDPropertyVisible(value(it[1]) != 0); }},
        {"EDCCVisible", [](TPhrase& p, I it) { p.SetEDCCVisible(value(it[1]) != 0); }},
        {"EDPianoRollFitVL", [](TPhrase& p, I it) { p.SetEDPianoRollFitVL(value(it[1]) != 0); }},
        {"EDCCRollFitVL", [](TPhrase& p, I it) { p.SetEDCCRollFitVL(value(it[1]) != 0); }},
        {"EDCCRollFitHL", [](TPhrase& p, I it) { p.SetEDCCRollFitHL(value(it[1]) != 0); }},
        {"EDScaleBG", [](TPhrase& p, I it) { p.SetEDScaleBG(value(it[1]) != 0); }},
        {"EDChordBG", [](TPhrase& p, I it) { p.SetEDChordBG(value(it[1]) != 0); }},
        {"EDPianoRollVZoom", [](TPhrase& p, I it) { p.SetEDPianoRollVZoom(static_cast<uint8_t>(value(it[1]))); }},
        {"EDPianoRollHZoom", [](TPhrase& p, I it) { p.SetEDPianoRollHZoom(static_cast<uint8_t>(value(it[1]))); }},
        {"EDVLineInterval", [](TPhrase& p, I it) { p.SetEDVLineInterval(static_cast<uint8_t>(value(it[1]))); }},
        {"EDNewNoteLength", [](TPhrase& p, I it) { p.SetEDNewNoteLength(static_cast<uint8_t>(value(it[1]))); }},
        {"EDNewNoteVelosity", [](TPhrase& p, I it) { p.SetEDNewNoteVelosity(static_cast<uint8_t>(value(it[1]))); }},
        {"EDNewCCLength", [](TPhrase& p, I it) { p.SetEDNewCCLength(static_cast<uint8_t>(value(it[1]))); }},
        {"EDNewCCInterval", [](TPhrase& p, I it) { p.SetEDNewCCInterval(static_cast<uint8_t>(value(it[1]))); }},
        {"EDCCID", [](TPhrase& p, I it) { p.SetEDCCID(static_cast<uint8_t>(value(it[1]))); }},
        {"EDNewCCType", [](TPhrase& p, I it) { p.SetEDNewCCType(value(it[1])); }},
        {"EDTopNoteNum", [](TPhrase& p, I it) { p.SetEDTopNoteNum(word(it[1])); }},
    };
    return actions;
}

// A scene line: the id is stored unchecked; a bad root then abandons the line with the id set.
template <class Scene>
void setScene(Scene& scene, const std::vector<std::string>& it) {
    scene.setID(static_cast<uint8_t>(value(it[1])));
    scene.setRootID(value(it[2]));
}

// The notes and control changes of a body with the index of their lines. They are checked
// against the phrase as its last property line left it, so that the order of the lines does not
// decide what is kept, and added at once.
struct TBodyElements {
    // noteLines[i] is the index of the body line that gave notes[i]; ccLines does the same for
    // ccs, so a rejected item can be reported by its line.
    std::vector<TNote> notes;
    std::vector<int> noteLines;
    // Each control change is held with its kind (0..5, checked in applyLine), so Text2Phrase can
    // sort it into that kind's track.
    std::vector<std::pair<int16_t, TCCMoment>> ccs;
    std::vector<int> ccLines;
};

// Applies one body line; answers false for a line that has no use here (an unknown key or item
// count, a note or control change that can fit no phrase, a slot or kind out of range). An empty
// line has nothing to apply and counts as used.
bool applyLine(TPhrase& p, std::string_view line, int index, TBodyElements& elements) {
    // Dispatch goes by item count first: 2 for the keyed properties, 3 for Times and the scenes, 4
    // for a rhythm tone, 5 for a note and 8 for a control change. A known key with the wrong count
    // is unused.
    const std::vector<std::string> it = SplitItems(line);
    if (it.empty()) return true;
    const std::string& key = it[0];
    switch (it.size()) {
        case 2:
            if (const auto found = propertyActions().find(key); found != propertyActions().end()) {
                found->second(p, it);
                return true;
            }
            return false;
        case 3:
            if (key == "Times") {
                const auto numerator = byte(it[1]);
                // StoreTimes does not move notes, and none are in the phrase yet in any case; the
                // end tick that comes from the Times is applied to the held notes later.
                p.StoreTimes(numerator, byte(it[2]));
            } else if (key == "TestScale") {
                setScene(p.GetScaleScene(), it);
            } else if (key == "TestChord") {
                setScene(p.GetChordScene(), it);
            } else {
                return false;
            }
            return true;
        case 4:
            if (key == "RhythmTone") {
                // The slot and the note number are read before the slot is checked, so a
                // non-number raises, while a number outside 0..15 answers unused.
                const int32_t slot = value(it[1]);
                const auto note = byte(it[2]);
                if (slot < 0 || slot >= TRhythmSet::Count) return false;
                p.GetRhythmTones().setTone(slot, TRhythmTone{note, it[3]});
                return true;
            }
            return false;
        case 5:
            if (key == "Note") {
                // Without a phrase, only the field ranges are checked; the fit against the final
                // end tick and roll height comes after all lines.
                const auto note = readNote(nullptr, line, 0);
                if (!note) return false;
                elements.notes.push_back(*note);
                elements.noteLines.push_back(index);
                return true;
            }
            return false;
        case 8:
            if (key == "CC") {
                int16_t kind = 0;
                const auto moment = readCC(nullptr, line, 0, &kind);
                // A kind outside 0..5 is unused, even when the moment itself read well.
                if (!moment || kind < 0 || kind >= TPhrase::CCKindCount) return false;
                elements.ccs.emplace_back(kind, *moment);
                elements.ccLines.push_back(index);
                return true;
            }
            return false;
        default:
            return false;
    }
}

}  // namespace

void Text2Phrase(TPhrase& phrase, std::string_view text, const TToneLookup* tones) {
    Text2Phrase(phrase, text, tones, nullptr);
}

void Text2Phrase(TPhrase& phrase, std::string_view text, const TToneLookup* tones, std::vector<int>* skipped) {
    Text2Phrase(phrase, text, tones, skipped, nullptr);
}

void Text2Phrase(TPhrase& phrase, std::string_view text, const TToneLookup* tones, std::vector<int>* skipped,
                 const std::atomic<bool>* stop) {
    {
        // The reset keeps the owner and the observers but clears the old notes, tracks and
        // settings, so properties missing from the body take their defaults. The block destroys
        // the temporary before the reading starts.
        const TPhrase fresh(phrase.GetOwner(), TPhrase::TypePhrase);
        phrase.Assign(fresh);
    }
    TBodyElements elements;
    std::vector<int> unused;
    size_t start = 0;
    for (int index = 0; start < text.size(); ++index) {
        // A stop leaves the phrase with the properties applied so far, no notes or control
        // changes, the tone name of the reset, and `skipped` unchanged.
        if (stop && stop->load(std::memory_order_relaxed)) return;
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) end = text.size();
        bool used = false;
        try {
            used = applyLine(phrase, text.substr(start, end - start), index, elements);
        } catch (const std::bad_alloc&) {
            throw;  // not a bad line: the caller cannot have the phrase
        } catch (const std::exception&) {
            // A line that fails in any way is skipped; the property keeps what it had.
        }
        // Property lines are judged here; the notes and control changes applyLine accepted can
        // still be rejected below.
        if (!used) unused.push_back(index);
        start = end;
        if (start < text.size() && text[start] == '\r') ++start;
        if (start < text.size() && text[start] == '\n') ++start;
    }

    // Computed once, after the last Type, Times and MeasureCnt lines, since a sequence phrase asks
    // the song to sum its measures.
    const int64_t endTick = phraseEndTick(phrase);
    size_t kept = 0;
    for (size_t i = 0; i < elements.notes.size(); ++i) {
        // Kept notes are moved forward in place in their body order; each rejected one reports its
        // line.
        if (noteFits(endTick, phrase.GetRollHeight(), elements.notes[i])) elements.notes[kept++] = elements.notes[i];
        else unused.push_back(elements.noteLines[i]);
    }
    elements.notes.resize(kept);
    phrase.GetNoteTrack().AddAll(elements.notes);
    std::array<std::vector<TCCMoment>, TPhrase::CCKindCount> ccs;
    for (size_t i = 0; i < elements.ccs.size(); ++i) {
        const auto& [kind, moment] = elements.ccs[i];
        // Control changes are checked against the end tick only; they have no row.
        if (moment.position >= 0 && moment.position < endTick) ccs[static_cast<size_t>(kind)].push_back(moment);
        else unused.push_back(elements.ccLines[i]);
    }
    for (int kind = 0; kind < TPhrase::CCKindCount; ++kind) phrase.GetCCTrack(kind).AddAll(ccs[static_cast<size_t>(kind)]);
    if (skipped != nullptr) {
        std::sort(unused.begin(), unused.end());
        skipped->insert(skipped->end(), unused.begin(), unused.end());
    }
    std::optional<std::string> toneName;
    if (tones != nullptr) {
        // The tone name is looked up from the bank MSB, bank LSB and program number the body left.
        toneName = tones->FindToneName(phrase.GetBankMSB(), phrase.GetBankLSB(), phrase.GetProgramNumber());
    }
    // Without a lookup, or when the lookup finds no tone, the name is UndefinedTone.
    phrase.SetToneName(toneName.value_or(UndefinedTone));
}
