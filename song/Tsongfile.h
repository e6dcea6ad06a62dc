#pragma once
// Song files (.QVSong): the whole song as lines of the phrase text format, in Shift-JIS with CR LF.
//
//   Quintavard 001 / SongEditor / BeginSong
//   Measure N,D                      one per measure, in order
//   Length S                         the length of the per-step lists
//   Text S,"..."                     one per text entry, ascending step
//   Scale S,ID,ROOT,SHIFT[,OCTAVE]   every placed scale scene, ascending step
//   Chord S,ID,ROOT,SHIFT[,OCTAVE]   every placed chord scene, ascending step (OCTAVE only when
//                                    not 0: a transpose moved the root past the octave's edge)
//   Phrase N / BeginPhrase / body / EndPhrase          one per filled library slot, ascending
//   SequencerTrack CH,M1,M2 / BeginPhrase / body / EndPhrase
//   ArrangerTrack "NAME",CH,M1,M2, then Scene S,INDEX  one block per track, in list order
//   RhythmTrack "NAME",CH,M1,M2, then Scene S,INDEX
//   EndSong
//
// A track that is muted or soloed has the line "MuteSolo M,S" (0 or 1 each) right after its
// header line (a sequencer track: after its EndPhrase); without it the track is neither. A reader
// that does not know the line counts it as skipped and reads the rest.
//
// Reading builds a new song; the caller replaces its song only when the whole file was read. A
// wrong header, a missing EndSong, a line over 255 bytes or a file that cannot be read fail with
// a message. A line of the body that cannot be used (an unknown key included) is skipped and
// counted, and the count and the first such line are reported. Lines inside phrase bodies count
// too. A phrase block whose type does not fit its place (1 in the library, 2 in the rhythm
// library, 3 on a sequencer track) counts as one bad line, its header, and is not used; so do a
// block whose header is bad (a slot outside the libraries, a channel outside 0..15) and a track
// header with a bad channel, whose Scene lines are then skipped too.
#include <atomic>
#include <istream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class TSong;
class TToneLookup;

inline constexpr const char* SongFileExtension = "QVSong";
inline constexpr const char* SongFileFilter = "ソングファイル (*.QVSong)";
inline constexpr const char* SongFileErrorCaption = "エラー";
inline constexpr const char* SongListeningKey = "MuteSolo";
// Caption of the song's own messages (the skipped lines, the question before new, open and end).
inline constexpr const char* SongMessageCaption = "クインタバード";
inline constexpr const char* SongModifiedQuestion = "ソングが更新されています。保存しますか？";

// The longest line, in Shift-JIS bytes without its line end, that is written and read.
inline constexpr size_t SongFileLineMax = 255;

// Bounds that keep a damaged or hostile file from asking for more memory than a song can use,
// set above what editing can make (9999 measures, each at most 18 steps): a Length above
// SongMaxSteps, a Measure line past SongMaxMeasures, and an arranger or rhythm track or a Length
// that would take the scene lists of all such tracks past SongMaxSceneEntries are bad lines,
// whatever the order of the lines. Without a Length line the lists take the measures' total. A
// file larger than SongFileMaxBytes is refused by its size before it is read.
inline constexpr int SongMaxMeasures = 9999;
inline constexpr int SongMaxSteps = SongMaxMeasures * 18;
inline constexpr long long SongMaxSceneEntries = 1LL << 23;
inline constexpr long long SongFileMaxBytes = 256LL << 20;

// A message box (OK button) for the song editor to show.
struct TSongFileNotice {
    std::string text;
    std::string caption;
    bool operator==(const TSongFileNotice&) const = default;
};

// The song editor's caption: "クインタバード ソングエディタ", then " - " and the file's name when the
// song has a file, then " *" while it is modified.
std::string SongEditorCaption(const std::string& path, bool modified);

// A new song as the File menu makes it: 8 measures of 4/4 and 64 steps, no phrases, texts or
// scenes, and four tracks: sequencer track "メロディ" on channel 0, arranger tracks "伴奏1" on
// channel 1 and "伴奏2" on channel 2, rhythm track "ドラム" on channel 9.
std::unique_ptr<TSong> NewSong();
// Makes the song that the windows show into such a new song (TSong::Clear, then the four tracks),
// keeping its identity and observers, and clears its modified flag. The caller notifies the song.
void MakeNewSong(TSong& song);

// The whole file as UTF-8 lines, each ending in CR LF. Two songs are equal in everything a file
// keeps exactly when their texts are equal. A CR or LF inside a text or a name is written as a
// blank, so that every entry stays on its line.
std::string Song2Text(const TSong& song);

// The bytes of the file: Song2Text in Shift-JIS. A line longer than SongFileLineMax bytes (a very
// long text or name) is shortened at a character boundary.
std::string SongFileBytes(const TSong& song);

struct TSongReadResult {
    std::unique_ptr<TSong> song;          // the new song; none when the file could not be read
    std::optional<TSongFileNotice> error;  // why, when there is no song
    int skippedCount = 0;                 // body lines that were skipped
    int firstSkippedLineNumber = 0;       // in the file, counted from 1
    std::string firstSkippedLine;         // that line's text (UTF-8)

    // The message to show after loading when lines were skipped, else none.
    std::optional<TSongFileNotice> SkippedNotice() const;
};

// While one lives, the song files read on its thread (Text2Song, ReadSongFile, LoadSongBytes and
// LoadSongFile, also when a session opens a file) give up between two lines once `stop` is set
// (a stop signal), failing with "ソングの読み込みを中止しました。" and leaving the song untouched.
class TSongReadStop {
public:
    explicit TSongReadStop(const std::atomic<bool>& stop);
    ~TSongReadStop();
    TSongReadStop(const TSongReadStop&) = delete;
    TSongReadStop& operator=(const TSongReadStop&) = delete;

private:
    const std::atomic<bool>* outer_;
};

// Reads a song from the file's text, already in UTF-8 (lines end at CR LF, LF or CR). The tone
// database names the phrases' tones; it may be none.
TSongReadResult Text2Song(std::string_view text, const TToneLookup* tones);

// Reads a song file's bytes (Shift-JIS). A line longer than SongFileLineMax bytes ends the reading
// and fails it.
TSongReadResult ReadSongFile(std::istream& in, const TToneLookup* tones);

// Reads a song file (Shift-JIS). A missing file gives "指定したファイルはありません"; a folder, FIFO,
// socket or device "[path]が読めませんでした。" before a byte is read; a file larger than
// SongFileMaxBytes "[path]が大きすぎます（256MBまで）。" by its size; a first line that is not the
// program's "ファイル形式が異なります" before the rest is read. Memory that runs out while the song is
// built fails the reading ("メモリが足りないため、ソングを読み込めませんでした。"), as any failure does.
TSongReadResult ReadSongFile(const std::string& path, const TToneLookup* tones);

// The bytes of a song file, read once: nothing but a regular file within SongFileMaxBytes whose
// first line is the program's. Answers the failure when there are no bytes.
std::optional<TSongFileNotice> ReadSongFileBytes(const std::string& path, std::string& bytes);

// Reads song file bytes into the song that the windows show: when the whole file reads, its
// content takes the place of the song's (TSong::Adopt), keeping the song's identity and
// observers, and its modified flag is cleared; otherwise the song is untouched. The text is
// parsed once. The answer's `song` stays none: success is the absence of `error`, and the skipped
// lines are reported as for ReadSongFile. The caller then notifies the song.
TSongReadResult LoadSongBytes(std::string bytes, TSong& song, const TToneLookup* tones);
// The same from a file.
TSongReadResult LoadSongFile(const std::string& path, TSong& song, const TToneLookup* tones);

// Why the song's file could not be opened again, or none: a song past the reader's bounds (its
// measures, steps or scene lists) or a file larger than `maxBytes` (the reader's bound), with the
// size it would have ("ソングファイルが608MBになり、開ける大きさ（256MBまで）を越えるため保存できません。").
// Counts first; the file's bytes are counted piece by piece only when the counts leave it in doubt.
std::optional<std::string> SongFileTooLarge(const TSong& song, long long maxBytes = SongFileMaxBytes);

// Writes the song through a temporary file renamed over the target, so a failed save leaves the
// old file byte for byte. A song whose file would not open again (SongFileTooLarge) is refused
// with that reason, before anything is written. Answers none when the file was written, else "[path]に書き込めませんでした。"
// and the reason on the next line (WriteFailureText), with the caption "エラー".
std::optional<TSongFileNotice> WriteSongFile(const std::string& path, const TSong& song);
