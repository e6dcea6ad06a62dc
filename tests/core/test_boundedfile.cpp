// Reading files that are not what they claim to be: every reader of the program's files (song,
// phrase, Standard MIDI File) refuses a FIFO, a device, a folder and a file past its bound before
// reading a byte, and reads nothing after a header that is not its own.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "FifoWatchdog.h"
#include "ToneFolder.h"
#include "exchange/Tsmfreader.h"
#include "model/Tphrase.h"
#include "model/Tphrasefile.h"
#include "platform/Tboundedfile.h"
#include "song/Tsong.h"
#include "song/Tsongfile.h"

namespace {

// The bytes this process has read through read(2) and its kind so far.
long long bytesRead() {
    std::ifstream io("/proc/self/io");
    std::string key;
    long long value = 0;
    while (io >> key >> value)
        if (key == "rchar:") return value;
    return -1;
}

// A file of `size` bytes that starts with `head` and holds no blocks after it.
std::string sparseFile(const ToneFolder& dir, const std::string& name, const std::string& head, long long size) {
    const std::string path = dir.WriteBytes(name, head);
    EXPECT_EQ(::truncate(path.c_str(), size), 0);
    return path;
}

// Each reader answers its message for a path.
struct Reader {
    const char* name;
    long long bound;
    std::function<std::string(const std::string& path)> message;
};

const Reader kReaders[] = {
    {"song", SongFileMaxBytes,
     [](const std::string& path) {
         const TSongReadResult r = ReadSongFile(path, nullptr);
         return r.error ? r.error->text : std::string("read");
     }},
    {"song into the open song", SongFileMaxBytes,
     [](const std::string& path) {
         TSong song;
         const TSongReadResult r = LoadSongFile(path, song, nullptr);
         return r.error ? r.error->text : std::string("read");
     }},
    {"phrase", PhraseFileMaxBytes,
     [](const std::string& path) {
         TSong song;
         TPhrase phrase(&song, TPhrase::TypePhrase);
         const TPhraseFileResult r = ReadPhraseFile(path, phrase, nullptr);
         return r.notice ? r.notice->text : std::string("read");
     }},
    {"smf", kSmfMaxFileBytes,
     [](const std::string& path) {
         const TSmfReadResult r = ReadSmfFile(path);
         return r.file ? std::string("read") : r.error;
     }},
};

std::string expected(const Reader& reader, const std::string& path, const char* what) {
    const std::string name = reader.name[0] == 'p' ? std::filesystem::path(path).filename().string() : path;
    const std::string kind = what;
    if (reader.name[1] == 'm') {
        if (kind == "unreadable") return "ファイルを読み込めません";
        if (kind == "large") return "SMFファイルが大きすぎます（256MBまで）";
        return "SMFファイルではありません（MThdヘッダがありません）";
    }
    if (kind == "unreadable") return "[" + name + "]が読めませんでした。";
    if (kind == "large") return "[" + name + "]が大きすぎます（256MBまで）。";
    return "ファイル形式が異なります";
}

// The reading of a FIFO without a writer answers at once.
TEST(BoundedFile, AFifoIsRefusedWithoutWaitingForAWriter) {
    ToneFolder dir;
    const FifoWatchdog fifo(dir.File("fifo.QVSong"));
    ASSERT_TRUE(fifo.Made());
    for (const Reader& reader : kReaders)
        EXPECT_EQ(reader.message(fifo.Path()), expected(reader, fifo.Path(), "unreadable")) << reader.name;
    EXPECT_FALSE(fifo.Released()) << "a reader waited on the FIFO";
}

// A device that never ends, a folder, a file past the bound: refused before a byte is read.
TEST(BoundedFile, DevicesFoldersAndFilesPastTheBoundAreRefusedBeforeReading) {
    ToneFolder dir;
    std::filesystem::create_directory(dir.File("folder.mid"));
    for (const Reader& reader : kReaders) {
        const std::string large = sparseFile(dir, "large.QVSong", "Quintavard 001\r\n", reader.bound + 1);
        const std::string cases[][2] = {
            {"/dev/zero", "unreadable"},
            {"/dev/urandom", "unreadable"},
            {dir.File("folder.mid"), "unreadable"},
            {large, "large"},
        };
        for (const auto& [path, kind] : cases) {
            const long long before = bytesRead();
            EXPECT_EQ(reader.message(path), expected(reader, path, kind.c_str())) << reader.name << " " << path;
            EXPECT_LT(bytesRead() - before, 4096) << reader.name << " " << path;
        }
    }
}

// A file whose first line (first bytes) is not the reader's own: nothing after it is read.
TEST(BoundedFile, NothingAfterAWrongHeaderIsRead) {
    ToneFolder dir;
    const long long size = 64LL << 20;
    const std::string heads[] = {"MThd is not our header\r\n", "Quintavard 001\r\n", std::string(300, 'Q') + "\r\n"};
    for (const Reader& reader : kReaders) {
        for (const std::string& head : heads) {
            // The SMF reader's own header is "MThd" and six bytes; the others' "Quintavard 001".
            const bool ours = (reader.name[1] == 'm') == (head.rfind("MThd", 0) == 0) && head.size() < 300;
            if (ours) continue;
            const std::string path = sparseFile(dir, "wrong.bin", head, size);
            const long long before = bytesRead();
            EXPECT_EQ(reader.message(path), expected(reader, path, "wrong")) << reader.name << " " << head.substr(0, 20);
            EXPECT_LT(bytesRead() - before, 4096) << reader.name << " " << head.substr(0, 20);
        }
    }
}

TEST(BoundedFile, ReadsAWholeFileWhoseHeadPassesAndSaysWhatFailed) {
    ToneFolder dir;
    const TFileHead line{14, true, [](std::string_view l) { return l == "Quintavard 001"; }};
    std::string bytes = "left over";
    const std::string body = "Quintavard 001\r\n" + std::string(200000, 'x') + "\r\nend\r\n";
    EXPECT_EQ(ReadBoundedFile(dir.WriteBytes("a", body), 1 << 20, line, bytes), TBoundedRead::Read);
    EXPECT_EQ(bytes, body);
    // A file exactly at the bound is read; its first line may end with LF alone or the file itself.
    EXPECT_EQ(ReadBoundedFile(dir.WriteBytes("b", "Quintavard 001\nabc"), 18, line, bytes), TBoundedRead::Read);
    EXPECT_EQ(bytes, "Quintavard 001\nabc");
    EXPECT_EQ(ReadBoundedFile(dir.WriteBytes("c", "Quintavard 001"), 14, line, bytes), TBoundedRead::Read);
    EXPECT_EQ(ReadBoundedFile(dir.File("c"), 13, line, bytes), TBoundedRead::TooLarge);
    // A first line longer than the head's bytes is refused, whatever it starts with.
    EXPECT_EQ(ReadBoundedFile(dir.WriteBytes("d", "Quintavard 0011\r\n"), 100, line, bytes), TBoundedRead::WrongHead);
    EXPECT_EQ(ReadBoundedFile(dir.File("none"), 100, line, bytes), TBoundedRead::Missing);
    EXPECT_EQ(ReadBoundedFile(dir.File("none/a"), 100, line, bytes), TBoundedRead::Missing);
    EXPECT_EQ(ReadBoundedFile(dir.File("a/b"), 100, line, bytes), TBoundedRead::Missing);
    EXPECT_EQ(ReadBoundedFile("/dev/null", 100, line, bytes), TBoundedRead::NotRegular);
    if (::geteuid() != 0) {
        ::chmod(dir.File("a").c_str(), 0);
        EXPECT_EQ(ReadBoundedFile(dir.File("a"), 1 << 20, line, bytes), TBoundedRead::Unreadable);
    }
    // A binary head is the first bytes, however few the file has.
    const TFileHead binary{4, false, [](std::string_view b) { return b == "MThd" || b.empty(); }};
    EXPECT_EQ(ReadBoundedFile(dir.WriteBytes("e", "MThd\n\1\2"), 100, binary, bytes), TBoundedRead::Read);
    EXPECT_EQ(bytes, "MThd\n\1\2");
    EXPECT_EQ(ReadBoundedFile(dir.WriteBytes("f", ""), 100, binary, bytes), TBoundedRead::Read);
    EXPECT_EQ(ReadBoundedFile(dir.WriteBytes("g", "MTh"), 100, binary, bytes), TBoundedRead::WrongHead);
}

}  // namespace
