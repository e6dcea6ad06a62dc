#pragma once
// qvplay's Standard MIDI Files (.mid, .midi): imported into the song session as the import
// dialog does it (read once, then the analysis and degree conversions chosen), then used like a
// song file.
#include <string>
#include <vector>

class TSongSession;
struct TSmfImportChoice;
struct TSmfImportTrack;

// Reads "--degrees" as sequencer track numbers ("0,2,3"); false when it is not such a list.
bool ParseDegreeTracks(const std::string& text, TSmfImportChoice& choice);

// Whether every track --degrees names is one the import makes; says which exist when not.
bool DegreeTracksExist(const std::string& file, const std::vector<TSmfImportTrack>& tracks, const TSmfImportChoice& choice);

// Imports the file with the choices; what was dropped, moved or converted goes to stderr.
// False when the file cannot be read (said on stderr), or silently after a stop signal.
bool ImportSmfReporting(TSongSession& session, const std::string& file, const TSmfImportChoice& choice);
