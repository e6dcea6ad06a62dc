// A song's events built from a song file of any bytes. A model error (TQvErr) is a normal outcome;
// anything else must hold: the events are in tick order inside the song, no message carries a data
// byte of 0x80 or more, there are no more of them than a bound linear in the song's length (no
// instance of a looping phrase reaches into the next one), and playing from a later tick sends the
// same control changes and tempo changes from there on.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "model/Tphrase.h"
#include "model/Tqverr.h"
#include "play/Tsongevents.h"
#include "song/Tsong.h"
#include "song/Tsongfile.h"

namespace {

// Songs whose events could exceed this many are not built here: their count grows with the song's
// length times its tracks, which a few lines can make large.
constexpr int64_t kMostEvents = int64_t{1} << 21;

struct TPhraseCounts {
    int64_t phrases = 0;
    int64_t mostNotes = 0;  // of one phrase
};

TPhraseCounts countPhrases(const TSong& song) {
    TPhraseCounts c;
    const auto take = [&c](const TPhrase* p) {
        if (!p) return;
        ++c.phrases;
        c.mostNotes = std::max(c.mostNotes, static_cast<int64_t>(p->GetNoteTrack().size()));
    };
    for (int n = 0; n < TSong::kLibraryEnd; ++n) take(song.GetPhrase(n));
    for (int n = TSong::kRhythmBase; n < TSong::kRhythmEnd; ++n) take(song.GetPhrase(n));
    for (int i = 0; i < song.getSequencerTrackCount(); ++i) take(song.getSequencerTrack(i)->GetPhrase());
    return c;
}

// The most events a track can send over `ticks` ticks when no phrase has more than `notes` notes.
// Spans and the instances in them do not overlap: at most one control change per kind and tick (and
// one tempo change), one span set-up of at most 21 messages per step, and per note and instance
// (there are at most two instances per step, a measure lasting one step or more) a start and a
// release at the instance's start and at each step where a scene splits it.
int64_t mostEventsOfATrack(int64_t ticks, int64_t notes) {
    const int64_t steps = ticks / 24 + 1;
    return 6 * ticks + 21 * steps + 2 * notes * (2 * steps + steps) + 2 * notes;
}

void checkDataBytes(uint32_t packed) { FUZZ_CHECK((packed & 0x8000u) == 0 && (packed & 0x800000u) == 0); }

// The control changes and tempo changes at or after a tick, in sending order.
std::vector<TSongEvent> changesFrom(const TSongEvents& e, int tick) {
    std::vector<TSongEvent> out;
    for (const TSongEvent& ev : e.events) {
        if (ev.cls == TSongEvent::Controller && ev.tick >= tick) out.push_back(ev);
        if (ev.cls == TSongEvent::Tempo && ev.tick > tick) out.push_back(ev);
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QuietNotices();
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    const TSongReadResult r = ReadSongFile(in, nullptr);
    if (!r.song) return 0;
    const TSong& song = *r.song;

    const int64_t ticks = int64_t{24} * song.getTotalEighths();
    const int64_t tracks = song.getSequencerTrackCount() + song.getArrangerTrackCount() + song.getRhythmTrackCount();
    const TPhraseCounts counts = countPhrases(song);
    const int64_t bound = tracks * mostEventsOfATrack(ticks, counts.mostNotes);
    // A phrase's control changes are expanded once for the whole build, up to a span's length.
    if (bound + counts.phrases * 6 * ticks > kMostEvents) return 0;

    try {
        const TSongEvents whole = buildSongEvents(song, 0);
        FUZZ_CHECK(whole.songEnd == ticks);
        FUZZ_CHECK(static_cast<int64_t>(whole.events.size()) <= bound);
        int32_t last = 0;
        for (const TSongEvent& e : whole.events) {
            FUZZ_CHECK(e.tick >= last && e.tick <= whole.songEnd);
            if (e.cls == TSongEvent::Controller || e.cls == TSongEvent::Start) FUZZ_CHECK(e.tick < whole.songEnd);
            if (e.cls != TSongEvent::Tempo) checkDataBytes(e.msg);
            last = e.tick;
        }
        for (const TSongTrackSetup& s : whole.setup)
            for (uint32_t msg : s.msgs) checkDataBytes(msg);

        // A start tick taken from the input, anywhere up to just past the end.
        const int start = static_cast<int>((size * 7919u) % static_cast<uint64_t>(ticks + 2));
        const TSongEvents later = buildSongEvents(song, start);
        FUZZ_CHECK(changesFrom(later, start) == changesFrom(whole, start));
        for (const TSongEvent& e : later.events) FUZZ_CHECK(e.tick >= start);
    } catch (const TQvErr&) {
        // A scene naming no table entry, and the like: the model's own error.
    }
    return 0;
}
