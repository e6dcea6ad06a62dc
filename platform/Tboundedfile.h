#pragma once
// Reading a whole file for a reader that bounds its input, in an order that no path can make
// costly: the file is opened without waiting (a FIFO without a writer would block the open), what
// is not a regular file (a folder, a FIFO, a socket, a device such as /dev/zero) and a regular
// file larger than the bound are refused before a byte is read, then only the head is read and
// judged (a text file's header line, a binary file's first bytes), and only then the rest.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

enum class TBoundedRead {
    Read,        // the whole file is in the bytes
    Missing,     // there is no such file
    NotRegular,  // a folder, FIFO, socket or device
    TooLarge,    // larger than the bound, by its size or by what it turned out to hold
    WrongHead,   // the head was refused; nothing after it was read
    Unreadable,  // opening or reading failed
};

struct TFileHead {
    // At most this many bytes are read before the judgement (a line's bytes without its end).
    size_t maxBytes = 0;
    // The head is the first line: it ends at the first LF, and `accepts` sees it without its CR LF
    // or LF. A first line longer than maxBytes is refused without asking `accepts`. Otherwise the
    // head is the first maxBytes bytes (fewer in a shorter file).
    bool isLine = false;
    std::function<bool(std::string_view head)> accepts;
};

TBoundedRead ReadBoundedFile(const std::string& path, int64_t maxBytes, const TFileHead& head, std::string& bytes);
