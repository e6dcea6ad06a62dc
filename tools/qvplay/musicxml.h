#pragma once
// qvplay --musicxml: the song written as a MusicXML score.
#include <string>

class TSong;

// Writes the song's score at `out`, reporting a failure on stderr; answers the exit code.
int WriteMusicXmlReporting(const TSong& song, const std::string& out);
