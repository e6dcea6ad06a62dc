#include "platform/Tutf16.h"

int Utf16Length(const std::string& text) {
    int units = 0;
    for (unsigned char c : text) {
        if ((c & 0xC0) != 0x80) ++units;  // a lead byte or an ASCII character
        if (c >= 0xF0) ++units;           // a four-byte sequence is a surrogate pair
    }
    return units;
}
