#pragma once
// The song session: the one song the program works on, with everything that belongs to it rather
// than to a window. It owns the song, its command history, its file's path and modified state,
// the tone database and default rhythm set, and plays through the program's MIDI port. Each
// song-level operation exists here once, for the windows and for qvplay alike: open (one read of
// the file), save, new, reading a Standard MIDI File once and importing it with the user's
// choices, recording a command, undo and redo, and what plays (through the play request).
//
// Windows are views: they register as TSessionView and are told when the song is replaced, when
// the history moves, and when a change renumbers or removes the sequencer phrase they show.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "exchange/Tsmfimport.h"
#include "model/Trhythmtone.h"
#include "play/Tplayrequest.h"
#include "song/Tcmddegree.h"
#include "song/Tcommand.h"
#include "song/Tsong.h"
#include "song/Tsongfile.h"

class TMidiOut;

class TSynthes;
class TToneLookup;

// What the session tells a view, and asks of it. Every member has a default that does nothing.
class TSessionView {
public:
    // The song was replaced (new, open, import): histories cleared, a fresh view wanted.
    virtual void SongReplaced() {}
    // The history moved: a record, undo, redo, clear or save mark.
    virtual void HistoryChanged() {}

    // The phrase number the view edits (2000 + a sequencer track's index follows its track), -1
    // for none.
    virtual int ShownPhraseNumber() const { return -1; }
    // A change moved the shown sequencer phrase to another number.
    virtual void PhraseRenumbered(int number) {}
    // A change took the shown sequencer phrase out of the song.
    virtual void PhraseLeft() {}
    // A change may have altered the stored phrase the view shows (kept where it is).
    virtual void PhraseMayHaveChanged() {}
    // Before a change of the song's time (measures): a view holding unwritten edits of a sequencer
    // phrase settles them (asks, writes back or gives up). False cancels the change.
    virtual bool SettleBeforeTimeChange() { return true; }
    // Before phrase `number` leaves the song: the view that shows it asks about its edits and lets
    // go. False cancels.
    virtual bool PhraseLeaving(int number) { return true; }

protected:
    ~TSessionView() = default;
};

// A sequencer track of an imported song as the import dialog lists it.
struct TSmfImportTrack {
    std::string name;
    int channel = 0;
    int notes = 0;
    bool operator==(const TSmfImportTrack&) const = default;
};

// What the person chose for an import.
struct TSmfImportChoice {
    bool harmony = true;
    TChordResolution chords = TChordResolution::Beat;
    std::vector<int> degreeTracks;  // sequencer track numbers, ascending
    TDegreeMode mode = TDegreeMode::ChordTone;
};

// A Standard MIDI File read once, waiting for the person's choices.
struct TSmfPreview {
    std::shared_ptr<const TSmfFile> file;  // none when the file could not be read
    std::optional<TSongFileNotice> error;  // why
    std::vector<TSmfImportTrack> tracks;   // the sequencer tracks the import makes
};

// A MusicXML score read once, waiting for the person's choices.
struct TScorePreview {
    std::unique_ptr<TSong> song;           // the song it makes; none when it could not be read
    std::optional<TSongFileNotice> error;  // why
    std::string report;                    // what the reading left out or changed; empty when nothing
    std::vector<TSmfImportTrack> tracks;
};

struct TSessionOpen {
    std::optional<TSongFileNotice> error;    // the song is unchanged when set
    std::optional<TSongFileNotice> skipped;  // lines that could not be used
    bool Opened() const { return !error.has_value(); }
};

struct TSessionImport {
    std::optional<TSongFileNotice> error;  // the song is unchanged when set
    // One message for the person: what the import did and what the conversions did; empty when
    // nothing needs saying.
    std::string report;
    int convertedMeasures = 0;
    bool Imported() const { return !error.has_value(); }
};

class TSongSession {
public:
    // The song starts as a new song; `port` is the program's one MIDI port (it may be closed).
    explicit TSongSession(TMidiOut& port);
    ~TSongSession();
    TSongSession(const TSongSession&) = delete;
    TSongSession& operator=(const TSongSession&) = delete;

    // ---- what the session holds ----
    TSong& Song() { return *song_; }
    const TSong& Song() const { return *song_; }
    TCommandRecorder& History() { return history_; }
    TMidiOut& Port() { return port_; }
    // The file the song was last opened from or saved to; empty for a new or imported song.
    const std::string& Path() const { return path_; }
    // Whether the history stands away from the last new, open or save.
    bool Modified() const { return !history_.IsAtSaved(); }

    // Reads the tone lists and the default rhythm set from `folder` (ending in '/'). The tone
    // lists' failures go to the notice seam; a rhythm set that cannot be read is answered (its
    // message), leaving the sixteen default tones.
    std::optional<std::string> LoadTones(const std::string& folder);
    TSynthes& ToneDatabase();
    const TToneLookup& Tones() const;
    const TRhythmSet& RhythmSet() const { return rhythmSet_; }

    // ---- views ----
    void AddView(TSessionView& view);
    void RemoveView(TSessionView& view);

    // ---- the song's file ----
    // How a song file's bytes are read (tests count the reads).
    using TFileReader = std::function<std::optional<TSongFileNotice>(const std::string& path, std::string& bytes)>;
    void SetFileReader(TFileReader reader) { readFile_ = std::move(reader); }

    // A new song (8 measures, four tracks), or the start-up content the program opens with.
    void New();
    void NewStartupSong();
    // Reads the file once; when it reads whole the song takes its content, the history is cleared
    // and the views are told. Otherwise nothing changes.
    TSessionOpen Open(const std::string& path);
    // Writes the song; on success the path is the file's and the song is unmodified.
    std::optional<TSongFileNotice> Save(const std::string& path);

    // ---- Standard MIDI Files ----
    // Reads the file once and lists the tracks an import makes.
    TSmfPreview ReadSmf(const std::string& path, const TSmfLimits& limits = {}) const;
    // Builds the song from the preview with the choices, in place of the song (no file, histories
    // cleared, modified until saved); the degree conversions are then recorded in the history as
    // commands, so each can be undone.
    TSessionImport Import(const TSmfPreview& preview, const TSmfImportChoice& choice);

    // ---- MusicXML scores (.musicxml, .xml, or compressed .mxl) ----
    // Reads the score once into the song it makes, listing its tracks.
    TScorePreview ReadScore(const std::string& path) const;
    // Puts the read score in place of the song as Import does (the preview's song is taken): its
    // chord symbols and keys are the chord and scale rows, so the analysis choices do not apply.
    TSessionImport ImportScore(TScorePreview& preview, const TSmfImportChoice& choice);

    // ---- changes ----
    // Executes and records a command; views are told of phrases it renumbers or removes. A TQvErr
    // from the command passes to the caller with nothing recorded.
    void Record(std::unique_ptr<TCommand> command);
    void Undo();
    void Redo();
    // Runs a change of the song that is not a single command the same way (views follow).
    void Change(const std::function<void()>& change);
    // Asks the views before a change of the song's time; false when one cancelled.
    bool SettleViews();
    // Asks the views before phrase `number` leaves the song; false when one cancelled.
    bool AskPhraseLeaving(int number);

    // ---- what plays ----
    TSongEvents Events(const TPlayRequest& request) const;
    TPlayList PlayList(const TPlayRequest& request) const;

private:
    void Replaced(const std::string& path);
    // Puts an imported song in place of the song and records the chosen conversions.
    TSessionImport TakeImported(TSong& built, const std::string& report, const TSmfImportChoice& choice);

    TMidiOut& port_;
    std::unique_ptr<TSong> song_;
    TCommandRecorder history_;
    std::string path_;
    std::unique_ptr<TSynthes> tones_;
    TRhythmSet rhythmSet_;
    std::vector<TSessionView*> views_;
    TFileReader readFile_;
};

// The sequencer tracks of a song as the import dialog lists them.
std::vector<TSmfImportTrack> SmfImportTracks(const TSong& song);
