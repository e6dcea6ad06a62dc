#include "platform/Tutf16.h"

int Utf16Length(const std::string& text) {
    int units = 0;
    for (unsigned char c : text) {
        if ((c & 0xC0) != 0x80) ++units;  // a lead byte or an ASCII character
        if (c >= 0xF0) ++units;           // a four-byte sequence is a surrogate pair
    }
    return units;
}

std::string BlankControls(std::string_view text)
{
    std::string out(text);
    for (char& c : out) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F) c = ' ';
    }
    return out;
}
