// The melodic tone-file reader on any bytes.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "FuzzSupport.h"
#include "play/Tsynthes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QuietNotices();
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    TSynthes db;
    db.LoadMelTon(in, "fuzz.QVMelTon");
    // The database starts empty, so loading a single tone file may add at most one module.
    FUZZ_CHECK(db.getSynthCount() <= 1);
    if (const TSynth* s = db.getSynth(0)) {
        for (int i = 0; i < s->MelodyTones.getToneCount(); ++i) {
            const TMelodyTone* t = s->MelodyTones.getTone(i);
            // Looking a tone up by its own bank and program must not answer an index later than
            // its own, though an earlier duplicate may answer first.
            FUZZ_CHECK(s->MelodyTones.findTone(t->BankMSB, t->BankLSB, t->ProgramNumber) <= i);
        }
        db.FindToneName(0, 0, 0);
    }
    return 0;
}
