#pragma once
// Standard MIDI Files: format 1, 48 ticks per quarter note (the song's own tick, so nothing is
// rounded). A conductor track carries the time signatures, the tempo changes, the texts as
// markers and General MIDI System On; every other track carries its name, its set-up at tick 0
// and its timed messages. Every track ends at the song's (the phrase's) end, or at the last
// event when that comes later. Texts are written in Shift-JIS.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "play/Tplayeventtrack.h"

class TPhrase;
class TSong;
struct TSongEvents;

struct TSmfTrack {
    std::string name;            // UTF-8
    std::vector<uint32_t> setup; // packed short messages at tick 0
    std::vector<TTimedMsg> events;
};

struct TSmfContent {
    struct TSignature {
        int32_t tick;
        uint8_t numerator;
        uint8_t denominator;  // 4 or 8
    };
    struct TMarker {
        int32_t tick;
        std::string text;  // UTF-8
    };
    std::vector<TSignature> signatures;
    std::vector<TTempoChange> tempos;  // the first at tick 0
    std::vector<TMarker> markers;
    std::vector<TSmfTrack> tracks;
    int32_t endTick = 0;  // where every track ends, unless an event comes later
};

// The most tracks a file holds beside its conductor track: the header counts track chunks in 16
// bits.
inline constexpr std::size_t kSmfMaxTracks = 0xFFFF - 1;

// The song played from its start: one track per song track that sends anything, all notes off on
// every used channel where play ends (after the last message), in the first track of that
// channel; the tracks end at the song's end.
TSmfContent smfContentOfSong(const TSong& song, const TSongEvents& events);
TSmfContent smfContentOfSong(const TSong& song);
// Test play of the phrase from its start: its signature, its test tempo, one track that ends at
// the phrase's end.
TSmfContent smfContentOfPhrase(const TPhrase& phrase);

// Why the content cannot be a file (more tracks than its header can count), else nullopt.
std::optional<std::string> smfContentError(const TSmfContent& content);

// The file's bytes. Raises TQvErr for content that smfContentError refuses: a header never
// states a wrong count.
std::string smfBytes(const TSmfContent& content);

// Writes the content as a file (replacing it atomically); the reason when it cannot be written
// (smfContentError's, or the file system's), else nullopt.
std::optional<std::string> WriteSmf(const std::string& path, const TSmfContent& content);

// Write the file (replacing it atomically); the reason when it cannot be written, else nullopt.
// Errors of the song's scale and chord look-ups are raised as TQvErr.
std::optional<std::string> WriteSongSmf(const std::string& path, const TSong& song);
std::optional<std::string> WritePhraseSmf(const std::string& path, const TPhrase& phrase);
