#pragma once
// qvplay's song files (.QVSong): reading, a summary of what the song holds, and --export.
#include <memory>
#include <optional>
#include <string>

class TSong;
class TToneLookup;

// True for a file name ending in ".QVSong".
bool IsSongFile(const std::string& file);

// Reads a song file, reporting on stderr why it cannot be read or which lines were skipped; none
// when it cannot be read, or silently when a stop signal came meanwhile.
std::unique_ptr<TSong> ReadSongReporting(const std::string& file, const TToneLookup* tones);

// Reads the song; with an export path writes it there as the program saves songs, else prints
// what it holds. Skipped lines are reported on stderr. Answers the exit code: 0, or 1 when the
// song cannot be read or written.
int RunSongFile(const std::string& file, const std::optional<std::string>& exportPath, const TToneLookup* tones);

// Prints what the song holds: measures, length, texts and scenes, phrases and tracks.
void PrintSongSummary(const TSong& song);
