#pragma once
// qvplay's song play: plays a song file from a tick, prints its events, or writes its Standard
// MIDI File.
#include <optional>
#include <string>

class TToneLookup;

struct TSongPlayOptions {
    int from = 0;
    std::optional<std::string> out;
    bool dump = false;
    bool events = false;
    std::optional<std::string> smfPath;
};

// Reads the song and plays it (or prints its events with `events`, or writes the file with
// `smfPath`). Answers the exit code: 0, 1 when the song cannot be read, played or written, 128 +
// the signal's number when a stop signal ended it.
int RunSongPlay(const std::string& file, const TSongPlayOptions& options, const TToneLookup* tones);

// The same for a song already read.
class TSong;
int PlaySong(const TSong& song, const TSongPlayOptions& options);

// Writes the phrase's test play as a Standard MIDI File; answers the exit code.
class TPhrase;
int WritePhraseSmfFile(const std::string& path, const TPhrase& phrase);
