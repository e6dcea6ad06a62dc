#include "exchange/Tmusicxml.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <deque>
#include <map>
#include <set>
#include <vector>

#include "exchange/Tmusicxmlharmony.h"
#include "exchange/Tmusicxmllayout.h"
#include "platform/Tatomicfile.h"
#include "play/Tsongevents.h"
#include "song/Tsong.h"

namespace {

constexpr int kDrumChannel = 9;
constexpr std::array<const char*, 7> kSteps = {"C", "D", "E", "F", "G", "A", "B"};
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

struct TPart {
    std::size_t track;
    std::string name;
    uint8_t channel;
    int program = 0;
    bool drums;
    std::vector<TMxNote> notes;
    std::set<uint8_t> drumKeys;
};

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

std::vector<TPart> partsOf(const TSongEvents& e, int32_t* lastEnd) {
    std::vector<TPart> parts;
    std::vector<int> partOf(e.tracks.size(), -1);
    for (std::size_t i = 0; i < e.tracks.size(); ++i) {
        if (!e.tracks[i].sends) continue;
        partOf[i] = static_cast<int>(parts.size());
        parts.push_back({i, e.tracks[i].name, e.tracks[i].channel, -1, e.tracks[i].channel == kDrumChannel, {}, {}});
    }
    for (const TSongTrackSetup& s : e.setup) {
        if (partOf[s.track] < 0) continue;
        for (uint32_t m : s.msgs) {
            TPart& p = parts[static_cast<std::size_t>(partOf[s.track])];
            if ((m & 0xF0) == 0xC0 && p.program < 0) p.program = static_cast<int>((m >> 8) & 0x7F);
        }
    }
    // Notes: each release ends the earliest sounding note of its key; what still sounds ends
    // where play ends (its last message).
    int32_t end = 0;
    std::vector<std::array<std::deque<std::pair<int32_t, uint8_t>>, 128>> sounding(parts.size());
    for (const TSongEvent& ev : e.events) {
        if (ev.cls == TSongEvent::Tempo) continue;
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
                parts[pi].notes.push_back({tick, end - tick, static_cast<uint8_t>(key), velocity});
            }
        }
        for (const TMxNote& n : parts[pi].notes) {
            if (parts[pi].drums) parts[pi].drumKeys.insert(n.key);
            if (n.length > 0) *lastEnd = std::max(*lastEnd, n.start + n.length);
        }
        if (parts[pi].program < 0) parts[pi].program = 0;
    }
    return parts;
}

std::vector<TMeasureInfo> measuresOf(const TSong& song, int32_t lastEnd) {
    std::vector<TMeasureInfo> out;
    int32_t tick = 0;
    TMeasure last;
    for (int i = 0; i < song.getMeasureCount() || tick < lastEnd; ++i) {
        const TMeasure m = i < song.getMeasureCount() ? song.getMeasure(i) : last;
        last = m;
        const TScaleScene& scale = song.getScaleInForce(tick / kTicksPerStep);
        out.push_back({tick, m.getTicks(), m.getNumerator(), m.getDenominator(),
                       mxKeyOfScale(scale.getID(), scale.getRootID(), scale.getBits())});
        tick += m.getTicks();
    }
    return out;
}

// The measure holding a tick, or -1 past the last.
int measureAt(const std::vector<TMeasureInfo>& measures, int32_t tick) {
    auto it = std::upper_bound(measures.begin(), measures.end(), tick, [](int32_t t, const TMeasureInfo& m) { return t < m.start; });
    if (it == measures.begin()) return -1;
    --it;
    return tick < it->start + it->length ? static_cast<int>(it - measures.begin()) : -1;
}

std::string metronome(int tempo) {
    std::string x = "<direction placement=\"above\"><direction-type><metronome><beat-unit>quarter</beat-unit>";
    putElement(x, "per-minute", tempo);
    x += "</metronome></direction-type><sound tempo=\"";
    putInt(x, tempo);
    x += "\"/></direction>";
    return x;
}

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
    const int bass = mxChordBass(chord.getRootID(), bits, chord.getShift());
    if (bass >= 0) {
        const TMxPitch b = mxSpell(bass + 60, key, {chord.getRootID(), bits});
        x += "<bass><bass-step>";
        x += kSteps[static_cast<std::size_t>(b.step)];
        x += "</bass-step>";
        if (b.alter != 0) putElement(x, "bass-alter", b.alter);
        x += "</bass>";
    }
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

std::vector<std::vector<TMark>> marksOf(const TSong& song, const TSongEvents& e, const std::vector<TMeasureInfo>& measures) {
    std::vector<std::vector<TMark>> marks(measures.size());
    auto place = [&](int32_t tick, int rank, std::string xml) {
        const int m = measureAt(measures, tick);
        if (m >= 0) marks[static_cast<std::size_t>(m)].push_back({tick - measures[static_cast<std::size_t>(m)].start, rank, std::move(xml)});
    };
    place(0, 0, metronome(e.startTempo));
    for (const TSongEvent& ev : e.events) {
        if (ev.cls == TSongEvent::Tempo) place(ev.tick, 0, metronome(static_cast<int>(ev.msg)));
    }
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
        if (m >= 0) place(step * kTicksPerStep, 2, harmony(*chord, measures[static_cast<std::size_t>(m)].key));
    }
    for (auto& list : marks) {
        std::stable_sort(list.begin(), list.end(), [](const TMark& a, const TMark& b) {
            return a.offset != b.offset ? a.offset < b.offset : a.rank < b.rank;
        });
    }
    return marks;
}

std::string instrumentId(std::size_t part, int key) { return "P" + std::to_string(part + 1) + "-I" + std::to_string(key + 1); }

void putPartList(std::string& x, const std::vector<TPart>& parts) {
    x += "  <part-list>\n";
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const TPart& p = parts[i];
        const std::string name = p.name.empty() ? "Track " + std::to_string(i + 1) : p.name;
        x += "    <score-part id=\"P" + std::to_string(i + 1) + "\"><part-name>";
        putEscaped(x, name);
        x += "</part-name>";
        std::vector<int> keys;
        if (p.drums) keys.assign(p.drumKeys.begin(), p.drumKeys.end());
        if (keys.empty()) keys.push_back(-1);
        for (int k : keys) {
            x += "<score-instrument id=\"" + instrumentId(i, k < 0 ? 0 : k) + "\"><instrument-name>";
            if (k < 0) putEscaped(x, name);
            else x += "Key " + std::to_string(k);
            x += "</instrument-name></score-instrument>";
        }
        for (int k : keys) {
            x += "<midi-instrument id=\"" + instrumentId(i, k < 0 ? 0 : k) + "\">";
            putElement(x, "midi-channel", p.channel + 1);
            putElement(x, "midi-program", p.program + 1);
            if (k >= 0) putElement(x, "midi-unpitched", k + 1);
            x += "</midi-instrument>";
        }
        x += "</score-part>\n";
    }
    x += "  </part-list>\n";
}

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
    TSpellingCache() {
        for (int v = 0; v < 128; ++v) {
            char buf[32];
            std::snprintf(buf, sizeof buf, "%.2f", v / 0.9);  // percent of forte (velocity 90)
            dynamics_[static_cast<std::size_t>(v)] = buf;
        }
    }
    TMxPitch Spell(int midiKey, const TMxKeySig& key, const TMxChordContext& chord) {
        if (!valid_ || !(key == key_) || chord.root != chord_.root || chord.bits != chord_.bits) {
            key_ = key;
            chord_ = chord;
            valid_ = true;
            for (int pc = 0; pc < 12; ++pc) classes_[static_cast<std::size_t>(pc)] = mxSpell(60 + pc, key, chord);
        }
        TMxPitch p = classes_[static_cast<std::size_t>(midiKey % 12)];
        p.octave += (midiKey - 60 - midiKey % 12) / 12;
        return p;
    }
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
        const TMxPitch p = mxSpell(key->key, TMxKeySig{}, {});
        x += "<unpitched><display-step>";
        x += kSteps[static_cast<std::size_t>(p.step)];
        x += "</display-step>";
        putElement(x, "display-octave", p.step >= 2 ? 4 : 5);  // on the staff, E4 to D5, by the key's letter
        x += "</unpitched>";
    } else {
        const int at = measureAt(measures, piece.noteStart);
        const TMxKeySig& ks = measures[static_cast<std::size_t>(at >= 0 ? at : measure)].key;
        const TChordScene& chord = song.getChordInForce(piece.noteStart / kTicksPerStep);
        const TMxPitch p = spelling.Spell(key->key, ks, {chord.getRootID(), chord.getBits()});
        x += "<pitch><step>";
        x += kSteps[static_cast<std::size_t>(p.step)];
        x += "</step>";
        if (p.alter != 0) putElement(x, "alter", p.alter);
        putElement(x, "octave", p.octave);
        x += "</pitch>";
    }
    putElement(x, "duration", piece.value.ticks);
    if (piece.tieStop) x += "<tie type=\"stop\"/>";
    if (piece.tieStart) x += "<tie type=\"start\"/>";
    if (key && part.drums) x += "<instrument id=\"" + instrumentId(partIndex, key->key) + "\"/>";
    putElement(x, "voice", voice);
    if (!piece.wholeMeasure) {
        x += "<type>";
        x += kTypes[piece.value.type];
        x += "</type>";
        for (int d = 0; d < piece.value.dots; ++d) x += "<dot/>";
        if (piece.value.triplet) x += "<time-modification><actual-notes>3</actual-notes><normal-notes>2</normal-notes></time-modification>";
    }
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

std::string musicXmlOfSong(const TSong& song, const TSongEvents& e) {
    int32_t lastEnd = 0;
    std::vector<TPart> parts = partsOf(e, &lastEnd);
    if (parts.empty()) parts.push_back({0, "", 0, 0, false, {}, {}});  // a score holds at least one part
    const std::vector<TMeasureInfo> measures = measuresOf(song, lastEnd);
    const std::vector<std::vector<TMark>> marks = marksOf(song, e, measures);
    std::vector<int32_t> lengths;
    for (const TMeasureInfo& m : measures) lengths.push_back(m.length);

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
        int clefLow = 0;
        for (const TMxNote& n : part.notes) clefLow += n.key < 60 ? 1 : -1;
        const std::vector<TMxMeasure> layout = mxLayout(std::move(part.notes), lengths);
        x += "  <part id=\"P" + std::to_string(pi + 1) + "\">\n";
        for (std::size_t mi = 0; mi < layout.size(); ++mi) {
            const TMeasureInfo& info = measures[mi];
            x += "    <measure number=\"" + std::to_string(mi + 1) + "\">\n";
            const bool newTime = mi == 0 || info.numerator != measures[mi - 1].numerator || info.denominator != measures[mi - 1].denominator;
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
                if (mi == 0) {
                    x += part.drums ? "<clef><sign>percussion</sign></clef>"
                                    : clefLow > 0 ? "<clef><sign>F</sign><line>4</line></clef>" : "<clef><sign>G</sign><line>2</line></clef>";
                }
                x += "</attributes>\n";
            }
            if (pi == 0) {
                int32_t at = 0;
                for (const TMark& mark : marks[mi]) {
                    if (mark.offset > at) {
                        x += "<forward>";
                        putElement(x, "duration", mark.offset - at);
                        x += "</forward>\n";
                        at = mark.offset;
                    }
                    x += mark.xml;
                    x += '\n';
                }
                if (at > 0) {
                    x += "<backup>";
                    putElement(x, "duration", at);
                    x += "</backup>\n";
                }
            }
            const TMxMeasure& m = layout[mi];
            for (std::size_t vi = 0; vi < m.voices.size(); ++vi) {
                const TMxVoice& voice = m.voices[vi];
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

std::string musicXmlOfSong(const TSong& song) { return musicXmlOfSong(song, buildSongEvents(song, 0)); }

std::optional<std::string> WriteSongMusicXml(const std::string& path, const TSong& song) {
    std::string why;
    if (!WriteFileAtomically(path, musicXmlOfSong(song), &why)) return why;
    return std::nullopt;
}
