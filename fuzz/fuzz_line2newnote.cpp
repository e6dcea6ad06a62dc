// Line2NewNote on any line, for a short phrase of each type: a note that comes back fits the
// phrase; anything else is none or a kind-2 error.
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
    // The phrase type is 1 to 3 from the first byte.
    const int type = 1 + data[0] % 3;
    TPhrase p(&song, type);
    // The roll height is 1 to 128 from the second byte.
    p.SetRollHeight(static_cast<int16_t>(1 + data[1] % 128));
    // The numerator is 1 to 16; the first byte's top bit picks a denominator of 8 over 4.
    p.StoreTimes(static_cast<int8_t>(1 + data[0] / 3 % 16), data[0] & 0x80 ? 8 : 4);
    // The offset is the signed second byte times 7, from -896 to 889.
    const int offset = static_cast<int8_t>(data[1]) * 7;
    const std::string line(reinterpret_cast<const char*>(data + 2), size - 2);
    try {
        if (const auto note = Line2NewNote(p, line, offset)) {
            FUZZ_CHECK(note->position >= 0);
            const int end = type == TPhrase::TypeSequence ? 24 * song.getTotalEighths()
                                                          : p.MeasureTicks() * p.GetMeasureCnt();
            FUZZ_CHECK(note->position < end);
            FUZZ_CHECK(note->row >= 0 && note->row < p.GetRollHeight());
            FUZZ_CHECK(note->length > 0);
            FUZZ_CHECK(note->velocity >= 1 && note->velocity <= 127);
            // Writing the note back as a line and reading it at offset 0 must give the same note.
            FUZZ_CHECK(Line2NewNote(p, Note2Line(*note), 0) == note);
        }
    } catch (const TQvErr& e) {
        // Any other exception, or a TQvErr of another kind or place, aborts the run.
        FUZZ_CHECK(e.Kind() == 2 && e.Location() == "Line2NewNote");
    }
    return 0;
}
