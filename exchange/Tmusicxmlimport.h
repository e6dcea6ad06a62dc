#pragma once
// A song from a MusicXML score (score-partwise; a .musicxml or .xml file, or a compressed .mxl
// archive whose container names the score). The score is read into what a Standard MIDI File
// holds and built by the SMF import (measures, tracks, tempo, texts: the same rules), then its
// harmony is placed exactly as written:
// - Each part is a sequencer track on its MIDI channel (else the next free one; percussion parts
//   on channel 9), named after the part, with its program. Notes tied together are one note (a
//   tie goes on into the next note of its key where it ends; the end of a tie whose start did
//   not play just before, as a repeat comes back, does not sound and is counted);
//   chords and voices are kept; grace notes and cue notes do not sound (grace notes are counted);
//   a transposing part sounds at concert pitch; unpitched notes play their instrument's key.
// - Repeats (forward and backward bar lines, `times`), voltas, D.S., D.C., To Coda and Fine are
//   played out in order.
// - A pickup (an implicit first measure shorter than its time signature) stays a pickup: it ends
//   where the first full measure starts, in a first measure of the full length.
// - Tempo from `sound tempo`, else from a metronome mark; time signatures from the first part.
// - Key signatures become scale scenes (major, natural minor) at their measures; chord symbols
//   (`harmony`: root, kind, bass, degrees) become chord scenes at their offsets, each the chord of
//   the table with the same tones, else the nearest one keeping the root, third and seventh
//   (counted); a bass note is the shift that puts that chord tone lowest.
// - Rehearsal marks and words become texts (words beside a tempo mark belong to it); lyrics are
//   counted and dropped.
// Anything that is not such a score (not XML, a zip without a score, no parts, an element that
// MusicXML does not have where the notes are) gives one message and no song.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "exchange/Tsmfimport.h"
#include "song/Tsongfile.h"

class TSong;
class TToneLookup;

inline constexpr const char* MusicXmlFileFilter = "MusicXMLファイル (*.musicxml *.mxl *.xml)";

// Input bounds: the file, and the score inside an archive.
inline constexpr int64_t kMusicXmlMaxFileBytes = 64LL << 20;
inline constexpr int64_t kMusicXmlMaxScoreBytes = 256LL << 20;

struct TMusicXmlImportReport {
    int parts = 0;
    int notes = 0;           // after ties are joined and repeats played out
    int measures = 0;        // as written
    int playedMeasures = 0;  // after repeats and voltas
    bool pickup = false;
    int graceNotes = 0;
    int lyrics = 0;
    int unstartedTies = 0;  // continuations of ties whose first note did not play just before
    int chords = 0;
    int approximatedChords = 0;
    std::string firstApproximated;  // "C 9 → C 7"
    int keys = 0;
    int texts = 0;
    TSmfImportReport song;  // what building the song moved, fitted and dropped

    bool anythingToSay() const;
    std::string Text() const;
};

struct TMusicXmlImportResult {
    std::unique_ptr<TSong> song;           // none when the file could not be read
    std::optional<TSongFileNotice> error;  // why (caption "エラー")
    TMusicXmlImportReport report;
    // The message to show after importing (caption "クインタバード"): none when nothing was dropped,
    // approximated or moved.
    std::optional<TSongFileNotice> ReportNotice() const;
};

// True for a name ending in .musicxml, .mxl or .xml (any case).
bool IsMusicXmlFileName(const std::string& path);

// The bytes of a score or of a compressed archive (told apart by the zip signature).
TMusicXmlImportResult ImportMusicXml(std::string_view bytes, const TToneLookup* tones, const TSmfLimits& limits = {});
TMusicXmlImportResult ImportMusicXmlFile(const std::string& path, const TToneLookup* tones, const TSmfLimits& limits = {});
