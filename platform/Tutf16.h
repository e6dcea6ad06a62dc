#pragma once
// Text lengths as the limits count them: UTF-16 code units of UTF-8 text; and text made safe to
// show, one line of it.
#include <string>
#include <string_view>

// One unit per character, two for a character beyond the basic plane (a surrogate pair).
int Utf16Length(const std::string& text);

// The text with every C0 control character (line breaks, tabs, ESC, BEL...) and DEL as a blank:
// names read from files reach terminals and other programs' files.
std::string BlankControls(std::string_view text);
