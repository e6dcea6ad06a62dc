/*
 * Imports a MusicXML score, plain or zip-compressed, as a song. ImportMusicXml unpacks an archive
 * with scoreOfArchive, parses the XML with libxml2, and has TScoreReader read each score-partwise
 * part into TXPart measures, all timed in one common unit. place() then lays the measures out in
 * the order they play (playedOrder) and builds a format-1 TSmfFile with signatures, tempos, texts,
 * programs and tie-joined notes, plus the chord symbols and keys. ImportSmfParsed turns that file
 * into a song, and ImportMusicXml then sets scale and chord scenes on its steps. Any TBadScore
 * thrown along the way becomes the result's error notice, and counts for the user collect in the
 * report.
 */
#include "exchange/Tmusicxmlimport.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <zip.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <map>
#include <numeric>
#include <set>
#include <vector>

#include "exchange/Tmusicxmlharmony.h"
#include "model/Globalvalue.h"
#include "model/Tchord.h"
#include "model/Tmidilimits.h"
#include "model/Tscale.h"
#include "platform/Tboundedfile.h"
#include "platform/Tsjis.h"
#include "song/Tsong.h"

namespace {

// Upper bound on the length of the played order, so nested repeats and jumps cannot expand the
// score without limit.
constexpr int kMaxPlayedMeasures = 100'000;
// Caps a backward repeat's times attribute and the volta pass numbers that are accepted.
constexpr int kMaxRepeatTimes = 16;
constexpr int64_t kMaxDivisionsProduct = 1 << 20;  // the common time unit, ticks per quarter note

// Thrown with a user-facing message for any score that cannot be read; ImportMusicXml catches it
// and turns it into the error notice.
struct TBadScore {
    std::string text;
};

// ---- the XML tree ----

bool is(const xmlNode* n, const char* name) { return n && n->type == XML_ELEMENT_NODE && xmlStrEqual(n->name, BAD_CAST name); }

// Callers pass element nodes only, since the name is read without a null check.
std::string nameOf(const xmlNode* n) { return reinterpret_cast<const char*>(n->name); }

// Element children only, so text, comments and whitespace between elements are skipped. A null
// node gives an empty list.
std::vector<const xmlNode*> children(const xmlNode* n) {
    std::vector<const xmlNode*> out;
    for (const xmlNode* c = n ? n->children : nullptr; c; c = c->next) {
        if (c->type == XML_ELEMENT_NODE) out.push_back(c);
    }
    return out;
}

// Returns the first element child with that name, or null. A null parent also gives null, so
// lookups can be chained without checks.
const xmlNode* child(const xmlNode* n, const char* name) {
    for (const xmlNode* c = n ? n->children : nullptr; c; c = c->next) {
        if (is(c, name)) return c;
    }
    return nullptr;
}

// Joins the text and CDATA children and trims spaces, tabs and line breaks from both ends. Text
// with nothing but whitespace, or a null node, gives "".
std::string text(const xmlNode* n) {
    std::string out;
    for (const xmlNode* c = n ? n->children : nullptr; c; c = c->next) {
        if ((c->type == XML_TEXT_NODE || c->type == XML_CDATA_SECTION_NODE) && c->content) out += reinterpret_cast<const char*>(c->content);
    }
    const auto first = out.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return "";
    return out.substr(first, out.find_last_not_of(" \t\r\n") - first + 1);
}

// Reads the attribute's first text child. A missing attribute and an empty one both give "", and
// callers treat the two alike.
std::string attr(const xmlNode* n, const char* name) {
    for (const xmlAttr* a = n ? n->properties : nullptr; a; a = a->next) {
        if (xmlStrEqual(a->name, BAD_CAST name) && a->children && a->children->content) return reinterpret_cast<const char*>(a->children->content);
    }
    return "";
}

// A number, or `fallback` when the text is not one.
double number(const std::string& s, double fallback) {
    if (s.empty()) return fallback;
    char* end = nullptr;
    const double v = std::strtod(s.c_str(), &end);
    // strtod accepts a leading number, so "12abc" reads as 12. No digits, infinity or NaN give the
    // fallback.
    if (end == s.c_str() || !std::isfinite(v)) return fallback;
    return v;
}

// The nearest whole number within lo..hi (a number of any size from a file stays in range).
int64_t rounded(double v, int64_t lo, int64_t hi) {
    // Written with negated comparisons so NaN fails both tests and returns lo. Values past either
    // bound are clamped before llround, so llround cannot overflow.
    if (!(v >= static_cast<double>(lo))) return lo;
    if (!(v <= static_cast<double>(hi))) return hi;
    return std::llround(v);
}

// Rounds to the nearest integer and gives the fallback beyond ±1e9, so "2.6" reads as 3 and "1e12"
// as the fallback.
long integer(const std::string& s, long fallback) {
    const double v = number(s, static_cast<double>(fallback));
    return v > 1e9 || v < -1e9 ? fallback : std::lround(v);
}

// The line number libxml2 recorded for the node, used in the error messages.
std::string lineOf(const xmlNode* n) { return std::to_string(xmlGetLineNo(const_cast<xmlNode*>(n))); }

// What MusicXML allows where notes are read; anything else is not a score this reads.
const std::set<std::string>& allowedIn(const std::string& parent) {
    // Only these four parents are ever looked up. at() would throw std::out_of_range for any other
    // name, so checkChildren must be called only on score-partwise, part, measure and note.
    static const std::map<std::string, std::set<std::string>> kAllowed = {
        {"score-partwise", {"work", "movement-number", "movement-title", "identification", "defaults", "credit", "part-list", "part"}},
        {"part", {"measure"}},
        {"measure", {"note", "backup", "forward", "direction", "attributes", "harmony", "figured-bass", "print", "sound", "barline",
                     "grouping", "link", "bookmark", "listening"}},
        {"note", {"grace", "chord", "pitch", "unpitched", "rest", "cue", "duration", "tie", "instrument", "footnote", "level", "voice",
                  "type", "dot", "accidental", "time-modification", "stem", "notehead", "notehead-text", "staff", "beam", "notations",
                  "lyric", "play", "listen"}},
    };
    return kAllowed.at(parent);
}

// Rejects the whole score on the first child that is not allowed, naming it, its parent and its
// line.
void checkChildren(const xmlNode* n) {
    const std::set<std::string>& allowed = allowedIn(nameOf(n));
    for (const xmlNode* c : children(n)) {
        if (!allowed.count(nameOf(c)))
            throw TBadScore{"MusicXMLにない要素 <" + nameOf(c) + "> が <" + nameOf(n) + "> の中にあります（" + lineOf(c) + "行目）"};
    }
}

// ---- what a part holds, in the common time unit ----

struct TXNote {
    // start and end are in the common unit, measured from the measure's start. key is a MIDI key
    // 0..127 and voice is the part's dense voice index.
    int64_t start;
    int64_t end;
    int key;
    int velocity;
    int voice;
    bool tieStart;
    bool tieStop;
};

// bits uses bit i for i semitones above root, the layout kChordTable uses. written is the step and
// kind text, kept for the report.
struct TXChord {
    int root;
    uint16_t bits;  // relative to the root
    int bass;       // pitch class, -1 for none
    std::string written;
};

// A value at an offset in the common unit. In TPlaced the offset is an absolute tick of the file
// instead.
template <class T>
struct TAt {
    int64_t offset;  // from the measure's start
    T value;
};

// One measure of one part as read. place() also reuses this type for the merged layout of all
// parts.
struct TXMeasure {
    int64_t content = 0;  // the furthest the notes reach
    bool implicit = false;
    int numerator = 0;  // 0: no time signature here
    int denominator = 0;
    std::optional<TMxKeySig> key;
    std::vector<TXNote> notes;  // offsets from the measure's start
    std::vector<TAt<TXChord>> chords;
    std::vector<TAt<std::string>> texts;
    std::vector<TAt<int>> tempos;
    bool forwardRepeat = false;
    int backwardRepeat = 0;  // times the section plays, 0: none
    std::set<int> ending;    // pass numbers of a volta over this measure
    // Jumps (`sound` attributes): a segno or coda here; D.S., D.C., To Coda or Fine at its end.
    bool segno = false, coda = false, dalSegno = false, daCapo = false, toCoda = false, fine = false;
};

// channel and program are 0-based, or -1 when the part list gives none. unpitched maps instrument
// ids to 0-based keys.
struct TXPart {
    std::string id;
    std::string name;
    int channel = -1;
    int program = -1;
    std::map<std::string, int> unpitched;  // instrument id: key
    int firstUnpitched = -1;
    bool percussion = false;
    bool transposes = false;
    std::vector<TXMeasure> measures;
};

// ---- chords ----

constexpr std::array<int, 7> kNaturalPc = {0, 2, 4, 5, 7, 9, 11};

// One letter, either case, gives 0..6 for C..B. Anything else gives -1.
int stepOf(const std::string& s) {
    static const std::string kSteps = "CDEFGAB";
    if (s.size() != 1) return -1;
    const auto at = kSteps.find(static_cast<char>(std::toupper(static_cast<unsigned char>(s[0]))));
    return at == std::string::npos ? -1 : static_cast<int>(at);
}

// A modulo that stays in 0..11 for negative values, e.g. -21 → 3.
int mod12(long v) { return static_cast<int>(((v % 12) + 12) % 12); }

uint16_t bitsOf(std::initializer_list<int> tones) {
    uint16_t b = 0;
    for (int t : tones) b = static_cast<uint16_t>(b | (1u << t));
    return b;
}

// A kind not in the table, including an empty kind, gives the major triad.
uint16_t kindBits(const std::string& kind) {
    static const std::map<std::string, uint16_t> kKinds = {
        {"major", bitsOf({0, 4, 7})},
        {"minor", bitsOf({0, 3, 7})},
        {"augmented", bitsOf({0, 4, 8})},
        {"diminished", bitsOf({0, 3, 6})},
        {"dominant", bitsOf({0, 4, 7, 10})},
        {"major-seventh", bitsOf({0, 4, 7, 11})},
        {"minor-seventh", bitsOf({0, 3, 7, 10})},
        {"diminished-seventh", bitsOf({0, 3, 6, 9})},
        {"augmented-seventh", bitsOf({0, 4, 8, 10})},
        {"half-diminished", bitsOf({0, 3, 6, 10})},
        {"major-minor", bitsOf({0, 3, 7, 11})},
        {"major-sixth", bitsOf({0, 4, 7, 9})},
        {"minor-sixth", bitsOf({0, 3, 7, 9})},
        {"dominant-ninth", bitsOf({0, 4, 7, 10, 2})},
        {"major-ninth", bitsOf({0, 4, 7, 11, 2})},
        {"minor-ninth", bitsOf({0, 3, 7, 10, 2})},
        {"dominant-11th", bitsOf({0, 4, 7, 10, 2, 5})},
        {"major-11th", bitsOf({0, 4, 7, 11, 2, 5})},
        {"minor-11th", bitsOf({0, 3, 7, 10, 2, 5})},
        {"dominant-13th", bitsOf({0, 4, 7, 10, 2, 9})},
        {"major-13th", bitsOf({0, 4, 7, 11, 2, 9})},
        {"minor-13th", bitsOf({0, 3, 7, 10, 2, 9})},
        {"suspended-second", bitsOf({0, 2, 7})},
        {"suspended-fourth", bitsOf({0, 5, 7})},
        {"power", bitsOf({0, 7})},
        {"Neapolitan", bitsOf({0, 4, 7})},
        {"Italian", bitsOf({0, 4, 10})},
        {"French", bitsOf({0, 4, 6, 10})},
        {"German", bitsOf({0, 4, 7, 10})},
        {"Tristan", bitsOf({0, 3, 6, 10})},
        {"pedal", bitsOf({0})},
    };
    const auto it = kKinds.find(kind);
    return it == kKinds.end() ? bitsOf({0, 4, 7}) : it->second;
}

// Semitones of a chord degree above the root (the seventh is the minor one, as symbols read).
int degreeSemis(long degree) {
    // Folds degrees above the octave onto 1..7: 9 → 2 semitones, 11 → 5, 13 → 9. Degree 7 gives
    // 10, the minor seventh.
    switch ((degree - 1) % 7 + 1) {
    case 1: return 0;
    case 2: return 2;
    case 3: return 4;
    case 4: return 5;
    case 5: return 7;
    case 6: return 9;
    default: return 10;
    }
}

// The chord of the table with these tones, else the nearest keeping the root, third and seventh.
int chordIdOf(uint16_t bits, bool* exact) {
    // Only ids 0..23 of the table are searched for an exact or nearest match.
    for (int id = 0; id < 24; ++id) {
        if (kChordTable[static_cast<std::size_t>(id)].bits == bits) {
            *exact = true;
            return id;
        }
    }
    *exact = false;
    // A chord with both third bits counts as having the major third. A chord with neither counts
    // as 0, as does a chord with neither seventh.
    auto third = [](uint16_t b) { return (b >> 4) & 1 ? 4 : (b >> 3) & 1 ? 3 : 0; };
    auto seventh = [](uint16_t b) { return (b >> 11) & 1 ? 11 : (b >> 10) & 1 ? 10 : 0; };
    // best starts at 12, but bestCost starts above any reachable cost, so the first id tried
    // always replaces it.
    int best = 12, bestCost = 1 << 30;
    for (int id = 0; id < 24; ++id) {
        const uint16_t b = kChordTable[static_cast<std::size_t>(id)].bits;
        // Cost counts the tones that differ, plus 100 for a different third and 50 for a different
        // seventh. A table chord one tone away with the same third and seventh costs 1 and beats
        // any with another third.
        int cost = __builtin_popcount(static_cast<unsigned>(b ^ bits));
        if (third(b) != third(bits)) cost += 100;
        if (seventh(b) != seventh(bits)) cost += 50;
        if (cost < bestCost) bestCost = cost, best = id;
    }
    return best;
}

// Starts from a C major triad with no bass. A missing or unreadable root-step is an error, not a
// default.
TXChord readHarmony(const xmlNode* h) {
    TXChord c{0, bitsOf({0, 4, 7}), -1, ""};
    const xmlNode* root = child(h, "root");
    const int step = stepOf(text(child(root, "root-step")));
    if (step < 0) throw TBadScore{"コードシンボルに根音がありません（" + lineOf(h) + "行目）"};
    // The root's pitch class is the natural step plus root-alter: step B with alter 1 gives
    // mod12(11 + 1) = 0.
    c.root = mod12(kNaturalPc[static_cast<std::size_t>(step)] + integer(text(child(root, "root-alter")), 0));
    const xmlNode* kind = child(h, "kind");
    const std::string kindText = text(kind);
    c.bits = kindBits(kindText);
    // Only the root-step letter goes into written, not its alteration. The kind's text attribute
    // is preferred over the kind's content.
    c.written = text(child(root, "root-step")) + " " + (attr(kind, "text").empty() ? kindText : attr(kind, "text"));
    for (const xmlNode* d : children(h)) {
        if (!is(d, "degree")) continue;
        const long value = integer(text(child(d, "degree-value")), 0);
        if (value < 1 || value > 13) continue;
        const int semis = degreeSemis(value);
        const long alter = integer(text(child(d, "degree-alter")), 0);
        const std::string type = text(child(d, "degree-type"));
        // Example: kind dominant {0,4,7,10} with degree 5, alter -1, type alter clears bit 7 and
        // sets bit 6, giving {0,4,6,10}.
        if (type == "subtract") {
            c.bits = static_cast<uint16_t>(c.bits & ~(1u << semis));
            // A subtracted third also removes the minor third, and a subtracted seventh the major
            // seventh, because degreeSemis gives only the major third and the minor seventh.
            if (value == 3) c.bits = static_cast<uint16_t>(c.bits & ~(1u << 3));
            if (value == 7) c.bits = static_cast<uint16_t>(c.bits & ~(1u << 11));
        } else {
            if (type == "alter") {
                c.bits = static_cast<uint16_t>(c.bits & ~(1u << semis));
                if (value == 7) c.bits = static_cast<uint16_t>(c.bits & ~(1u << 11));
            }
            // Both "add" and "alter" set the degree plus its alteration, wrapped into the octave.
            // Any other type is treated as add.
            c.bits = static_cast<uint16_t>(c.bits | (1u << mod12(semis + alter)));
        }
    }
    // The root bit is set again in case a degree subtracted or altered degree 1.
    c.bits = static_cast<uint16_t>(c.bits | 1u);
    if (const xmlNode* bass = child(h, "bass")) {
        const int b = stepOf(text(child(bass, "bass-step")));
        if (b >= 0) c.bass = mod12(kNaturalPc[static_cast<std::size_t>(b)] + integer(text(child(bass, "bass-alter")), 0));
        // A bass equal to the root counts as no bass, so no inversion is set later.
        if (c.bass == c.root) c.bass = -1;
    }
    return c;
}

// ---- the reader ----

int64_t gcd64(int64_t a, int64_t b) { return std::gcd(a, b); }

// Read() must run before Unit() and Parts() mean anything. It fills parts_ and writes the part
// count, lyrics and grace notes into the report it holds.
class TScoreReader {
public:
    TScoreReader(const xmlNode* root, TMusicXmlImportReport& r) : root_(root), r_(r) {}

    void Read() {
        if (is(root_, "score-timewise")) throw TBadScore{"score-timewise形式のMusicXMLは読めません（score-partwise形式で書き出してください）"};
        if (!is(root_, "score-partwise")) throw TBadScore{"MusicXMLファイルではありません（最初の要素が <" + nameOf(root_) + "> です）"};
        checkChildren(root_);
        // The unit has to be known before any part is read, because every duration and offset is
        // scaled by it.
        findDivisions(root_);
        readPartList();
        for (const xmlNode* p : children(root_)) {
            if (is(p, "part")) readPart(p);
        }
        // Parts that are listed but have no measures are dropped, so a score whose parts all lack
        // measures is an error.
        parts_.erase(std::remove_if(parts_.begin(), parts_.end(), [](const TXPart& p) { return p.measures.empty(); }), parts_.end());
        if (parts_.empty()) throw TBadScore{"楽譜にパートがありません"};
        r_.parts = static_cast<int>(parts_.size());
    }

    int64_t Unit() const { return unit_; }
    const std::vector<TXPart>& Parts() const { return parts_; }

private:
    // The common unit: the least common multiple of every divisions value, when it stays small.
    void findDivisions(const xmlNode* n) {
        // Walks part, measure and attributes elements only, so divisions anywhere else are
        // ignored.
        for (const xmlNode* c : children(n)) {
            if (is(c, "divisions")) {
                const long d = integer(text(c), 0);
                if (d > 0 && d <= kMaxDivisionsProduct) {
                    // Least common multiple: divisions 3 and 4 give unit 12. A value that would
                    // push the unit past 2^20 is skipped, and durations in that part are then
                    // rounded to the nearest unit tick.
                    const int64_t l = unit_ / gcd64(unit_, d) * d;
                    unit_ = l <= kMaxDivisionsProduct ? l : unit_;
                }
            } else if (is(c, "part") || is(c, "measure") || is(c, "attributes")) {
                findDivisions(c);
            }
        }
    }

    // The first midi-instrument with a channel in 1..16 and the first with a program in 1..128
    // win; both are stored 0-based. Every unpitched key is kept under its instrument id.
    void readPartList() {
        const xmlNode* list = child(root_, "part-list");
        for (const xmlNode* sp : children(list)) {
            if (!is(sp, "score-part")) continue;
            TXPart p;
            p.id = attr(sp, "id");
            p.name = text(child(sp, "part-name"));
            // The display text of part-name-display is used only when part-name is empty.
            if (const xmlNode* abbreviation = child(sp, "part-name-display"); abbreviation && p.name.empty()) p.name = text(child(abbreviation, "display-text"));
            for (const xmlNode* mi : children(sp)) {
                if (!is(mi, "midi-instrument")) continue;
                const long channel = integer(text(child(mi, "midi-channel")), 0);
                const long program = integer(text(child(mi, "midi-program")), 0);
                const long unpitched = integer(text(child(mi, "midi-unpitched")), 0);
                if (p.channel < 0 && channel >= 1 && channel <= 16) p.channel = static_cast<int>(channel - 1);
                if (p.program < 0 && program >= 1 && program <= 128) p.program = static_cast<int>(program - 1);
                if (unpitched >= 1 && unpitched <= 128) {
                    p.unpitched[attr(mi, "id")] = static_cast<int>(unpitched - 1);
                    if (p.firstUnpitched < 0) p.firstUnpitched = static_cast<int>(unpitched - 1);
                }
            }
            // Records each part's index so readPart can find it by id.
            partIndex_[p.id] = parts_.size();
            parts_.push_back(std::move(p));
        }
    }

    // divisions, transpose and velocity carry over from measure to measure of the part, and each
    // measure's cursor starts at 0. A second part element with the same id is an error.
    void readPart(const xmlNode* partNode) {
        checkChildren(partNode);
        const std::string id = attr(partNode, "id");
        auto it = partIndex_.find(id);
        if (it == partIndex_.end()) {
            // A part the list does not name still plays.
            partIndex_[id] = parts_.size();
            parts_.push_back(TXPart{id, "", -1, -1, {}, -1, false, false, {}});
            it = partIndex_.find(id);
        }
        TXPart& part = parts_[it->second];
        if (!part.measures.empty()) throw TBadScore{"パート " + id + " が二度あります（" + lineOf(partNode) + "行目）"};
        int64_t divisions = 1;
        int transpose = 0;
        int velocity = 90;
        std::map<std::string, int> voices;
        // Volta state is per part, so an ending left open in one part does not spill into the
        // next.
        openEnding_.clear();
        for (const xmlNode* m : children(partNode)) {
            checkChildren(m);
            TXMeasure measure;
            measure.implicit = attr(m, "implicit") == "yes";
            // Measures between a volta's start and its stop inherit its pass numbers from
            // openEnding_.
            measure.ending = openEnding_;  // inside a volta that started before
            int64_t cursor = 0, lastStart = 0;
            // Duration in the common unit: with unit 12 and divisions 4, a duration of 2 is 6
            // ticks. A missing or non-positive duration gives 0.
            auto ticks = [&](const xmlNode* durationOwner) -> int64_t {
                const double d = number(text(child(durationOwner, "duration")), 0);
                if (d <= 0) return 0;
                return rounded(d * static_cast<double>(unit_) / static_cast<double>(divisions), 0, int64_t{1} << 40);
            };
            // An offset is relative to the cursor, may be negative, and the result is clamped so
            // it never falls before the measure's start.
            auto offsetOf = [&](const xmlNode* n) -> int64_t {
                const double d = number(text(child(n, "offset")), 0);
                return std::max<int64_t>(0, cursor + rounded(d * static_cast<double>(unit_) / static_cast<double>(divisions), -(int64_t{1} << 40), int64_t{1} << 40));
            };
            for (const xmlNode* c : children(m)) {
                if (is(c, "attributes")) {
                    for (const xmlNode* a : children(c)) {
                        if (is(a, "divisions")) {
                            const long d = integer(text(a), 0);
                            // Non-positive divisions here are an error, unlike in findDivisions,
                            // where they are skipped.
                            if (d <= 0) throw TBadScore{"divisionsが正の数ではありません（" + lineOf(a) + "行目）"};
                            divisions = d;
                        } else if (is(a, "key") && child(a, "fifths")) {
                            const long fifths = integer(text(child(a, "fifths")), 0);
                            if (fifths >= -7 && fifths <= 7) {
                                const bool minor = text(child(a, "mode")) == "minor";
                                // The major tonic lies fifths × 7 semitones from C and the minor
                                // tonic 9 above it. Fifths 2 gives D major or B minor; fifths -3
                                // gives E♭ major (3) or C minor (0).
                                const int major = mod12(7 * fifths);
                                measure.key = TMxKeySig{static_cast<int>(fifths), minor, minor ? mod12(major + 9) : major};
                            }
                        } else if (is(a, "time")) {
                            long beats = 0;
                            // "3+2" beats add up.
                            std::string b = text(child(a, "beats"));
                            // Example: "3+2" reads "3", then "2", for 5 beats. The loop runs up to
                            // and including size() so the last term is read.
                            for (std::size_t at = 0; at <= b.size();) {
                                const std::size_t plus = std::min(b.find('+', at), b.size());
                                beats += integer(b.substr(at, plus - at), 0);
                                at = plus + 1;
                            }
                            const long type = integer(text(child(a, "beat-type")), 0);
                            // A signature outside 1..64 beats or with an unlisted beat type is
                            // ignored, and the measure keeps numerator 0.
                            if (beats >= 1 && beats <= 64 && (type == 1 || type == 2 || type == 4 || type == 8 || type == 16 || type == 32)) {
                                measure.numerator = static_cast<int>(beats);
                                measure.denominator = static_cast<int>(type);
                            }
                        } else if (is(a, "transpose")) {
                            // The sounding key is the written key plus chromatic steps plus 12 per
                            // octave change. A double element takes one octave more off.
                            transpose = static_cast<int>(integer(text(child(a, "chromatic")), 0) + 12 * integer(text(child(a, "octave-change")), 0));
                            if (child(a, "double")) transpose -= 12;
                            part.transposes = part.transposes || transpose != 0;
                        } else if (is(a, "clef") && text(child(a, "sign")) == "percussion") {
                            part.percussion = true;
                        }
                    }
                } else if (is(c, "backup")) {
                    // Backup never moves before the measure start. Only forward and notes extend
                    // the measure's content.
                    cursor = std::max<int64_t>(0, cursor - ticks(c));
                } else if (is(c, "forward")) {
                    cursor += ticks(c);
                    measure.content = std::max(measure.content, cursor);
                } else if (is(c, "note")) {
                    readNote(c, part, measure, cursor, lastStart, ticks(c), transpose, velocity, voices);
                } else if (is(c, "harmony")) {
                    measure.chords.push_back({offsetOf(c), readHarmony(c)});
                } else if (is(c, "direction")) {
                    const int64_t at = offsetOf(c);
                    bool tempoMark = false;
                    std::vector<std::string> words;
                    for (const xmlNode* dt : children(c)) {
                        if (!is(dt, "direction-type")) continue;
                        for (const xmlNode* d : children(dt)) {
                            if (is(d, "words") || is(d, "rehearsal")) {
                                if (!text(d).empty()) words.push_back(text(d));
                            } else if (is(d, "metronome")) {
                                tempoMark = true;
                                const double perMinute = number(text(child(d, "per-minute")), 0);
                                // A metronome inside a direction that also has a sound element
                                // adds no tempo here; the sound's tempo attribute, if any, is used
                                // instead.
                                if (perMinute > 0 && !child(c, "sound")) {
                                    static const std::map<std::string, double> kUnits = {
                                        {"whole", 4}, {"half", 2}, {"quarter", 1}, {"eighth", 0.5}, {"16th", 0.25}};
                                    const auto u = kUnits.find(text(child(d, "beat-unit")));
                                    // Converts to quarter notes per minute: a dotted quarter at 60
                                    // gives 60 × 1.5 = 90. An unknown beat unit counts as a
                                    // quarter.
                                    double quarters = u == kUnits.end() ? 1 : u->second;
                                    if (child(d, "beat-unit-dot")) quarters *= 1.5;
                                    measure.tempos.push_back({at, static_cast<int>(rounded(perMinute * quarters, 1, 1000))});
                                }
                            }
                        }
                    }
                    if (const xmlNode* s = child(c, "sound")) {
                        readSound(s, at, measure, velocity);
                        tempoMark = tempoMark || !attr(s, "tempo").empty();
                    }
                    // Words in a direction that carries a tempo, from a metronome or a sound
                    // tempo, are not kept as texts.
                    if (!tempoMark) {
                        for (const std::string& w : words) measure.texts.push_back({at, w});
                    }
                } else if (is(c, "sound")) {
                    readSound(c, cursor, measure, velocity);
                } else if (is(c, "barline")) {
                    if (const xmlNode* rep = child(c, "repeat")) {
                        if (attr(rep, "direction") == "forward") measure.forwardRepeat = true;
                        // A backward repeat without a times attribute plays twice. The value is
                        // clamped to 1..16.
                        if (attr(rep, "direction") == "backward")
                            measure.backwardRepeat = static_cast<int>(std::clamp<long>(integer(attr(rep, "times"), 2), 1, kMaxRepeatTimes));
                    }
                    if (const xmlNode* ending = child(c, "ending")) readEnding(ending, measure);
                }
            }
            part.measures.push_back(std::move(measure));
        }
    }

    // A "start" opens a volta and gives this measure its passes. Any other type closes it: the
    // measure keeps the open passes if it had none, and later measures get none.
    void readEnding(const xmlNode* ending, TXMeasure& measure) {
        const std::string type = attr(ending, "type");
        if (type == "start") {
            openEnding_.clear();
            const std::string numbers = attr(ending, "number");
            // Pass numbers are split at commas or spaces: "1, 2" gives {1, 2}, with the empty
            // piece between the separators skipped.
            for (std::size_t at = 0; at < numbers.size();) {
                const std::size_t end = std::min(numbers.find_first_of(", ", at), numbers.size());
                const long n = integer(numbers.substr(at, end - at), 0);
                if (n >= 1 && n <= kMaxRepeatTimes) openEnding_.insert(static_cast<int>(n));
                at = end + 1;
            }
            measure.ending = openEnding_;
        } else {
            if (measure.ending.empty()) measure.ending = openEnding_;
            openEnding_.clear();
        }
    }

    // Jump marks are OR-ed into the measure. velocity is the part's running velocity, changed here
    // for the notes that follow.
    void readSound(const xmlNode* s, int64_t at, TXMeasure& measure, int& velocity) {
        measure.segno = measure.segno || !attr(s, "segno").empty();
        measure.coda = measure.coda || !attr(s, "coda").empty();
        measure.dalSegno = measure.dalSegno || !attr(s, "dalsegno").empty();
        measure.daCapo = measure.daCapo || attr(s, "dacapo") == "yes";
        measure.toCoda = measure.toCoda || !attr(s, "tocoda").empty();
        measure.fine = measure.fine || !attr(s, "fine").empty();
        const double tempo = number(attr(s, "tempo"), 0);
        if (tempo > 0) measure.tempos.push_back({at, static_cast<int>(rounded(tempo, 1, 1000))});
        const double dynamics = number(attr(s, "dynamics"), -1);
        // Dynamics are a percentage scaled by 0.9, so 100 gives 90, the starting velocity. The
        // result is clamped to 1..127.
        if (dynamics >= 0) velocity = static_cast<int>(rounded(dynamics * 0.9, 1, 127));
    }

    // Advances cursor by the note's duration unless the note is a chord member. Rests, cues,
    // zero-length notes and keys outside 0..127 still count toward the measure's content but add
    // no note.
    void readNote(const xmlNode* n, TXPart& part, TXMeasure& measure, int64_t& cursor, int64_t& lastStart, int64_t duration, int transpose, int velocity, std::map<std::string, int>& voices) {
        checkChildren(n);
        for (const xmlNode* l : children(n)) r_.lyrics += is(l, "lyric") ? 1 : 0;
        // Grace notes are counted and skipped without moving the cursor.
        if (child(n, "grace")) {
            ++r_.graceNotes;
            return;
        }
        const bool chord = child(n, "chord") != nullptr;
        // A chord member shares the start of the note before it and does not advance the cursor.
        const int64_t start = chord ? lastStart : cursor;
        if (!chord) {
            lastStart = cursor;
            cursor += duration;
        }
        measure.content = std::max(measure.content, start + duration);
        if (child(n, "rest") || child(n, "cue") || duration <= 0) return;
        int key = -1;
        if (const xmlNode* p = child(n, "pitch")) {
            const int step = stepOf(text(child(p, "step")));
            const long octave = integer(text(child(p, "octave")), -100);
            if (step < 0 || octave < -1 || octave > 10) throw TBadScore{"音の高さが読めません（" + lineOf(p) + "行目）"};
            // Middle C is C4 → (4 + 1) × 12 + 0 = 60. Alter is rounded and clamped to ±12, and the
            // part's transposition is added afterwards.
            key = static_cast<int>((octave + 1) * 12 + kNaturalPc[static_cast<std::size_t>(step)] + rounded(number(text(child(p, "alter")), 0), -12, 12) + transpose);
        } else if (const xmlNode* u = child(n, "unpitched")) {
            part.percussion = true;
            // Order: the note's instrument id; else the part's first unpitched key when the note
            // names no instrument; else the display step and octave; key 38 when there is no
            // display step.
            const auto it = part.unpitched.find(attr(child(n, "instrument"), "id"));
            if (it != part.unpitched.end()) key = it->second;
            else if (part.firstUnpitched >= 0 && !child(n, "instrument")) key = part.firstUnpitched;
            else {
                const int step = stepOf(text(child(u, "display-step")));
                const long octave = integer(text(child(u, "display-octave")), 4);
                key = step < 0 ? 38 : static_cast<int>((octave + 1) * 12 + kNaturalPc[static_cast<std::size_t>(step)]);
            }
        } else {
            return;
        }
        if (key < 0 || key > 127) return;
        const double dynamics = number(attr(n, "dynamics"), -1);
        const int v = dynamics >= 0 ? static_cast<int>(rounded(dynamics * 0.9, 1, 127)) : velocity;
        const std::string voiceName = text(child(n, "voice"));
        // Voice names get indices in the order they first appear in the part. A missing voice
        // element is the name "" and counts as a voice too.
        const auto [vit, added] = voices.emplace(voiceName, static_cast<int>(voices.size()));
        bool tieStart = false, tieStop = false;
        for (const xmlNode* t : children(n)) {
            // A tie element whose type is not "start" counts as a stop.
            if (is(t, "tie")) (attr(t, "type") == "start" ? tieStart : tieStop) = true;
        }
        for (const xmlNode* notations : children(n)) {
            if (!is(notations, "notations")) continue;
            for (const xmlNode* t : children(notations)) {
                if (is(t, "tied")) {
                    const std::string type = attr(t, "type");
                    if (type == "start") tieStart = true;
                    else if (type == "stop") tieStop = true;
                    else if (type == "continue") tieStart = tieStop = true;
                }
            }
        }
        // Carries the per-note dynamics if present, otherwise the part's running velocity.
        measure.notes.push_back({start, start + duration, key, v, vit->second, tieStart, tieStop});
    }

    const xmlNode* root_;
    TMusicXmlImportReport& r_;
    // The common unit of time, in ticks per quarter note. It stays 1 when the score has no usable
    // divisions.
    int64_t unit_ = 1;
    std::vector<TXPart> parts_;
    std::map<std::string, std::size_t> partIndex_;
    // Pass numbers of the volta still open in the current part, carried from measure to measure.
    std::set<int> openEnding_;
};

// The measures in the order they play: backward repeats jump to the last forward repeat (or the
// start, or the measure after the previous section), voltas play on their passes. D.S. and D.C.
// jump once to the segno or the start; after that jump repeats are not taken again (the last
// volta plays), To Coda goes on at the coda and Fine ends.
std::vector<int> playedOrder(const std::vector<TXMeasure>& m) {
    // done[i] counts the repeats already taken at backward barline i. pass is the current pass
    // through the section, matched against volta numbers.
    std::vector<int> order;
    std::vector<int> done(m.size(), 0);
    int sectionStart = 0, pass = 1;
    bool passEnding = false;  // a section ended: the next measure without a volta starts pass 1
    bool jumped = false;
    // segno keeps the last marked measure (0 without one); coda keeps the first one; lastVolta is
    // the highest pass number any volta names, 1 without voltas.
    int segno = 0, coda = -1, lastVolta = 1;
    for (std::size_t i = 0; i < m.size(); ++i) {
        if (m[i].segno) segno = static_cast<int>(i);
        if (m[i].coda && coda < 0) coda = static_cast<int>(i);
        if (!m[i].ending.empty()) lastVolta = std::max(lastVolta, *m[i].ending.rbegin());
    }
    // Stops at the end of the measures or once the order reaches kMaxPlayedMeasures.
    for (int i = 0; i < static_cast<int>(m.size()) && static_cast<int>(order.size()) < kMaxPlayedMeasures;) {
        const TXMeasure& x = m[static_cast<std::size_t>(i)];
        // After a D.S. or D.C., only the last volta's measures play; repeats, further jumps and
        // passes are ignored. To Coda jumps only forward, and only to the first coda.
        if (jumped) {
            if (!x.ending.empty() && !x.ending.count(lastVolta)) {
                ++i;
                continue;
            }
            order.push_back(i);
            if (x.fine) break;
            if (x.toCoda && coda > i) {
                i = coda;
                continue;
            }
            ++i;
            continue;
        }
        // Returning to sectionStart through a repeat must not reset pass, so only a forward repeat
        // at a new position starts a section.
        if (x.forwardRepeat && i != sectionStart) {
            sectionStart = i;
            pass = 1;
            passEnding = false;
        }
        // A measure in a volta that does not include this pass is skipped, e.g. volta {1} on pass
        // 2.
        if (!x.ending.empty() && !x.ending.count(pass)) {
            ++i;
            continue;
        }
        // After a section's last pass, the first measure without a volta goes back to pass 1 for
        // the next section.
        if (x.ending.empty() && passEnding) {
            pass = 1;
            passEnding = false;
        }
        order.push_back(i);
        // The jump measure itself is played before jumping.
        if (x.daCapo || x.dalSegno) {
            jumped = true;
            i = x.daCapo ? 0 : segno;
            continue;
        }
        // Example: a backward repeat with times 2 at measure 1 plays 0, 1, 0, 1. A first-ending
        // measure 1 followed by a second-ending measure 2 plays 0, 1, 0, 2.
        if (x.backwardRepeat > 0 && done[static_cast<std::size_t>(i)] + 1 < x.backwardRepeat) {
            ++done[static_cast<std::size_t>(i)];
            ++pass;
            i = sectionStart;
            continue;
        }
        // On the last pass the count is reset, so this barline repeats again if playback reaches
        // it anew. The next section then starts after it.
        if (x.backwardRepeat > 0) {
            done[static_cast<std::size_t>(i)] = 0;
            sectionStart = i + 1;
            passEnding = true;
        }
        ++i;
    }
    return order;
}

// Appends the low n bytes of v, most significant first.
void putBytesBE(std::string& s, uint32_t v, int n) {
    for (int i = n - 1; i >= 0; --i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// ---- archives ----

std::optional<std::string> readEntry(zip_t* z, zip_uint64_t index) {
    // Returns nullopt when the entry cannot be stated, opened or read. A score larger than
    // kMusicXmlMaxScoreBytes throws instead.
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(z, index, 0, &st) != 0) return std::nullopt;
    // Rejects early by the declared size. The loop below checks again, since the data read may not
    // match what was declared.
    if ((st.valid & ZIP_STAT_SIZE) && st.size > static_cast<zip_uint64_t>(kMusicXmlMaxScoreBytes))
        throw TBadScore{"圧縮MusicXMLの楽譜が大きすぎます（" + std::to_string(kMusicXmlMaxScoreBytes >> 20) + "MBまで）"};
    zip_file_t* f = zip_fopen_index(z, index, 0);
    if (!f) return std::nullopt;
    std::string out;
    char buf[65536];
    zip_int64_t n;
    // Reads in 64 KiB chunks and stops as soon as the total passes the limit. A negative n after
    // the loop means a read error.
    while ((n = zip_fread(f, buf, sizeof buf)) > 0) {
        out.append(buf, static_cast<std::size_t>(n));
        if (static_cast<int64_t>(out.size()) > kMusicXmlMaxScoreBytes) {
            zip_fclose(f);
            throw TBadScore{"圧縮MusicXMLの楽譜が大きすぎます（" + std::to_string(kMusicXmlMaxScoreBytes >> 20) + "MBまで）"};
        }
    }
    zip_fclose(f);
    if (n < 0) return std::nullopt;
    return out;
}

// Frees the parsed document on every path out, including a thrown TBadScore.
struct TXmlDoc {
    xmlDoc* doc = nullptr;
    ~TXmlDoc() {
        if (doc) xmlFreeDoc(doc);
    }
};

// Parses without the network, without loading a DTD and without substituting entities.
void parseXml(std::string_view bytes, TXmlDoc& out, const char* what) {
    // The byte count must fit the int length that xmlCtxtReadMemory takes.
    if (bytes.size() > static_cast<std::size_t>(INT32_MAX)) throw TBadScore{std::string(what) + "が大きすぎます"};
    xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
    if (!ctxt) throw TBadScore{"メモリが足りません"};
    // Errors and warnings are not printed; the context's last error is read below to build the
    // message instead.
    out.doc = xmlCtxtReadMemory(ctxt, bytes.data(), static_cast<int>(bytes.size()), nullptr, nullptr,
                                XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    std::string why;
    if (!out.doc || !xmlDocGetRootElement(out.doc)) {
        const xmlError* e = xmlCtxtGetLastError(ctxt);
        why = std::string(what) + "ではありません（XMLとして読めません";
        if (e && e->message) {
            std::string m = e->message;
            while (!m.empty() && (m.back() == '\n' || m.back() == ' ')) m.pop_back();
            why += ": " + std::to_string(e->line) + "行目: " + m;
        }
        why += "）";
    }
    xmlFreeParserCtxt(ctxt);
    if (!why.empty()) throw TBadScore{why};
}

bool endsWithNoCase(const std::string& s, const std::string& ext) {
    if (s.size() < ext.size()) return false;
    for (std::size_t i = 0; i < ext.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(s[s.size() - ext.size() + i])) != ext[i]) return false;
    }
    return true;
}

// The score of a compressed MusicXML file: the container's first root file, else the first
// .musicxml or .xml entry outside META-INF.
std::string scoreOfArchive(std::string_view bytes) {
    zip_error_t error;
    zip_error_init(&error);
    // The buffer is not handed over, so bytes must outlive the archive, which it does within this
    // function.
    zip_source_t* src = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    // If opening fails, the source is still ours and is freed here.
    zip_t* z = src ? zip_open_from_source(src, ZIP_RDONLY, &error) : nullptr;
    if (!z) {
        if (src) zip_source_free(src);
        const std::string why = zip_error_strerror(&error);
        zip_error_fini(&error);
        throw TBadScore{"圧縮MusicXMLファイルが壊れています（" + why + "）"};
    }
    zip_error_fini(&error);
    // Discards the archive, without writing anything back, on every path out, thrown errors
    // included.
    struct TClose {
        zip_t* z;
        ~TClose() { zip_discard(z); }
    } close{z};
    std::string path;
    const zip_int64_t container = zip_name_locate(z, "META-INF/container.xml", 0);
    // A container that is missing or unreadable is not an error; a container that is not XML is.
    if (container >= 0) {
        if (const auto c = readEntry(z, static_cast<zip_uint64_t>(container))) {
            TXmlDoc doc;
            parseXml(*c, doc, "圧縮MusicXMLの目次");
            const xmlNode* rootfiles = child(xmlDocGetRootElement(doc.doc), "rootfiles");
            for (const xmlNode* rf : children(rootfiles)) {
                const std::string type = attr(rf, "media-type");
                // The first rootfile with no media type, or one that mentions musicxml, is taken.
                if (is(rf, "rootfile") && (type.empty() || type.find("musicxml") != std::string::npos)) {
                    path = attr(rf, "full-path");
                    break;
                }
            }
        }
    }
    // A root-file path that does not exist in the archive falls back to the scan below, which
    // stops at its first match.
    zip_int64_t index = path.empty() ? -1 : zip_name_locate(z, path.c_str(), 0);
    const zip_int64_t entries = zip_get_num_entries(z, 0);
    for (zip_int64_t i = 0; index < 0 && i < entries; ++i) {
        const char* name = zip_get_name(z, static_cast<zip_uint64_t>(i), 0);
        if (!name) continue;
        const std::string n = name;
        if (n.rfind("META-INF/", 0) == 0) continue;
        if (endsWithNoCase(n, ".musicxml") || endsWithNoCase(n, ".xml")) index = i;
    }
    if (index < 0) throw TBadScore{"圧縮MusicXMLファイルに楽譜がありません"};
    const auto score = readEntry(z, static_cast<zip_uint64_t>(index));
    if (!score) throw TBadScore{"圧縮MusicXMLファイルの楽譜を読み出せません"};
    return *score;
}

// ---- the song ----

struct TPlaced {
    TSmfFile file;
    std::vector<TAt<TXChord>> chords;  // offsets: ticks of the file
    std::vector<TAt<TMxKeySig>> keys;
};

// Merges the parts into one measure layout, expands it into the played order, and fills an SMF
// file whose division is the common unit. Chords and keys are returned at absolute ticks for
// ImportMusicXml to place.
TPlaced place(const TScoreReader& score, TMusicXmlImportReport& r, const TSmfLimits& limits) {
    const std::vector<TXPart>& parts = score.Parts();
    const int64_t unit = score.Unit();
    std::size_t count = 0;
    for (const TXPart& p : parts) count = std::max(count, p.measures.size());
    // The measures of the score: lengths over every part; signatures, repeats from the first part
    // that has them; keys from the first part that sounds as written.
    std::vector<TXMeasure> layout(count);
    std::vector<int64_t> lengths(count, 0);
    // The first part that neither transposes nor is percussion gives the keys, so written keys are
    // not read from a transposed staff. Part 0 is used when none qualifies.
    std::size_t keyPart = 0;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (!parts[i].transposes && !parts[i].percussion) {
            keyPart = i;
            break;
        }
    }
    // The last time signature seen carries forward to measures without one, starting from 4/4.
    int num = 4, den = 4;
    for (std::size_t i = 0; i < count; ++i) {
        TXMeasure& x = layout[i];
        bool signature = false;
        for (const TXPart& p : parts) {
            if (i >= p.measures.size()) continue;
            const TXMeasure& m = p.measures[i];
            lengths[i] = std::max(lengths[i], m.content);
            // Within a measure, the first part that has a signature decides it.
            if (!signature && m.numerator) num = m.numerator, den = m.denominator, signature = true;
            x.implicit = x.implicit || m.implicit;
        }
        // Repeats and voltas come from the first part only; jump marks come from any part.
        const TXPart& first = parts.front();
        if (i < first.measures.size()) {
            x.forwardRepeat = first.measures[i].forwardRepeat;
            x.backwardRepeat = first.measures[i].backwardRepeat;
            x.ending = first.measures[i].ending;
        }
        for (const TXPart& p : parts) {
            if (i >= p.measures.size()) continue;
            const TXMeasure& m = p.measures[i];
            x.segno = x.segno || m.segno;
            x.coda = x.coda || m.coda;
            x.dalSegno = x.dalSegno || m.dalSegno;
            x.daCapo = x.daCapo || m.daCapo;
            x.toCoda = x.toCoda || m.toCoda;
            x.fine = x.fine || m.fine;
        }
        if (i < parts[keyPart].measures.size()) x.key = parts[keyPart].measures[i].key;
        x.numerator = num;
        x.denominator = den;
        // Nominal length in the unit: unit 12 in 3/4 gives 12 × 4 × 3 / 4 = 36.
        const int64_t full = unit * 4 * num / den;
        // A measure shorter than its signature is padded to full length, unless it is implicit and
        // has content. Overfull measures keep their length, and an empty implicit measure is made
        // full.
        if (!(x.implicit && lengths[i] > 0 && lengths[i] < full) && lengths[i] < full) lengths[i] = full;
    }
    r.measures = static_cast<int>(count);
    const std::vector<int> order = playedOrder(layout);
    r.playedMeasures = static_cast<int>(order.size());

    TPlaced out;
    TSmfFile& f = out.file;
    f.format = 1;
    f.division = static_cast<int>(unit);
    f.trackCount = static_cast<int>(parts.size());
    // Pickup: the first measure keeps its full length, its notes at its end.
    int64_t pad = 0;
    // Example: unit 12 in 4/4 with a pickup of 12 gives pad 36, so the pickup's notes sit on the
    // last quarter of a full first measure. The pad is added every time measure 0 plays.
    if (count > 0 && layout[0].implicit) {
        const int64_t full = unit * 4 * layout[0].numerator / layout[0].denominator;
        if (lengths[0] < full) {
            pad = full - lengths[0];
            lengths[0] = full;
            r.pickup = true;
        }
    }
    // starts[k] is the tick at which the k-th played measure begins.
    std::vector<int64_t> starts;  // of each played measure
    int64_t tick = 0;
    for (int i : order) {
        starts.push_back(tick);
        tick += lengths[static_cast<std::size_t>(i)];
    }
    const int64_t end = tick;

    // Signatures: where the length or the signature changes.
    int64_t lastLength = -1;
    int lastNum = 0, lastDen = 0;
    for (std::size_t k = 0; k < order.size(); ++k) {
        const TXMeasure& x = layout[static_cast<std::size_t>(order[k])];
        const int64_t len = lengths[static_cast<std::size_t>(order[k])];
        int n = x.numerator, d = x.denominator;
        // A length that does not match the signature is written as eighths or sixteenths. With
        // unit 12, length 30 gives 5/8 and length 33 gives 11/16. Lengths that are not whole
        // sixteenths are truncated, clamped to 1..255.
        if (len != unit * 4 * n / d) {
            // A measure of another length: in eighths (or sixteenths) as far as it goes.
            d = len * 2 % unit == 0 ? 8 : 16;
            n = static_cast<int>(std::clamp<int64_t>(len * d / (4 * unit), 1, 255));
        }
        // A meta is written only where the length or the signature changes from the previous
        // played measure.
        if (len == lastLength && n == lastNum && d == lastDen) continue;
        lastLength = len, lastNum = n, lastDen = d;
        // Time-signature meta 0x58: numerator, the denominator as a power of two, then 24 clocks
        // per click and 8 thirty-seconds per quarter.
        std::string data;
        data += static_cast<char>(n);
        int power = 0;
        while ((1 << power) < d) ++power;
        data += static_cast<char>(power);
        data += static_cast<char>(24);
        data += static_cast<char>(8);
        f.metas.push_back({starts[k], 0, 0x58, data});
    }

    // Program changes take seq numbers first, and notes continue the count after sorting.
    uint32_t seq = 0;
    std::vector<uint8_t> channels(parts.size());
    {
        std::set<int> taken;
        for (const TXPart& p : parts) {
            if (p.channel >= 0) taken.insert(p.channel);
        }
        int next = 0;
        for (std::size_t i = 0; i < parts.size(); ++i) {
            const TXPart& p = parts[i];
            int ch = p.channel;
            // A percussion part with no declared channel goes to kDrumChannel.
            if (ch < 0 && p.percussion) ch = kDrumChannel;
            // Other parts take the lowest channel that is neither declared nor the drum channel.
            // Once none is left, the part index modulo 16 is used, with the drum channel replaced
            // by 0.
            if (ch < 0) {
                while (next < 16 && (next == kDrumChannel || taken.count(next))) ++next;
                ch = next < 16 ? next++ : static_cast<int>(i % 16 == kDrumChannel ? 0 : i % 16);
            }
            channels[i] = static_cast<uint8_t>(ch);
        }
    }
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const TXPart& p = parts[i];
        // Track names and texts are converted to Shift JIS. Each part's program change goes on its
        // own track at tick 0.
        if (!p.name.empty()) f.metas.push_back({0, static_cast<uint16_t>(i), 0x03, Utf8ToSjis(p.name)});
        if (p.program >= 0) f.messages.push_back({0, seq++, static_cast<uint16_t>(i), 0xC0, channels[i], static_cast<uint8_t>(p.program), 0});
    }

    // A set, so the same text at the same tick from several parts is written once. For tempos at
    // the same tick, the later part wins.
    std::set<std::pair<int64_t, std::string>> texts;
    std::map<int64_t, int> tempos;
    std::vector<TSmfNote> notes;
    for (std::size_t pi = 0; pi < parts.size(); ++pi) {
        const TXPart& p = parts[pi];
        // Ties: a note that continues one of its key (voice first) ending where it starts.
        std::map<std::pair<int, int>, std::size_t> open;  // (voice, key): index in notes
        // A fallback index by key alone, so a tie still joins when the continuation is in another
        // voice.
        std::map<int, std::size_t> openByKey;
        const std::size_t firstNote = notes.size();
        std::vector<TAt<TXChord>> partChords;
        for (std::size_t k = 0; k < order.size(); ++k) {
            const std::size_t mi = static_cast<std::size_t>(order[k]);
            if (mi >= p.measures.size()) continue;
            const TXMeasure& m = p.measures[mi];
            const int64_t base = starts[k] + (mi == 0 ? pad : 0);
            for (const TXNote& n : m.notes) {
                const int64_t a = base + n.start, b = base + n.end;
                // A tied note goes on in the next note of its key that starts where it ends (also
                // where a volta skipped the note the tie was written to); a tie's continuation whose
                // start was not played (a repeat that comes back to it) does not sound again.
                {
                    // A note of the same key starting exactly where an open tied note ends extends
                    // it, even without a tie stop, and adds no new note. The tie stays open if the
                    // note also starts a tie.
                    auto it = open.find({n.voice, n.key});
                    std::optional<std::size_t> at;
                    if (it != open.end() && notes[it->second].end == a) at = it->second;
                    else if (auto byKey = openByKey.find(n.key); byKey != openByKey.end() && notes[byKey->second].end == a) at = byKey->second;
                    if (at) {
                        notes[*at].end = b;
                        if (!n.tieStart) {
                            open.erase({n.voice, n.key});
                            openByKey.erase(n.key);
                        }
                        continue;
                    }
                    // A tie stop with nothing to continue, such as a repeat returning to the
                    // continuation, is counted and not sounded.
                    if (n.tieStop && !n.tieStart) {
                        ++r.unstartedTies;
                        continue;
                    }
                }
                // maxNotes limits each part separately. Notes over the limit are only counted.
                if (notes.size() - firstNote >= limits.maxNotes) {
                    ++f.notesBeyondLimit;
                    continue;
                }
                notes.push_back({a, b, 0, static_cast<uint16_t>(pi), channels[pi], static_cast<uint8_t>(n.key), static_cast<uint8_t>(n.velocity)});
                if (n.tieStart) {
                    open[{n.voice, n.key}] = notes.size() - 1;
                    openByKey[n.key] = notes.size() - 1;
                }
            }
            // base already includes the pickup pad, so texts, tempos and chords of measure 0 move
            // with its notes.
            for (const auto& t : m.texts) texts.insert({base + t.offset, t.value});
            for (const auto& t : m.tempos) tempos[base + t.offset] = t.value;
            for (const auto& c : m.chords) partChords.push_back({base + c.offset, c.value});
        }
        // The chord symbols of the first part that has any.
        if (out.chords.empty()) out.chords = std::move(partChords);
    }
    for (std::size_t k = 0; k < order.size(); ++k) {
        const TXMeasure& x = layout[static_cast<std::size_t>(order[k])];
        // A key is placed at a played measure only where a key element appears and differs from
        // the last key placed.
        if (x.key && (out.keys.empty() || !(out.keys.back().value == *x.key))) out.keys.push_back({starts[k], *x.key});
    }
    // The sort is stable, so notes at the same tick keep part and reading order. seq then numbers
    // them in that order.
    std::stable_sort(notes.begin(), notes.end(), [](const TSmfNote& a, const TSmfNote& b) { return a.start < b.start; });
    for (TSmfNote& n : notes) n.seq = seq++;
    r.notes = static_cast<int>(notes.size());
    f.notes = std::move(notes);
    for (const auto& [at, bpm] : tempos) {
        std::string data;
        // Tempo meta 0x51 holds microseconds per quarter in 3 bytes: 120 bpm gives 60,000,000 /
        // 120 = 500,000.
        putBytesBE(data, static_cast<uint32_t>(60'000'000 / std::clamp(bpm, 1, 1000)), 3);
        f.metas.push_back({at, 0, 0x51, data});
    }
    for (const auto& [at, t] : texts) f.metas.push_back({at, 0, 0x06, Utf8ToSjis(t)});
    r.texts = static_cast<int>(texts.size());
    // The sort is stable, so at equal ticks signatures come before track names, tempos and texts,
    // as they were added.
    std::stable_sort(f.metas.begin(), f.metas.end(), [](const TSmfMeta& a, const TSmfMeta& b) { return a.tick < b.tick; });
    f.endTick = end;
    return out;
}

TSongFileNotice errorNotice(const std::string& text) { return {text, SongFileErrorCaption}; }

// Converts file ticks to song ticks at 48 per quarter, rounding halves up: with division 480, tick
// 5 gives (480 + 480) / 960 = 1.
int64_t songTick(int64_t t, int64_t division) { return (t * 96 + division) / (2 * division); }

}  // namespace

// A report is shown when something was dropped or approximated, or when the song import has
// something to say.
bool TMusicXmlImportReport::anythingToSay() const {
    return graceNotes || lyrics || approximatedChords || unstartedTies || song.anythingToSay();
}

std::string TMusicXmlImportReport::Text() const {
    std::string t = "MusicXMLファイルからパート" + std::to_string(parts) + "個、音符" + std::to_string(notes) + "個を読み込みました。";
    // The expansion is mentioned only when the played count differs from the written count.
    if (playedMeasures != measures) t += "\n繰り返しを演奏順に展開しました（" + std::to_string(measures) + "小節 → " + std::to_string(playedMeasures) + "小節）。";
    if (pickup) t += "\n弱起の小節は最初の小節の終わりに置きました。";
    if (chords || keys) t += "\nコードシンボル" + std::to_string(chords) + "個をコード列に、調号" + std::to_string(keys) + "個をスケール列に置きました。";
    if (approximatedChords)
        t += "\n表にないコード" + std::to_string(approximatedChords) + "個を、根音・3度・7度の同じコードにしました（" + firstApproximated + "）。";
    if (song.movedNotes) {
        char shift[32];
        // maxShift is printed with two decimals.
        std::snprintf(shift, sizeof shift, "%.2f", song.maxShift);
        t += "\n" + std::to_string(song.movedNotes) + "個の音符の位置か長さを四分音符48ティックに丸めました（最大" + shift + "ティック）。";
    }
    if (song.fittedSignatures)
        t += "\nソングにない拍子" + std::to_string(song.fittedSignatures) + "個を同じ長さの小節にしました（" + song.firstFitted + "）。";
    // Each dropped kind is listed only when its count is not zero.
    std::string dropped;
    auto add = [&](int n, const std::string& what) {
        if (n) dropped += "\n  " + what + ": " + std::to_string(n);
    };
    add(graceNotes, "装飾音");
    add(unstartedTies, "始まりの鳴らないタイの続き（繰り返しで戻った小節）");
    add(lyrics, "歌詞");
    add(song.notesBeyondLimit, "上限（音符" + std::to_string(TSmfLimits{}.maxNotes) + "個）を越えた音符");
    add(song.notesBeyondEnd, "ソングの長さの上限（" + std::to_string(SongMaxMeasures) + "小節）を越えた音符");
    add(song.textsNotPlaced, "空いたステップのないテキスト");
    if (!dropped.empty()) t += "\n読み込まなかったもの:" + dropped;
    return t;
}

// Null when there is nothing to report; otherwise a message notice with the report's text.
std::optional<TSongFileNotice> TMusicXmlImportResult::ReportNotice() const {
    if (!report.anythingToSay()) return std::nullopt;
    return TSongFileNotice{report.Text(), SongMessageCaption};
}

// Extensions are matched case-insensitively: .musicxml, .mxl and .xml.
bool IsMusicXmlFileName(const std::string& path) {
    return endsWithNoCase(path, ".musicxml") || endsWithNoCase(path, ".mxl") || endsWithNoCase(path, ".xml");
}

// Returns either a song with its report, or a null song with an error notice. The song is dropped
// if anything throws TBadScore, even after it was built.
TMusicXmlImportResult ImportMusicXml(std::string_view bytes, const TToneLookup* tones, const TSmfLimits& limits) {
    TMusicXmlImportResult result;
    try {
        std::string unpacked;
        // Bytes that start like a zip archive are unpacked first, and the score is read from the
        // unpacked copy.
        if (bytes.size() >= 4 && bytes.substr(0, 4) == std::string_view("PK\x03\x04", 4)) {
            unpacked = scoreOfArchive(bytes);
            bytes = unpacked;
        }
        // Empty or whitespace-only input gets its own message instead of a parser error.
        if (bytes.find_first_not_of(" \t\r\n") == std::string_view::npos) throw TBadScore{"MusicXMLファイルではありません（空のファイルです）"};
        TXmlDoc doc;
        parseXml(bytes, doc, "MusicXMLファイル");
        TMusicXmlImportReport& r = result.report;
        TScoreReader reader(xmlDocGetRootElement(doc.doc), r);
        reader.Read();
        const TPlaced placed = place(reader, r, limits);

        TSmfImportOptions options;
        // The SMF import runs with harmony off; the scale and chord scenes are set below from the
        // score's keys and symbols.
        options.harmony = false;
        options.limits = limits;
        TSmfImportResult built = ImportSmfParsed(placed.file, options, tones);
        r.song = built.report;
        TSong& song = *built.song;
        const int steps = song.getStepCount();
        const int64_t division = placed.file.division;
        for (const auto& [at, key] : placed.keys) {
            // A key falls on the step holding its tick, rounded down. Keys past the song's last
            // step are skipped. Scale id 1 is used for minor and 0 for major.
            const int step = static_cast<int>(songTick(at, division) / kTicksPerStep);
            if (step >= steps) continue;
            auto s = std::make_unique<TScaleScene>(song.getScalePallet());
            s->setID(key.minor ? 1 : 0);
            s->setRootID(key.tonic);
            song.setScaleSceneAt(step, std::move(s));
            ++r.keys;
        }
        for (const auto& [at, c] : placed.chords) {
            // A chord goes to the nearest step, not the one below it.
            const int step = static_cast<int>((songTick(at, division) + kTicksPerStep / 2) / kTicksPerStep);
            if (step >= steps) continue;
            bool exact = false;
            const int id = chordIdOf(c.bits, &exact);
            auto scene = std::make_unique<TChordScene>(song.getChordPallet());
            scene->setID(static_cast<uint8_t>(id));
            scene->setRootID(c.root);
            if (!exact && r.approximatedChords++ == 0) r.firstApproximated = c.written + " → " + scene->getDisplayText();
            // The shift is the bass's position among the table chord's tones, counting up from the
            // root. C major with bass E gives shift 1. A bass that is not a chord tone, or lies
            // past index 4, sets no shift.
            if (c.bass >= 0) {
                const uint16_t bits = kChordTable[static_cast<std::size_t>(id)].bits;
                int index = 0;
                for (int i = 0; i < 12; ++i) {
                    if (!((bits >> i) & 1)) continue;
                    if (mod12(c.root + i) == c.bass) {
                        if (index <= 4) scene->setShift(index);
                        break;
                    }
                    ++index;
                }
            }
            song.setChordSceneAt(step, std::move(scene));
            ++r.chords;
        }
        result.song = std::move(built.song);
    } catch (const TBadScore& bad) {
        result.song.reset();
        result.error = errorNotice(bad.text);
    }
    return result;
}

// Reads at most kMusicXmlMaxFileBytes and maps missing and oversized files to their own messages.
// Every other failure gives one general message.
TMusicXmlImportResult ImportMusicXmlFile(const std::string& path, const TToneLookup* tones, const TSmfLimits& limits) {
    std::string bytes;
    // The head check accepts any bytes; whether they are MusicXML is decided while importing.
    const TFileHead head{0, false, [](std::string_view) { return true; }};
    switch (ReadBoundedFile(path, kMusicXmlMaxFileBytes, head, bytes)) {
    case TBoundedRead::Read: return ImportMusicXml(bytes, tones, limits);
    case TBoundedRead::Missing: return {nullptr, errorNotice("指定したファイルはありません"), {}};
    case TBoundedRead::TooLarge: return {nullptr, errorNotice("MusicXMLファイルが大きすぎます（" + std::to_string(kMusicXmlMaxFileBytes >> 20) + "MBまで）"), {}};
    case TBoundedRead::WrongHead:
    case TBoundedRead::NotRegular:
    case TBoundedRead::Unreadable: break;
    }
    return {nullptr, errorNotice("ファイルを読み込めません"), {}};
}
