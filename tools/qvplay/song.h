#pragma once
// qvplay's song files (.QVSong): reading, a summary of what the song holds, and --export.
#include <optional>
#include <string>

class TToneLookup;

// True for a file name ending in ".QVSong".
bool IsSongFile(const std::string& file);

// Reads the song; with an export path writes it there as the program saves songs, else prints
// what it holds. Skipped lines are reported on stderr. Answers the exit code: 0, or 1 when the
// song cannot be read or written.
int RunSongFile(const std::string& file, const std::optional<std::string>& exportPath, const TToneLookup* tones);
