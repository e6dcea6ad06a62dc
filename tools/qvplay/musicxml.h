#pragma once
// qvplay --musicxml: the song file written as a MusicXML score.
#include <string>

class TSong;
class TToneLookup;

// Reads the song and writes its score to `out`. Answers the exit code: 0, or 1 when the song
// cannot be read or the score cannot be written.
int RunSongMusicXml(const std::string& file, const std::string& out, const TToneLookup* tones);
// Writes the song's score at `out`, reporting a failure on stderr; answers the exit code.
int WriteMusicXmlReporting(const TSong& song, const std::string& out);
