// The song-file reader on any bytes: no crash; it answers a song or a message, never both; a song
// it read writes a file that reads back whole and writes the same bytes again.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "FuzzSupport.h"
#include "song/Tsong.h"
#include "song/Tsongfile.h"

namespace {

TSongReadResult readBytes(const std::string& bytes) {
    std::istringstream in(bytes);
    return ReadSongFile(in, nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QuietNotices();
    const TSongReadResult r = readBytes(std::string(reinterpret_cast<const char*>(data), size));
    FUZZ_CHECK(r.song == nullptr ? r.error.has_value() : !r.error.has_value());
    FUZZ_CHECK((r.skippedCount == 0) == !r.SkippedNotice().has_value());
    if (!r.song) return 0;

    // Normalise once through the writer (long lines are cut there), then the file form is stable.
    const TSongReadResult once = readBytes(SongFileBytes(*r.song));
    FUZZ_CHECK(once.song != nullptr);
    const std::string bytes = SongFileBytes(*once.song);
    const TSongReadResult back = readBytes(bytes);
    FUZZ_CHECK(back.song != nullptr);
    FUZZ_CHECK(back.skippedCount == 0);
    FUZZ_CHECK(SongFileBytes(*back.song) == bytes);
    return 0;
}
