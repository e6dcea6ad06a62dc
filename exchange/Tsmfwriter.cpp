/*
 * Serialises songs and phrases as format-1 Standard MIDI Files. smfContentOfSong and
 * smfContentOfPhrase gather signatures, tempos, markers and per-track messages into a TSmfContent.
 * smfBytes checks the track count and writes the header and a conductor chunk of System On and
 * sorted meta events. It then writes one chunk per track through TChunk, which encodes delta times
 * and appends End of Track. WriteSmf hands those bytes to an atomic file write.
 */
#include "exchange/Tsmfwriter.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "model/Tphrase.h"
#include "model/Tqverr.h"
#include "platform/Tatomicfile.h"
#include "platform/Tmidisink.h"
#include "platform/Tsjis.h"
#include "play/Tsongevents.h"
#include "song/Tsong.h"

namespace {

constexpr uint16_t kDivision = 48;

void put16(std::string& s, uint32_t v) {
    s += static_cast<char>((v >> 8) & 0xFF);
    s += static_cast<char>(v & 0xFF);
}

void put32(std::string& s, uint32_t v) {
    put16(s, v >> 16);
    put16(s, v & 0xFFFF);
}

// Seven bits go in each byte, most significant group first, with the high bit set on every byte
// but the last: 200 becomes 0x81 0x48. A 32-bit value needs at most five bytes.
void putVarLen(std::string& s, uint32_t v) {
    char buf[5];
    int n = 0;
    buf[n++] = static_cast<char>(v & 0x7F);
    while ((v >>= 7) != 0) buf[n++] = static_cast<char>(0x80 | (v & 0x7F));
    while (n > 0) s += buf[--n];
}

// One track chunk being written: events must come in tick order.
class TChunk {
public:
    void Event(int32_t tick, const std::string& bytes) {
        delta(tick);
        body_ += bytes;
    }
    // ShortMsgBytes reports how many of the three bytes the status uses.
    void Short(int32_t tick, uint32_t packed) {
        uint8_t b[3];
        const std::size_t n = ShortMsgBytes(packed, b);
        Event(tick, std::string(reinterpret_cast<const char*>(b), n));
    }
    void Meta(int32_t tick, uint8_t type, const std::string& data) {
        delta(tick);
        body_ += static_cast<char>(0xFF);
        body_ += static_cast<char>(type);
        putVarLen(body_, static_cast<uint32_t>(data.size()));
        body_ += data;
    }
    // End of Track goes at the later of `endTick` and the last event, so its delta is not
    // negative. The chunk length is written only after the body is complete.
    void AppendTo(std::string& file, int32_t endTick) {
        Meta(std::max(endTick, last_), 0x2F, "");
        file += "MTrk";
        put32(file, static_cast<uint32_t>(body_.size()));
        file += body_;
    }

private:
    void delta(int32_t tick) {
        // A tick earlier than the previous event is clamped to it, so such an event lands at the
        // previous tick with delta 0.
        tick = std::max(tick, last_);
        putVarLen(body_, static_cast<uint32_t>(tick - last_));
        last_ = tick;
    }
    std::string body_;
    int32_t last_ = 0;
};

std::string tempoData(int16_t bpm) {
    // Microseconds per quarter note in three big-endian bytes, with a tempo below 1 taken as 1:
    // 120 gives 500000.
    const uint32_t us = static_cast<uint32_t>(std::lround(60000000.0 / std::max<int16_t>(bpm, 1)));
    return std::string{static_cast<char>((us >> 16) & 0xFF), static_cast<char>((us >> 8) & 0xFF), static_cast<char>(us & 0xFF)};
}

std::string signatureData(uint8_t numerator, uint8_t denominator) {
    // Any denominator other than 8 is written as a quarter (power 2). The last byte gives 8
    // thirty-seconds per quarter.
    const char power = denominator == 8 ? 3 : 2;
    const char clocks = denominator == 8 ? 12 : 24;  // MIDI clocks in a beat
    return std::string{static_cast<char>(numerator), power, clocks, 8};
}

int32_t lastTick(const std::vector<TTimedMsg>& events, int32_t from) {
    // The vector is assumed to be in tick order, so its last event is its latest.
    return events.empty() ? from : std::max(from, events.back().tick);
}

}  // namespace

TSmfContent smfContentOfSong(const TSong& song, const TSongEvents& e) {
    TSmfContent c;
    int tick = 0;
    int previous = -1;
    for (int i = 0; i < song.getMeasureCount(); ++i) {
        const TMeasure m = song.getMeasure(i);
        // A signature is emitted only where the measure's times id differs from the previous
        // measure's, at that measure's starting tick.
        if (m.getTimesID() != previous) {
            c.signatures.push_back({tick, static_cast<uint8_t>(m.getNumerator()), static_cast<uint8_t>(m.getDenominator())});
        }
        previous = m.getTimesID();
        tick += m.getTicks();
    }
    c.tempos.push_back({0, e.startTempo});
    for (int step = 0; step < song.getStepCount(); ++step) {
        // A step is 24 ticks at this division, so step 5's text goes at tick 120.
        if (const auto text = song.getText(step)) c.markers.push_back({step * 24, *text});
    }

    // Song tracks that send nothing map to -1 and get no chunk; the others are numbered in order.
    std::vector<int> smfTrackOf(e.tracks.size(), -1);
    for (std::size_t i = 0; i < e.tracks.size(); ++i) {
        if (!e.tracks[i].sends) continue;
        smfTrackOf[i] = static_cast<int>(c.tracks.size());
        c.tracks.push_back({e.tracks[i].name, {}, {}});
    }
    for (const TSongTrackSetup& s : e.setup) {
        if (smfTrackOf[s.track] >= 0) c.tracks[static_cast<std::size_t>(smfTrackOf[s.track])].setup = s.msgs;
    }
    int32_t end = 0;
    for (const TSongEvent& ev : e.events) {
        // Tempo events do not extend `end`, so all notes off follows the last real message.
        if (ev.cls != TSongEvent::Tempo) end = std::max(end, ev.tick);  // play ends after its last message
        if (ev.cls == TSongEvent::Tempo) {
            c.tempos.push_back({ev.tick, static_cast<int16_t>(ev.msg)});
        } else if (smfTrackOf[ev.track] >= 0) {
            c.tracks[static_cast<std::size_t>(smfTrackOf[ev.track])].events.push_back({ev.tick, ev.msg});
        }
    }
    // All notes off where play ends, in the first track of each used channel.
    for (uint8_t ch : e.endChannels) {
        // Only the first sending track on the channel gets the all notes off (controller 123).
        for (std::size_t i = 0; i < e.tracks.size(); ++i) {
            if (smfTrackOf[i] < 0 || e.tracks[i].channel != ch) continue;
            c.tracks[static_cast<std::size_t>(smfTrackOf[i])].events.push_back(
                {end, PackShortMsg(static_cast<uint8_t>(0xB0 | ch), 123, 0)});
            break;
        }
    }
    // The content ends at the song's end, or at the last message when that comes later.
    c.endTick = std::max(end, e.songEnd);
    return c;
}

TSmfContent smfContentOfSong(const TSong& song) { return smfContentOfSong(song, buildSongEvents(song, 0)); }

TSmfContent smfContentOfPhrase(const TPhrase& phrase) {
    const TPlayList list = phrasePlayList(phrase, 0);
    TSmfContent c;
    c.signatures.push_back({0, phrase.GetNumerator(), phrase.GetDenominator()});
    c.tempos.push_back({0, list.tempo});
    TSmfTrack track{phrase.GetName(), {}, {}};
    for (const TSetupStep& s : list.setup) {
        // Only short-message set-up steps can be written; other kinds are left out.
        if (s.kind == TSetupStep::Short) track.setup.push_back(s.packed);
    }
    for (const TTimedMsg& m : list.events) {
        // Empty (zero) messages are skipped.
        if (m.msg != 0) track.events.push_back(m);
    }
    const int32_t end = list.events.empty() ? 0 : list.events.back().tick;
    for (uint8_t ch : list.endChannels) track.events.push_back({end, PackShortMsg(static_cast<uint8_t>(0xB0 | ch), 123, 0)});
    c.tracks.push_back(std::move(track));
    // The phrase length is multiplied in 64 bits before the narrowing cast.
    c.endTick = static_cast<int32_t>(std::max<int64_t>(end, int64_t{phrase.MeasureTicks()} * phrase.GetMeasureCnt()));
    return c;
}

std::optional<std::string> smfContentError(const TSmfContent& c) {
    if (c.tracks.size() <= kSmfMaxTracks) return std::nullopt;
    return "トラックが多すぎます（" + std::to_string(c.tracks.size()) + "トラック）。SMFに書けるのは" +
           std::to_string(kSmfMaxTracks) + "トラックまでです。";
}

std::string smfBytes(const TSmfContent& c) {
    // Refusing here means the 16-bit track count in the header cannot wrap.
    if (const auto why = smfContentError(c)) throw TQvErr("smfBytes", 3, *why);
    std::string file = "MThd";
    put32(file, 6);
    put16(file, 1);
    // The count includes the conductor chunk written first.
    put16(file, static_cast<uint32_t>(c.tracks.size() + 1));
    put16(file, kDivision);

    // The conductor: at one tick the signature, then the tempo, then the marker.
    struct TMeta {
        int32_t tick;
        int rank;
        uint8_t type;
        std::string data;
    };
    std::vector<TMeta> metas;
    for (const auto& s : c.signatures) metas.push_back({s.tick, 0, 0x58, signatureData(s.numerator, s.denominator)});
    for (const auto& t : c.tempos) metas.push_back({t.tick, 1, 0x51, tempoData(t.tempo)});
    for (const auto& m : c.markers) metas.push_back({m.tick, 2, 0x06, Utf8ToSjis(m.text)});
    // At one tick, the rank puts signature before tempo before marker. The stable sort keeps the
    // input order among equal entries.
    std::stable_sort(metas.begin(), metas.end(), [](const TMeta& a, const TMeta& b) {
        return a.tick != b.tick ? a.tick < b.tick : a.rank < b.rank;
    });
    int32_t end = c.endTick;
    // Every chunk ends at the same tick, the latest of endTick and each track's last event.
    for (const TSmfTrack& t : c.tracks) end = lastTick(t.events, end);
    TChunk conductor;
    // General MIDI System On: F0, the length of what follows, then 7E 7F 09 01 F7.
    std::string systemOn(1, static_cast<char>(0xF0));
    // The length counts the bytes after F0, so the F0 at the front of kSystemOn is skipped.
    putVarLen(systemOn, static_cast<uint32_t>(kSystemOn.size() - 1));
    systemOn.append(kSystemOn.begin() + 1, kSystemOn.end());
    conductor.Event(0, systemOn);
    for (const TMeta& m : metas) conductor.Meta(m.tick, m.type, m.data);
    conductor.AppendTo(file, end);

    for (const TSmfTrack& t : c.tracks) {
        TChunk chunk;
        // The name and set-up go at tick 0, before the timed events, so the set-up precedes any
        // note.
        chunk.Meta(0, 0x03, Utf8ToSjis(t.name));
        for (uint32_t m : t.setup) chunk.Short(0, m);
        for (const TTimedMsg& m : t.events) chunk.Short(m.tick, m.msg);
        chunk.AppendTo(file, end);
    }
    return file;
}

std::optional<std::string> WriteSmf(const std::string& path, const TSmfContent& content) {
    if (auto refused = smfContentError(content)) return refused;
    std::string why;
    // smfBytes cannot throw here, because the same check has already passed.
    if (!WriteFileAtomically(path, smfBytes(content), &why)) return why;
    return std::nullopt;
}

std::optional<std::string> WriteSongSmf(const std::string& path, const TSong& song) {
    return WriteSmf(path, smfContentOfSong(song));
}

std::optional<std::string> WritePhraseSmf(const std::string& path, const TPhrase& phrase) {
    return WriteSmf(path, smfContentOfPhrase(phrase));
}
