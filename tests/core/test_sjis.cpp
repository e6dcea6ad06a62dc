#include <gtest/gtest.h>

#include <string>

#include "platform/Tsjis.h"

namespace {

struct SjisCase {
    const char* utf8;
    std::string sjis;
};

// Both directions of characters that code page 932 holds.
TEST(Sjis, ConvertsBothWays) {
    const SjisCase cases[] = {
        {"Note 0,7,48,96\r\n", "Note 0,7,48,96\r\n"},
        {"a\\b~", "a\\b~"},                                  // ASCII stays ASCII, yen sign not involved
        {"フレーズ", "\x83\x74\x83\x8C\x81\x5B\x83\x59"},
        {"～", "\x81\x60"},                                  // full-width tilde: SHIFT_JIS would refuse it
        {"ｺﾝﾄﾛｰﾙ", "\xBA\xDD\xC4\xDB\xB0\xD9"},              // half-width katakana, one byte each
        {"音色000番", "\x89\xB9\x90\x46" "000" "\x94\xD4"},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Utf8ToSjis(c.utf8), c.sjis) << c.utf8;
        EXPECT_EQ(SjisToUtf8(c.sjis), c.utf8) << c.utf8;
    }
}

TEST(Sjis, UnrepresentableCharactersBecomeOneQuestionMarkEach) {
    EXPECT_EQ(Utf8ToSjis("a\xF0\x9F\x98\x80" "b"), "a?b");      // emoji
    EXPECT_EQ(Utf8ToSjis("\xE2\x82\xAC"), "?");                  // euro sign, not "EUR"
    EXPECT_EQ(Utf8ToSjis("\xC3\xA9t\xC3\xA9"), "?t?");           // é
    EXPECT_EQ(Utf8ToSjis("x\xFFy"), "x?y");                      // not UTF-8 at all
    EXPECT_EQ(Utf8ToSjis("x\xE3\x83"), "x??");                   // cut-off character: one per byte
}

TEST(Sjis, InvalidShiftJisBecomesQuestionMarks) {
    EXPECT_EQ(SjisToUtf8("a\x81"), "a?");                        // lead byte without a trail byte
    EXPECT_EQ(SjisToUtf8("\xFF" "A"), "?A");
    // A lead byte with an impossible trail keeps the trail when it is a character of its own.
    EXPECT_EQ(SjisToUtf8("\x81\x20" "b"), "? b");
}

TEST(Sjis, EveryDoubleByteCharacterSurvivesTheRoundTrip) {
    int checked = 0;
    for (int lead = 0x81; lead <= 0xFC; ++lead) {
        for (int trail = 0x40; trail <= 0xFC; ++trail) {
            const std::string s{static_cast<char>(lead), static_cast<char>(trail)};
            const std::string u = SjisToUtf8(s);
            if (u.find('?') != std::string::npos) continue;     // not a character of code page 932
            const std::string back = Utf8ToSjis(u);
            // Duplicated codes (NEC and IBM extensions) map back to one of the pair: check that the
            // character at least survives UTF-8 -> CP932 -> UTF-8.
            EXPECT_EQ(SjisToUtf8(back), u) << std::hex << lead << " " << trail;
            ++checked;
        }
    }
    EXPECT_GT(checked, 7000);
}

}  // namespace
