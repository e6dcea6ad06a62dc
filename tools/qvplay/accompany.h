#pragma once
// qvplay's accompaniment: the style library listed, and a style generated over a song's chords.
#include <optional>
#include <string>

class TSongSession;
class TToneLookup;

// Prints the styles of the library, then the user's own (UserStyleFolder), one a line: file name,
// style name, meter and feel, tempo. Answers the exit code (1 when there is no style).
int PrintStyleList(const TToneLookup& tones);

// Generates the style (a .QVStyle path, or a name from the library or the user's folder) over the
// whole song, with the sections given as "1:intro 3:A 11:B 19:ending" or else those the text row
// marks, as one command in the session's history. Says why on stderr and answers false when it
// cannot.
bool AccompanyReporting(TSongSession& session, const std::string& style, const std::optional<std::string>& sections);

// Makes a style of the first measures of a MIDI file and writes it; says on stderr what became of
// each track. `chords` ("C Am F G7", one a measure) stands for the file's chords. Answers the exit code.
int SaveStyleFromSmf(const std::string& smf, const std::string& out, int measures, const std::optional<std::string>& chords,
                     const TToneLookup& tones);
