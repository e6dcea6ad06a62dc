#pragma once
// Phrase files: a phrase body between header lines, in Shift-JIS with CR LF. The phrase editor's
// export and import commands show the dialogs and messages; what they write, read, check and
// report is here.
#include <cstdint>
#include <istream>
#include <optional>
#include <string>
#include <vector>

class TPhrase;
class TToneLookup;

// Extension, file-dialog filter and dialog titles of the file kind of one phrase type.
struct TPhraseFileKind {
    const char* extension;  // without the dot
    const char* filter;
    const char* saveTitle;
    const char* openTitle;
};
// The kind for phrase types 1 to 3; none for any other type.
const TPhraseFileKind* PhraseFileKind(int32_t type);

inline constexpr const char* PhraseFileErrorCaption = "エラー";
inline constexpr const char* PhraseFileWrongFormat = "ファイル形式が異なります";
inline constexpr const char* PhraseFileMissing = "指定したファイルはありません";
inline constexpr const char* PhraseFileOverwriteQuestion = "同名のファイルが存在しますが、上書きしてよろしいですか？";
inline constexpr const char* PhraseFileOverwriteCaption = "上書き確認";

inline constexpr const char* PhraseFileNoMemory = "メモリが足りないため、ファイルを読み込めませんでした。";

// The longest line, in bytes without its line end, that the writer writes and the reader takes.
inline constexpr size_t PhraseFileLineMax = 255;
// The largest file read; a larger one is refused by its size before it is read.
inline constexpr long long PhraseFileMaxBytes = 256LL << 20;

// A message box for the phrase editor to show (OK button).
struct TPhraseFileNotice {
    std::string text;
    std::string caption;
    bool operator==(const TPhraseFileNotice&) const = default;
};

// The bytes of the file for a phrase. A line longer than PhraseFileLineMax bytes (only a rhythm
// tone line with a very long tone name can be) is shortened at a character boundary.
std::string PhraseFileBytes(const TPhrase& phrase);

// Writes the phrase file through a temporary file renamed over the target, so a failed write
// leaves an existing file as it was. Answers none when the whole file was written, else the
// message that names the file and gives the reason (WriteFailureText).
std::optional<TPhraseFileNotice> WritePhraseFile(const std::string& path, const TPhrase& phrase);

enum class TPhraseFileStatus {
    Read,         // the header was right; the body (if any) is in the phrase
    NoFile,       // "指定したファイルはありません"
    CannotRead,   // the file exists but cannot be opened or read
    WrongFormat,  // "ファイル形式が異なります"
};

struct TPhraseFileResult {
    TPhraseFileStatus status = TPhraseFileStatus::Read;
    std::optional<TPhraseFileNotice> notice;  // set unless the status is Read
    // After ImportPhraseFile: the packed short messages (status in bits 0-7) to send when the MIDI
    // port is open: bank select MSB and LSB and the program change, on channel 1.
    std::vector<uint32_t> toneMessages;
};

// Checks the header and rebuilds the phrase from the body (Text2Phrase) when there is one. On any
// status but Read the phrase is untouched, except when memory runs out while the body is read: the
// status is then CannotRead and the phrase is a new one. A line that cannot be read whole ends the
// reading; what came before it is used. From a path, a folder, FIFO, socket or device and a file
// larger than PhraseFileMaxBytes are refused (CannotRead) before a byte is read, and a first line
// that is not the program's (WrongFormat) before the rest is read.
TPhraseFileResult ReadPhraseFile(const std::string& path, TPhrase& phrase, const TToneLookup* tones);
TPhraseFileResult ReadPhraseFile(std::istream& in, TPhrase& phrase, const TToneLookup* tones);

// The import command's reading: ReadPhraseFile, then, when the header was right (also without a
// body), sets the phrase's modified flag and fills `toneMessages`. The phrase editor then shows
// the notice, or re-reads the phrase, repaints and sends the messages.
TPhraseFileResult ImportPhraseFile(const std::string& path, TPhrase& phrase, const TToneLookup* tones);

// Bank select MSB (control change 0), bank select LSB (control change 32) and the program change
// of the phrase on channel 1, packed. A program number of -1 (no program) sends no program change.
std::vector<uint32_t> ImportToneMessages(const TPhrase& phrase);
