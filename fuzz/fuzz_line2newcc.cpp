// Line2NewCC on any line: a moment that comes back fits the phrase and has a usable length and
// interval; anything else is none or a kind-2 error.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "model/Tphrase.h"
#include "model/Tphrasetext.h"
#include "model/Tqverr.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    TestPhraseOwner& song = FuzzSong();
    const int type = 1 + data[0] % 3;
    TPhrase p(&song, type);
    p.StoreTimes(static_cast<int8_t>(1 + data[0] / 3 % 16), data[0] & 0x80 ? 8 : 4);
    const int offset = static_cast<int8_t>(data[1]) * 7;
    const std::string line(reinterpret_cast<const char*>(data + 2), size - 2);
    try {
        int16_t kind = 0;
        if (const auto m = Line2NewCC(p, line, offset, &kind)) {
            FUZZ_CHECK(m->position >= 0);
            const int end = type == TPhrase::TypeSequence ? 24 * song.getTotalEighths()
                                                          : p.MeasureTicks() * p.GetMeasureCnt();
            FUZZ_CHECK(m->position < end);
            FUZZ_CHECK(m->type <= 1);
            FUZZ_CHECK(m->length > 0);
            FUZZ_CHECK(m->interval >= 1);
            int16_t again = -1;
            FUZZ_CHECK(Line2NewCC(p, CC2Line(kind, *m), 0, &again) == m && again == kind);
            // A moment that the reader lets through must expand without trouble.
            if (m->length <= 10000) {
                TCCTrack t;
                t.Add(*m);
                FUZZ_CHECK(!t.Expand(int64_t{m->position} + m->length).empty());
            }
        }
    } catch (const TQvErr& e) {
        FUZZ_CHECK(e.Kind() == 2 && e.Location() == "Line2NewCC");
    }
    return 0;
}
