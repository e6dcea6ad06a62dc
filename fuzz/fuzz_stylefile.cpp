// The style-file reader on any bytes: no crash; it answers a style or a message, never both; a style
// it read writes a file that reads back whole and writes the same bytes again.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "FuzzSupport.h"
#include "song/Tstyle.h"

namespace {

TStyleReadResult readBytes(const std::string& bytes) {
    std::istringstream in(bytes);
    return ReadStyleFile(in, nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QuietNotices();
    const TStyleReadResult r = readBytes(std::string(reinterpret_cast<const char*>(data), size));
    FUZZ_CHECK(r.style == nullptr ? !r.error.empty() : r.error.empty());
    if (!r.style) return 0;

    // Normalise once through the writer (long lines are cut there), then the file form is stable.
    const TStyleReadResult once = readBytes(StyleFileBytes(*r.style));
    FUZZ_CHECK(once.style != nullptr);
    const std::string bytes = StyleFileBytes(*once.style);
    const TStyleReadResult back = readBytes(bytes);
    FUZZ_CHECK(back.style != nullptr);
    FUZZ_CHECK(back.skippedCount == 0);
    FUZZ_CHECK(StyleFileBytes(*back.style) == bytes);
    return 0;
}
