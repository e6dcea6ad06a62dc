/*
 * Reads and writes accompaniment styles as line-based text, and finds style files on disk.
 * TStyleParser is a stage machine fed one UTF-8 line at a time, either by readLines from a
 * Shift-JIS stream or by Text2Style from text already in UTF-8. Finish then turns its stage and
 * counters into a TStyleReadResult. Writing runs the other way: Style2Text builds UTF-8 lines,
 * StyleFileBytes converts each line to Shift-JIS and trims it, and WriteStyleFile stores the
 * result. The folder helpers decide where styles live, and ListStyles and FindStyle read every
 * candidate file to show or pick one.
 */
#include "song/Tstyle.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <sstream>

#include "model/Tfileheader.h"
#include "model/Tmidilimits.h"
#include "model/Tphrase.h"
#include "model/Tphrasetext.h"
#include "platform/Tatomicfile.h"
#include "platform/Tboundedfile.h"
#include "platform/Tlinereader.h"
#include "platform/Tsjis.h"
#include "song/Tsong.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* EditorLine = "StyleEditor";
constexpr const char* BeginStyleLine = "BeginStyle";
constexpr const char* EndStyleLine = "EndStyle";
constexpr const char* BeginPhraseLine = "BeginPhrase";
constexpr const char* EndPhraseLine = "EndPhrase";
// Longest line in bytes that the reader accepts; the writer also limits each line to it so that a
// saved file reads back.
constexpr size_t StyleFileLineMax = 255;
// 16 MiB (16 << 20 = 16777216 bytes); a larger file is refused before any parsing.
constexpr long long StyleFileMaxBytes = 16LL << 20;

// These three tables are indexed by enum value, so their order must follow TStyleRole and
// TStyleSection; "A" and "B" are the file keys of MainA and MainB.
constexpr std::array<const char*, kStyleRoleCount> kRoleKeys = {"Drums", "Bass", "Chords", "Pad", "Guitar", "Counter"};
constexpr std::array<const char*, kStyleRoleCount> kRoleTracks = {"ドラム", "ベース", "コード", "パッド", "ギター", "カウンター"};
constexpr std::array<const char*, kStyleSectionCount> kSectionKeys = {"Intro", "A", "B", "FillA", "FillB", "Ending"};

std::string num(int v) { return std::to_string(v); }

// Accepts only a whole string holding one decimal int: "12" gives 12, while "", "12x", "+5" and
// values beyond the range of int give none.
std::optional<int> number(std::string_view s) {
    int v = 0;
    const auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || p != s.data() + s.size()) return std::nullopt;
    return v;
}

// Compares byte by byte through tolower, so "drums" matches "Drums"; strings of different lengths
// never match.
bool sameKey(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y)); });
}

// Builds a TStyle from lines numbered from 1, given in order. Line answers false once reading
// should stop. Finish must come last and only once, since it moves the style out.
class TStyleParser {
public:
    explicit TStyleParser(const TToneLookup* tones) : tones_(tones), style_(std::make_unique<TStyle>()) {}

    bool Line(const std::string& line, int number) {
        switch (stage_) {
        case Stage::Header:
            if (number == 1 ? !IsFileHeaderLine(line) : line != EditorLine) {
                stage_ = Stage::WrongHeader;
                return false;
            }
            if (number == 2) stage_ = Stage::BeforeBegin;
            return true;
        case Stage::BeforeBegin:
            if (line == BeginStyleLine) stage_ = Stage::Body;
            else if (!SplitItems(line).empty()) skip(number);
            return true;
        case Stage::Body:
            body(line, number);
            return stage_ != Stage::Ended;
        case Stage::BlockBegin:
            if (line == BeginPhraseLine) {
                stage_ = Stage::Block;
                return true;
            }
            // Without BeginPhrase, the Phrase header is counted as skipped and the current line is
            // parsed again as an ordinary body line, so it is not lost.
            skip(blockNumber_);
            pending_.reset();
            stage_ = Stage::Body;
            return Line(line, number);
        case Stage::Block:
            if (line == EndPhraseLine) {
                endBlock();
                stage_ = Stage::Body;
            } else {
                // Body lines are joined again with CR LF, the line ending of the phrase text
                // format.
                block_ += line;
                block_ += "\r\n";
            }
            return true;
        case Stage::Ended:
        case Stage::WrongHeader: return false;
        }
        return false;
    }

    // Errors take this precedence: a header never passed wins over a reader's stop reason, so a
    // too-long first line reports the wrong format. Next come the stop reason, a missing EndStyle,
    // and a style without a plain main A phrase. The style is moved out only when there is no
    // error; the skip counts are filled in every case.
    TStyleReadResult Finish(std::string stoppedBy = {}) {
        TStyleReadResult r;
        r.skippedCount = skipped_;
        r.firstSkippedLineNumber = firstSkipped_;
        if (stage_ == Stage::WrongHeader || stage_ == Stage::Header || stage_ == Stage::BeforeBegin) {
            r.error = "ファイル形式が異なります";
        } else if (!stoppedBy.empty()) {
            r.error = std::move(stoppedBy);
        } else if (stage_ != Stage::Ended) {
            r.error = "スタイルファイルが途中で終わっています（EndStyleがありません）。";
        } else if (!hasMain()) {
            r.error = "スタイルにメインAのフレーズがありません。";
        } else {
            r.style = std::move(style_);
        }
        return r;
    }

private:
    enum class Stage { Header, BeforeBegin, Body, BlockBegin, Block, Ended, WrongHeader };

    void skip(int number) {
        if (skipped_++ == 0) firstSkipped_ = number;
    }

    // The style is usable only if some role has a main A phrase that is neither the half variant
    // nor an approach phrase.
    bool hasMain() const {
        for (const TStylePhrase& p : style_->phrases)
            if (p.section == TStyleSection::MainA && !p.half && !p.approach) return true;
        return false;
    }

    void body(const std::string& line, int lineNumber) {
        const std::vector<std::string> it = SplitItems(line);
        if (it.empty()) return;
        // Any line the keys below do not accept, including a known key with the wrong item count,
        // is counted once as skipped and otherwise ignored.
        if (!bodyLine(it, lineNumber)) skip(lineNumber);
    }

    bool bodyLine(const std::vector<std::string>& it, int lineNumber) {
        const std::string& key = it[0];
        const size_t n = it.size();
        // Ending the body stops the parser, so lines after EndStyle are never read.
        if (key == EndStyleLine && n == 1) {
            stage_ = Stage::Ended;
            return true;
        }
        if (key == "Name" && n == 2 && !it[1].empty()) {
            style_->name = it[1];
            return true;
        }
        // The numerator must be 1..16 and the denominator 4 or 8. "Meter 6,8" is kept; "Meter 6,2"
        // is skipped and leaves the 4/4 default.
        if (key == "Meter" && n == 3) {
            const auto a = number(it[1]), b = number(it[2]);
            if (!a || !b || *a < 1 || *a > 16 || (*b != 4 && *b != 8)) return false;
            style_->numerator = static_cast<uint8_t>(*a);
            style_->denominator = static_cast<uint8_t>(*b);
            return true;
        }
        // The tempo must lie inside its own range, and that range inside kTempoMin..kTempoMax;
        // "Tempo 90,100,140" is skipped because 90 is below 100.
        if (key == "Tempo" && n == 4) {
            const auto t = number(it[1]), lo = number(it[2]), hi = number(it[3]);
            if (!t || !lo || !hi || *lo < kTempoMin || *hi > kTempoMax || *lo > *t || *t > *hi) return false;
            style_->tempo = static_cast<int16_t>(*t);
            style_->tempoMin = static_cast<int16_t>(*lo);
            style_->tempoMax = static_cast<int16_t>(*hi);
            return true;
        }
        // The swing flag must be 0 or 1 and the ratio 50..80 percent.
        if (key == "Feel" && n == 3) {
            const auto s = number(it[1]), r = number(it[2]);
            if (!s || !r || *s < 0 || *s > 1 || *r < 50 || *r > 80) return false;
            style_->swing = *s == 1;
            style_->swingRatio = *r;
            return true;
        }
        if (key == "Part" && n == 10) return part(it);
        // Up to two flags may follow the role and section, in any order, and a repeated flag is
        // accepted. The phrase is only pending here; endBlock decides whether it is kept once its
        // body has been read.
        if (key == "Phrase" && n >= 3 && n <= 5) {
            const auto role = StyleRoleOf(it[1]);
            const auto section = StyleSectionOf(it[2]);
            if (!role || !section) return false;
            auto p = std::make_unique<TStylePhrase>();
            p->role = *role;
            p->section = *section;
            for (size_t i = 3; i < n; ++i) {
                if (it[i] == "Half") p->half = true;
                else if (it[i] == "Approach") p->approach = true;
                else return false;
            }
            pending_ = std::move(p);
            block_.clear();
            // The Phrase line's number is where a refused block is counted, and the base for
            // numbering bad body lines.
            blockNumber_ = lineNumber;
            stage_ = Stage::BlockBegin;
            return true;
        }
        return false;
    }

    // Takes ten items: the key, the role and eight numbers. All eight must parse and lie in range,
    // where -1 (and -65 for pan) means not set.
    bool part(const std::vector<std::string>& it) {
        const auto role = StyleRoleOf(it[1]);
        std::array<std::optional<int>, 8> v;
        for (size_t i = 0; i < v.size(); ++i) v[i] = number(it[i + 2]);
        if (!role || std::any_of(v.begin(), v.end(), [](const auto& x) { return !x; })) return false;
        const auto in = [](int x, int lo, int hi) { return x >= lo && x <= hi; };
        if (!in(*v[0], 0, 15) || !in(*v[1], -1, 127) || !in(*v[2], 0, 127) || !in(*v[3], 0, 127) || !in(*v[4], -1, 127) ||
            !in(*v[5], -65, 63) || !in(*v[6], -1, 127) || !in(*v[7], -1, 127))
            return false;
        // The first Part for a role stays; any later Part for the same role is skipped.
        if (style_->Part(*role)) return false;  // one part per role
        TStylePart p;
        p.role = *role;
        p.channel = static_cast<uint8_t>(*v[0]);
        p.program = static_cast<int8_t>(*v[1]);
        p.bankMSB = static_cast<uint8_t>(*v[2]);
        p.bankLSB = static_cast<uint8_t>(*v[3]);
        p.volume = static_cast<int8_t>(*v[4]);
        p.pan = static_cast<int8_t>(*v[5]);
        p.reverb = static_cast<int8_t>(*v[6]);
        p.chorus = static_cast<int8_t>(*v[7]);
        style_->parts.push_back(p);
        return true;
    }

    // Parses the body into a phrase owned by the style's song, then checks that it fits its role.
    // Drums must be a rhythm phrase and never Approach. Other roles must be ordinary phrases: in
    // scale tones when marked Approach, otherwise in any mode but chromatic. A second phrase with
    // the same role, section and flags is refused, so the first one wins.
    void endBlock() {
        std::unique_ptr<TStylePhrase> p = std::move(pending_);
        if (!p) return;
        auto phrase = std::make_unique<TPhrase>(&style_->Owner(), TPhrase::TypePhrase);
        std::vector<int> bad;
        Text2Phrase(*phrase, block_, tones_, &bad);
        const bool drums = p->role == TStyleRole::Drums;
        const int wantType = drums ? TPhrase::TypeRhythm : TPhrase::TypePhrase;
        const bool modeFits = drums || (p->approach ? phrase->GetMode() == TPhrase::ModeScaleTone
                                                                : phrase->GetMode() != TPhrase::ModeChromatic);
        if (phrase->GetType() != wantType || !modeFits || (drums && p->approach) || style_->Find(p->role, p->section, p->half, p->approach)) {
            // A refused phrase counts as one skipped line at its Phrase line, whatever its body
            // holds.
            skip(blockNumber_);
            return;
        }
        for (int b : bad) skip(blockNumber_ + 2 + b);
        p->phrase = std::move(phrase);
        style_->phrases.push_back(std::move(*p));
    }

    const TToneLookup* tones_;
    std::unique_ptr<TStyle> style_;
    Stage stage_ = Stage::Header;
    std::unique_ptr<TStylePhrase> pending_;
    std::string block_;
    int blockNumber_ = 0;
    int skipped_ = 0;
    int firstSkipped_ = 0;
};

// Reads lines of at most StyleFileLineMax bytes and converts each from Shift-JIS before parsing. A
// too-long or unreadable line stops reading and becomes the error, with its line number, unless
// the header was never passed.
TStyleReadResult readLines(std::istream& in, const TToneLookup* tones) {
    TStyleParser parser(tones);
    TLineReader reader(in, StyleFileLineMax);
    std::string line;
    for (;;) {
        const TLineReader::Status s = reader.Next(line);
        if (s == TLineReader::Status::End) break;
        if (s == TLineReader::Status::TooLong)
            return parser.Finish(num(reader.LineNumber()) + "行目が" + num(StyleFileLineMax) + "バイトを超えています。");
        if (s == TLineReader::Status::Error) return parser.Finish(num(reader.LineNumber()) + "行目が読めませんでした。");
        if (!parser.Line(SjisToUtf8(line), reader.LineNumber())) break;
    }
    return parser.Finish();
}

}  // namespace

// Give the file key of a role or section, and the track name of a role, looked up by enum value.
const char* StyleRoleKey(TStyleRole role) { return kRoleKeys[static_cast<size_t>(role)]; }
const char* StyleSectionKey(TStyleSection section) { return kSectionKeys[static_cast<size_t>(section)]; }
const char* StyleRoleTrackName(TStyleRole role) { return kRoleTracks[static_cast<size_t>(role)]; }

// Returns the first role whose key matches regardless of case; "BASS" gives Bass.
std::optional<TStyleRole> StyleRoleOf(std::string_view key) {
    for (int i = 0; i < kStyleRoleCount; ++i)
        if (sameKey(key, kRoleKeys[static_cast<size_t>(i)])) return static_cast<TStyleRole>(i);
    return std::nullopt;
}

std::optional<TStyleSection> StyleSectionOf(std::string_view key) {
    for (int i = 0; i < kStyleSectionCount; ++i)
        if (sameKey(key, kSectionKeys[static_cast<size_t>(i)])) return static_cast<TStyleSection>(i);
    return std::nullopt;
}

TStyle::TStyle() : owner_(std::make_unique<TSong>()) {}
// Members are destroyed in reverse order, so phrases would outlive owner_, which is declared after
// it. Clearing the vector here frees every phrase while the song that owns it still exists.
TStyle::~TStyle() {
    phrases.clear();  // before the tables their scenes point into
}

const TStylePart* TStyle::Part(TStyleRole role) const {
    for (const TStylePart& p : parts)
        if (p.role == role) return &p;
    return nullptr;
}

const TStylePhrase* TStyle::Find(TStyleRole role, TStyleSection section, bool half, bool approach) const {
    for (const TStylePhrase& p : phrases)
        if (p.role == role && p.section == section && p.half == half && p.approach == approach) return &p;
    return nullptr;
}

// Unlike the reader, this does no duplicate check. The returned reference stays valid as the
// vector grows, because the phrase sits behind a unique_ptr, until its entry is removed.
TPhrase& TStyle::AddPhrase(TStyleRole role, TStyleSection section, bool half, bool approach) {
    TStylePhrase p;
    p.role = role;
    p.section = section;
    p.half = half;
    p.approach = approach;
    p.phrase = std::make_unique<TPhrase>(owner_.get(), role == TStyleRole::Drums ? TPhrase::TypeRhythm : TPhrase::TypePhrase);
    phrases.push_back(std::move(p));
    return *phrases.back().phrase;
}

// 6/8 with swing at 67 gives "6/8 スウィング 67%"; a straight 4/4 gives "4/4 ストレート".
std::string TStyle::FeelText() const {
    std::string s = num(numerator) + "/" + num(denominator) + " ";
    s += swing ? "スウィング " + num(swingRatio) + "%" : std::string("ストレート");
    return s;
}

// Writes in the order the parser reads: the header lines, the settings, every part, then every
// phrase in vector order. Each phrase is written as its header line, BeginPhrase, the phrase text
// and EndPhrase. The swing flag comes out as 0 or 1 through bool promotion.
std::string Style2Text(const TStyle& style) {
    std::string out = std::string(kFileHeaderLine) + "\r\n" + EditorLine + "\r\n" + BeginStyleLine + "\r\n";
    out += "Name " + QuoteItem(style.name) + "\r\n";
    out += "Meter " + num(style.numerator) + "," + num(style.denominator) + "\r\n";
    out += "Tempo " + num(style.tempo) + "," + num(style.tempoMin) + "," + num(style.tempoMax) + "\r\n";
    out += "Feel " + num(style.swing) + "," + num(style.swingRatio) + "\r\n";
    for (const TStylePart& p : style.parts)
        out += std::string("Part ") + StyleRoleKey(p.role) + "," + num(p.channel) + "," + num(p.program) + "," + num(p.bankMSB) +
               "," + num(p.bankLSB) + "," + num(p.volume) + "," + num(p.pan) + "," + num(p.reverb) + "," + num(p.chorus) + "\r\n";
    for (const TStylePhrase& p : style.phrases) {
        out += std::string("Phrase ") + StyleRoleKey(p.role) + "," + StyleSectionKey(p.section);
        if (p.half) out += ",Half";
        if (p.approach) out += ",Approach";
        out += std::string("\r\n") + BeginPhraseLine + "\r\n" + Phrase2Text(*p.phrase) + EndPhraseLine + "\r\n";
    }
    out += std::string(EndStyleLine) + "\r\n";
    return out;
}

// Splits the UTF-8 text at each CR LF, converts each line to Shift-JIS and limits it with
// SjisPrefix to the reader's line maximum. "A\r\nB\r\n" becomes two lines, and no empty line
// follows the last CR LF because start then equals the size.
std::string StyleFileBytes(const TStyle& style) {
    const std::string text = Style2Text(style);
    std::string out;
    out.reserve(text.size());
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find("\r\n", start);
        if (end == std::string::npos) end = text.size();
        out += SjisPrefix(Utf8ToSjis(std::string_view(text).substr(start, end - start)), StyleFileLineMax);
        out += "\r\n";
        start = end + 2;
    }
    return out;
}

// Answers none on success, otherwise a message built from the path and the writer's reason.
std::optional<std::string> WriteStyleFile(const std::string& path, const TStyle& style) {
    std::string why;
    if (WriteFileAtomically(path, StyleFileBytes(style), &why)) return std::nullopt;
    return WriteFailureText(path, why);
}

// Parses text that is already UTF-8, so no Shift-JIS conversion happens. Running out of memory
// answers an error with no style and zero counts.
TStyleReadResult Text2Style(std::string_view text, const TToneLookup* tones) try {
    TStyleParser parser(tones);
    ForEachFileLine(text, [&parser](std::string_view line, int number) { return parser.Line(std::string(line), number); });
    return parser.Finish();
} catch (const std::bad_alloc&) {
    TStyleReadResult r;
    r.error = "メモリが足りないため、スタイルを読み込めませんでした。";
    return r;
}

TStyleReadResult ReadStyleFile(const std::string& path, const TToneLookup* tones) {
    std::string bytes;
    TStyleReadResult r;
    // The file is parsed only when it is at most StyleFileMaxBytes and its start matches the
    // header head for the line limit; every other outcome becomes an error with no style.
    switch (ReadBoundedFile(path, StyleFileMaxBytes, FileHeaderHead(StyleFileLineMax), bytes)) {
    case TBoundedRead::Read: {
        std::istringstream in(std::move(bytes));
        return ReadStyleFile(in, tones);
    }
    case TBoundedRead::Missing: r.error = "指定したファイルはありません"; break;
    case TBoundedRead::WrongHead: r.error = "ファイル形式が異なります"; break;
    case TBoundedRead::TooLarge: r.error = "[" + path + "]が大きすぎます（16MBまで）。"; break;
    case TBoundedRead::NotRegular:
    case TBoundedRead::Unreadable: r.error = "[" + path + "]が読めませんでした。"; break;
    }
    return r;
}

TStyleReadResult ReadStyleFile(std::istream& in, const TToneLookup* tones) try {
    return readLines(in, tones);
} catch (const std::bad_alloc&) {
    TStyleReadResult r;
    r.error = "メモリが足りないため、スタイルを読み込めませんでした。";
    return r;
}

// Prefers the Styles folder beside the program. The installed share path is used only when that
// folder is missing and the installed one exists, so with neither present the path beside the
// program is returned. For "prefix/bin" with only "prefix/share/quintavard/Styles" present, that
// folder is returned with a trailing slash.
std::string StyleFolderFor(const std::string& programFolder) {
    const fs::path dir(programFolder);
    const fs::path beside = dir / "Styles";
    const fs::path installed = dir.parent_path() / "share" / "quintavard" / "Styles";
    std::error_code ec;
    if (!fs::is_directory(beside, ec) && fs::is_directory(installed, ec)) return installed.string() + "/";
    return beside.string() + "/";
}

// Takes the program's folder from the /proc/self/exe link, and falls back to the current directory
// when the link cannot be read.
std::string DefaultStyleFolder() {
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    const fs::path dir = ec ? fs::current_path(ec) : exe.parent_path();
    return StyleFolderFor(dir.string());
}

// Fully parses every file whose extension matches exactly, case included, and leaves out files
// that fail to read. An unreadable folder or an iteration error ends the list early. Entries are
// sorted by file name in byte order.
std::vector<TStyleListEntry> ListStyles(const std::string& folder, const TToneLookup* tones) {
    std::vector<TStyleListEntry> list;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path p = it->path();
        if (p.extension() != std::string(".") + StyleFileExtension) continue;
        TStyleReadResult r = ReadStyleFile(p.string(), tones);
        if (!r.style) continue;
        list.push_back({p.string(), p.stem().string(), r.style->name, r.style->FeelText(), r.style->tempo});
    }
    std::sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.fileName < b.fileName; });
    return list;
}

// An empty XDG_DATA_HOME counts as unset; without HOME the base becomes ./.local/share.
std::string UserStyleFolder() {
    const char* data = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    const fs::path base = data && *data ? fs::path(data) : fs::path(home ? home : ".") / ".local" / "share";
    return (base / "quintavard" / "Styles").string() + "/";
}

// An existing regular file path is read directly. Otherwise each folder is listed in turn, in
// file-name order. The first entry whose file name matches ignoring case, or whose style name
// matches exactly, is read again from disk.
TStyleReadResult FindStyle(const std::string& nameOrPath, const std::vector<std::string>& folders, const TToneLookup* tones) {
    std::error_code ec;
    if (fs::is_regular_file(nameOrPath, ec)) return ReadStyleFile(nameOrPath, tones);
    for (const std::string& folder : folders)
        for (const TStyleListEntry& e : ListStyles(folder, tones))
            if (sameKey(e.fileName, nameOrPath) || e.name == nameOrPath) return ReadStyleFile(e.path, tones);
    TStyleReadResult r;
    r.error = "スタイル[" + nameOrPath + "]が見つかりません。";
    return r;
}
