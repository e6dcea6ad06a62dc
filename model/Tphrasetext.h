#pragma once
// The phrase text format: note lines, control-change lines and the phrase body that phrase files
// and the clipboard carry. The writers produce what the readers take back; the readers are
// lenient and skip what they cannot use.
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/Tccmoment.h"
#include "model/Tnote.h"

class TPhrase;
class TToneLookup;

// Comma-text items: blanks (codes 1 to 32) before the first item are skipped; an item that begins
// with a double quote runs to its closing quote (a doubled quote inside stands for one, commas
// and blanks belong to it); any other item runs to the next comma or blank. After an item blanks
// are skipped, then one comma and the blanks after it; a comma at the very end adds an empty item.
// A NUL character ends the text.
std::vector<std::string> SplitItems(std::string_view text);

// The text in double quotes, every double quote inside doubled.
std::string QuoteItem(std::string_view text);

// "Note position,row,length,velocity".
std::string Note2Line(const TNote& note);
// "CC kind,type,position,value,length,endValue,interval".
std::string CC2Line(int kind, const TCCMoment& moment);

// The phrase body: one line per property, then the rhythm tone slots, the notes and the control
// changes, every line ending in CR LF.
std::string Phrase2Text(const TPhrase& phrase);

// A note from a note line, or none when the line is not a note line or the note does not fit the
// phrase (position before 0 or past the last measure, row outside RollHeight). The offset is added
// to the line's position. Raises TQvErr kind 2 at "Line2NewNote" for a field that is not a number
// or a length or velocity out of range.
std::optional<TNote> Line2NewNote(const TPhrase& phrase, std::string_view line, int offset);

// A moment from a control-change line, or none when the line is not one, its type is above 1, or
// the position does not fit the phrase. When `kind` is given it receives the line's kind (not
// range-checked). Raises TQvErr kind 2 at "Line2NewCC" for a field that is not a number, a length
// below 1 or an interval outside 1..32767.
std::optional<TCCMoment> Line2NewCC(const TPhrase& phrase, std::string_view line, int offset,
                                    int16_t* kind = nullptr);

// Rebuilds the phrase from a body: resets it to a new type-1 phrase of the same owner, then applies
// each line; a line that fails in any way is skipped. Lines end at CR, LF or CR LF. The notes and
// control changes are checked against the phrase as the whole body leaves it (a RollHeight or
// MeasureCnt line after a note counts) and one that does not fit is skipped as its line; they are
// added at once, in O(n log n) for any order of the lines. Afterwards the tone name is what `tones`
// finds for the bank and program, "未定義" when it finds none (or when there is no tone database).
// Memory that runs out is not a skipped line: std::bad_alloc leaves the phrase in part.
void Text2Phrase(TPhrase& phrase, std::string_view text, const TToneLookup* tones);
// The same, also telling which lines were skipped: their indices (from 0) in the text's line
// order are appended to `skipped`. An empty line is not counted.
void Text2Phrase(TPhrase& phrase, std::string_view text, const TToneLookup* tones, std::vector<int>* skipped);
// The same, giving up between two lines once `stop` is set: the phrase is then read in part and
// the caller, which set the flag, throws it away.
void Text2Phrase(TPhrase& phrase, std::string_view text, const TToneLookup* tones, std::vector<int>* skipped,
                 const std::atomic<bool>* stop);
