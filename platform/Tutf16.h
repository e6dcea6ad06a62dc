#pragma once
// Text lengths as the limits count them: UTF-16 code units of UTF-8 text.
#include <string>

// One unit per character, two for a character beyond the basic plane (a surrogate pair).
int Utf16Length(const std::string& text);
