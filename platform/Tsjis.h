#pragma once
// Shift-JIS (code page 932) at the file boundary; the core keeps UTF-8 everywhere else.
#include <string>
#include <string_view>

// UTF-8 to code page 932. A character that code page 932 cannot represent, and a byte that is not
// part of valid UTF-8, each become one "?".
std::string Utf8ToSjis(std::string_view utf8);

// Code page 932 to UTF-8. A byte sequence that is not valid code page 932 becomes one "?" per
// byte that cannot start a character.
std::string SjisToUtf8(std::string_view sjis);

// The longest prefix of Shift-JIS text that holds at most `maxBytes` bytes without splitting a
// two-byte character.
std::string_view SjisPrefix(std::string_view sjis, size_t maxBytes);
