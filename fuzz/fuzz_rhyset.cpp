// The default rhythm set reader on any bytes.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "FuzzSupport.h"
#include "play/Tsynthes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QuietNotices();
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    TRhythmSet set;
    TSynthes::LoadRhySet(set, in, "Init.QVRhySet");
    // Each slot from 0 to Count - 1 is read back after the load, whether or not the file's bytes
    // filled it.
    for (int i = 0; i < TRhythmSet::Count; ++i) set.getTone(i);
    return 0;
}
