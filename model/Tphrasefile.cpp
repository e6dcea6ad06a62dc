/*
 * Writes and reads phrase files. PhraseFileBytes builds the file from the header line, the editor
 * line and the begin line, then the Phrase2Text body converted to Shift-JIS one line at a time,
 * then the end line; WritePhraseFile hands those bytes to WriteFileAtomically. Reading from a path
 * goes through ReadBoundedFile first, which refuses a file by its kind, size or first line before
 * the rest is read. The stream reader then checks the two header lines, gathers the lines between
 * the begin and end lines, and rebuilds the phrase with Text2Phrase. ImportPhraseFile also sets
 * the modified flag and builds the tone messages.
 */
#include "model/Tphrasefile.h"

#include <filesystem>
#include <new>
#include <sstream>
#include <string_view>

#include "model/Tfileheader.h"
#include "model/Tphrase.h"
#include "model/Tphrasetext.h"
#include "platform/Tatomicfile.h"
#include "platform/Tboundedfile.h"
#include "platform/Tdecimal.h"
#include "platform/Tlinereader.h"
#include "platform/Tsjis.h"

namespace {

constexpr const char* EditorLine = "PhraseEditor";
constexpr const char* BeginLine = "BeginPhrase";
constexpr const char* EndLine = "EndPhrase";

// PhraseFileKind indexes this table by type - TypePhrase, so the entries must stay in the order
// phrase, rhythm, sequence.
constexpr TPhraseFileKind Kinds[] = {
    {"QVPhrase", "クインタバード フレーズ(*.QVPhrase)|*.QVPhrase", "フレーズの保存", "フレーズの読み込み"},
    {"QVRhythm", "クインタバード リズム(*.QVRhythm)|*.QVRhythm", "リズムの保存", "リズムの読み込み"},
    {"QVSequence", "クインタバード シーケンス(*.QVSequence)|*.QVSequence", "シーケンスの保存", "シーケンスの読み込み"},
};

// Any failing result carries a notice under the error caption; its toneMessages stay empty.
TPhraseFileResult failure(TPhraseFileStatus status, std::string text) {
    TPhraseFileResult r;
    r.status = status;
    r.notice = TPhraseFileNotice{std::move(text), PhraseFileErrorCaption};
    return r;
}

// Only the file name part of the path is named, not its folders. With an empty path the text names
// nothing, and the path overload of ReadPhraseFile uses that exact text to recognise the stream
// reader's read error.
std::string cannotRead(const std::string& path) {
    return "[" + std::filesystem::path(path).filename().string() + "]が読めませんでした。";
}

}  // namespace

const TPhraseFileKind* PhraseFileKind(int32_t type) {
    if (type < TPhrase::TypePhrase || type > TPhrase::TypeSequence) return nullptr;
    return &Kinds[type - TPhrase::TypePhrase];
}

std::string PhraseFileBytes(const TPhrase& phrase) {
    std::string out;
    // SjisPrefix cuts a line to at most PhraseFileLineMax bytes, so the reader, which takes no
    // longer line, can read back every line written.
    auto line = [&out](std::string_view sjis) {
        out += SjisPrefix(sjis, PhraseFileLineMax);
        out += "\r\n";
    };
    line(kFileHeaderLine);
    line(EditorLine);
    line(BeginLine);
    const std::string body = Phrase2Text(phrase);
    // Phrase2Text ends every line with CR LF, so each piece between them is one line without its
    // end, and start = end + 2 steps over both bytes. After the last line, start equals the body's
    // size and no empty line is written.
    for (size_t start = 0; start < body.size();) {
        size_t end = body.find("\r\n", start);
        if (end == std::string::npos) end = body.size();
        line(Utf8ToSjis(std::string_view(body).substr(start, end - start)));
        start = end + 2;
    }
    line(EndLine);
    return out;
}

std::optional<TPhraseFileNotice> WritePhraseFile(const std::string& path, const TPhrase& phrase) {
    std::string why;
    if (WriteFileAtomically(path, PhraseFileBytes(phrase), &why)) return std::nullopt;
    return TPhraseFileNotice{WriteFailureText(path, why), PhraseFileErrorCaption};
}

TPhraseFileResult ReadPhraseFile(const std::string& path, TPhrase& phrase, const TToneLookup* tones) {
    std::string bytes;
    switch (ReadBoundedFile(path, PhraseFileMaxBytes, FileHeaderHead(PhraseFileLineMax), bytes)) {
        case TBoundedRead::Read: break;
        case TBoundedRead::Missing: return failure(TPhraseFileStatus::NoFile, PhraseFileMissing);
        case TBoundedRead::WrongHead: return failure(TPhraseFileStatus::WrongFormat, PhraseFileWrongFormat);
        case TBoundedRead::TooLarge:
            // PhraseFileMaxBytes is 256 << 20, so the message states 256 MB.
            return failure(TPhraseFileStatus::CannotRead, "[" + std::filesystem::path(path).filename().string() +
                                                              "]が大きすぎます（" +
                                                              std::to_string(PhraseFileMaxBytes >> 20) + "MBまで）。");
        case TBoundedRead::NotRegular:
        case TBoundedRead::Unreadable: return failure(TPhraseFileStatus::CannotRead, cannotRead(path));
    }
    std::istringstream in(std::move(bytes));
    TPhraseFileResult r = ReadPhraseFile(in, phrase, tones);
    // The stream reader cannot know the path, so its read-error text names no file; only that
    // exact text is replaced with one naming the file. The out-of-memory notice is also CannotRead
    // and is kept as it is.
    if (r.status == TPhraseFileStatus::CannotRead && r.notice->text == cannotRead("")) r.notice->text = cannotRead(path);
    return r;
}

TPhraseFileResult ReadPhraseFile(std::istream& in, TPhrase& phrase, const TToneLookup* tones) {
    TLineReader reader(in, PhraseFileLineMax);
    std::string line;
    // The first line must pass IsFileHeaderLine and the second must equal EditorLine exactly. A
    // read error gives CannotRead; a missing line (end of input) or a different one gives
    // WrongFormat, before the phrase is touched.
    for (const char* expected : {kFileHeaderMagic, EditorLine}) {
        const TLineReader::Status s = reader.Next(line);
        if (s == TLineReader::Status::Error) return failure(TPhraseFileStatus::CannotRead, cannotRead(""));
        const std::string text = SjisToUtf8(line);
        const bool right = s == TLineReader::Status::Line &&
                           (expected == kFileHeaderMagic ? IsFileHeaderLine(text) : text == EditorLine);
        if (!right) return failure(TPhraseFileStatus::WrongFormat, PhraseFileWrongFormat);
    }

    // Memory that runs out while the body is read fails the reading; the phrase is then a new one.
    try {
        std::string body;
        bool inBody = false;
        // Lines before the begin line are skipped, and the begin line is found by its first item
        // alone, so blanks and further items on it are accepted. The end line must match whole.
        // Without an end line the body runs to the last line read whole, because the loop stops at
        // the first status other than Line.
        while (reader.Next(line) == TLineReader::Status::Line) {
            const std::string text = SjisToUtf8(line);
            if (!inBody) {
                const std::vector<std::string> items = SplitItems(text);
                inBody = !items.empty() && items[0] == BeginLine;
            } else if (text == EndLine) {
                break;
            } else {
                body += text;
                body += "\r\n";
            }
        }
        // A file with no body lines leaves the phrase as it was, not reset, and still reports
        // Read.
        if (!body.empty()) Text2Phrase(phrase, body, tones);
    } catch (const std::bad_alloc&) {
        // Assign resets the phrase to a new one while it keeps its owner and observers; the
        // half-read body is dropped.
        phrase.Assign(TPhrase(phrase.GetOwner(), TPhrase::TypePhrase));
        return failure(TPhraseFileStatus::CannotRead, PhraseFileNoMemory);
    }
    return {};
}

TPhraseFileResult ImportPhraseFile(const std::string& path, TPhrase& phrase, const TToneLookup* tones) {
    TPhraseFileResult r = ReadPhraseFile(path, phrase, tones);
    // Only a right header leads here, with or without a body.
    if (r.status == TPhraseFileStatus::Read) {
        phrase.SetModified(true);
        r.toneMessages = ImportToneMessages(phrase);
    }
    return r;
}

std::vector<uint32_t> ImportToneMessages(const TPhrase& phrase) {
    // The status byte goes in bits 0-7 and the data bytes in bits 8-15 and 16-23. Example: a bank
    // MSB of 5 gives 0xB0 | 0 << 8 | 5 << 16 = 0x000500B0.
    auto pack = [](uint32_t status, uint32_t d1, uint32_t d2) { return status | d1 << 8 | d2 << 16; };
    std::vector<uint32_t> messages = {pack(0xB0, 0, phrase.GetBankMSB() & 0x7F),
                                      pack(0xB0, 32, phrase.GetBankLSB() & 0x7F)};
    // A program number of 10 packs to 0xC0 | 10 << 8 = 0x0AC0; -1 (no program) adds nothing, so
    // the vector then holds just the two bank selects.
    if (phrase.GetProgramNumber() >= 0) messages.push_back(pack(0xC0, static_cast<uint32_t>(phrase.GetProgramNumber()), 0));
    return messages;
}
