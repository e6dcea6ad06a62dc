/*
 * Recognises a file's first line: the magic word, then characters 12 to 14 parsed as a decimal.
 * The bounded-read head first cuts the line at its first NUL and converts it from Shift-JIS.
 */
#include "model/Tfileheader.h"

#include "platform/Tdecimal.h"
#include "platform/Tsjis.h"

bool IsFileHeaderLine(const std::string& line) {
    if (line.compare(0, 10, kFileHeaderMagic) != 0) return false;
    const std::string version = line.size() > 11 ? line.substr(11, 3) : std::string();
    return DecimalToInt(version).has_value();
}

TFileHead FileHeaderHead(size_t lineMax) {
    return TFileHead{lineMax, true, [](std::string_view line) {
                         return IsFileHeaderLine(SjisToUtf8(line.substr(0, line.find('\0'))));
                     }};
}
