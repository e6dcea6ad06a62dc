#pragma once
// qvplay's chord row edits for scripts: --set-chords places typed chord symbols, --harmonize
// suggests a progression for the notes; each is one command of the session's history.
#include <optional>
#include <string>

#include "song/Tharmony.h"

class TSongSession;

// "1:Am7 2:D7 3.3:G/B": a chord symbol at the start of a measure (from 1), or at a beat of it
// after a dot (from 1). Answers an error text, empty when the chords were placed.
std::string SetChordsFromText(TSongSession& session, const std::string& text);

// Replaces the whole chord row with a suggestion for the notes; prints how many chords it placed
// to stderr.
void HarmonizeSong(TSongSession& session, TChordResolution resolution, TChordVocabulary vocabulary);
