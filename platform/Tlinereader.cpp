/*
 * Reads one line per call straight from the stream's buffer, so the bound is checked while the
 * line grows rather than after a whole line has been stored. Once a call stops (end of input, an
 * overlong line or a failure), stopped_ makes every later call answer End without touching the
 * stream.
 */
#include "platform/Tlinereader.h"

TLineReader::Status TLineReader::Next(std::string& line) {
    line.clear();
    if (stopped_) return Status::End;
    std::streambuf* buf = in_.rdbuf();
    if (buf == nullptr || !in_.good()) {
        stopped_ = true;
        return in_.bad() ? Status::Error : Status::End;
    }
    ++lineNumber_;
    bool any = false;
    bool ended = false;
    try {
        for (;;) {
            const int c = buf->sbumpc();
            if (c == std::char_traits<char>::eof()) break;
            any = true;
            if (c == '\n') {
                ended = true;
                break;
            }
            // One byte beyond the bound is kept so that a CR before the LF still fits.
            if (line.size() > max_) {
                stopped_ = true;
                return Status::TooLong;
            }
            line.push_back(static_cast<char>(c));
        }
    } catch (...) {
        // A file buffer reports a failed read(2) by throwing.
        stopped_ = true;
        in_.setstate(std::ios_base::badbit);
        return Status::Error;
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // With max_ 4, "abcd\r\n" reaches 5 bytes in the loop and trims back to 4, while "abcde\n"
    // keeps 5 bytes and is refused here.
    if (line.size() > max_) {
        stopped_ = true;
        return Status::TooLong;
    }
    if (!ended) {
        stopped_ = true;
        if (!any) {
            // Input that ends right after an LF holds no further line, so the count goes back to
            // the last line read.
            --lineNumber_;
            return Status::End;
        }
    }
    if (const size_t nul = line.find('\0'); nul != std::string::npos) line.resize(nul);
    return Status::Line;
}
