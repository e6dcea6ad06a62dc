#pragma once
// A style from a Standard MIDI File: an accompaniment of a few measures over known or analysed
// chords becomes a style with one main section. The file is imported with its harmony (Tsmfimport);
// each pitched track's first measures go through the degree conversion (TCmdDegree), in chord tones
// where every note is one, else in scale tones; the drums (channel 10) become a rhythm phrase whose
// rhythm tones are the keys they play. Roles come from the channels and programs: channel 10 the
// drums, a bass program the bass, pianos and organs the chords, guitars the guitar, strings,
// ensembles and pads the pad, anything else the counter-line (a role taken already gives the track
// the next free one). Generating the style over the same chords plays the file's notes again.
#include <memory>
#include <string>
#include <vector>

#include "song/Tstyle.h"

class TSong;
class TToneLookup;

inline constexpr const char* StyleFromSmfMenuItem = "スタイルとして読み込む...";

struct TSmfStyleResult {
    std::unique_ptr<TStyle> style;  // none when nothing could be made
    std::string error;              // why
    // Per track of the import: what became of it ("Bass: chord tones", "kept out: ...").
    std::vector<std::string> tracks;
};

// The style of the first `measures` measures of the file (1..16). Its name is the file's name.
// With `knownChords` (a chord symbol a measure, see PlaceMeasureChords) the file's chords are those
// instead of the analysed ones.
TSmfStyleResult StyleFromSmfFile(const std::string& path, int measures, const TToneLookup* tones,
                                 const std::vector<std::string>* knownChords = nullptr);

// Replaces the song's chord row with one chord a measure from symbols such as "C", "F#m7", "Bb7",
// "Dm7-5", "G7sus4", "Caug", "Bdim7" (the root, then the name of a chord of the table; "maj7",
// "aug" and "m7b5" are taken too). Answers false, changing nothing, when a symbol is not a chord.
bool PlaceMeasureChords(TSong& song, const std::vector<std::string>& symbols);
