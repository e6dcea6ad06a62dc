/*
 * Maps phrase-list positions to phrase numbers, gives each entry its label and colours, and writes
 * and reads the clipboard text. List numbers below 100 are on the phrase tab and those from 100 on
 * the rhythm tab, with 99 and 139 as end markers. The clip format is two header lines, a kind line
 * and then the phrase body, each line ending in CRLF. SongClipText writes it; SongClipKind and
 * SongClipBody parse it back through SplitClipLines.
 */
#include "ui/song_editor/phrase_list/Tsephraselist.h"

#include "model/Tphrase.h"
#include "model/Tphrasetext.h"
#include "model/Tqverr.h"
#include "song/Tsong.h"
#include "ui/common/Tformat.h"

namespace {

constexpr int kPhraseEnd = 99;       // list number of the phrase library's end marker
constexpr int kRhythmListEnd = 139;  // list number of the rhythm library's end marker
constexpr int kRhythmListFirst = 100;

const char* const kClipHeader1 = "Quintavard";
const char* const kClipHeader2 = "SongEditor";
const char* const kClipPhrase = "Phrase";
const char* const kClipRhythm = "Rhythm";
const char* const kClipNull = "Null";

struct TEntryColours {
    TColor normal, selected;
};
constexpr TEntryColours kChromatic{11184895, 170};
constexpr TEntryColours kScaleTone{11206655, 43690};
constexpr TEntryColours kChordTone{11206570, 43520};
constexpr TEntryColours kRhythm{16755370, 11141120};
constexpr TEntryColours kEmpty{clWhite, clBlack};

}  // namespace

// A number the song cannot resolve throws TQvErr. Here that becomes nullptr, and the entry is
// drawn as empty.
const TPhrase* PhraseAt(const TSong& song, int number) {
    try {
        return song.GetPhrase(number);
    } catch (const TQvErr&) {
        return nullptr;
    }
}

int ListNumber(int tab, int entry) { return tab * kPhraseListEntries + entry; }

// Rhythm entries are shifted by 900: list 105 gives phrase 1005, while list 42 stays 42.
int PhraseNumberOfListNumber(int listNumber) {
    return listNumber < kRhythmListFirst ? listNumber : listNumber + 900;
}

TPhraseListEntryLook PhraseListEntryLook(const TSong& song, int listNumber, bool selected) {
    const bool rhythmTab = listNumber >= kRhythmListFirst;
    // The rhythm tab counts again from 0, so list 105 shows as "05.".
    const int shown = rhythmTab ? listNumber - kRhythmListFirst : listNumber;
    const auto pick = [selected](const TEntryColours& c) { return selected ? c.selected : c.normal; };
    // End markers are labelled before any lookup, so the song is never asked for them.
    if (listNumber == kPhraseEnd || listNumber == kRhythmListEnd)
        return {Sprintf("%02d.", shown) + "終止", pick(kEmpty)};

    const TPhrase* phrase = PhraseAt(song, PhraseNumberOfListNumber(listNumber));
    std::string text = Sprintf("%02d.", shown);
    if (!phrase) return {text, pick(kEmpty)};
    text += phrase->GetName();
    // Every rhythm-tab entry gets the rhythm colours, whatever its mode.
    if (rhythmTab) return {text, pick(kRhythm)};
    switch (phrase->GetMode()) {
        case TPhrase::ModeChromatic: return {text, pick(kChromatic)};
        case TPhrase::ModeScaleTone: return {text, pick(kScaleTone)};
        // Any mode other than chromatic and scale tone gets the chord-tone colours.
        default: return {text, pick(kChordTone)};
    }
}

// Splits at CR, LF or CRLF. Empty lines in the middle are kept, and a final line break adds no
// empty line: "a\r\rb\n" gives "a", "", "b".
std::vector<std::string> SplitClipLines(std::string_view text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) {
            lines.emplace_back(text.substr(start));
            break;
        }
        lines.emplace_back(text.substr(start, end - start));
        // A CR followed by LF counts as one break; a lone CR or LF counts as one on its own.
        start = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
    }
    return lines;
}

std::string SongClipText(int phraseNumber, const TPhrase* phrase) {
    std::string text = std::string(kClipHeader1) + "\r\n" + kClipHeader2 + "\r\n";
    // Numbers below kPhraseEnd are marked Phrase, and any other number is marked Rhythm.
    text += phraseNumber < kPhraseEnd ? kClipPhrase : kClipRhythm;
    text += "\r\n";
    if (phrase)
        text += Phrase2Text(*phrase);
    else
        text += std::string(kClipNull) + "\r\n";
    return text;
}

TSongClipKind SongClipKind(std::string_view text) {
    const std::vector<std::string> lines = SplitClipLines(text);
    // At least one body line is required after the two headers and the kind line, and every
    // comparison is exact.
    if (lines.size() <= 3 || lines[0] != kClipHeader1 || lines[1] != kClipHeader2) return kSongClipNone;
    if (lines[2] == kClipPhrase) return kSongClipPhrase;
    if (lines[2] == kClipRhythm) return kSongClipRhythm;
    return kSongClipNone;
}

std::string SongClipBody(std::string_view text) {
    const std::vector<std::string> lines = SplitClipLines(text);
    std::string body;
    // The body is rebuilt from the fourth line on, with every line ending in CRLF, whatever breaks
    // the text had.
    for (size_t i = 3; i < lines.size(); ++i) body += lines[i] + "\r\n";
    return body;
}
