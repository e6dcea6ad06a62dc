#include "platform/Tboundedfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace {

class TFd {
public:
    explicit TFd(int fd) : fd_(fd) {}
    ~TFd() {
        if (fd_ >= 0) ::close(fd_);
    }
    TFd(const TFd&) = delete;
    TFd& operator=(const TFd&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// Reads up to `count` bytes into `into`; fewer come only at the end of the file. -1 on an error.
ssize_t readUpTo(int fd, char* into, size_t count) {
    size_t got = 0;
    while (got < count) {
        const ssize_t n = ::read(fd, into + got, count - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -1;
        if (n == 0) break;
        got += static_cast<size_t>(n);
    }
    return static_cast<ssize_t>(got);
}

// The head as the judge sees it, or false when the first line does not fit the head's bytes.
bool headText(const std::string& bytes, const TFileHead& head, std::string_view& text) {
    if (!head.isLine) {
        text = std::string_view(bytes).substr(0, head.maxBytes);
        return true;
    }
    const size_t lf = bytes.find('\n');
    size_t end = lf == std::string::npos ? bytes.size() : lf;
    if (end > 0 && bytes[end - 1] == '\r') --end;
    if (end > head.maxBytes) return false;
    text = std::string_view(bytes).substr(0, end);
    return true;
}

}  // namespace

TBoundedRead ReadBoundedFile(const std::string& path, int64_t maxBytes, const TFileHead& head, std::string& bytes) {
    bytes.clear();
    // O_NONBLOCK: opening a FIFO for reading returns at once instead of waiting for a writer.
    const TFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (fd.get() < 0) return errno == ENOENT || errno == ENOTDIR ? TBoundedRead::Missing : TBoundedRead::Unreadable;
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) return TBoundedRead::Unreadable;
    if (!S_ISREG(st.st_mode)) return TBoundedRead::NotRegular;
    if (st.st_size > maxBytes) return TBoundedRead::TooLarge;
    const int flags = ::fcntl(fd.get(), F_GETFL);
    if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) return TBoundedRead::Unreadable;

    // A line head takes its CR LF beyond its bytes.
    std::string headBytes(head.isLine ? head.maxBytes + 2 : head.maxBytes, '\0');
    const ssize_t got = readUpTo(fd.get(), headBytes.data(), headBytes.size());
    if (got < 0) return TBoundedRead::Unreadable;
    headBytes.resize(static_cast<size_t>(got));
    std::string_view text;
    if (!headText(headBytes, head, text) || !head.accepts(text)) return TBoundedRead::WrongHead;

    // The rest, and one byte beyond the bound to see a file that has grown past it.
    const auto bound = static_cast<size_t>(maxBytes);
    bytes.reserve(std::max(headBytes.size(), static_cast<size_t>(st.st_size)) + 1);
    bytes.append(headBytes);
    std::string chunk(1 << 16, '\0');
    for (;;) {
        if (bytes.size() > bound) {
            bytes.clear();
            return TBoundedRead::TooLarge;
        }
        const ssize_t n = readUpTo(fd.get(), chunk.data(), chunk.size());
        if (n < 0) return TBoundedRead::Unreadable;
        if (n == 0) return TBoundedRead::Read;
        bytes.append(chunk.data(), static_cast<size_t>(n));
    }
}
