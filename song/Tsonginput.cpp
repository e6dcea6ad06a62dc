/*
 * Validates what a person types for channels, measure counts, track names and song texts, and
 * throws TQvErr kind 2 with the message to show when input is refused. The two parse functions
 * share ReadDecimal, which turns half- or full-width digits with blanks around them into an int or
 * nothing, and each then applies its own range. The name and text checks share HasControlCharacter
 * and measure length in UTF-16 code units. A sequencer track name is handed to a throwaway
 * TPhrase, so the phrase's own name rule decides it.
 */
#include "song/Tsonginput.h"

#include <algorithm>
#include <optional>

#include "model/Tphrase.h"
#include "model/Tqverr.h"
#include "platform/Tutf16.h"

namespace {

// Shared by CheckTrackChannel and, through it, ParseTrackChannel, so a typed channel and a
// command's channel give the same range message.
constexpr const char* kChannelRangeMessage = "チャンネルは0～15の範囲で入力して下さい";

// True for any byte below 0x20 or equal to 0x7F; every byte of a multibyte UTF-8 character is 0x80
// or above, so such characters never match.
bool HasControlCharacter(const std::string& text)
{
    return std::any_of(text.begin(), text.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u < 0x20 || u == 0x7F;
    });
}

// Decimal digits, half or full width, with blanks of either width around them; none for anything
// else. A number too long to matter reads as a large value, so a range check refuses it.
std::optional<int> ReadDecimal(const std::string& text)
{
    // Only half-width digits are collected here, so full-width input reaches stoi in the same
    // form.
    std::string digits;
    bool ended = false;  // a blank after the digits
    for (size_t i = 0; i < text.size();) {
        char digit = 0;
        if (text[i] == ' ') {
            ++i;
        } else if (text.compare(i, 3, "\xE3\x80\x80") == 0) {  // full-width blank
            i += 3;
        } else if (text[i] >= '0' && text[i] <= '9') {
            digit = text[i++];
        } else if (text.compare(i, 2, "\xEF\xBC") == 0 && i + 2 < text.size() &&
                   static_cast<unsigned char>(text[i + 2]) >= 0x90 && static_cast<unsigned char>(text[i + 2]) <= 0x99) {
            digit = static_cast<char>('0' + (static_cast<unsigned char>(text[i + 2]) - 0x90));
            i += 3;
        } else {
            return std::nullopt;
        }
        // A blank only sets `ended` once a digit has been seen, so "  12 " reads 12 while " 1 2"
        // is refused when the 2 arrives.
        if (!digit) {
            ended = !digits.empty();
            continue;
        }
        if (ended) return std::nullopt;  // blanks between digits
        digits += digit;
    }
    if (digits.empty()) return std::nullopt;
    // Leading zeros are dropped before counting, so "0007" reads 7 and "000" reads 0.
    const size_t significant = digits.find_first_not_of('0');
    if (significant == std::string::npos) return 0;
    // More than nine significant digits could exceed an int, so they collapse to 1000000000, which
    // fails both callers' ranges (0..15 and 1..100).
    if (digits.size() - significant > 9) return 1000000000;
    return std::stoi(digits.substr(significant));
}

}  // namespace

void CheckTrackChannel(int channel, const char* location)
{
    // `location` names the caller in the thrown error, so a command's own check is reported under
    // its own name.
    if (channel < 0 || channel > 15) throw TQvErr(location, 2, kChannelRangeMessage);
}


int ParseTrackChannel(const std::string& text)
{
    const std::optional<int> value = ReadDecimal(text);
    // Non-numeric input gets its own message before the range check handles numbers that are out
    // of range.
    if (!value) throw TQvErr("ParseTrackChannel", 2, "チャンネルは数値で入力して下さい");
    CheckTrackChannel(*value, "ParseTrackChannel");
    return *value;
}

int ParseInsertMeasureCount(const std::string& text)
{
    const std::optional<int> value = ReadDecimal(text);
    if (!value) throw TQvErr("ParseInsertMeasureCount", 2, "小節数は数値で入力して下さい");
    if (*value < 1 || *value > kMaxInsertMeasures)
        throw TQvErr("ParseInsertMeasureCount", 2, "小節数は1～100の範囲で入力して下さい");
    return *value;
}

void CheckTrackName(TTrackKind kind, const std::string& name)
{
    // Line breaks and tabs are refused for every kind before the kind-specific rule runs.
    if (HasControlCharacter(name)) throw TQvErr("CheckTrackName", 2, "トラック名に改行やタブは使えません");
    if (kind == TTrackKind::Sequencer) {
        // The probe phrase has no owner and exists only so that SetName applies the phrase's name
        // rule; it is discarded afterwards.
        TPhrase probe(nullptr, TPhrase::TypeSequence);
        probe.SetName(name);  // the phrase's own check and message
        return;
    }
    // Arranger and rhythm names may be empty; only their length is limited.
    if (Utf16Length(name) > kMaxTrackNameLength)
        throw TQvErr("CheckTrackName", 2, "トラック名は半角３２文字(全角１６文字)以内で入力して下さい");
}

void CheckSongText(const std::string& text)
{
    // The same control-character rule as track names, with a message of its own.
    if (HasControlCharacter(text)) throw TQvErr("CheckSongText", 2, "テキストに改行やタブは使えません");
    if (Utf16Length(text) > kMaxSongTextLength)
        throw TQvErr("CheckSongText", 2, "テキストは100文字以内で入力して下さい");
}
