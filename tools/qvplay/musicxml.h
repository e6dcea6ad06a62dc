#pragma once
// qvplay's MusicXML: --musicxml writes the song as a score; a score (.musicxml, .xml, .mxl) is
// imported into the song session and then used like a song file.
#include <string>

class TSong;
class TSongSession;
struct TSmfImportChoice;

// Writes the song's score at `out`, reporting a failure on stderr; answers the exit code.
int WriteMusicXmlReporting(const TSong& song, const std::string& out);

// Imports the score into the session, then converts the chosen tracks to degrees against the
// score's own chords and scales; what was dropped, approximated or converted goes to stderr.
// False when the file cannot be read (said on stderr, the song unchanged), or silently after a
// stop signal.
bool ImportMusicXmlReporting(TSongSession& session, const std::string& file, const TSmfImportChoice& choice);
