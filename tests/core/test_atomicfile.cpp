/*
 * Tests WriteFileAtomically and TAtomicFile: new files, replacements that keep the old file's
 * permissions, writes through symbolic links (dangling and chained ones included), and refusal of
 * link loops, folders, devices and missing folders. Failures are injected through TAtomicFileOps,
 * which swaps the write, fsync or rename step. Each case checks that the old bytes survive, no
 * temporary file remains and the reason is set. StoppedWriter forks children frozen in their first
 * write so that real leftover temporary files exist for the cleanup test. The full-disk case is
 * skipped where SmallDisk cannot mount.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "SmallDisk.h"
#include "ToneFolder.h"
#include "platform/Tatomicfile.h"

namespace {

namespace fs = std::filesystem;

// Binary mode keeps CR LF pairs exactly as written, so tests can compare line ends byte for byte.
std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Returns bare names, dot files included, so a test can prove no hidden temporary file is left
// beside the target.
std::set<std::string> namesIn(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
    return names;
}

TEST(AtomicFile, WritesNewFilesAndReplacesOldOnesLeavingNothingElse) {
    ToneFolder dir;
    const std::string path = dir.File("song.QVSong");
    // The reason is preset so the next check shows that a successful write leaves it untouched.
    std::string why = "untouched";
    ASSERT_TRUE(WriteFileAtomically(path, "first\r\n", &why));
    EXPECT_EQ(why, "untouched");
    EXPECT_EQ(readBytes(path), "first\r\n");

    ::chmod(path.c_str(), 0640);
    // The mode 0640 was set just before this write, so the check below tells whether the
    // replacement carries over the old file's permissions instead of getting a fresh mode.
    ASSERT_TRUE(WriteFileAtomically(path, "second, longer\r\n"));
    EXPECT_EQ(readBytes(path), "second, longer\r\n");
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // The mask drops the file-type bits and keeps only permission, setuid, setgid and sticky bits.
    EXPECT_EQ(st.st_mode & 07777, 0640u) << "a replaced file keeps its permissions";

    // An empty content is still written, and the single name left shows the temporary file was
    // renamed over the target.
    ASSERT_TRUE(WriteFileAtomically(path, ""));
    EXPECT_EQ(readBytes(path), "");
    EXPECT_EQ(namesIn(dir.Path()), std::set<std::string>{"song.QVSong"});
}

TEST(AtomicFile, ASymbolicLinkStaysALinkAndItsFileIsReplaced) {
    ToneFolder dir;
    fs::create_directory(dir.File("real"));
    const std::string real = dir.File("real/a.QVPhrase");
    dir.WriteBytes("real/a.QVPhrase", "old");
    fs::create_symlink(real, dir.File("link.QVPhrase"));

    // The link points by absolute path into real/, so the check on real/ shows the file there was
    // replaced and no temporary file remains beside it.
    ASSERT_TRUE(WriteFileAtomically(dir.File("link.QVPhrase"), "new"));
    EXPECT_TRUE(fs::is_symlink(dir.File("link.QVPhrase")));
    EXPECT_EQ(readBytes(real), "new");
    EXPECT_EQ(namesIn(dir.File("real")), std::set<std::string>{"a.QVPhrase"});
}

// A link that names no file yet, directly, relatively or through another link, is written
// through: the file it names is made and the link stays a link. A loop of links is refused.
TEST(AtomicFile, ADanglingLinkIsWrittenThroughToTheFileItNames) {
    ToneFolder dir;
    fs::create_directory(dir.File("real"));
    fs::create_symlink(dir.File("real/abs.QVSong"), dir.File("abs.QVSong"));
    // A relative link resolves against the folder holding the link, not the working directory.
    fs::create_symlink("real/rel.QVSong", dir.File("rel.QVSong"));
    // chain.QVSong leads to rel2.QVSong, which leads to real/chained.QVSong: two hops before the
    // missing file.
    fs::create_symlink("rel2.QVSong", dir.File("chain.QVSong"));
    fs::create_symlink("real/chained.QVSong", dir.File("rel2.QVSong"));
    for (const auto& [link, file] : {std::pair{"abs.QVSong", "real/abs.QVSong"}, std::pair{"rel.QVSong", "real/rel.QVSong"},
                                     std::pair{"chain.QVSong", "real/chained.QVSong"}}) {
        SCOPED_TRACE(link);
        std::string why;
        ASSERT_TRUE(WriteFileAtomically(dir.File(link), "bytes", &why)) << why;
        EXPECT_TRUE(fs::is_symlink(dir.File(link)));
        // symlink_status does not follow links, so this proves the created file is regular and not
        // yet another link.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir.File(file))));
        EXPECT_EQ(readBytes(dir.File(file)), "bytes");
    }
    EXPECT_EQ(namesIn(dir.File("real")), (std::set<std::string>{"abs.QVSong", "chained.QVSong", "rel.QVSong"}));

    // loop1 and loop2 name each other, so resolution never reaches a file; the write must fail and
    // leave loop1 a link.
    fs::create_symlink("loop2", dir.File("loop1"));
    fs::create_symlink("loop1", dir.File("loop2"));
    std::string why;
    EXPECT_FALSE(WriteFileAtomically(dir.File("loop1"), "bytes", &why));
    EXPECT_EQ(why, std::string("シンボリックリンクが循環しています"));
    EXPECT_TRUE(fs::is_symlink(dir.File("loop1")));
}

// A failure in any step (the disk filling up part way, the flush, the rename) reports the reason,
// removes the temporary file and leaves the old file byte for byte.
TEST(AtomicFile, AFailingStepKeepsTheOldFile) {
    struct Case {
        const char* name;
        TAtomicFileOps ops;
    };
    // The real system calls; each case swaps exactly one of them.
    const TAtomicFileOps& sys = SystemAtomicFileOps();
    // The first write stores a few bytes, the next finds the disk full.
    auto fullAfterFewBytes = [calls = 0](int fd, const void* data, size_t size) mutable -> ssize_t {
        // Only the first call writes, and at most 5 bytes, so a 10000-byte content is cut off part
        // way.
        if (calls++ == 0) return ::write(fd, data, size < 5 ? size : 5);
        errno = ENOSPC;
        return -1;
    };
    // The second case returns 0 without setting errno, yet a reason is still required.
    const Case cases[] = {
        {"disk full part way", {fullAfterFewBytes, sys.fsync, sys.rename}},
        {"write returns nothing", {[](int, const void*, size_t) -> ssize_t { return 0; }, sys.fsync, sys.rename}},
        {"flush fails", {sys.write, [](int) { errno = EIO; return -1; }, sys.rename}},
        {"rename fails", {sys.write, sys.fsync, [](const char*, const char*) { errno = EXDEV; return -1; }}},
    };
    for (const Case& c : cases) {
        ToneFolder dir;
        const std::string old = "Quintavard 001\r\nSongEditor\r\nBeginSong\r\nEndSong\r\n";
        const std::string path = dir.WriteBytes("song.QVSong", old);
        std::string why;
        EXPECT_FALSE(WriteFileAtomically(path, std::string(10000, 'n'), &why, c.ops)) << c.name;
        EXPECT_FALSE(why.empty()) << c.name;
        // The old content must survive even though some bytes were already written to the
        // temporary file.
        EXPECT_EQ(readBytes(path), old) << c.name;
        EXPECT_EQ(namesIn(dir.Path()), std::set<std::string>{"song.QVSong"}) << c.name;
    }
}

// The person reads the common reasons in Japanese, whichever step met them; the rest keep the
// system's own text.
TEST(AtomicFile, CommonReasonsAreSaidInJapanese) {
    // EXDEV and EMLINK have no wording of their own, so their expected reason is the system's
    // strerror text.
    const struct {
        int error;
        std::string reason;
    } cases[] = {{ENOSPC, "ディスクの空きがありません"}, {EDQUOT, "ディスクの使用量の上限を超えました"},
                 {EACCES, "書き込む権限がありません"},   {EPERM, "書き込む権限がありません"},
                 {EROFS, "読み取り専用の場所です"},      {ENOENT, "フォルダがありません"},
                 {EISDIR, "同じ名前のフォルダがあります"}, {ENAMETOOLONG, "ファイル名が長すぎます"},
                 {EFBIG, "ファイルが大きすぎます"},      {EIO, "ディスクの読み書きに失敗しました"},
                 {EXDEV, std::strerror(EXDEV)},          {EMLINK, std::strerror(EMLINK)}};
    const TAtomicFileOps& sys = SystemAtomicFileOps();
    for (const auto& c : cases) {
        const int error = c.error;
        // A generic lambda sets errno and returns -1 for any arguments; each wrapper below adapts
        // it to one step's signature.
        const auto failing = [error](auto... ) { errno = error; return -1; };
        const TAtomicFileOps steps[] = {
            {[failing](int fd, const void* data, size_t size) -> ssize_t { return failing(fd, data, size); }, sys.fsync, sys.rename},
            {sys.write, [failing](int fd) { return failing(fd); }, sys.rename},
            {sys.write, sys.fsync, [failing](const char* from, const char* to) { return failing(from, to); }}};
        for (const TAtomicFileOps& ops : steps) {
            // Each step runs in a fresh folder so that a leftover from one step cannot change the
            // next.
            ToneFolder dir;
            std::string why;
            EXPECT_FALSE(WriteFileAtomically(dir.File("a.QVSong"), "bytes", &why, ops));
            EXPECT_EQ(why, c.reason) << c.error;
        }
    }
}

// A child process that starts writing `target` and stops in its first write until it is killed;
// it is killed and reaped at the latest when this goes.
class StoppedWriter {
public:
    // The pipe lets the parent wait until the child has reached its first write, when its
    // temporary file already exists.
    explicit StoppedWriter(const std::string& target) {
        int ready[2];
        // If the pipe cannot be made, pid_ stays -1 and Pid() reports no writer.
        if (::pipe(ready) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(ready[0]);
            const TAtomicFileOps& sys = SystemAtomicFileOps();
            // The replaced write tells the parent it is ready, then pauses forever, so only
            // SIGKILL ends the child with its temporary file still in place.
            const TAtomicFileOps stops{[fd = ready[1]](int, const void*, size_t) -> ssize_t {
                                           const char c = 1;
                                           (void)::write(fd, &c, 1);
                                           for (;;) ::pause();
                                       },
                                       sys.fsync, sys.rename};
            // _exit skips atexit handlers and the test framework's teardown in the child.
            WriteFileAtomically(target, "never written", nullptr, stops);
            ::_exit(0);
        }
        ::close(ready[1]);
        char c = 0;
        // If the child ends before signalling, both write ends are closed and read returns 0, so
        // it is killed and reaped; after a failed fork pid_ is negative and the read is skipped.
        if (pid_ > 0 && ::read(ready[0], &c, 1) != 1) Kill();
        ::close(ready[0]);
    }
    ~StoppedWriter() { Kill(); }
    StoppedWriter(const StoppedWriter&) = delete;
    StoppedWriter& operator=(const StoppedWriter&) = delete;

    // The writer's process id while it is at work, else -1.
    pid_t Pid() const { return pid_; }
    // Kills it and waits until its process id no longer exists.
    void Kill() {
        // Guards against a second call and against a fork that never happened.
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
};

// Its temporary file: ".NAME.qvpart.PID.XXXXXXXX".
std::string temporaryOf(const std::string& folder, const std::string& name, pid_t pid) {
    // For song.QVSong and pid 123 the prefix is ".song.QVSong.qvpart.123.", and only names with
    // exactly eight more characters match; an empty string means none.
    const std::string start = "." + name + ".qvpart." + std::to_string(pid) + ".";
    for (const std::string& n : namesIn(folder))
        if (n.rfind(start, 0) == 0 && n.size() == start.size() + 8) return n;
    return "";
}

// A writer killed in mid-write leaves its temporary file; the next save of the same target removes
// it, and leaves those of a writer still at work, of other targets and any other file.
TEST(AtomicFile, TheNextSaveRemovesWhatKilledWritersLeft) {
    ToneFolder dir;
    const std::string path = dir.WriteBytes("song.QVSong", "old");
    // Shares the target's prefix but not the pattern, so the cleanup must keep it.
    dir.WriteBytes(".song.QVSong.qvpart.mine", "a file of the user's");
    // One writer is killed to leave an orphan, one writes another target, and one keeps running on
    // the same target.
    StoppedWriter killed(path), other(dir.File("other.QVSong")), working(path);
    ASSERT_GT(killed.Pid(), 0);
    ASSERT_GT(other.Pid(), 0);
    ASSERT_GT(working.Pid(), 0);
    const std::string left = temporaryOf(dir.Path(), "song.QVSong", killed.Pid());
    const std::string otherLeft = temporaryOf(dir.Path(), "other.QVSong", other.Pid());
    const std::string open = temporaryOf(dir.Path(), "song.QVSong", working.Pid());
    ASSERT_NE(left, "");
    ASSERT_NE(otherLeft, "");
    ASSERT_NE(open, "");
    killed.Kill();
    other.Kill();

    ASSERT_TRUE(WriteFileAtomically(path, "saved"));
    EXPECT_EQ(readBytes(path), "saved");
    // otherLeft stays although its writer is dead, because cleanup covers only the target being
    // saved; open stays because its writer is still alive.
    EXPECT_EQ(namesIn(dir.Path()),
              (std::set<std::string>{"song.QVSong", ".song.QVSong.qvpart.mine", otherLeft, open}));

    // With that writer gone, opening a TAtomicFile on the path removes its leftover, and Abandon
    // drops the new temporary file without touching the saved content.
    working.Kill();
    TAtomicFile piecewise(path);
    ASSERT_TRUE(piecewise.Open());
    EXPECT_EQ(namesIn(dir.Path()).count(open), 0u);
    piecewise.Abandon();
    EXPECT_EQ(namesIn(dir.Path()), (std::set<std::string>{"song.QVSong", ".song.QVSong.qvpart.mine", otherLeft}));
    EXPECT_EQ(readBytes(path), "saved");
}

TEST(AtomicFile, RefusesWhatIsNotAFileAndFoldersThatAreNotThere) {
    ToneFolder dir;
    fs::create_directory(dir.File("folder.QVSong"));
    std::vector<std::pair<std::string, std::string>> targets = {
        {dir.File("folder.QVSong"), "同じ名前のフォルダがあります"},
        {dir.File("missing/x.QVSong"), "フォルダがありません"},
        {dir.File(std::string(300, 'n')), "ファイル名が長すぎます"}};
    // /dev/full is a character device; it must be refused both directly and through a link.
    if (fs::exists("/dev/full")) {
        fs::create_symlink("/dev/full", dir.File("full.QVSong"));
        targets.push_back({dir.File("full.QVSong"), "通常のファイルではありません"});
        targets.push_back({"/dev/full", "通常のファイルではありません"});
    }
    for (const auto& [t, reason] : targets) {
        std::string why;
        EXPECT_FALSE(WriteFileAtomically(t, "bytes", &why)) << t;
        EXPECT_EQ(why, reason) << t;
    }
    // A refusal leaves the folder, the link and the device as they were.
    EXPECT_TRUE(fs::is_directory(dir.File("folder.QVSong")));
    if (fs::exists("/dev/full")) {
        EXPECT_TRUE(fs::is_symlink(dir.File("full.QVSong")));
        EXPECT_TRUE(fs::is_character_file("/dev/full"));
    }
}

TEST(AtomicFile, FullDiskAndReadOnlyFolderKeepTheOldFile) {
    // A 64 KiB file system, mountable only with root rights.
    SmallDisk disk(64 * 1024);
    if (!disk.Mounted()) GTEST_SKIP() << "cannot mount a small file system here (needs root)";
    const std::string path = disk.File("old.QVPhrase");
    const std::string old(3000, 'o');
    ASSERT_TRUE(WriteFileAtomically(path, old));

    std::string why;
    // 200 KiB cannot fit on the 64 KiB disk, so the write runs out of space while the 3000 old
    // bytes stay.
    EXPECT_FALSE(WriteFileAtomically(path, std::string(200 * 1024, 'n'), &why));
    EXPECT_EQ(why, std::string("ディスクの空きがありません"));
    EXPECT_EQ(readBytes(path), old);
    EXPECT_EQ(namesIn(disk.Path()), std::set<std::string>{"old.QVPhrase"});

    // After the remount every step that creates or renames fails, so the old file must remain
    // unchanged.
    ASSERT_TRUE(disk.MakeReadOnly());
    EXPECT_FALSE(WriteFileAtomically(path, "short", &why));
    EXPECT_EQ(why, std::string("読み取り専用の場所です"));
    EXPECT_EQ(readBytes(path), old);
}

}  // namespace
