#include "platform/Tatomicfile.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>

namespace {

namespace fs = std::filesystem;

// A target that exists but is neither a file nor a folder (a device, a pipe) has no errno of its
// own; this value lies outside the system's.
constexpr int kNotRegularFile = -1;

std::string errorText(int error) { return WriteErrorReason(error); }

bool fail(std::string* why, std::string text) {
    if (why != nullptr) *why = std::move(text);
    return false;
}

// The file that saving replaces: the path itself, or what a symbolic link at the path names,
// through a chain of links, also when it does not exist yet (a dangling link is written through
// to the file it names, as a link to an existing file is). A chain that does not end (a loop)
// leaves a link, which Open refuses.
constexpr int kMostLinks = 40;  // the system's own limit (ELOOP)

std::string resolveTarget(const std::string& path) {
    std::error_code ec;
    fs::path p = path;
    for (int hops = 0; hops < kMostLinks && fs::is_symlink(p, ec); ++hops) {
        const fs::path to = fs::read_symlink(p, ec);
        if (ec) return p.string();
        p = to.is_absolute() ? to : p.parent_path() / to;
    }
    if (fs::is_symlink(p, ec)) return p.string();
    const fs::path resolved = fs::weakly_canonical(p, ec);
    return ec ? p.string() : resolved.string();
}

// "FOLDER/.NAME.qvpart.PID.XXXXXX": hidden, beside the target, so that the rename stays on one
// file system; the marker and the writer's process id let a later writer tell a temporary file
// left by a writer that died (killed in mid-write) from one that is still being written.
constexpr const char* kMarker = ".qvpart.";

std::string folderOf(const std::string& target) {
    const fs::path folder = fs::path(target).parent_path();
    return (folder.empty() ? fs::path(".") : folder).string();
}

std::string temporaryPrefix(const std::string& target) {
    return "." + fs::path(target).filename().string().substr(0, 200) + kMarker;
}

std::string temporaryName(const std::string& target, unsigned attempt) {
    static std::atomic<unsigned> counter{0};
    const auto now = static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count());
    const unsigned long long mix = now ^ (static_cast<unsigned long long>(counter++) << 40) ^ attempt;
    static const char digits[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string suffix;
    unsigned long long v = mix * 0x9E3779B97F4A7C15ull;
    for (int i = 0; i < 8; ++i, v /= 36) suffix += digits[v % 36];
    return folderOf(target) + "/" + temporaryPrefix(target) + std::to_string(::getpid()) + "." + suffix;
}

// The writer's process id in a temporary file's name of this target, or 0 for any other name.
pid_t writerOf(const std::string& name, const std::string& prefix) {
    if (name.compare(0, prefix.size(), prefix) != 0) return 0;
    const size_t dot = name.find('.', prefix.size());
    if (dot == std::string::npos || dot == prefix.size() || dot - prefix.size() > 9 || name.size() - dot - 1 != 8) return 0;
    pid_t pid = 0;
    for (size_t i = prefix.size(); i < dot; ++i) {
        if (name[i] < '0' || name[i] > '9') return 0;
        pid = pid * 10 + (name[i] - '0');
    }
    return pid;
}

// Removes the temporary files of this target whose writers no longer exist. A process that
// exists but is another user's (EPERM) is alive.
void removeDeadWritersFiles(const std::string& target) {
    const std::string prefix = temporaryPrefix(target);
    std::error_code ec;
    for (fs::directory_iterator it(folderOf(target), ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        const pid_t pid = writerOf(name, prefix);
        if (pid <= 0 || pid == ::getpid()) continue;
        if (::kill(pid, 0) != 0 && errno == ESRCH) ::unlink(it->path().c_str());
    }
}

// Creates the temporary file; the permissions of a new file are 0666 less the umask.
int createTemporary(const std::string& target, std::string& tempPath, int& error) {
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        tempPath = temporaryName(target, attempt);
        const int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) return fd;
        error = errno;
        if (error != EEXIST) return -1;
    }
    return -1;
}

// Flushes the folder's entry for the renamed file. The file itself is already safe, so a failure
// here (some file systems cannot sync a folder) is not a failure of the save.
void syncFolder(const std::string& target) {
    const int fd = ::open(folderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

std::string WriteErrorReason(int error) {
    switch (error) {
    case ENOSPC: return "ディスクの空きがありません";
    case EDQUOT: return "ディスクの使用量の上限を超えました";
    case EACCES:
    case EPERM: return "書き込む権限がありません";
    case EROFS: return "読み取り専用の場所です";
    case ENOENT:
    case ENOTDIR: return "フォルダがありません";
    case EISDIR: return "同じ名前のフォルダがあります";
    case kNotRegularFile: return "通常のファイルではありません";
    case ENAMETOOLONG: return "ファイル名が長すぎます";
    case ELOOP: return "シンボリックリンクが循環しています";
    case EFBIG: return "ファイルが大きすぎます";
    case EIO: return "ディスクの読み書きに失敗しました";
    case EBUSY:
    case ETXTBSY: return "ファイルが使用中です";
    default: return std::strerror(error);
    }
}

std::string WriteFailureText(const std::string& path, const std::string& why) {
    std::string text = "[" + path + "]に書き込めませんでした。";
    if (!why.empty()) text += "\r\n" + why;
    return text;
}

const TAtomicFileOps& SystemAtomicFileOps() {
    static const TAtomicFileOps ops{
        [](int fd, const void* data, size_t size) { return ::write(fd, data, size); },
        [](int fd) { return ::fsync(fd); },
        [](const char* from, const char* to) { return ::rename(from, to); },
    };
    return ops;
}

TAtomicFile::TAtomicFile(std::string path, const TAtomicFileOps& ops) : path_(std::move(path)), ops_(ops) {}

TAtomicFile::~TAtomicFile() { Abandon(); }

bool TAtomicFile::Open(std::string* why) {
    Abandon();
    target_ = resolveTarget(path_);
    std::error_code ec;
    if (fs::is_symlink(target_, ec)) return fail(why, errorText(ELOOP));
    struct stat old {};
    const bool exists = ::stat(target_.c_str(), &old) == 0;
    if (exists && !S_ISREG(old.st_mode)) return fail(why, errorText(S_ISDIR(old.st_mode) ? EISDIR : kNotRegularFile));

    removeDeadWritersFiles(target_);
    int error = 0;
    fd_ = createTemporary(target_, tempPath_, error);
    if (fd_ < 0) return fail(why, errorText(error));
    if (exists) {
        // A replaced file keeps its owner and permissions; an owner that cannot be kept is no
        // reason to lose the save.
        (void)::fchown(fd_, old.st_uid, old.st_gid);
        if (::fchmod(fd_, old.st_mode & 07777) != 0) {
            const int err = errno;
            Abandon();
            return fail(why, errorText(err));
        }
    }
    return true;
}

bool TAtomicFile::Write(const void* data, size_t size, std::string* why) {
    if (fd_ < 0) return fail(why, errorText(EBADF));
    const char* bytes = static_cast<const char*>(data);
    for (size_t done = 0; done < size;) {
        const ssize_t n = ops_.write(fd_, bytes + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return fail(why, errorText(n == 0 ? ENOSPC : errno));
        done += static_cast<size_t>(n);
    }
    return true;
}

bool TAtomicFile::Commit(std::string* why) {
    if (fd_ < 0) return fail(why, errorText(EBADF));
    if (ops_.fsync(fd_) != 0) {
        const int err = errno;
        Abandon();
        return fail(why, errorText(err));
    }
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0 || ops_.rename(tempPath_.c_str(), target_.c_str()) != 0) {
        const int err = errno;
        ::unlink(tempPath_.c_str());
        tempPath_.clear();
        return fail(why, errorText(err));
    }
    tempPath_.clear();
    syncFolder(target_);
    return true;
}

void TAtomicFile::Abandon() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!tempPath_.empty()) ::unlink(tempPath_.c_str());
    tempPath_.clear();
}

bool WriteFileAtomically(const std::string& path, std::string_view bytes, std::string* why, const TAtomicFileOps& ops) {
    TAtomicFile file(path, ops);
    return file.Open(why) && file.Write(bytes.data(), bytes.size(), why) && file.Commit(why);
}
