// Test play's events built from a phrase file of any bytes. A model error (TQvErr) is a normal
// outcome; anything else must hold: controller events lie between the start tick and the
// phrase's sounding end, playing from a later tick sends the same controller events from there
// on with the value in force before it as the start value, and no message carries a data byte
// of 0x80 or more.
#include <cstddef>
#include <cstdint>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "FuzzSupport.h"
#include "model/Tphrase.h"
#include "model/Tphrasefile.h"
#include "model/Tqverr.h"
#include "platform/Tmidisink.h"
#include "play/Tplayeventtrack.h"

namespace {

// Events in a phrase that sounds longer than this are not built here: their count grows with the
// sounding end (a note may hold for two thousand million ticks), which is the event list's design.
constexpr int64_t kLongestSoundingEnd = int64_t{1} << 20;

using Controller = std::tuple<int, int, int>;  // tick, kind, value

std::vector<Controller> controllersFrom(const TPlayEventTrack& events, int fromTick) {
    std::vector<Controller> out;
    for (const TPlayEvent& e : events)
        if (e.kind != TPlayEvent::KindNote && e.tick >= fromTick) out.emplace_back(e.tick, e.kind, e.value);
    return out;
}

void checkDataBytes(uint32_t packed) {
    FUZZ_CHECK((packed & 0x8000u) == 0 && (packed & 0x800000u) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QuietNotices();
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    TPhrase p(&FuzzSong(), TPhrase::TypePhrase);
    if (ReadPhraseFile(in, p, nullptr).status != TPhraseFileStatus::Read) return 0;
    const int64_t end = p.SoundingEnd();
    if (end > kLongestSoundingEnd) return 0;

    try {
        TPlayEventTrack whole;
        buildPlayEvents(p, 0, whole);
        const uint8_t channel = playChannel(p);
        for (const TPlayEvent& e : whole) {
            FUZZ_CHECK(e.tick >= 0);
            if (e.kind != TPlayEvent::KindNote) FUZZ_CHECK(e.tick <= end);
            if (const auto msg = playEventMessage(e, channel)) checkDataBytes(*msg);
        }

        // A start tick taken from the input, anywhere up to just past the end.
        const int start = static_cast<int>((size * 7919u) % static_cast<uint64_t>(end + 2));
        TPlayEventTrack later;
        const TCCStartValues startValues = buildPlayEvents(p, start, later);
        FUZZ_CHECK(controllersFrom(later, 0) == controllersFrom(whole, start));
        std::map<int, int> before;  // kind -> the last value sent before the start
        for (const TPlayEvent& e : whole)
            if (e.kind != TPlayEvent::KindNote && e.kind < 5 && e.tick < start) before[e.kind] = e.value;
        for (const auto& [kind, value] : before) FUZZ_CHECK(startValues[static_cast<std::size_t>(kind)] == value);
        for (const TPlayEvent& e : later) {
            FUZZ_CHECK(e.tick >= start);
            if (e.kind == TPlayEvent::KindNote && e.velocity == 0) FUZZ_CHECK(e.tick > start);
        }
        for (const TSetupStep& step : setupBlock(p, startValues))
            if (step.kind == TSetupStep::Short) checkDataBytes(step.packed);
    } catch (const TQvErr&) {
        // A scene naming no table entry, and the like: the model's own error.
    }
    return 0;
}
