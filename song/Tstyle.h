#pragma once
// Accompaniment styles (.QVStyle): a band written as library phrases in chord and scale tones and
// rhythm phrases, by role and section kind, so that what a style generates follows the chord row.
//
//   Quintavard 001 / StyleEditor / BeginStyle
//   Name "..."                      the style's name
//   Meter N,D                       its time signature
//   Tempo T,MIN,MAX                 the tempo it is played at and the range it suits
//   Feel 0|1,RATIO                  straight (0) or swing (1); RATIO: where an off-beat eighth falls,
//                                   in percent of the beat (50 straight, 67 a triplet swing)
//   Part ROLE,CH,PROGRAM,MSB,LSB,VOLUME,PAN,REVERB,CHORUS    one per role (-1 / -65 not set)
//   Phrase ROLE,SECTION[,Half][,Approach] / BeginPhrase / body / EndPhrase
//   EndStyle
//
// ROLE: Drums, Bass, Chords, Pad, Guitar, Counter. SECTION: Intro, A, B, FillA, FillB, Ending.
// A drum phrase is a rhythm phrase (type 2); every other one an ordinary phrase in chord or scale
// tones, in scale tones when it is marked Approach (the notes before a chord change that lead into
// it). The library's styles keep their main phrases in chord tones.
// "Half" marks the variant that plays in a measure with two chords. Shift-JIS with CR LF, bodies
// in the phrase text format, read and written like phrase and song files.
#include <array>
#include <cstdint>
#include <istream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class TPhrase;
class TSong;
class TToneLookup;

inline constexpr const char* StyleFileExtension = "QVStyle";
inline constexpr const char* StyleFileFilter = "スタイルファイル (*.QVStyle)";

enum class TStyleRole : uint8_t { Drums, Bass, Chords, Pad, Guitar, Counter };
inline constexpr int kStyleRoleCount = 6;
enum class TStyleSection : uint8_t { Intro, MainA, MainB, FillA, FillB, Ending };
inline constexpr int kStyleSectionCount = 6;

// The file's names ("Drums", "A", ...), and the track names that generation gives the roles.
const char* StyleRoleKey(TStyleRole role);
const char* StyleSectionKey(TStyleSection section);
const char* StyleRoleTrackName(TStyleRole role);
std::optional<TStyleRole> StyleRoleOf(std::string_view key);
std::optional<TStyleSection> StyleSectionOf(std::string_view key);

struct TStylePart {
    TStyleRole role = TStyleRole::Bass;
    uint8_t channel = 0;
    int8_t program = 0;
    uint8_t bankMSB = 0;
    uint8_t bankLSB = 0;
    int8_t volume = -1;
    int8_t pan = -65;
    int8_t reverb = -1;
    int8_t chorus = -1;
};

struct TStylePhrase {
    TStyleRole role = TStyleRole::Bass;
    TStyleSection section = TStyleSection::MainA;
    bool half = false;
    bool approach = false;
    std::unique_ptr<TPhrase> phrase;
};

class TStyle {
public:
    TStyle();
    ~TStyle();
    TStyle(const TStyle&) = delete;
    TStyle& operator=(const TStyle&) = delete;

    std::string name = "スタイル";
    uint8_t numerator = 4;
    uint8_t denominator = 4;
    int16_t tempo = 120;
    int16_t tempoMin = 60;
    int16_t tempoMax = 200;
    bool swing = false;
    int swingRatio = 50;  // percent of the beat where an off-beat eighth falls
    std::vector<TStylePart> parts;
    std::vector<TStylePhrase> phrases;

    // The owner of the style's phrases (the tables their test scenes point into).
    TSong& Owner() { return *owner_; }

    const TStylePart* Part(TStyleRole role) const;
    // The phrase of a role for a section, the half-measure variant or the approach phrase; none
    // when the style has no such phrase (no fallback here).
    const TStylePhrase* Find(TStyleRole role, TStyleSection section, bool half = false, bool approach = false) const;
    // Adds a phrase (owned by this style's owner) and answers it.
    TPhrase& AddPhrase(TStyleRole role, TStyleSection section, bool half = false, bool approach = false);
    // "8/8 ストレート" style: the meter and the feel, for lists.
    std::string FeelText() const;

private:
    std::unique_ptr<TSong> owner_;
};

// The file as UTF-8 lines, each ending in CR LF; StyleFileBytes in Shift-JIS.
std::string Style2Text(const TStyle& style);
std::string StyleFileBytes(const TStyle& style);
// Writes through a temporary file; answers none, or why the file could not be written.
std::optional<std::string> WriteStyleFile(const std::string& path, const TStyle& style);

struct TStyleReadResult {
    std::unique_ptr<TStyle> style;  // none when the file could not be read
    std::string error;              // why
    int skippedCount = 0;           // lines that could not be used
    int firstSkippedLineNumber = 0;
};

// From UTF-8 text / from a file in Shift-JIS. A wrong header, a missing EndStyle or a line over
// 255 bytes fail; a line that cannot be used (a bad Part or Phrase header with its body, an
// unknown key, a phrase whose type or tone mode does not fit its role) is skipped and counted. A style without
// a main A phrase for any role is refused: it could generate nothing.
TStyleReadResult Text2Style(std::string_view text, const TToneLookup* tones);
TStyleReadResult ReadStyleFile(const std::string& path, const TToneLookup* tones);
TStyleReadResult ReadStyleFile(std::istream& in, const TToneLookup* tones);

// The styles folder: "Styles" beside the program, else share/quintavard/Styles, ending in "/".
std::string DefaultStyleFolder();
std::string StyleFolderFor(const std::string& programFolder);
// The user's own styles: $XDG_DATA_HOME/quintavard/Styles (~/.local/share/... without it), ending in "/".
std::string UserStyleFolder();

struct TStyleListEntry {
    std::string path;
    std::string fileName;  // without the folder and the extension
    std::string name;
    std::string feel;  // FeelText
    int16_t tempo = 120;
};
// The .QVStyle files of a folder that read, by file name.
std::vector<TStyleListEntry> ListStyles(const std::string& folder, const TToneLookup* tones);
// A style by path, or by file name or style name in the folders, the first folder first
// (case-insensitive file name).
TStyleReadResult FindStyle(const std::string& nameOrPath, const std::vector<std::string>& folders, const TToneLookup* tones);
