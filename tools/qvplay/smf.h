#pragma once
// qvplay's Standard MIDI Files (.mid, .midi): imported as a song, then printed, summarised,
// exported as a song file, written as a Standard MIDI File again or played as a song.
#include <string>

#include "song/Tharmony.h"
#include "render.h"
#include "songplay.h"

class TToneLookup;

struct TSmfRunOptions {
    TSongPlayOptions play;
    bool summary = false;
    std::optional<std::string> exportPath;
    bool harmony = true;
    TChordResolution chords = TChordResolution::Beat;
    std::optional<std::string> musicXmlPath;
    std::optional<TRenderArgs> render;
};

// What was dropped or moved goes to stderr. Answers the exit code: 0, or 1 when the file cannot
// be read or the output not written.
int RunSmfFile(const std::string& file, const TSmfRunOptions& options, const TToneLookup* tones);
