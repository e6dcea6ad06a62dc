/*
 * Turns a parsed Standard MIDI File into a song and a report of what changed or was left out.
 * TSongBuilder::Build first lays down measures from the time signatures, because their total sets
 * songEnd_. The tracks, tempo, texts and key signatures then check every event against songEnd_.
 * Each (file track, channel) pair with notes becomes one sequencer track holding its notes, five
 * kinds of controller moments, and the setup sent before its first note. Every file tick passes
 * through TScaler into song ticks at 48 a quarter; each rounding, fitted signature or dropped
 * event is counted for the report's Text. With the harmony and pickup options, a song found to
 * start on a pickup is built again shifted by a lead-in.
 */
#include "exchange/Tsmfimport.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <map>

#include "model/Globalvalue.h"
#include "model/Tmeasure.h"
#include "model/Tmidilimits.h"
#include "model/Tqverr.h"
#include "model/Ttonelookup.h"
#include "platform/Tsjis.h"
#include "song/Tcmdstructure.h"
#include "song/Tsong.h"

namespace {

// The last signature's span is padded so the song has at least this many measures.
constexpr int kMinMeasures = 8;
// Prefix of the names given to tracks without one; IsUnnamedSmfTrack recognises names built from
// it.
const std::string kUnnamedTrack = "トラック";

int ticksOfId(int id) { return TMeasure(id).getTicks(); }

// ---- text ----

std::string latin1ToUtf8(std::string_view s) {
    std::string out;
    for (unsigned char c : s) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            // Each byte of 0x80 and above becomes the two-byte form of the same code point: 0xE9
            // gives C3 A9.
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// Well-formed UTF-8: shortest forms, no surrogates, nothing past U+10FFFF.
bool isUtf8(std::string_view s) {
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        // n counts the continuation bytes. Bytes that cannot start a sequence (continuation bytes,
        // 0xC0, 0xC1, 0xF5 and above) get 4 and fail.
        const size_t n = c < 0x80 ? 0 : c >= 0xC2 && c <= 0xDF ? 1 : c >= 0xE0 && c <= 0xEF ? 2 : c >= 0xF0 && c <= 0xF4 ? 3 : 4;
        // For n > 0, the last continuation byte at i + n must lie inside the string.
        if (n == 4 || i + n >= s.size() + (n == 0 ? 1 : 0)) return false;
        // The mask keeps the lead byte's payload; the extra bit it lets through is 0 in every
        // accepted lead range.
        uint32_t cp = c & (0x7F >> n);
        for (size_t k = 1; k <= n; ++k) {
            const unsigned char t = static_cast<unsigned char>(s[i + k]);
            if ((t & 0xC0) != 0x80) return false;
            cp = cp << 6 | (t & 0x3F);
        }
        // Rejects overlong three- and four-byte forms, surrogates and code points past U+10FFFF.
        // Two-byte overlongs were already excluded by starting at 0xC2.
        if ((n == 2 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) || (n == 3 && (cp < 0x10000 || cp > 0x10FFFF)))
            return false;
        i += n + 1;
    }
    return true;
}

// Other programs write UTF-8, Shift-JIS or a Latin code page: UTF-8 when the bytes are UTF-8, then
// Shift-JIS when they are that, else Latin-1 (which every byte string is).
std::string decodeText(std::string_view raw) {
    if (isUtf8(raw)) return std::string(raw);
    const std::string utf8 = SjisToUtf8(raw);
    // Shift-JIS is taken only when converting back gives the very same bytes.
    if (Utf8ToSjis(utf8) == raw) return utf8;
    return latin1ToUtf8(raw);
}

// Whether the song file (Shift-JIS) keeps the text as it is; what it cannot hold is saved as "?".
bool storable(const std::string& utf8) { return SjisToUtf8(Utf8ToSjis(utf8)) == utf8; }

// Line breaks, tabs and other control characters become blanks; at most `units` UTF-16 code units.
std::string cleanText(const std::string& text, int units) {
    // Expects well-formed UTF-8, as decodeText gives; the lead byte alone sets the sequence
    // length.
    std::string out;
    int count = 0;
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        // A sequence cut off at the end of the string ends the text.
        if (i + n > text.size()) break;
        // A four-byte character is a surrogate pair in UTF-16 and counts as 2 units.
        const int u = n == 4 ? 2 : 1;
        if (count + u > units) break;
        if (c < 0x20 || c == 0x7F) out += ' ';
        else out.append(text, i, n);
        count += u;
        i += n;
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

// ---- time ----

struct TScaler {
    // The file's ticks per quarter note.
    int64_t division;
    int64_t lead = 0;  // song ticks before the file's tick 0 (a lead-in measure for a pickup)
    // The nearest song tick; ticks too large for a song come out as INT64_MAX / 4.
    int64_t operator()(int64_t t) const {
        // Computes round(t x 48 / division) with halves rounded up: at division 480, tick 245 is
        // 24.5 and gives 25. The 128-bit product cannot overflow, and a clamped result gets no
        // lead.
        const __int128 v = (static_cast<__int128>(t) * 96 + division) / (2 * division);
        return v > (INT64_MAX / 4) ? INT64_MAX / 4 : static_cast<int64_t>(v) + lead;
    }
    // |exact - rounded| in song ticks x division.
    int64_t error(int64_t t, int64_t rounded) const {
        // t x 48 - rounded x division, leaving out the lead. For 245 at 480 this is 11760 - 12000,
        // giving 240: half a song tick times 480.
        const __int128 d = static_cast<__int128>(t) * 48 - static_cast<__int128>(rounded - lead) * division;
        const __int128 a = d < 0 ? -d : d;
        return a > INT64_MAX ? INT64_MAX : static_cast<int64_t>(a);
    }
};

// Known measures standing for `groupMeasures` file measures of one signature.
struct TPattern {
    // Known measure ids laid down in order for one repetition.
    std::vector<int> ids;
    // More than 1 when one known measure spans several file measures of the signature, so the
    // song's bar lines fall only every groupMeasures file measures.
    int groupMeasures = 1;
    // False when no combination matches the length and the nearest measure stands in, with a
    // different length.
    bool exact = true;
};

TPattern patternOf(int numerator, int denominator) {
    // The preferred denominator among measures of equal length: 4 for quarter-based signatures and
    // longer, 8 for the rest.
    const int sameFamily = denominator <= 4 ? 4 : 8;
    // Length in song ticks of one file measure, 192 to a whole note: 6/16 gives 72. Integer
    // division drops any remainder.
    const int length = numerator * 192 / denominator;
    TPattern p;
    if (const int id = timesIDOf(makeTimes(static_cast<uint8_t>(numerator), static_cast<uint8_t>(denominator))); id >= 0) {
        p.ids = {id};
        return p;
    }
    // The id of a known measure of total ticks: the first found, replaced by any later one with
    // the preferred denominator, so the last preferred match wins; -1 when none matches.
    auto single = [&](int total) -> int {
        int found = -1;
        for (int id = 0; id < static_cast<int>(kTimesTable.size()); ++id) {
            if (ticksOfId(id) != total) continue;
            if (found < 0 || timesDenominator(kTimesTable[static_cast<size_t>(id)]) == sameFamily) found = id;
        }
        return found;
    };
    if (const int id = single(length); id >= 0) {
        p.ids = {id};
        return p;
    }
    // Two known measures making one, the file's family first, the longer first.
    int bestA = -1, bestB = -1, bestRank = 1 << 30;
    // Only the first nine known measures are combined.
    for (int a = 0; a < 9; ++a)
        for (int b = 0; b < 9; ++b) {
            if (ticksOfId(a) + ticksOfId(b) != length || ticksOfId(a) < ticksOfId(b)) continue;
            const int family = (timesDenominator(kTimesTable[static_cast<size_t>(a)]) == sameFamily) +
                               (timesDenominator(kTimesTable[static_cast<size_t>(b)]) == sameFamily);
            // A pair with no preferred denominator ranks 200 and one with both ranks 0. Unequal
            // pairs add 10, and the first pair found keeps a tie.
            const int rank = (2 - family) * 100 + (a == b ? 0 : 10);
            if (rank < bestRank) {
                bestRank = rank;
                bestA = a;
                bestB = b;
            }
        }
    // Grouping 2 to 4 file measures into one known measure is tried only when no pair matched.
    for (int m = 2; m <= 4; ++m) {
        if (bestA >= 0) break;
        if (const int id = single(length * m); id >= 0) {
            p.ids = {id};
            p.groupMeasures = m;
            return p;
        }
    }
    if (bestA >= 0) {
        p.ids = {bestA, bestB};
        return p;
    }
    // Nothing matches, so the nearest length among the first nine is taken.
    int nearest = 0;
    for (int id = 1; id < 9; ++id)
        if (std::abs(ticksOfId(id) - length) < std::abs(ticksOfId(nearest) - length)) nearest = id;
    p.ids = {nearest};
    p.exact = false;
    return p;
}

// Known measures of exactly `ticks` (a whole number of steps, at least five), eighth-note ones.
std::vector<int> measuresOfLength(int ticks) {
    std::vector<int> ids;
    if (ticks % kTicksPerStep != 0) return ids;
    int steps = ticks / kTicksPerStep;
    if (steps < 5) return ids;
    while (steps >= 13) {
        ids.push_back(timesIDOf(makeTimes(8, 8)));
        steps -= 8;
    }
    if (steps > 9) {
        ids.push_back(timesIDOf(makeTimes(5, 8)));
        steps -= 5;
    }
    ids.push_back(timesIDOf(makeTimes(static_cast<uint8_t>(steps), 8)));
    return ids;
}

// A time signature at its song tick, with the denominator as a number.
struct TSignatureAt {
    int64_t tick;
    int numerator;
    int denominator;
};

class TSongBuilder {
public:
    TSongBuilder(const TSmfFile& f, const TSmfImportOptions& o, const TToneLookup* tones, TSong& song,
                 TSmfImportReport& r)
        : f_(f), o_(o), tones_(tones), song_(song), r_(r), q_{f.division} {}

    void Build() {
        // Cleared first, because a pickup rebuild calls Build again on the same song.
        song_.Clear();
        total_ = 0;
        buildMeasures();
        buildTracks();
        buildTempo();
        buildTexts();
        // Counts the reader already made pass straight into the report.
        r_.sysex = static_cast<int>(f_.sysex);
        r_.aftertouch = static_cast<int>(f_.aftertouch);
        r_.notesBeyondLimit = static_cast<int>(f_.notesBeyondLimit);
        r_.messagesBeyondLimit = static_cast<int>(f_.messagesBeyondLimit);
        if (o_.harmony) {
            // A pickup: built again with a lead-in measure before the file's first tick.
            if (const int lead = o_.pickup && f_.division > 0 ? PickupLeadIn(song_) : 0; lead > 0) {
                r_ = TSmfImportReport{};
                q_.lead = lead;
                Build();
                r_.leadIn = lead;
                return;
            }
            // Harmony is analysed on the finished song with the file's key signatures.
            r_.harmony = AnalyseHarmony(song_, o_.chords, keys());
        }
    }

private:
    // The song must reach one tick past every kept event: each note's start and end, each message,
    // and each tempo, text and marker. Key signatures and lyrics do not lengthen it.
    int64_t neededEnd() const {
        int64_t end = 0;
        for (const TSmfNote& n : f_.notes) end = std::max({end, q_(n.end), q_(n.start) + 1});
        for (const TSmfMessage& m : f_.messages)
            if (!(m.status == 0xB0 && m.data1 == 123)) end = std::max(end, q_(m.tick) + 1);
        for (const TSmfMeta& m : f_.metas)
            if (m.type == 0x51 || m.type == 0x01 || m.type == 0x06) end = std::max(end, q_(m.tick) + 1);
        return end;
    }

    void addMeasure(int id) {
        // Past the song's limit a measure is silently not added, and total_ stays the ticks
        // actually laid down.
        if (song_.getMeasureCount() >= SongMaxMeasures) return;
        song_.addMeasure(TMeasure(id));
        total_ += ticksOfId(id);
    }

    void buildMeasures() {
        // Only signatures with a numerator of at least 1 and a denominator power of at most 6 (up
        // to 1/64) are kept.
        std::vector<TSignatureAt> sigs;
        for (const TSmfMeta& m : f_.metas) {
            if (m.type != 0x58 || m.data.size() < 2) continue;
            const int n = static_cast<uint8_t>(m.data[0]);
            const int power = static_cast<uint8_t>(m.data[1]);
            if (n < 1 || power > 6) continue;
            // A signature at tick 0 stays at 0, so with a lead-in it also governs the lead-in.
            sigs.push_back({m.tick == 0 ? 0 : q_(m.tick), n, 1 << power});
        }
        // The sort is stable, so signatures at one tick keep file order and the dedup below keeps
        // the file's last.
        std::stable_sort(sigs.begin(), sigs.end(), [](const TSignatureAt& a, const TSignatureAt& b) { return a.tick < b.tick; });
        // Without a signature at 0 the song starts in 4/4.
        if (sigs.empty() || sigs.front().tick > 0) sigs.insert(sigs.begin(), {0, 4, 4});
        // At one tick the last signature holds.
        std::vector<TSignatureAt> unique;
        for (const TSignatureAt& s : sigs) {
            if (!unique.empty() && unique.back().tick == s.tick) unique.back() = s;
            else unique.push_back(s);
        }
        // At least one tick, so a file with no events still gets measures.
        const int64_t needed = std::max<int64_t>(neededEnd(), 1);
        song_.clearMeasures();
        for (size_t i = 0; i < unique.size() && song_.getMeasureCount() < SongMaxMeasures; ++i) {
            const TSignatureAt& s = unique[i];
            const TPattern p = patternOf(s.numerator, s.denominator);
            // Known only when a single exact measure carries the very same numerator and
            // denominator. Anything else is counted, and the first one is described in the report.
            const bool known = p.exact && p.groupMeasures == 1 && p.ids.size() == 1 &&
                               TMeasure(p.ids[0]).getNumerator() == s.numerator &&
                               TMeasure(p.ids[0]).getDenominator() == s.denominator;
            if (!known) {
                ++r_.fittedSignatures;
                if (r_.firstFitted.empty()) {
                    r_.firstFitted = std::to_string(s.numerator) + "/" + std::to_string(s.denominator) + " → ";
                    for (size_t k = 0; k < p.ids.size(); ++k)
                        r_.firstFitted += (k ? "+" : "") + timesText(kTimesTable[static_cast<size_t>(p.ids[k])]);
                }
            }
            int patternTicks = 0;
            for (int id : p.ids) patternTicks += ticksOfId(id);
            const bool last = i + 1 == unique.size();
            // A span reaches the next signature, or the measures already laid down when they
            // overran it.
            const int64_t spanEnd = last ? needed : std::max(unique[i + 1].tick, total_);
            if (last) {
                // The last span fills the rest of the song and pads it to kMinMeasures.
                while ((total_ < spanEnd || song_.getMeasureCount() < kMinMeasures) && song_.getMeasureCount() < SongMaxMeasures)
                    for (int id : p.ids) addMeasure(id);
                break;
            }
            // Only whole patterns that fit before the next signature go here; the remainder is
            // filled below.
            while (total_ + patternTicks <= spanEnd && song_.getMeasureCount() < SongMaxMeasures)
                for (int id : p.ids) addMeasure(id);
            const int64_t rest = spanEnd - total_;
            if (rest <= 0) continue;
            // The remainder is filled with eighth-based measures of exactly its length, capped
            // before narrowing to int.
            std::vector<int> fill = measuresOfLength(static_cast<int>(std::min<int64_t>(rest, 1 << 20)));
            // A remainder too short or off the step grid may merge with the previous measure into
            // one exact length.
            if (fill.empty() && song_.getMeasureCount() > 0) {
                // Joined with the measure before, where that makes a known length.
                const int lastId = song_.getMeasure(song_.getMeasureCount() - 1).getTimesID();
                std::vector<int> joined = measuresOfLength(static_cast<int>(ticksOfId(lastId) + rest));
                if (!joined.empty()) {
                    song_.removeMeasure(song_.getMeasureCount() - 1);
                    total_ -= ticksOfId(lastId);
                    fill = joined;
                }
            }
            if (fill.empty()) fill = {p.ids.front()};  // the bar lines after it move by less than a measure
            for (int id : fill) addMeasure(id);
        }
        // The song's length comes from its measures; songEnd_ is the same length in ticks,
        // kTicksPerStep to an eighth.
        song_.setLength(song_.getTotalEighths());
        songEnd_ = int64_t{kTicksPerStep} * song_.getTotalEighths();
    }

    // Everything of one channel in one file track. Groups exist only for pairs with notes.
    struct TGroup {
        uint16_t track;
        uint8_t channel;
        std::vector<const TSmfNote*> notes;
        std::vector<const TSmfMessage*> messages;
    };

    // The first track-name event of each file track, decoded and cut to the track-name length.
    std::map<uint16_t, std::string> trackNames() const {
        std::map<uint16_t, std::string> names;
        for (const TSmfMeta& m : f_.metas)
            if (m.type == 0x03 && !names.count(m.track)) names[m.track] = cleanText(decodeText(m.data), kMaxTrackNameLength);
        return names;
    }

    // A text event that labels its track rather than the music ("note track", "gchord track" at
    // the track's start, as abc2midi writes), or the track's own name again.
    bool isTrackLabel(const TSmfMeta& m, const std::string& text, const std::map<uint16_t, std::string>& names) const {
        if (m.tick != 0) return false;
        if (auto it = names.find(m.track); it != names.end() && it->second == text) return true;
        std::string lower = text;
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // Text ending in track, in any case, such as Note Track or gchord track.
        return lower.size() >= 5 && lower.compare(lower.size() - 5, 5, "track") == 0;
    }

    void buildTracks() {
        std::map<uint32_t, TGroup> groups;  // by (track, channel)
        for (const TSmfNote& n : f_.notes) {
            // The key orders the map by track, then channel, which is the order the tracks are
            // built in.
            TGroup& g = groups[uint32_t{n.track} * 16 + n.channel];
            g.track = n.track;
            g.channel = n.channel;
            g.notes.push_back(&n);
        }
        for (const TSmfMessage& m : f_.messages) {
            auto it = groups.find(uint32_t{m.track} * 16 + m.channel);
            if (it == groups.end()) {
                // Messages of a pair without notes are dropped and counted, all-notes-off aside.
                if (!(m.status == 0xB0 && m.data1 == 123)) ++r_.channelsWithoutNotes;
                continue;
            }
            it->second.messages.push_back(&m);
        }
        const auto names = trackNames();
        for (const auto& [track, name] : names)
            if (!storable(name)) ++r_.unstorableTexts;
        std::map<uint16_t, int> channelsOfTrack;
        for (const auto& [key, g] : groups) ++channelsOfTrack[g.track];
        for (const auto& [key, g] : groups) {
            std::string name;
            if (auto it = names.find(g.track); it != names.end()) name = it->second;
            // Unnamed tracks are numbered from 1.
            if (name.empty()) name = kUnnamedTrack + std::to_string(g.track + 1);
            // A file track split over several channels gets ch and the 1-based channel on each
            // name, cut to leave room. The suffix is ASCII, so its bytes equal its units.
            if (channelsOfTrack[g.track] > 1) {
                const std::string suffix = " ch" + std::to_string(g.channel + 1);
                name = cleanText(name, kMaxTrackNameLength - static_cast<int>(suffix.size())) + suffix;
            }
            buildTrack(g, name);
        }
    }

    void buildTrack(const TGroup& g, const std::string& name) {
        auto track = std::make_unique<TSequencerTrack>(&song_);
        track->SetChannel(g.channel);
        try {
            // A name the track rejects falls back to the numbered name.
            track->SetName(name);
        } catch (const TQvErr&) {
            track->SetName(kUnnamedTrack + std::to_string(g.track + 1));
        }
        TPhrase& phrase = *track->GetPhrase();
        TNoteTrack& notes = phrase.GetNoteTrack();
        notes.reserve(g.notes.size());
        std::vector<TNote> kept;
        kept.reserve(g.notes.size());
        for (const TSmfNote* n : g.notes) {
            const int64_t a = q_(n->start);
            // Notes starting at or past the song's end are dropped and counted.
            if (a >= songEnd_) {
                ++r_.notesBeyondEnd;
                continue;
            }
            // At least one song tick, so a very short note does not vanish in rounding.
            const int64_t b = std::max(q_(n->end), a + 1);
            // The larger rounding error of the two ends. Any non-zero error counts the note as
            // moved, and maxShift is recorded in song ticks.
            const int64_t shift = std::max(q_.error(n->start, a), q_.error(n->end, b));
            if (shift != 0) {
                ++r_.movedNotes;
                r_.maxShift = std::max(r_.maxShift, static_cast<double>(shift) / static_cast<double>(f_.division));
            }
            kept.push_back(TNote(static_cast<int32_t>(a), static_cast<int8_t>(n->key),
                                 static_cast<int32_t>(std::min<int64_t>(b - a, INT32_MAX)), n->velocity, false));
        }
        // Stable, so notes the order treats as equal keep file order.
        std::stable_sort(kept.begin(), kept.end(), [](const TNote& x, const TNote& y) { return x.Precedes(y); });
        for (const TNote& n : kept) notes.Add(n);
        r_.notes += static_cast<int>(kept.size());

        // The group's first note in file sequence; messages before it count as setup.
        uint32_t firstSeq = UINT32_MAX;
        for (const TSmfNote* n : g.notes) firstSeq = std::min(firstSeq, n->seq);
        // One list per controller kind: 0 CC 11, 1 CC 10, 2 CC 1, 3 CC 74, 4 pitch bend. Each
        // holds (tick, value) in the order the messages come.
        std::array<std::vector<std::pair<int32_t, int16_t>>, 5> cc;
        bool setup = false;
        int rpnMsb = -1, rpnLsb = -1;
        for (const TSmfMessage* m : g.messages) {
            const bool before = m->seq < firstSeq;
            const int64_t at = q_(m->tick);
            // A change becomes a moment. Two at one tick keep the later value, and one at or past
            // the song's end is counted and dropped.
            auto moment = [&](int kind, int value) {
                if (at >= songEnd_) {
                    ++r_.otherControllers;
                    return;
                }
                auto& list = cc[static_cast<size_t>(kind)];
                if (!list.empty() && list.back().first == at) list.back().second = static_cast<int16_t>(value);
                else list.push_back({static_cast<int32_t>(at), static_cast<int16_t>(value)});
            };
            // Setup such as program, bank and volume is kept as the phrase's initial value only
            // before the first note. Later it is counted as late setup and dropped.
            auto initial = [&](auto apply) {
                if (!before) {
                    ++r_.lateSetup;
                    return;
                }
                apply();
                setup = true;
            };
            const int v = m->data2;
            if (m->status == 0xE0) {
                // The 14-bit bend with the low 7 bits in data1, centred so the range is
                // -8192..8191.
                moment(4, (m->data2 << 7 | m->data1) - 8192);
                continue;
            }
            if (m->status == 0xC0) {
                initial([&] { phrase.SetProgramNumber(static_cast<int8_t>(m->data1)); });
                continue;
            }
            switch (m->data1) {
            case 11: moment(0, v); break;
            // Pan, CC 74 and the sound controllers below are stored centred on 64.
            case 10: moment(1, v - 64); break;
            case 1: moment(2, v); break;
            case 74: moment(3, v - 64); break;
            case 0: initial([&] { phrase.SetBankMSB(static_cast<int8_t>(v)); }); break;
            case 32: initial([&] { phrase.SetBankLSB(static_cast<int8_t>(v)); }); break;
            case 7: initial([&] { phrase.SetVolume(static_cast<int8_t>(v)); }); break;
            case 91: initial([&] { phrase.SetReverbt(static_cast<int8_t>(v)); }); break;
            case 93: initial([&] { phrase.SetChorus(static_cast<int8_t>(v)); }); break;
            case 71: initial([&] { phrase.SetHarmonicContent(static_cast<int8_t>(v - 64)); }); break;
            case 73: initial([&] { phrase.SetAttackTime(static_cast<int8_t>(v - 64)); }); break;
            case 72: initial([&] { phrase.SetReleaseTime(static_cast<int8_t>(v - 64)); }); break;
            case 5: initial([&] { phrase.SetPortamentoTime(static_cast<int8_t>(v)); }); break;
            case 65: initial([&] { phrase.SetPortamento(static_cast<int8_t>(v >= 64 ? 1 : 0)); }); break;
            case 126: initial([&] { phrase.SetMonophonic(1); }); break;
            case 127: initial([&] { phrase.SetMonophonic(0); }); break;
            // Registered parameter selection. Both numbers stay set for later data entries and
            // start at -1, so data entry without a selection counts as other.
            case 101: rpnMsb = v; break;
            case 100: rpnLsb = v; break;
            case 38: break;  // the fine part of a parameter's value
            case 6:
                // Data entry for parameter 0,0, the pitch bend sensitivity, sets the initial bend
                // range; other parameters are counted.
                if (rpnMsb == 0 && rpnLsb == 0) initial([&] { phrase.SetPitchBendSense(static_cast<int8_t>(v)); });
                else ++r_.otherControllers;
                break;
            case 123: break;  // all notes off: play sends it itself where it ends
            default: ++r_.otherControllers; break;
            }
        }
        // Moments go to the phrase's controller tracks 0 to 4 in the same kind order.
        for (int kind = 0; kind < 5; ++kind) {
            TCCTrack& t = phrase.GetCCTrack(kind);
            for (const auto& [tick, value] : cc[static_cast<size_t>(kind)]) t.Add(singleMoment(tick, value));
        }
        // Initial values are switched on only when some setup arrived before the first note.
        if (setup) phrase.SetInitValEnable(true);
        // With a tone lookup, the bank and program just set name the tone.
        if (tones_) {
            if (auto tone = tones_->FindToneName(phrase.GetBankMSB(), phrase.GetBankLSB(), phrase.GetProgramNumber()))
                phrase.SetToneName(*tone);
        }
        song_.addSequencerTrack(std::move(track));
        ++r_.tracks;
    }

    static TCCMoment singleMoment(int32_t tick, int16_t value) {
        TCCMoment m;
        m.type = 0;
        m.position = tick;
        m.value = value;
        return m;
    }

    void buildTempo() {
        std::vector<std::pair<int32_t, int16_t>> tempos;
        std::vector<const TSmfMeta*> metas;
        for (const TSmfMeta& m : f_.metas)
            if (m.type == 0x51 && m.data.size() >= 3) metas.push_back(&m);
        std::stable_sort(metas.begin(), metas.end(), [](const TSmfMeta* a, const TSmfMeta* b) { return a->tick < b->tick; });
        for (const TSmfMeta* m : metas) {
            // Microseconds per quarter note, 24 bits big-endian; 0 is skipped as it gives no
            // tempo.
            const uint32_t us = (uint32_t{static_cast<uint8_t>(m->data[0])} << 16) |
                                (uint32_t{static_cast<uint8_t>(m->data[1])} << 8) | static_cast<uint8_t>(m->data[2]);
            if (us == 0) continue;
            const int64_t at = q_(m->tick);
            if (at >= songEnd_) continue;
            // 60,000,000 / 500,000 gives 120; the result is clamped to the song's tempo range.
            const int bpm = std::clamp(static_cast<int>(std::lround(60'000'000.0 / us)), kTempoMin, kTempoMax);
            // Tempos at one tick keep the file's last.
            if (!tempos.empty() && tempos.back().first == at) tempos.back().second = static_cast<int16_t>(bpm);
            else tempos.push_back({static_cast<int32_t>(at), static_cast<int16_t>(bpm)});
        }
        if (tempos.empty()) return;
        // Tempo goes on controller track 5 of the first sequencer track, made here when no track
        // was built.
        if (song_.getSequencerTrackCount() == 0) {
            auto track = std::make_unique<TSequencerTrack>(&song_);
            track->SetName("テンポ");
            song_.addSequencerTrack(std::move(track));
        }
        TCCTrack& t = song_.getSequencerTrack(0)->GetPhrase()->GetCCTrack(5);
        for (const auto& [tick, bpm] : tempos) t.Add(singleMoment(tick, bpm));
    }

    // Texts and markers go to free steps. Lyrics do not: lyric events, and in a karaoke file (one
    // with an "@K" text) its text events, are counted and left out, as are karaoke tags ("@I...")
    // and the fragments other files write as texts ("/Hel", "\\lo": a new line, a new verse).
    void buildTexts() {
        const auto names = trackNames();
        // A file is karaoke when any text event begins with @K.
        const bool karaoke = std::any_of(f_.metas.begin(), f_.metas.end(),
                                         [](const TSmfMeta& m) { return m.type == 0x01 && m.data.rfind("@K", 0) == 0; });
        std::vector<const TSmfMeta*> metas;
        for (const TSmfMeta& m : f_.metas) {
            // Lyric events are only counted.
            if (m.type == 0x05) ++r_.lyrics;
            if (m.type == 0x01 || m.type == 0x06) metas.push_back(&m);
        }
        std::stable_sort(metas.begin(), metas.end(), [](const TSmfMeta* a, const TSmfMeta* b) { return a->tick < b->tick; });
        for (const TSmfMeta* m : metas) {
            const std::string decoded = decodeText(m->data);
            if (m->type == 0x01) {
                // Track labels and karaoke tags are skipped without a count.
                if (isTrackLabel(*m, decoded, names) || (karaoke && !decoded.empty() && decoded[0] == '@')) continue;
                // Every other text of a karaoke file, and texts beginning with / or \\, count as
                // lyrics and are not placed.
                if (karaoke || (!decoded.empty() && (decoded[0] == '/' || decoded[0] == '\\'))) {
                    ++r_.lyrics;
                    continue;
                }
            }
            const std::string text = cleanText(decoded, kMaxSongTextLength);
            if (text.empty()) continue;
            // The step the text starts in, rounded down. A step holds one text, so a later one on
            // a taken step is counted as not placed.
            const int64_t step = q_(m->tick) / kTicksPerStep;
            if (step >= song_.getStepCount() || song_.getText(static_cast<int>(step))) {
                ++r_.textsNotPlaced;
                continue;
            }
            song_.setText(static_cast<int>(step), text);
            // Placed anyway; the report warns that unstorable characters will be saved as ?.
            if (!storable(text)) ++r_.unstorableTexts;
        }
    }

    // Key signatures inside the song with -7 to 7 sharps (negative for flats), minor when the
    // second byte is non-zero, in tick order.
    std::vector<TKeySignature> keys() const {
        std::vector<TKeySignature> keys;
        for (const TSmfMeta& m : f_.metas) {
            if (m.type != 0x59 || m.data.size() < 2) continue;
            const int sharps = static_cast<int8_t>(m.data[0]);
            if (sharps < -7 || sharps > 7) continue;
            const int64_t at = q_(m.tick);
            if (at >= songEnd_) continue;
            keys.push_back(KeyOfSignature(static_cast<int>(at), sharps, m.data[1] != 0));
        }
        std::stable_sort(keys.begin(), keys.end(), [](const TKeySignature& a, const TKeySignature& b) { return a.tick < b.tick; });
        return keys;
    }

    const TSmfFile& f_;
    const TSmfImportOptions& o_;
    // May be null, and then no tone names are set.
    const TToneLookup* tones_;
    TSong& song_;
    TSmfImportReport& r_;
    // Converts file ticks to song ticks; its lead shifts everything in a pickup rebuild.
    TScaler q_;
    // Ticks of the measures laid down so far.
    int64_t total_ = 0;
    // The song's end in ticks, set by buildMeasures and checked by every later step.
    int64_t songEnd_ = 0;
};

TSongFileNotice errorNotice(const std::string& text) { return {text, SongFileErrorCaption}; }

}  // namespace

// Note and track counts and harmony scenes alone say nothing; any loss, rounding, fit, warning or
// lead-in does.
bool TSmfImportReport::anythingToSay() const {
    return movedNotes || fittedSignatures || otherControllers || aftertouch || sysex || lateSetup || notesBeyondLimit ||
           notesBeyondEnd || messagesBeyondLimit || channelsWithoutNotes || textsNotPlaced || lyrics || unstorableTexts ||
           !tooLarge.empty() || leadIn;
}

// One summary line, then a line each for harmony scenes, rounding with the largest shift to two
// decimals, the lead-in and fitted signatures when present. A list of only the non-zero dropped
// kinds follows, then unstorable texts and the size warning.
std::string TSmfImportReport::Text() const {
    std::string t = "SMFファイルから音符" + std::to_string(notes) + "個、シーケンサトラック" + std::to_string(tracks) + "個を読み込みました。";
    if (harmony.scaleScenes || harmony.chordScenes)
        t += "\nスケールシーン" + std::to_string(harmony.scaleScenes) + "個、コードシーン" + std::to_string(harmony.chordScenes) + "個を置きました。";
    if (movedNotes) {
        char shift[32];
        std::snprintf(shift, sizeof shift, "%.2f", maxShift);
        t += "\n" + std::to_string(movedNotes) + "個の音符の位置か長さを四分音符48ティックに丸めました（最大" + shift + "ティック）。";
    }
    if (leadIn)
        t += "\n曲が弱起で始まるため、先頭に" + std::to_string(leadIn) + "ティックの休みを置いて小節線を音楽に合わせました。";
    if (fittedSignatures)
        t += "\nソングにない拍子" + std::to_string(fittedSignatures) + "個を同じ長さの小節にしました（" + firstFitted + "）。";
    std::string dropped;
    auto add = [&](int n, const std::string& what) {
        if (n) dropped += "\n  " + what + ": " + std::to_string(n);
    };
    add(otherControllers, "ほかのコントロールチェンジ");
    add(lateSetup, "最初の音符より後の音色と初期値");
    add(aftertouch, "アフタータッチ");
    add(sysex, "SysEx");
    add(channelsWithoutNotes, "音符のないチャンネルのメッセージ");
    // The limits shown are those of a default TSmfLimits.
    add(notesBeyondLimit, "上限（音符" + std::to_string(TSmfLimits{}.maxNotes) + "個）を越えた音符");
    add(messagesBeyondLimit, "上限（メッセージ" + std::to_string(TSmfLimits{}.maxMessages) + "個）を越えたメッセージ");
    add(notesBeyondEnd, "ソングの長さの上限（" + std::to_string(SongMaxMeasures) + "小節）を越えた音符");
    add(textsNotPlaced, "空いたステップのないテキスト");
    add(lyrics, "歌詞");
    if (!dropped.empty()) t += "\n読み込まなかったもの:" + dropped;
    if (unstorableTexts)
        t += "\nソングファイルに保存できない文字を含むテキストとトラック名" + std::to_string(unstorableTexts) +
             "個は、保存するとその文字が「?」になります。";
    if (!tooLarge.empty()) t += "\n" + tooLarge;
    return t;
}

std::optional<TSongFileNotice> TSmfImportResult::ReportNotice() const {
    if (!report.anythingToSay()) return std::nullopt;
    return TSongFileNotice{report.Text(), SongMessageCaption};
}

// Recognises the names buildTracks makes for unnamed tracks: the prefix and digits, optionally
// followed by " ch" and digits, and nothing more.
bool IsUnnamedSmfTrack(const std::string& name) {
    if (name.rfind(kUnnamedTrack, 0) != 0) return false;
    std::size_t at = kUnnamedTrack.size();
    auto digits = [&] {
        const std::size_t from = at;
        while (at < name.size() && std::isdigit(static_cast<unsigned char>(name[at]))) ++at;
        return at > from;
    };
    if (!digits()) return false;
    if (at == name.size()) return true;
    if (name.compare(at, 3, " ch") != 0) return false;
    at += 3;
    return digits() && at == name.size();
}

bool IsSmfFileName(const std::string& path) {
    // Case-insensitive suffix test; ext is given in lowercase.
    auto endsWith = [&](const std::string& ext) {
        if (path.size() < ext.size()) return false;
        for (size_t i = 0; i < ext.size(); ++i)
            if (std::tolower(static_cast<unsigned char>(path[path.size() - ext.size() + i])) != ext[i]) return false;
        return true;
    };
    return endsWith(".mid") || endsWith(".midi");
}

TSmfImportResult ImportSmf(std::string_view bytes, const TSmfImportOptions& options, const TToneLookup* tones) {
    TSmfReadResult read = ReadSmf(bytes, options.limits);
    // A read failure gives no song, only an error notice carrying the reader's message.
    if (!read.file) return {nullptr, errorNotice(read.error), {}};
    return ImportSmfParsed(*read.file, options, tones);
}

TSmfImportResult ImportSmfFile(const std::string& path, const TSmfImportOptions& options, const TToneLookup* tones) {
    TSmfReadResult read = ReadSmfFile(path, options.limits);
    if (!read.file) return {nullptr, errorNotice(read.error), {}};
    return ImportSmfParsed(*read.file, options, tones);
}

TSmfImportResult ImportSmfParsed(const TSmfFile& file, const TSmfImportOptions& options, const TToneLookup* tones) {
    auto song = std::make_unique<TSong>();
    TSmfImportResult r;
    // The builder writes into the new song and into the result's report.
    TSongBuilder(file, options, tones, *song, r.report).Build();
    // An empty string when the song is not too large.
    r.report.tooLarge = SongFileTooLarge(*song).value_or("");
    r.song = std::move(song);
    return r;
}
