#pragma once
// The first line of the program's own files, phrase files and song files alike.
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
