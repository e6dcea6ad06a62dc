/*
 * Builds the tone database from text files in a folder. filesWithExtension finds the files by
 * extension, openToneFile opens each one, readToneLines hands over numbered UTF-8 lines, and
 * TFields splits each line at commas. Each melodic file adds one module. Each kit file attaches
 * its kit to the module it names, so melodic files must load first for kits to join existing
 * modules. Modules and kits are held through unique_ptr, so the pointers kept while a file is read
 * stay valid as more entries are added.
 */
#include "play/Tsynthes.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <system_error>
#include <unistd.h>

#include "platform/Tdecimal.h"
#include "platform/Tlinereader.h"
#include "platform/Tnotice.h"
#include "platform/Tsjis.h"

namespace fs = std::filesystem;

namespace {

// Tone files are read through a buffer of 127 bytes with its terminator.
constexpr size_t ToneLineMax = 126;

// Fields are taken from the left: up to the next comma, or the whole rest when none is left.
class TFields {
public:
    explicit TFields(std::string_view line) : rest_(line) {}
    // Splits off the text up to the first comma: "1,2,Piano" gives "1" and leaves "2,Piano". With
    // no comma left, the whole rest is the field and the rest becomes empty, so further calls give
    // empty fields.
    std::string_view Next() {
        const size_t comma = rest_.find(',');
        std::string_view field = rest_.substr(0, comma);
        rest_ = comma == std::string_view::npos ? std::string_view{} : rest_.substr(comma + 1);
        return field;
    }
    // A field that DecimalToInt does not accept counts as 0.
    int Number() { return DecimalToInt(Next()).value_or(0); }
    // Keeps only the low 8 bits, so 300 becomes 44 and -1 becomes 255.
    uint8_t Byte() { return static_cast<uint8_t>(Number()); }
    // The remainder is not split, so a tone name taken with Rest may itself contain commas.
    std::string_view Rest() const { return rest_; }

private:
    std::string_view rest_;
};

std::string baseName(const std::string& path) { return fs::path(path).filename().string(); }

// Reads a tone file line by line in Shift-JIS. `handle` gets the line number and the line in
// UTF-8. A line that cannot be read whole is reported with its number, the file's name as caption.
template <class Handle>
void readToneLines(std::istream& in, const std::string& fileName, Handle handle) {
    TLineReader reader(in, ToneLineMax);
    std::string line;
    for (;;) {
        switch (reader.Next(line)) {
            case TLineReader::Status::Line:
                // A handler answering false ends the read early; LoadRhySet uses this to stop once
                // the set is full.
                if (!handle(reader.LineNumber(), SjisToUtf8(line))) return;
                break;
            case TLineReader::Status::End:
                return;
            case TLineReader::Status::TooLong:
            case TLineReader::Status::Error:
                // Reading stops at the first line that is too long or unreadable; lines already
                // handled stay in the database.
                ShowNotice(std::to_string(reader.LineNumber()) + "行目でエラーです", fileName);
                return;
        }
    }
}

// Opens a file for one of the readers; reports a file that cannot be opened.
// A FIFO, socket or device is not opened: opening or reading one can wait for ever.
bool openToneFile(std::ifstream& in, const std::string& path, const char* reader) {
    std::error_code ec;
    // A path whose status cannot be read is not treated as special, so the open is tried, fails
    // and is reported.
    const fs::file_type type = fs::status(path, ec).type();
    const bool special = type == fs::file_type::fifo || type == fs::file_type::socket ||
                         type == fs::file_type::block || type == fs::file_type::character;
    if (!special) in.open(path, std::ios::binary);
    if (!in.is_open()) {
        ShowNotice("[" + baseName(path) + "]が読めませんでした。", reader);
        return false;
    }
    return true;
}

// The regular files of a folder (links followed) whose names end in the extension, compared
// without case as a directory search on the original platform does, sorted by name.
std::vector<std::string> filesWithExtension(const std::string& folder, std::string_view ext) {
    std::vector<std::string> paths;
    std::error_code ec;
    // The scan ends quietly at the first error, a missing folder included, and keeps what it found
    // so far.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // The name must be longer than the extension, so a file named just ".QVMelTon" is skipped.
        if (name.size() <= ext.size()) continue;
        const std::string_view tail = std::string_view(name).substr(name.size() - ext.size());
        const bool match = std::equal(tail.begin(), tail.end(), ext.begin(), ext.end(), [](char a, char b) {
            return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
        });
        // An error while checking counts as not a directory, so that entry is kept.
        std::error_code dirEc;
        if (match && !it->is_directory(dirEc)) paths.push_back(it->path().string());
    }
    // Paths are sorted byte by byte, so upper case sorts before lower. This order decides which
    // module comes first, and FindToneName names tones from that module.
    std::sort(paths.begin(), paths.end());
    return paths;
}

}  // namespace

const TMelodyTone* TMelodyTonePallet::getTone(int index) const {
    if (index < 0 || index >= getToneCount()) return nullptr;
    return &tones_[static_cast<size_t>(index)];
}

int TMelodyTonePallet::findTone(int bankMSB, int bankLSB, int programNumber) const {
    for (size_t i = 0; i < tones_.size(); ++i) {
        const TMelodyTone& t = tones_[i];
        // Each argument is cut to 8 bits before comparing, so a bank of 256 matches 0.
        if (t.BankMSB == static_cast<uint8_t>(bankMSB) && t.BankLSB == static_cast<uint8_t>(bankLSB) &&
            t.ProgramNumber == static_cast<uint8_t>(programNumber)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

const TRhythmKit* TRhythmKitPallet::getKit(int index) const {
    if (index < 0 || index >= getKitCount()) return nullptr;
    return kits_[static_cast<size_t>(index)].get();
}

TRhythmKit& TRhythmKitPallet::Add(TRhythmKit kit) {
    // The vector may reallocate, but the kit stays where it is, so the reference returned stays
    // valid while LoadRhyTon fills it line by line.
    kits_.push_back(std::make_unique<TRhythmKit>(std::move(kit)));
    return *kits_.back();
}

TSynthes::TSynthes(const std::string& folder) {
    for (const std::string& path : filesWithExtension(folder, MelTonPattern)) LoadMelTon(path);
    // Also when every melodic file failed: the windows that list tones need at least one module.
    if (synths_.empty()) {
        AddUnknownSynth();
        ShowNotice("*.QVMelTonが読めません。", "初期化中");
        return;
    }
    const std::vector<std::string> kits = filesWithExtension(folder, RhyTonPattern);
    for (const std::string& path : kits) LoadRhyTon(path);
    if (kits.empty()) ShowNotice("*.QVRhyTonが読めません。", "初期化中");
}

std::string TSynthes::DefaultFolder() {
    std::error_code ec;
    // Uses the Linux link to the running program; if it cannot be read, the current working folder
    // is used instead.
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    const fs::path dir = ec ? fs::current_path(ec) : exe.parent_path();
    return FolderFor(dir.string());
}

std::string TSynthes::FolderFor(const std::string& programFolder) {
    const fs::path dir(programFolder);
    const fs::path beside = dir / "Tones";
    const fs::path installed = dir.parent_path() / "share" / "quintavard" / "Tones";
    std::error_code ec;
    // The installed folder wins only when no Tones folder exists beside the program and the
    // installed one does.
    if (!fs::is_directory(beside, ec) && fs::is_directory(installed, ec)) return installed.string() + "/";
    return beside.string() + "/";
}

const TSynth* TSynthes::getSynth(int index) const {
    if (index < 0 || index >= getSynthCount()) return nullptr;
    return synths_[static_cast<size_t>(index)].get();
}

int TSynthes::findSynth(const std::string& name) const {
    for (size_t i = 0; i < synths_.size(); ++i) {
        if (synths_[i]->Name == name) return static_cast<int>(i);
    }
    return -1;
}

TSynth& TSynthes::AddSynth(std::string name) {
    synths_.push_back(std::make_unique<TSynth>());
    synths_.back()->Name = std::move(name);
    return *synths_.back();
}

void TSynthes::AddUnknownSynth() {
    TSynth& synth = AddSynth("Unknown");
    // Fills programs 0 to 127 on bank 0/0, each named with a three-digit number, for example
    // 音色005番.
    for (int i = 0; i < 128; ++i) {
        char number[8];
        std::snprintf(number, sizeof number, "%03d", i);
        synth.MelodyTones.Add({0, 0, static_cast<uint8_t>(i), std::string("音色") + number + "番"});
    }
}

void TSynthes::LoadMelTon(const std::string& path) {
    std::ifstream in;
    if (openToneFile(in, path, "TSynthes::LoadMelTon")) LoadMelTon(in, baseName(path));
}

void TSynthes::LoadMelTon(std::istream& in, const std::string& fileName) {
    TSynth* synth = nullptr;
    readToneLines(in, fileName, [&](int number, const std::string& line) {
        if (number == 2) {
            synth = &AddSynth(std::string(TFields(line).Next()));
        } else if (number > 3) {
            TFields f(line);
            TMelodyTone tone;
            tone.BankMSB = f.Byte();
            tone.BankLSB = f.Byte();
            tone.ProgramNumber = f.Byte();
            tone.Name = f.Rest();
            synth->MelodyTones.Add(std::move(tone));
        }
        return true;
    });
}

void TSynthes::LoadRhyTon(const std::string& path) {
    std::ifstream in;
    if (openToneFile(in, path, "TSynthes::LoadRhyTon")) LoadRhyTon(in, baseName(path));
}

void TSynthes::LoadRhyTon(std::istream& in, const std::string& fileName) {
    TRhythmKit* kit = nullptr;
    readToneLines(in, fileName, [&](int number, const std::string& line) {
        if (number == 2) {
            TFields f(line);
            const std::string synthName(f.Next());
            TRhythmKit newKit;
            newKit.Name = f.Next();
            newKit.BankMSB = f.Byte();
            newKit.BankLSB = f.Byte();
            newKit.ProgramNumber = f.Byte();
            const int index = findSynth(synthName);
            // A kit naming a module that no melodic file created adds that module, with no melodic
            // tones.
            TSynth& synth = index >= 0 ? *synths_[static_cast<size_t>(index)] : AddSynth(synthName);
            kit = &synth.RhythmKits.Add(std::move(newKit));
        } else if (number > 3 && !line.empty()) {
            TFields f(line);
            TRhythmTone tone;
            tone.noteNumber = static_cast<int8_t>(f.Byte());
            tone.name = f.Rest();
            kit->Tones.push_back(std::move(tone));
        }
        return true;
    });
}

void TSynthes::LoadRhySet(TRhythmSet& set, const std::string& path) {
    std::ifstream in;
    if (openToneFile(in, path, "TSynthes::LoadRhySet")) LoadRhySet(set, in, baseName(path));
}

void TSynthes::LoadRhySet(TRhythmSet& set, std::istream& in, const std::string& fileName) {
    readToneLines(in, fileName, [&](int number, const std::string& line) {
        if (number < 2) return true;
        TFields f(line);
        TRhythmTone tone;
        tone.noteNumber = static_cast<int8_t>(f.Byte());
        tone.name = f.Rest();
        set.setTone(number - 2, tone);
        // Answers false once entry Count - 1 is filled, so lines after line Count + 1 are never
        // read.
        return number - 2 < TRhythmSet::Count - 1;
    });
}

std::optional<std::string> TSynthes::FindToneName(int bankMSB, int bankLSB, int programNumber) const {
    // Null only for a database with no modules, as in one built by the default constructor before
    // any load.
    const TSynth* first = getSynth(0);
    if (first == nullptr) return std::nullopt;
    // findTone's -1 makes getTone answer null, which then gives nullopt.
    const TMelodyTone* tone = first->MelodyTones.getTone(first->MelodyTones.findTone(bankMSB, bankLSB, programNumber));
    if (tone == nullptr) return std::nullopt;
    return tone->Name;
}
