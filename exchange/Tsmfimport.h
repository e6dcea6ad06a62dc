#pragma once
// A song from a Standard MIDI File (read by Tsmfreader). The rules:
// - Ticks are rescaled to 48 a quarter note, rounding to the nearest tick; a note keeps at least
//   one tick. Notes whose start or end could not land exactly are counted with the largest shift.
// - Measures follow the time signatures. A signature the song does not know becomes known measures
//   of the same total length: one measure of m file measures (2/4 + 2/4 = 4/4, 3/8 + 3/8 = 6/8,
//   2/2 = 4/4, 12/8 = 6/4), else two known measures making one (7/4 = 4/4 + 3/4), else the known
//   measure of the nearest length. A stretch before the next signature that the pattern does not
//   fill is filled with known measures of exactly its length where it has one. Notes never move;
//   only bar lines can. The song gets as many measures as its last note, controller, tempo or
//   text needs, at least eight, at most SongMaxMeasures.
// - Tempo events become tempo control changes on the first sequencer track (whole BPM, 30..280).
// - One sequencer track per (file track, channel) that has notes, on that channel (the drums stay
//   on channel 9), named from the track's name (UTF-8 when it is valid UTF-8, else Shift-JIS when
//   it is valid Shift-JIS, else Latin-1; so are texts). Expression 11, pan 10, modulation 1, brightness 74 and pitch bend become its
//   control changes (the last of a kind at one tick wins); bank, program, volume, reverb, chorus,
//   harmonic content, attack, release, portamento and its time, mono/poly and the pitch-bend
//   range sent before the track's first note become the phrase's tone and initial values.
// - Text and marker events become the texts of free steps; track labels and lyrics do not (the
//   lyrics are counted). Texts and names that a song file cannot store are kept and counted.
// - With harmony analysis, music that starts with a pickup (PickupLeadIn) is moved later by a
//   lead-in, so that the bar lines fall where the music has them; the first signature holds from 0.
// - What cannot be kept is counted and reported in one message; so is a song too large for its
//   file to open again.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "exchange/Tsmfreader.h"
#include "song/Tharmony.h"
#include "song/Tsongfile.h"

class TSong;
class TToneLookup;

inline constexpr const char* SmfFileFilter = "SMFファイル (*.mid *.midi)";

struct TSmfImportOptions {
    bool harmony = true;
    TChordResolution chords = TChordResolution::Beat;
    bool pickup = true;  // with harmony: a pickup gets a lead-in measure (PickupLeadIn)
    TSmfLimits limits;
};

struct TSmfImportReport {
    int notes = 0;
    int tracks = 0;
    int movedNotes = 0;
    double maxShift = 0;  // in song ticks
    int fittedSignatures = 0;
    std::string firstFitted;  // "2/4 → 4/4"
    // Dropped.
    int otherControllers = 0;
    int aftertouch = 0;
    int sysex = 0;
    int lateSetup = 0;  // tone and initial values sent after a track's first note
    int notesBeyondLimit = 0;
    int notesBeyondEnd = 0;
    int messagesBeyondLimit = 0;
    int channelsWithoutNotes = 0;  // messages of a track and channel without notes
    int textsNotPlaced = 0;
    int lyrics = 0;  // lyric events and the lyric fragments written as texts, left out
    // Texts and track names kept with characters that a song file (Shift-JIS) cannot hold.
    int unstorableTexts = 0;
    int leadIn = 0;  // song ticks placed before the file's first tick for a pickup
    THarmonySummary harmony;
    // Why the song could not be saved and opened again (SongFileTooLarge), said at import, before
    // any save; empty when it can.
    std::string tooLarge;

    bool anythingToSay() const;
    // One message: what was read, then what moved and what was dropped.
    std::string Text() const;
};

struct TSmfImportResult {
    std::unique_ptr<TSong> song;           // none when the file could not be read
    std::optional<TSongFileNotice> error;  // why (caption "エラー")
    TSmfImportReport report;
    // The message to show after importing (caption "クインタバード"): none when nothing moved,
    // nothing was dropped and every signature was known.
    std::optional<TSongFileNotice> ReportNotice() const;
};

// True for the names the import gives a track the file leaves unnamed ("トラック3", "トラック3 ch10").
bool IsUnnamedSmfTrack(const std::string& name);

// True for a name ending in .mid or .midi (any case).
bool IsSmfFileName(const std::string& path);

TSmfImportResult ImportSmf(std::string_view bytes, const TSmfImportOptions& options, const TToneLookup* tones);
TSmfImportResult ImportSmfFile(const std::string& path, const TSmfImportOptions& options, const TToneLookup* tones);

// A song from a file already read (the import dialog's second step builds from the same reading).
TSmfImportResult ImportSmfParsed(const TSmfFile& file, const TSmfImportOptions& options, const TToneLookup* tones);
