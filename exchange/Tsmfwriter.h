#pragma once
// Standard MIDI Files: format 1, 48 ticks per quarter note (the song's own tick, so nothing is
// rounded). A conductor track carries the time signatures, the tempo changes, the texts as
// markers and General MIDI System On; every other track carries its name, its set-up at tick 0
// and its timed messages. Texts are written in Shift-JIS.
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
    int32_t endTick = 0;  // where every track ends
};

// The song played from its start: one track per song track that sends anything, all notes off on
// every used channel at the end, in the first track of that channel.
TSmfContent smfContentOfSong(const TSong& song, const TSongEvents& events);
TSmfContent smfContentOfSong(const TSong& song);
// Test play of the phrase from its start: its signature, its test tempo, one track.
TSmfContent smfContentOfPhrase(const TPhrase& phrase);

// The file's bytes.
std::string smfBytes(const TSmfContent& content);

// Write the file (replacing it atomically); the reason when it cannot be written, else nullopt.
// Errors of the song's scale and chord look-ups are raised as TQvErr.
std::optional<std::string> WriteSongSmf(const std::string& path, const TSong& song);
std::optional<std::string> WritePhraseSmf(const std::string& path, const TPhrase& phrase);
