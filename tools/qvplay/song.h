#pragma once
// qvplay's songs: a song file (.QVSong) opened, or a Standard MIDI File imported, into the song
// session, then summarised, exported, scored, rendered, played or printed as events.
#include <optional>
#include <string>

#include "render.h"
#include "songplay.h"

class TSong;
class TSongSession;

// True for a file name ending in ".QVSong".
bool IsSongFile(const std::string& file);

// Opens a song file into the session, reporting on stderr why it cannot be read or which lines
// were skipped; false when it cannot be read, or silently when a stop signal came meanwhile.
bool OpenSongReporting(TSongSession& session, const std::string& file);

// What to do with the session's song.
struct TSongRunOptions {
    TSongPlayOptions play;
    bool summary = false;
    std::optional<std::string> exportPath;
    std::optional<std::string> musicXmlPath;
    std::optional<TRenderArgs> render;
};

// Does one of the above with the song; answers the exit code: 0, 1 when an output cannot be
// written, 128 + the signal's number when a stop signal ended it.
int RunSong(TSongSession& session, const TSongRunOptions& options);

// Prints what the song holds: measures, length, texts and scenes, phrases and tracks.
void PrintSongSummary(const TSong& song);
