#pragma once
// The first line of the program's own files, phrase files, song files and styles alike, and how
// their text splits into lines.
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/Tboundedfile.h"

// "Quintavard", then a version number in the 12th to 14th characters.
inline constexpr const char* kFileHeaderMagic = "Quintavard";
// The first line every file is written with.
inline constexpr const char* kFileHeaderLine = "Quintavard 001";

// Whether a line is such a first line: the magic word, then a version of digits.
bool IsFileHeaderLine(const std::string& line);

// The head of a bounded read that the program's own files pass: a first line of at most
// `lineMax` bytes (Shift-JIS, a NUL ending its text as in the line reader) that is such a line.
TFileHead FileHeaderHead(size_t lineMax);

// Calls `line(text, number)` for each line of `text` (CR LF, CR or LF ends one; numbered from 1)
// until it answers false.
template <class F>
void ForEachFileLine(std::string_view text, F&& line) {
    size_t start = 0;
    for (int number = 1; start < text.size(); ++number) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) end = text.size();
        if (!line(text.substr(start, end - start), number)) return;
        start = end;
        if (start < text.size() && text[start] == '\r') ++start;
        if (start < text.size() && text[start] == '\n') ++start;
    }
}
