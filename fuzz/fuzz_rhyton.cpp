// The rhythm kit-file reader on any bytes, twice into one database: the second file joins the
// module the first one made when they name the same module.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "FuzzSupport.h"
#include "play/Tsynthes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QuietNotices();
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    TSynthes db;
    std::istringstream first(bytes);
    db.LoadRhyTon(first, "a.QVRhyTon");
    const int modules = db.getSynthCount();
    std::istringstream second(bytes);
    db.LoadRhyTon(second, "b.QVRhyTon");
    FUZZ_CHECK(db.getSynthCount() == modules);
    if (modules == 1) FUZZ_CHECK(db.getSynth(0)->RhythmKits.getKitCount() == 2);
    return 0;
}
