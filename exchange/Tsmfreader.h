#pragma once
// Reading Standard MIDI Files: formats 0 and 1 with a division in ticks per quarter note. Every
// length is checked against the bytes; a damaged file gives one message and nothing else. What
// is kept: notes (paired on and off), control changes, program changes, pitch bends and the meta
// events a song can use; everything else is counted and skipped. Ticks stay the file's own.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A sounding note: from its note-on to its note-off (a note-on with velocity 0 counts as one), to
// a note-on on the same key and channel of the same track (the retrigger ends it there), or to
// the track's End of Track.
struct TSmfNote {
    int64_t start;
    int64_t end;
    uint32_t seq;  // the note-on's place among every message of the file, in reading order
    uint16_t track;
    uint8_t channel;
    uint8_t key;
    uint8_t velocity;
};

// A control change (0xB0), program change (0xC0) or pitch bend (0xE0), by status without channel.
struct TSmfMessage {
    int64_t tick;
    uint32_t seq;
    uint16_t track;
    uint8_t status;  // 0xB0, 0xC0 or 0xE0
    uint8_t channel;
    uint8_t data1;
    uint8_t data2;
};

// Meta events that a song can use or must count: text 01, track name 03, lyric 05 (counted),
// marker 06, tempo 51, time signature 58, key signature 59.
struct TSmfMeta {
    int64_t tick;
    uint16_t track;
    uint8_t type;
    std::string data;
};

struct TSmfLimits {
    // Notes, and channel messages, kept in all; more are counted as dropped.
    uint32_t maxNotes = 2'000'000;
    uint32_t maxMessages = 4'000'000;
    uint32_t maxMetas = 200'000;
};

struct TSmfFile {
    int format = 0;
    int division = 48;  // ticks per quarter note
    int trackCount = 0;
    std::vector<TSmfNote> notes;  // in order of start, then reading order
    std::vector<TSmfMessage> messages;  // in reading order per track
    std::vector<TSmfMeta> metas;
    int64_t endTick = 0;  // the latest End of Track

    // What was skipped.
    uint32_t sysex = 0;
    uint32_t aftertouch = 0;  // channel and key pressure
    uint32_t unmatchedOffs = 0;
    uint32_t notesBeyondLimit = 0;
    uint32_t messagesBeyondLimit = 0;
    uint32_t otherMetas = 0;
    uint32_t otherChunks = 0;
};

struct TSmfReadResult {
    std::optional<TSmfFile> file;
    std::string error;  // when there is no file: one line that says why
};

// The largest file read (bytes); a larger one is refused before it is read.
inline constexpr int64_t kSmfMaxFileBytes = 256LL << 20;

TSmfReadResult ReadSmf(std::string_view bytes, const TSmfLimits& limits = {});
// A missing or unreadable file gives its reason. A folder, FIFO, socket or device and a file larger
// than kSmfMaxFileBytes are refused before a byte is read, and a file that does not begin with a
// header chunk before the rest is read.
TSmfReadResult ReadSmfFile(const std::string& path, const TSmfLimits& limits = {});
