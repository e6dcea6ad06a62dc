#pragma once
// The first line of the program's own files, phrase files and song files alike.
#include <string>

// "Quintavard", then a version number in the 12th to 14th characters.
inline constexpr const char* kFileHeaderMagic = "Quintavard";
// The first line every file is written with.
inline constexpr const char* kFileHeaderLine = "Quintavard 001";

// Whether a line is such a first line: the magic word, then a version of digits.
bool IsFileHeaderLine(const std::string& line);
