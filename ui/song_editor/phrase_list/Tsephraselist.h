#pragma once
// The phrase list of the song editor: what each entry of the seven tabs stands for, how it is
// drawn, and the song editor's clipboard text for library phrases. The window's list handlers
// (Tfrmsongeditor_phraselist.cpp) draw and act with these.
#include <string>
#include <string_view>
#include <vector>

#include "ui/common/Tcolors.h"

class TPhrase;
class TSong;

inline constexpr int kPhraseListTabs = 7;
inline constexpr int kPhraseListEntries = 20;
inline constexpr int kPhraseListItemHeight = 13;

// List number n = tab x 20 + entry: 0..99 the phrase library (99 its end marker), 100..139 the
// rhythm library (139 its end marker).
// The phrase of a number, or none for an empty slot, an end marker or a number the song lacks.
const TPhrase* PhraseAt(const TSong& song, int number);
int ListNumber(int tab, int entry);
// The phrase number of a list number: n for the phrase tabs, n + 900 for the rhythm tabs.
int PhraseNumberOfListNumber(int listNumber);

// What an entry shows: the text at its top left and its background.
struct TPhraseListEntryLook {
    std::string text;  // "%02d." and the name, or "終止" for an end marker
    TColor background;
};
// `song` gives the phrase at the entry's number (or none).
TPhraseListEntryLook PhraseListEntryLook(const TSong& song, int listNumber, bool selected);

// The three clipboard kinds: not the song editor's text, a library phrase, a rhythm phrase.
enum TSongClipKind { kSongClipNone = 0, kSongClipPhrase = 1, kSongClipRhythm = 2 };

// Splits a text into lines ending at CR LF, CR or LF; a final line break adds no empty line.
std::vector<std::string> SplitClipLines(std::string_view text);
// "Quintavard", "SongEditor", "Phrase" or "Rhythm", then "Null" or the phrase text, each line
// ending in CR LF. `phrase` may be null (an empty slot).
std::string SongClipText(int phraseNumber, const TPhrase* phrase);
// The kind of a clipboard text: more than three lines, the first two the song editor's header,
// the third "Phrase" or "Rhythm".
TSongClipKind SongClipKind(std::string_view text);
// The phrase text of a song clipboard text (the lines after the header), or "Null".
std::string SongClipBody(std::string_view text);
