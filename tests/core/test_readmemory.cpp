// Memory that runs out while a file is read fails the reading: it is never taken for a bad line of
// the file, and what was built so far is not used. This program replaces the global allocator so
// that any single allocation above a limit fails as it would on a machine out of memory.
//
// The replacement pairs operator new with free(); the compiler, seeing both inlined, takes the pair
// for a mismatch.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <sstream>
#include <string>

#include "model/Tphrase.h"
#include "model/Tphrasefile.h"
#include "model/Tphrasetext.h"
#include "song/Tsong.h"
#include "song/Tsongfile.h"

namespace {

std::atomic<std::size_t> gLargestAllocation{SIZE_MAX};

// Allocations above `bytes` fail while it lives.
class MemoryLimit {
public:
    explicit MemoryLimit(std::size_t bytes) { gLargestAllocation = bytes; }
    ~MemoryLimit() { gLargestAllocation = SIZE_MAX; }
    MemoryLimit(const MemoryLimit&) = delete;
    MemoryLimit& operator=(const MemoryLimit&) = delete;
};

}  // namespace

void* operator new(std::size_t size) {
    if (size > gLargestAllocation.load(std::memory_order_relaxed)) throw std::bad_alloc();
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

constexpr std::size_t kLimit = 1 << 20;

// A song whose Length is inside every bound but whose lists take more than the limit.
const std::string kLongSong = "Quintavard 001\r\nSongEditor\r\nBeginSong\r\nArrangerTrack \"a\",1,0,0\r\nLength " +
                              std::to_string(SongMaxSteps) + "\r\nEndSong\r\n";

TEST(ReadingOutOfMemory, ASongThatDoesNotFitIsNotReadAtAll) {
    const TSongFileNotice noMemory{"メモリが足りないため、ソングを読み込めませんでした。", "エラー"};
    // Without the limit the file reads whole.
    ASSERT_EQ(Text2Song(kLongSong, nullptr).song->getStepCount(), SongMaxSteps);
    {
        const MemoryLimit limit(kLimit);
        const TSongReadResult text = Text2Song(kLongSong, nullptr);
        EXPECT_EQ(text.song, nullptr);
        EXPECT_EQ(text.error, noMemory);
        EXPECT_EQ(text.skippedCount, 0);
    }
    std::istringstream in(kLongSong);
    const MemoryLimit limit(kLimit);
    const TSongReadResult file = ReadSongFile(in, nullptr);
    EXPECT_EQ(file.song, nullptr);
    EXPECT_EQ(file.error, noMemory);
}

// Inside a phrase block of a song, and in a phrase file, alike.
TEST(ReadingOutOfMemory, APhraseThatDoesNotFitIsNotReadAtAll) {
    std::string body = "MeasureCnt 200\r\nTimes 16,4\r\nRollHeight 128\r\n";
    for (int i = 0; i < 150000; ++i) body += "Note " + std::to_string(i / 2) + "," + std::to_string(i % 2) + ",12,96\r\n";
    const std::string song = "Quintavard 001\r\nSongEditor\r\nBeginSong\r\nPhrase 0\r\nBeginPhrase\r\n" + body +
                             "EndPhrase\r\nEndSong\r\n";
    const std::string file = "Quintavard 001\r\nPhraseEditor\r\nBeginPhrase\r\n" + body + "EndPhrase\r\n";
    {
        const MemoryLimit limit(kLimit);
        const TSongReadResult r = Text2Song(song, nullptr);
        EXPECT_EQ(r.song, nullptr);
        ASSERT_TRUE(r.error);
        EXPECT_EQ(r.error->text, "メモリが足りないため、ソングを読み込めませんでした。");
    }
    TSong owner;
    TPhrase phrase(&owner, TPhrase::TypePhrase);
    phrase.SetName("before");
    std::istringstream in(file);
    const MemoryLimit limit(kLimit);
    const TPhraseFileResult r = ReadPhraseFile(in, phrase, nullptr);
    EXPECT_EQ(r.status, TPhraseFileStatus::CannotRead);
    EXPECT_EQ(r.notice, (TPhraseFileNotice{PhraseFileNoMemory, PhraseFileErrorCaption}));
    EXPECT_EQ(phrase.GetNoteTrack().Count(), 0);
}

TEST(ReadingOutOfMemory, Text2PhraseLetsTheFailureThrough) {
    TSong owner;
    TPhrase phrase(&owner, TPhrase::TypePhrase);
    const std::string name = "Name \"" + std::string(2 * kLimit, 'n') + "\"\r\n";
    const MemoryLimit limit(kLimit);
    std::vector<int> skipped;
    skipped.reserve(4);
    EXPECT_THROW(Text2Phrase(phrase, name, nullptr, &skipped), std::bad_alloc);
    EXPECT_TRUE(skipped.empty());
}

}  // namespace
