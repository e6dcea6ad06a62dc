#pragma once
// Replacing a file without ever leaving it half written: the bytes go to a temporary file in the
// target's folder, which is flushed to disk and then renamed over the target. Whatever fails, the
// temporary file is removed and the old file stays as it was, byte for byte.
//
// A writer that is killed cannot remove its temporary file. Its name, ".NAME.qvpart.PID.XXXXXXXX"
// beside the target NAME, carries the writer's process id, and every writer first removes the
// temporary files of its target whose writers no longer exist.
#include <sys/types.h>

#include <functional>
#include <string>
#include <string_view>

// The system calls the writer makes, so that tests can make one of them fail part way. Each
// follows its POSIX namesake's contract (-1 and errno on failure).
struct TAtomicFileOps {
    std::function<ssize_t(int fd, const void* data, size_t size)> write;
    std::function<int(int fd)> fsync;
    std::function<int(const char* from, const char* to)> rename;
};

// What a failed write says: "[path]に書き込めませんでした。", then the reason on a line of its own
// ("\r\n" before it) when there is one.
std::string WriteFailureText(const std::string& path, const std::string& why);

// The reason of a failed write for the person reading it: the common causes in Japanese
// ("ディスクの空きがありません", "書き込む権限がありません", ...), the system's own text for the rest.
std::string WriteErrorReason(int error);

// write(2), fsync(2) and rename(2).
const TAtomicFileOps& SystemAtomicFileOps();

// Writes `bytes` as the whole content of `path`. A symbolic link is followed, so the file it names
// is replaced (or made, when the link names no file yet) and the link stays; a loop of links is
// refused; a target that exists but is not a regular file (a folder, a
// device) is refused. A new file gets the permissions a newly created file gets; a replaced file
// keeps its own. Answers true when the file holds the bytes; otherwise false, with the reason
// (WriteErrorReason) in `why`.
bool WriteFileAtomically(const std::string& path, std::string_view bytes, std::string* why = nullptr,
                         const TAtomicFileOps& ops = SystemAtomicFileOps());

// The same rule for a file written piece by piece (an audio render): Open creates the temporary
// file, the content goes through Write (or to Fd() for reading back and seeking), Commit flushes
// it and renames it over the target. Until Commit has succeeded the target is untouched; a writer
// destroyed without it removes its temporary file. Failures answer false with the reason
// (WriteErrorReason) in `why`.
class TAtomicFile {
public:
    explicit TAtomicFile(std::string path, const TAtomicFileOps& ops = SystemAtomicFileOps());
    ~TAtomicFile();
    TAtomicFile(const TAtomicFile&) = delete;
    TAtomicFile& operator=(const TAtomicFile&) = delete;

    bool Open(std::string* why = nullptr);
    // The temporary file's descriptor while open, else -1.
    int Fd() const { return fd_; }
    // Writes all of `data` at the descriptor's offset; a write that takes nothing is a full disk.
    bool Write(const void* data, size_t size, std::string* why = nullptr);
    bool Commit(std::string* why = nullptr);
    // Removes the temporary file; the target stays as it was.
    void Abandon();

private:
    std::string path_;
    const TAtomicFileOps& ops_;
    std::string target_;
    std::string tempPath_;
    int fd_ = -1;
};
