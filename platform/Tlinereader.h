#pragma once
// Line-by-line reading of the program's text files (phrase files, tone files). Lines end at LF;
// a CR just before the LF is part of the line end. A line holds at most a given number of bytes:
// a longer one cannot be read whole and ends the reading, as a fixed line buffer would.
#include <cstddef>
#include <istream>
#include <string>

class TLineReader {
public:
    enum class Status {
        Line,     // a line was read
        End,      // the end of the input, no line
        TooLong,  // the line has more than the bound's bytes; nothing more is read
        Error,    // the input failed while the line was read; nothing more is read
    };

    TLineReader(std::istream& in, size_t maxLineBytes) : in_(in), max_(maxLineBytes) {}

    // Reads the next line without its line end. A NUL byte ends the line's text, as in a C buffer.
    Status Next(std::string& line);

    // The number of the line last read or being read when reading stopped (the first line is 1).
    int LineNumber() const { return lineNumber_; }

private:
    std::istream& in_;
    size_t max_;
    int lineNumber_ = 0;
    bool stopped_ = false;
};
