#pragma once
// qvplay's song play: plays the session's song from a tick, prints its events, or writes its
// Standard MIDI File.
#include <optional>
#include <string>

class TPhrase;
class TSongSession;

struct TSongPlayOptions {
    int from = 0;
    std::optional<std::string> out;
    bool dump = false;
    bool events = false;
    std::optional<std::string> smfPath;
    // Every track sounds, muted or not soloed ones too (the Standard MIDI File always has them).
    bool allTracks = false;
};

// Plays the song (or prints its events with `events`, or writes the file with `smfPath`).
// Answers the exit code: 0, 1 when it cannot be played or written, 128 + the signal's number when
// a stop signal ended it.
int PlaySong(const TSongSession& session, const TSongPlayOptions& options);

// Writes the phrase's test play as a Standard MIDI File; answers the exit code.
int WritePhraseSmfFile(const std::string& path, const TPhrase& phrase);
