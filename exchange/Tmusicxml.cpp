/*
 * Turns a song's played events into MusicXML text. partsOf pairs note-ons with their releases into
 * one note list per sending track. measuresOf lays out measures with their time and key signatures
 * far enough to hold every note. marksOf gathers tempo, text and chord-symbol directions per
 * measure for the first part. musicXmlOfSong then quantises each part, picks its clef, finds
 * chromatic motion, lays the notes out in voices and writes every measure, spelling pitches
 * through TSpellingCache and the Tmusicxmlharmony functions. Measures are rebuilt once if
 * quantised notes reach past the sounding end, and the marks are made only after that so they fall
 * into the final measures.
 */
#include "exchange/Tmusicxml.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <deque>
#include <map>
#include <set>
#include <string_view>
#include <vector>

#include "exchange/Tmusicxmlharmony.h"
#include "exchange/Tmusicxmlinstruments.h"
#include "exchange/Tmusicxmllayout.h"
#include "exchange/Tsmfimport.h"
#include "model/Tmidilimits.h"
#include "platform/Tatomicfile.h"
#include "play/Tsongevents.h"
#include "song/Tsong.h"

namespace {

constexpr std::array<const char*, 7> kSteps = {"C", "D", "E", "F", "G", "A", "B"};
// Indexed by piece.value.type; each entry is half the length of the one before.
constexpr std::array<const char*, 8> kTypes = {"whole", "half", "quarter", "eighth", "16th", "32nd", "64th", "128th"};

// Text content or an attribute value: markup characters escaped, characters XML 1.0 forbids dropped.
void putEscaped(std::string& out, const std::string& text) {
    for (char ch : text) {
        const unsigned char c = static_cast<unsigned char>(ch);
        switch (ch) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        default:
            // Bytes from 0x80 up pass this test unchanged, so multi-byte UTF-8 text keeps its
            // characters.
            if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') break;
            out += ch;
        }
    }
}

void putInt(std::string& out, long v) { out += std::to_string(v); }

void putElement(std::string& out, const char* name, long v) {
    out += '<';
    out += name;
    out += '>';
    putInt(out, v);
    out += "</";
    out += name;
    out += '>';
}

// One part per track that sends; partsOf fills every field but octaveUp and motion, which
// musicXmlOfSong and findMotion set later.
struct TPart {
    std::size_t track;
    std::string name;
    uint8_t channel;
    // partsOf starts this at -1 to mean no program change seen yet, so the first one found wins,
    // and sets 0 if none came.
    int program = 0;
    bool drums;
    // In the order partsOf closes them: notes by the tick of their release, then notes still
    // sounding at the end, key by key.
    std::vector<TMxNote> notes;
    std::set<uint8_t> drumKeys;
    bool octaveUp = false;  // written an octave above what sounds (keys below 12 have no octave 0)
    // Only steps of +1 or -1 are stored; putNote looks a note up by its start and key and hands
    // the step to mxSpell.
    std::map<std::pair<int32_t, uint8_t>, int8_t> motion;  // (start, key): semitone step to the next note

    // The track's name, unless nobody named it: then the drums or the General MIDI program.
    std::string Name() const {
        // Any of the three checks failing falls back to a generic name, so a track keeping the
        // default phrase name is still called by its instrument.
        if (!name.empty() && name != kDefaultPhraseName && !IsUnnamedSmfTrack(name)) return name;
        return drums ? "Drums" : mxProgramName(program);
    }
};

// A clef: sign, line, octave change (treble-8 is G 2 -1).
struct TClef {
    const char* sign;
    int line;
    int octave;
};

// The clef whose staff the part's notes leave least: treble or bass, unless alto, treble-8 or
// bass-8 holds every note without a ledger line where those two do not.
TClef clefOf(const std::vector<TMxNote>& notes, int program, bool octaveUp) {
    // The letter each pitch class is written on, so d below counts diatonic steps from key 0.
    static constexpr std::array<int, 12> kLetter = {0, 0, 1, 1, 2, 3, 3, 4, 4, 5, 5, 6};
    // Bottom lines as diatonic steps from C-1: E4, G2, F3, E3 (treble-8), G1 (bass-8).
    struct TCandidate {
        TClef clef;
        int bottom;
        long ledgers = 0;
    };
    std::array<TCandidate, 5> c = {{{{"G", 2, 0}, 5 * 7 + 2}, {{"F", 4, 0}, 3 * 7 + 4}, {{"C", 3, 0}, 4 * 7 + 3},
                                    {{"G", 2, -1}, 4 * 7 + 2}, {{"F", 4, -1}, 2 * 7 + 4}}};
    if (notes.empty()) return c[0].clef;
    for (const TMxNote& n : notes) {
        const int key = n.key + (octaveUp ? 12 : 0);
        // Middle C (key 60) gives d = 5 * 7 + 0 = 35.
        const int d = key / 12 * 7 + kLetter[static_cast<std::size_t>(key % 12)];
        for (TCandidate& k : c) {
            // A step just below the bottom line or just above the top line (bottom + 8) is free;
            // further out, every two steps add a ledger. Middle C (d = 35) costs one ledger on
            // treble ((37 - 35) / 2) and one on bass ((35 - 25 - 8) / 2).
            if (d < k.bottom - 1) k.ledgers += (k.bottom - d) / 2;
            if (d > k.bottom + 9) k.ledgers += (d - k.bottom - 8) / 2;
        }
    }
    // The other three clefs are tried only when neither treble nor bass fits without ledgers, and
    // only one that then needs none is taken.
    if (c[0].ledgers > 0 && c[1].ledgers > 0) {
        // Guitars, voices and tenor saxophones read treble-8 before alto.
        const bool tenor = (program >= 24 && program <= 31) || (program >= 52 && program <= 54) || program == 66;
        for (int i : tenor ? std::array<int, 3>{3, 2, 4} : std::array<int, 3>{2, 3, 4}) {
            if (c[static_cast<std::size_t>(i)].ledgers == 0) return c[static_cast<std::size_t>(i)].clef;
        }
    }
    // On equal ledger counts treble wins; an empty part also gets treble.
    return c[1].ledgers < c[0].ledgers ? c[1].clef : c[0].clef;
}

// For each note, the step to the note after it in the part (the notes starting where it ends, or
// next after that), else from the note before it: +1 when it leads up by a semitone, -1 down, 0.
void findMotion(TPart& part) {
    // Keys grouped by onset tick, in tick order, so lower_bound finds the next onset and std::prev
    // the one before.
    std::map<int32_t, std::vector<uint8_t>> at;
    for (const TMxNote& n : part.notes) at[n.start].push_back(n.key);
    auto has = [](const std::vector<uint8_t>& keys, int key) { return std::find(keys.begin(), keys.end(), key) != keys.end(); };
    for (const TMxNote& n : part.notes) {
        int8_t m = 0;
        // The first onset at or after the note's end; a zero-length note looks at onsets after its
        // own start instead of its own group.
        auto next = at.lower_bound(n.start + std::max(n.length, 1));
        if (next != at.end()) m = has(next->second, n.key + 1) ? 1 : has(next->second, n.key - 1) ? -1 : 0;
        auto here = at.find(n.start);
        // here always exists, since every note's start was put in at; begin() is the first onset,
        // which has no onset before it.
        if (m == 0 && here != at.begin()) {
            const auto& before = std::prev(here)->second;
            // The sign gives the direction of the line through this note: coming up from key - 1
            // is +1 like leading up to key + 1, so in C major F then F# makes F# a sharp, and G
            // then Gb makes Gb a flat.
            m = has(before, n.key - 1) ? 1 : has(before, n.key + 1) ? -1 : 0;
        }
        // Two notes with the same start and key share one entry; the later one's step replaces the
        // earlier.
        if (m != 0) part.motion[{n.start, n.key}] = m;
    }
}

struct TMeasureInfo {
    int32_t start;
    int32_t length;
    int numerator;
    int denominator;
    TMxKeySig key;
};

// Something placed at an offset of a measure in the first part, before its notes.
struct TMark {
    int32_t offset;
    int rank;  // at one offset: tempo, text, chord symbol
    std::string xml;
};

// Builds one part per sending track, its notes and General MIDI program, and raises *lastEnd to
// the furthest end of any note with a length.
std::vector<TPart> partsOf(const TSongEvents& e, int32_t* lastEnd) {
    std::vector<TPart> parts;
    std::vector<int> partOf(e.tracks.size(), -1);
    for (std::size_t i = 0; i < e.tracks.size(); ++i) {
        if (!e.tracks[i].sends) continue;
        partOf[i] = static_cast<int>(parts.size());
        parts.push_back({i, e.tracks[i].name, e.tracks[i].channel, -1, e.tracks[i].channel == kDrumChannel, {}, {}, false, {}});
    }
    // Setup messages are read before the events, so a program set up front wins over program
    // changes played later.
    for (const TSongTrackSetup& s : e.setup) {
        if (partOf[s.track] < 0) continue;
        for (uint32_t m : s.msgs) {
            TPart& p = parts[static_cast<std::size_t>(partOf[s.track])];
            // The status byte sits in the low byte of the message and the first data byte in the
            // next.
            if ((m & 0xF0) == 0xC0 && p.program < 0) p.program = static_cast<int>((m >> 8) & 0x7F);
        }
    }
    // Notes: each release ends the earliest sounding note of its key; what still sounds ends
    // where play ends (its last message).
    int32_t end = 0;
    // For each part and key, the ticks and velocities of note-ons not yet released, oldest first.
    std::vector<std::array<std::deque<std::pair<int32_t, uint8_t>>, 128>> sounding(parts.size());
    for (const TSongEvent& ev : e.events) {
        if (ev.cls == TSongEvent::Tempo) continue;
        // end is taken over every non-tempo event, before the send check, so tracks without a part
        // still set where hanging notes end.
        end = std::max(end, ev.tick);
        if (partOf[ev.track] < 0) continue;
        const std::size_t pi = static_cast<std::size_t>(partOf[ev.track]);
        TPart& p = parts[pi];
        const uint8_t status = ev.msg & 0xF0;
        const uint8_t key = (ev.msg >> 8) & 0x7F;
        const uint8_t velocity = (ev.msg >> 16) & 0x7F;
        if (status == 0xC0 && p.program < 0) p.program = key;
        if (status == 0x90 && velocity > 0) {
            sounding[pi][key].push_back({ev.tick, velocity});
        } else if (status == 0x80 || status == 0x90) {
            auto& q = sounding[pi][key];
            if (q.empty()) continue;
            p.notes.push_back({q.front().first, ev.tick - q.front().first, key, q.front().second});
            q.pop_front();
        }
    }
    for (std::size_t pi = 0; pi < parts.size(); ++pi) {
        for (int key = 0; key < 128; ++key) {
            for (const auto& [tick, velocity] : sounding[pi][static_cast<std::size_t>(key)]) {
                // A note still sounding runs to end; one started on the last event's tick gets
                // length 0.
                parts[pi].notes.push_back({tick, end - tick, static_cast<uint8_t>(key), velocity});
            }
        }
        for (const TMxNote& n : parts[pi].notes) {
            if (parts[pi].drums) parts[pi].drumKeys.insert(n.key);
            // Zero-length notes do not move lastEnd.
            if (n.length > 0) *lastEnd = std::max(*lastEnd, n.start + n.length);
        }
        if (parts[pi].program < 0) parts[pi].program = 0;
    }
    return parts;
}

// Example: 4 song measures of 192 ticks and lastEnd 1000 give 6 measures, the fifth and sixth
// repeating the fourth and starting at 768 and 960.
std::vector<TMeasureInfo> measuresOf(const TSong& song, int32_t lastEnd) {
    std::vector<TMeasureInfo> out;
    int32_t tick = 0;
    TMeasure last;
    for (int i = 0; i < song.getMeasureCount() || tick < lastEnd; ++i) {
        // Past the song's own measures the last one is repeated until tick reaches lastEnd.
        const TMeasure m = i < song.getMeasureCount() ? song.getMeasure(i) : last;
        last = m;
        // Each measure takes the key of the scale in force at its first step, so a scale change
        // inside a measure shows from the next one.
        const TScaleScene& scale = song.getScaleInForce(tick / kTicksPerStep);
        out.push_back({tick, m.getTicks(), m.getNumerator(), m.getDenominator(),
                       mxKeyOfScale(scale.getID(), scale.getRootID(), scale.getBits())});
        tick += m.getTicks();
    }
    return out;
}

// The measure holding a tick, or -1 past the last.
int measureAt(const std::vector<TMeasureInfo>& measures, int32_t tick) {
    // With measures at 0 and 192, each 192 long, tick 200 gives 1, and tick 400 gives -1 since it
    // lies past 192 + 192.
    auto it = std::upper_bound(measures.begin(), measures.end(), tick, [](int32_t t, const TMeasureInfo& m) { return t < m.start; });
    if (it == measures.begin()) return -1;
    --it;
    return tick < it->start + it->length ? static_cast<int>(it - measures.begin()) : -1;
}

// The sound element carries the tempo for playback, and the metronome shows it as quarter notes
// per minute.
std::string metronome(int tempo, const char* words = nullptr) {
    std::string x = "<direction placement=\"above\"><direction-type><metronome><beat-unit>quarter</beat-unit>";
    putElement(x, "per-minute", tempo);
    x += "</metronome></direction-type>";
    if (words) {
        x += "<direction-type><words>";
        x += words;
        x += "</words></direction-type>";
    }
    x += "<sound tempo=\"";
    putInt(x, tempo);
    x += "\"/></direction>";
    return x;
}

// A tempo change inside a ramp: heard, not printed.
std::string silentTempo(int tempo) { return "<sound tempo=\"" + std::to_string(tempo) + "\"/>"; }

struct TTempoMark {
    int32_t tick;
    std::string xml;
};

// The tempo as a player reads it: a change to the tempo in force is none; a ramp (three or more
// changes in one direction, each within a measure of 4/4 of the one before) is a mark at its first
// change with "accel." or "rit." and a mark at its last, the changes between heard only.
std::vector<TTempoMark> tempoMarks(const TSongEvents& e) {
    // Tempo changes in tick order, each differing from the one before, starting with the song's
    // start tempo at tick 0.
    std::vector<std::pair<int32_t, int>> changes{{0, e.startTempo}};
    for (const TSongEvent& ev : e.events) {
        if (ev.cls != TSongEvent::Tempo) continue;
        const int bpm = static_cast<int>(ev.msg);
        // Several changes at one tick keep only the last, and a change to the tempo already in
        // force is skipped.
        if (changes.back().first == ev.tick) changes.back().second = bpm;
        else if (changes.back().second != bpm) changes.push_back({ev.tick, bpm});
    }
    // Tick 0 always gets a printed tempo.
    std::vector<TTempoMark> out{{0, metronome(changes[0].second)}};
    for (std::size_t i = 1; i < changes.size();) {
        // A run's direction is set by its first change against the tempo before it.
        const int dir = changes[i].second > changes[i - 1].second ? 1 : -1;
        std::size_t j = i;
        // 4 * kTicksPerQuarter is one 4/4 measure, measured from the previous change in the run,
        // and every step must keep the direction.
        while (j + 1 < changes.size() && changes[j + 1].first - changes[j].first <= 4 * kTicksPerQuarter &&
               (changes[j + 1].second - changes[j].second) * dir > 0) {
            ++j;
        }
        // Example with quarters of 48 ticks: 120 at 0, then 110 at 192, 100 at 384 and 90 at 576
        // make a run from i = 1 to j = 3, so 110 is printed with "rit.", 100 is only heard and 90
        // is printed plain.
        if (j - i + 1 >= 3) {
            out.push_back({changes[i].first, metronome(changes[i].second, dir > 0 ? "accel." : "rit.")});
            for (std::size_t k = i + 1; k < j; ++k) out.push_back({changes[k].first, silentTempo(changes[k].second)});
            out.push_back({changes[j].first, metronome(changes[j].second)});
            i = j + 1;
        } else {
            out.push_back({changes[i].first, metronome(changes[i].second)});
            ++i;
        }
    }
    return out;
}

// Builds a harmony element for a chord, spelling its root and bass in the key of the measure it
// falls in.
std::string harmony(const TChordScene& chord, const TMxKeySig& key) {
    const uint16_t bits = chord.getBits();
    const TMxChordKind& kind = mxChordKind(chord.getID());
    const TMxPitch root = mxSpellChordRoot(chord.getRootID(), bits, key);
    std::string x = "<harmony><root><root-step>";
    x += kSteps[static_cast<std::size_t>(root.step)];
    x += "</root-step>";
    if (root.alter != 0) putElement(x, "root-alter", root.alter);
    x += "</root><kind text=\"";
    putEscaped(x, kind.text);
    x += "\">";
    x += kind.kind;
    x += "</kind>";
    // -1 when the shift leaves the root in the bass, and then no bass element is written.
    const int bass = mxChordBass(chord.getRootID(), bits, chord.getShift());
    if (bass >= 0) {
        // 60 only gives mxSpell a key in the right pitch class; only the step and alter of the
        // result are used.
        const TMxPitch b = mxSpell(bass + 60, key, {chord.getRootID(), bits});
        x += "<bass><bass-step>";
        x += kSteps[static_cast<std::size_t>(b.step)];
        x += "</bass-step>";
        if (b.alter != 0) putElement(x, "bass-alter", b.alter);
        x += "</bass>";
    }
    // Degree entries with value 0 are skipped.
    for (const TMxDegree& d : kind.degrees) {
        if (d.value == 0) continue;
        x += "<degree>";
        putElement(x, "degree-value", d.value);
        putElement(x, "degree-alter", d.alter);
        x += "<degree-type>";
        x += d.type;
        x += "</degree-type></degree>";
    }
    x += "</harmony>";
    return x;
}

// The marks of each measure, placed by tick and sorted by offset, then by rank (tempo 0, text 1,
// chord 2); marks at ticks outside every measure are dropped.
std::vector<std::vector<TMark>> marksOf(const TSong& song, const TSongEvents& e, const std::vector<TMeasureInfo>& measures) {
    std::vector<std::vector<TMark>> marks(measures.size());
    auto place = [&](int32_t tick, int rank, std::string xml) {
        const int m = measureAt(measures, tick);
        if (m >= 0) marks[static_cast<std::size_t>(m)].push_back({tick - measures[static_cast<std::size_t>(m)].start, rank, std::move(xml)});
    };
    for (TTempoMark& mark : tempoMarks(e)) place(mark.tick, 0, std::move(mark.xml));
    for (int step = 0; step < song.getStepCount(); ++step) {
        if (const auto text = song.getText(step)) {
            std::string x = "<direction placement=\"above\"><direction-type><words>";
            putEscaped(x, *text);
            x += "</words></direction-type></direction>";
            place(step * kTicksPerStep, 1, std::move(x));
        }
    }
    const TChordProgress& chords = song.getChordProgress();
    for (int step = 0; step < chords.getStepCount(); ++step) {
        const TChordScene* chord = chords.getSceneAt(step);
        if (!chord) continue;
        const int m = measureAt(measures, step * kTicksPerStep);
        // The key is taken from the measure holding the chord's step, which is the measure place
        // then files it under.
        if (m >= 0) place(step * kTicksPerStep, 2, harmony(*chord, measures[static_cast<std::size_t>(m)].key));
    }
    for (auto& list : marks) {
        // stable_sort keeps marks of equal offset and rank in the order they were placed.
        std::stable_sort(list.begin(), list.end(), [](const TMark& a, const TMark& b) {
            return a.offset != b.offset ? a.offset < b.offset : a.rank < b.rank;
        });
    }
    return marks;
}

// Part 0 and key 35 give "P1-I36"; pitched parts always use key 0, "P1-I1".
std::string instrumentId(std::size_t part, int key) { return "P" + std::to_string(part + 1) + "-I" + std::to_string(key + 1); }

// Lists each part; drum parts name one instrument per drum key they use, so their notes can point
// at it by instrumentId.
void putPartList(std::string& x, const std::vector<TPart>& parts) {
    x += "  <part-list>\n";
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const TPart& p = parts[i];
        const std::string name = p.Name();
        x += "    <score-part id=\"P" + std::to_string(i + 1) + "\"><part-name>";
        putEscaped(x, name);
        x += "</part-name>";
        std::vector<int> keys;
        if (p.drums) keys.assign(p.drumKeys.begin(), p.drumKeys.end());
        // A pitched part, or a drum part with no notes, gets one instrument named after the part.
        if (keys.empty()) keys.push_back(-1);
        for (int k : keys) {
            x += "<score-instrument id=\"" + instrumentId(i, k < 0 ? 0 : k) + "\"><instrument-name>";
            if (k < 0) putEscaped(x, name);
            else if (const char* drum = mxDrum(k).name) x += drum;
            else x += "Key " + std::to_string(k);
            x += "</instrument-name></score-instrument>";
        }
        for (int k : keys) {
            x += "<midi-instrument id=\"" + instrumentId(i, k < 0 ? 0 : k) + "\">";
            // MusicXML counts channels, programs and unpitched keys from 1, hence each + 1.
            putElement(x, "midi-channel", p.channel + 1);
            putElement(x, "midi-program", p.program + 1);
            if (k >= 0) putElement(x, "midi-unpitched", k + 1);
            x += "</midi-instrument>";
        }
        x += "</score-part>\n";
    }
    x += "  </part-list>\n";
}

// A drum part as drummers read it: the hands (stems up) in the upper voices, the feet (bass drums,
// pedal hi-hat; stems down) in the voices after them.
std::vector<TMxMeasure> drumLayout(std::vector<TMxNote> notes, const std::vector<int32_t>& lengths) {
    std::vector<TMxNote> feet;
    // Moves every foot note out of notes into feet, leaving only the hands for the first layout.
    std::erase_if(notes, [&feet](const TMxNote& n) {
        if (!mxDrumIsFoot(n.key)) return false;
        feet.push_back(n);
        return true;
    });
    std::vector<TMxMeasure> layout = mxLayout(std::move(notes), lengths);
    if (feet.empty()) return layout;
    std::vector<TMxMeasure> lower = mxLayout(std::move(feet), lengths);
    // The highest hand voice over the whole part, at least 1, so a foot voice has the same number
    // in every measure.
    int upperVoices = 1;
    for (const TMxMeasure& m : layout) {
        for (const TMxVoice& v : m.voices) upperVoices = std::max(upperVoices, v.number);
    }
    for (std::size_t i = 0; i < layout.size(); ++i) {
        // Both layouts come from the same lengths, and measure i of the feet is appended to
        // measure i of the hands.
        for (TMxVoice& v : lower[i].voices) {
            v.number += upperVoices;
            layout[i].voices.push_back(std::move(v));
        }
    }
    return layout;
}

// The mode is written from k.minor, the signature itself only from fifths.
void putKey(std::string& x, const TMxKeySig& k) {
    x += "<key>";
    putElement(x, "fifths", k.fifths);
    x += k.minor ? "<mode>minor</mode>" : "<mode>major</mode>";
    x += "</key>";
}

// Spellings of the twelve pitch classes in the last key and chord asked for (neighbouring notes
// mostly share them), and the dynamics text of each velocity.
class TSpellingCache {
public:
    // Each velocity's dynamics value is velocity / 0.9 with two decimals: 90 gives "100.00", 64
    // gives "71.11".
    TSpellingCache() {
        for (int v = 0; v < 128; ++v) {
            char buf[32];
            std::snprintf(buf, sizeof buf, "%.2f", v / 0.9);  // percent of forte (velocity 90)
            dynamics_[static_cast<std::size_t>(v)] = buf;
        }
    }
    TMxPitch Spell(int midiKey, const TMxKeySig& key, const TMxChordContext& chord) {
        // All twelve spellings are recomputed only when the key or the chord's root or bits change
        // from the last call.
        if (!valid_ || !(key == key_) || chord.root != chord_.root || chord.bits != chord_.bits) {
            key_ = key;
            chord_ = chord;
            valid_ = true;
            for (int pc = 0; pc < 12; ++pc) classes_[static_cast<std::size_t>(pc)] = mxSpell(60 + pc, key, chord);
        }
        TMxPitch p = classes_[static_cast<std::size_t>(midiKey % 12)];
        // midiKey - 60 - midiKey % 12 is a whole number of octaves from the cached spelling near
        // key 60: key 50 (pitch class 2) gives (50 - 60 - 2) / 12 = -1.
        p.octave += (midiKey - 60 - midiKey % 12) / 12;
        return p;
    }
    // The mask keeps the index inside the 128 strings.
    const std::string& Dynamics(uint8_t velocity) const { return dynamics_[velocity & 0x7F]; }

private:
    bool valid_ = false;
    TMxKeySig key_;
    TMxChordContext chord_;
    std::array<TMxPitch, 12> classes_{};
    std::array<std::string, 128> dynamics_;
};

void putNote(std::string& x, TSpellingCache& spelling, const TMxPiece& piece, const TMxKey* key, bool chordMember, int voice, const TPart& part,
             std::size_t partIndex, const TSong& song, const std::vector<TMeasureInfo>& measures, int measure) {
    // Rests carry no dynamics attribute.
    if (key) {
        x += "<note dynamics=\"";
        x += spelling.Dynamics(key->velocity);
        x += "\">";
    } else {
        x += "<note>";
    }
    if (chordMember) x += "<chord/>";
    if (!key) {
        x += piece.wholeMeasure ? "<rest measure=\"yes\"/>" : "<rest/>";
    } else if (part.drums) {
        const TMxDrum d = mxDrum(key->key);
        x += "<unpitched><display-step>";
        x += kSteps[static_cast<std::size_t>(d.step)];
        x += "</display-step>";
        putElement(x, "display-octave", d.octave);
        x += "</unpitched>";
    } else {
        // Key and chord are taken at piece.noteStart, the tick findMotion keyed its entries by; if
        // that tick lies outside every measure, the key of the measure being written is used.
        const int at = measureAt(measures, piece.noteStart);
        const TMxKeySig& ks = measures[static_cast<std::size_t>(at >= 0 ? at : measure)].key;
        const TChordScene& chord = song.getChordInForce(piece.noteStart / kTicksPerStep);
        const TMxChordContext context{chord.getRootID(), chord.getBits()};
        // A note with a stored step is spelled by mxSpell directly, bypassing the cache, whose
        // spellings hold only for key and chord.
        const auto motion = part.motion.find({piece.noteStart, key->key});
        // Raised an octave when the part is written octave up, so the spelled octave matches the
        // transposed staff.
        const int written = key->key + (part.octaveUp ? 12 : 0);
        const TMxPitch p = motion != part.motion.end() ? mxSpell(written, ks, context, motion->second) : spelling.Spell(written, ks, context);
        x += "<pitch><step>";
        x += kSteps[static_cast<std::size_t>(p.step)];
        x += "</step>";
        if (p.alter != 0) putElement(x, "alter", p.alter);
        putElement(x, "octave", p.octave);
        x += "</pitch>";
    }
    // Durations are in song ticks, matching the divisions written in the first measure.
    putElement(x, "duration", piece.value.ticks);
    if (piece.tieStop) x += "<tie type=\"stop\"/>";
    // A piece in the middle of a tied note gets both a stop and a start.
    if (piece.tieStart) x += "<tie type=\"start\"/>";
    // Points the drum note at the score-instrument putPartList made for its key.
    if (key && part.drums) x += "<instrument id=\"" + instrumentId(partIndex, key->key) + "\"/>";
    putElement(x, "voice", voice);
    // A whole-measure rest has no type, dots or time modification.
    if (!piece.wholeMeasure) {
        x += "<type>";
        x += kTypes[piece.value.type];
        x += "</type>";
        for (int d = 0; d < piece.value.dots; ++d) x += "<dot/>";
        if (piece.value.triplet) x += "<time-modification><actual-notes>3</actual-notes><normal-notes>2</normal-notes></time-modification>";
    }
    if (key && part.drums) {
        // Feet stems down and hands up, matching the voices drumLayout gave them.
        x += mxDrumIsFoot(key->key) ? "<stem>down</stem>" : "<stem>up</stem>";
        const char* head = mxDrum(key->key).notehead;
        if (std::string_view(head) != "normal") {
            x += "<notehead>";
            x += head;
            x += "</notehead>";
        }
    }
    // Only the first key of a chord carries the tuplet bracket; ties are written on every key.
    const bool tuplet = piece.tuplet != TMxPiece::NoTuplet && !chordMember;
    if (piece.tieStop || piece.tieStart || tuplet) {
        x += "<notations>";
        if (piece.tieStop) x += "<tied type=\"stop\"/>";
        if (piece.tieStart) x += "<tied type=\"start\"/>";
        if (!chordMember && (piece.tuplet & TMxPiece::TupletStart)) x += "<tuplet type=\"start\" bracket=\"yes\"/>";
        if (!chordMember && (piece.tuplet & TMxPiece::TupletStop)) x += "<tuplet type=\"stop\"/>";
        x += "</notations>";
    }
    x += "</note>\n";
}

}  // namespace

// Steps in order: parts and notes, measures to the sounding end, quantising, measures again if
// quantised notes reach further, then marks, which need the final measures.
std::string musicXmlOfSong(const TSong& song, const TSongEvents& e) {
    int32_t lastEnd = 0;
    std::vector<TPart> parts = partsOf(e, &lastEnd);
    // The placeholder has no name, so Name() gives the name of program 0.
    if (parts.empty()) parts.push_back({0, "", 0, 0, false, {}, {}, false, {}});  // a score holds at least one part
    std::vector<TMeasureInfo> measures = measuresOf(song, lastEnd);
    std::vector<int32_t> lengths;
    for (const TMeasureInfo& m : measures) lengths.push_back(m.length);
    // Written lengths may reach a little further than what sounds: measures for them too (the
    // measures before stay as they are, so the starts snapped in them stay).
    int32_t writtenEnd = lastEnd;
    for (TPart& part : parts) {
        mxQuantise(part.notes, lengths);
        // writtenEnd counts every quantised note, zero-length ones included.
        for (const TMxNote& n : part.notes) writtenEnd = std::max(writtenEnd, n.start + n.length);
    }
    if (writtenEnd > lastEnd) {
        measures = measuresOf(song, writtenEnd);
        lengths.clear();
        for (const TMeasureInfo& m : measures) lengths.push_back(m.length);
    }
    const std::vector<std::vector<TMark>> marks = marksOf(song, e, measures);

    TSpellingCache spelling;
    std::string x;
    std::size_t noteCount = 0;
    for (const TPart& p : parts) noteCount += p.notes.size();
    x.reserve(4096 + noteCount * 400 + measures.size() * parts.size() * 200);  // about what a note and a measure take
    x += "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n"
         "<!DOCTYPE score-partwise PUBLIC \"-//Recordare//DTD MusicXML 3.1 Partwise//EN\" "
         "\"http://www.musicxml.org/dtds/partwise.dtd\">\n"
         "<score-partwise version=\"3.1\">\n"
         "  <identification><encoding><software>Quintavard</software></encoding></identification>\n";
    putPartList(x, parts);

    for (std::size_t pi = 0; pi < parts.size(); ++pi) {
        TPart& part = parts[pi];
        // A pitched key below 12 would be spelled in octave -1, so the whole part is written an
        // octave up, and the transpose element below makes it sound an octave lower.
        part.octaveUp = !part.drums && std::any_of(part.notes.begin(), part.notes.end(), [](const TMxNote& n) { return n.key < 12; });
        const TClef clef = clefOf(part.notes, part.program, part.octaveUp);
        // part.notes is moved into the layout on the next line, so octaveUp, the clef and the
        // motion must be worked out before it.
        if (!part.drums) findMotion(part);
        const std::vector<TMxMeasure> layout = part.drums ? drumLayout(std::move(part.notes), lengths) : mxLayout(std::move(part.notes), lengths);
        x += "  <part id=\"P" + std::to_string(pi + 1) + "\">\n";
        for (std::size_t mi = 0; mi < layout.size(); ++mi) {
            const TMeasureInfo& info = measures[mi];
            x += "    <measure number=\"" + std::to_string(mi + 1) + "\">\n";
            const bool newTime = mi == 0 || info.numerator != measures[mi - 1].numerator || info.denominator != measures[mi - 1].denominator;
            // Only fifths are compared: a change between relative major and minor keeps the same
            // signature and writes no new key.
            const bool newKey = !part.drums && (mi == 0 || info.key.fifths != measures[mi - 1].key.fifths);  // the signature a reader sees
            if (mi == 0 || newTime || newKey) {
                x += "<attributes>";
                if (mi == 0) putElement(x, "divisions", kTicksPerQuarter);
                if (newKey) putKey(x, info.key);
                if (newTime) {
                    x += "<time>";
                    putElement(x, "beats", info.numerator);
                    putElement(x, "beat-type", info.denominator);
                    x += "</time>";
                }
                if (mi == 0 && part.drums) x += "<clef><sign>percussion</sign></clef>";
                if (mi == 0 && !part.drums) {
                    x += "<clef><sign>";
                    x += clef.sign;
                    x += "</sign>";
                    putElement(x, "line", clef.line);
                    if (clef.octave != 0) putElement(x, "clef-octave-change", clef.octave);
                    x += "</clef>";
                    if (part.octaveUp) x += "<transpose><diatonic>0</diatonic><chromatic>0</chromatic><octave-change>-1</octave-change></transpose>";
                }
                x += "</attributes>\n";
            }
            // Only the first part carries tempo, text and chord marks.
            if (pi == 0) {
                int32_t at = 0;
                for (const TMark& mark : marks[mi]) {
                    // Marks take no time, so forward moves the cursor to each new offset: marks at
                    // 0 and 96 give one forward of 96 after the first mark.
                    if (mark.offset > at) {
                        x += "<forward>";
                        putElement(x, "duration", mark.offset - at);
                        x += "</forward>\n";
                        at = mark.offset;
                    }
                    x += mark.xml;
                    x += '\n';
                }
                // Back to the measure's start so the part's notes begin at offset 0.
                if (at > 0) {
                    x += "<backup>";
                    putElement(x, "duration", at);
                    x += "</backup>\n";
                }
            }
            const TMxMeasure& m = layout[mi];
            for (std::size_t vi = 0; vi < m.voices.size(); ++vi) {
                const TMxVoice& voice = m.voices[vi];
                // Each voice after the first starts over at the measure's start; backing up
                // m.length gets there when the voice before filled the measure.
                if (vi > 0) {
                    x += "<backup>";
                    putElement(x, "duration", m.length);
                    x += "</backup>\n";
                }
                for (const TMxPiece& piece : voice.pieces) {
                    if (piece.keys.empty()) {
                        putNote(x, spelling, piece, nullptr, false, voice.number, part, pi, song, measures, static_cast<int>(mi));
                        continue;
                    }
                    // The first key of a piece is written plainly and the rest with a chord
                    // element, so they share its time.
                    for (std::size_t k = 0; k < piece.keys.size(); ++k) {
                        putNote(x, spelling, piece, &piece.keys[k], k > 0, voice.number, part, pi, song, measures, static_cast<int>(mi));
                    }
                }
            }
            x += "    </measure>\n";
        }
        x += "  </part>\n";
    }
    x += "</score-partwise>\n";
    return x;
}

// Events are built from the song itself, so the score holds what the song plays.
std::string musicXmlOfSong(const TSong& song) { return musicXmlOfSong(song, buildSongEvents(song, 0)); }

std::optional<std::string> WriteSongMusicXml(const std::string& path, const TSong& song) {
    std::string why;
    // The failure reason from WriteFileAtomically is handed back as is.
    if (!WriteFileAtomically(path, musicXmlOfSong(song), &why)) return why;
    return std::nullopt;
}
