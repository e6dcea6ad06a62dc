#include "platform/Tsjis.h"

#include <cerrno>
#include <iconv.h>
#include <stdexcept>

namespace {

// One conversion descriptor per direction and thread; iconv descriptors carry state and must not
// be shared between threads.
class TIconv {
public:
    TIconv(const char* to, const char* from) : cd_(iconv_open(to, from)) {
        if (cd_ == reinterpret_cast<iconv_t>(-1)) {
            throw std::runtime_error(std::string("iconv_open failed: ") + from + " to " + to);
        }
    }
    ~TIconv() { iconv_close(cd_); }
    TIconv(const TIconv&) = delete;
    TIconv& operator=(const TIconv&) = delete;

    // Converts the whole input; at every sequence the target cannot take or the source does not
    // hold, writes "?" and skips `skip(in, left)` bytes.
    template <class Skip>
    std::string Convert(std::string_view input, Skip skip) {
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        std::string out;
        out.reserve(input.size() + input.size() / 2 + 8);
        char* in = const_cast<char*>(input.data());
        size_t inLeft = input.size();
        char buf[512];
        while (inLeft > 0) {
            char* o = buf;
            size_t oLeft = sizeof buf;
            size_t r = iconv(cd_, &in, &inLeft, &o, &oLeft);
            out.append(buf, static_cast<size_t>(o - buf));
            if (r != static_cast<size_t>(-1)) continue;
            if (errno == E2BIG) continue;
            // EILSEQ (not representable or not valid) or EINVAL (cut off at the end).
            size_t n = skip(in, inLeft);
            in += n;
            inLeft -= n;
            out.push_back('?');
            iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        }
        return out;
    }

private:
    iconv_t cd_;
};

// Length of the UTF-8 character at p, or 1 when the bytes there are not one.
size_t utf8CharLength(const char* p, size_t left) {
    const auto b = static_cast<unsigned char>(p[0]);
    size_t n = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
    if (n == 0 || n > left) return 1;
    for (size_t i = 1; i < n; ++i) {
        if ((static_cast<unsigned char>(p[i]) & 0xC0) != 0x80) return 1;
    }
    return n;
}

}  // namespace

std::string Utf8ToSjis(std::string_view utf8) {
    thread_local TIconv conv("CP932", "UTF-8");
    return conv.Convert(utf8, utf8CharLength);
}

std::string SjisToUtf8(std::string_view sjis) {
    thread_local TIconv conv("UTF-8", "CP932");
    // A bad lead byte goes alone; its follower may start a character of its own.
    return conv.Convert(sjis, [](const char*, size_t) -> size_t { return 1; });
}

std::string_view SjisPrefix(std::string_view sjis, size_t maxBytes) {
    if (sjis.size() <= maxBytes) return sjis;
    size_t i = 0;
    while (i < sjis.size()) {
        const auto b = static_cast<unsigned char>(sjis[i]);
        const size_t n = (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC) ? 2 : 1;
        if (i + n > maxBytes) break;
        i += n;
    }
    return sjis.substr(0, i);
}
