#pragma once
// Reading the harmony of a song from its notes: the scale row and the chord row filled from the
// pitch classes of the sequencer tracks (drums on channel 9 take no part), weighted by how long
// each note sounds.
//
// Scale row: where key signatures are given, a scale scene at each (MAJOR or N MINOR on its root).
// Otherwise the song is cut into windows of kKeyWindowMeasures measures; a window keeps the key in
// force while that key holds as much of the window's weight as the best scale does, else a new
// key starts there. Each run of windows then takes the scale and root that hold the most weight
// of the run (MAJOR, N MINOR and H MINOR before the other scales, then the best correlation with
// the major or minor key profile), and equal neighbours merge.
//
// Chord row: one span per beat, half measure or measure. Each span's chord is the one of the 24
// table chords (USER1 and USER2 repeat the triads) at any root with the best score: the weight of
// the pitch classes inside the chord minus the weight outside, less a penalty per chord tone the
// span lacks (the palette's count, CountFit), plus a bonus when the lowest note is the root, or
// a smaller one when it is another chord tone, and a small one when the chord lies in the scale
// in force. A span without notes keeps the chord before it; equal neighbours merge.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "model/Tmidilimits.h"

class TSong;

enum class TChordResolution { Beat, Half, Measure };

// "beat", "half", "measure".
std::optional<TChordResolution> ChordResolutionOf(std::string_view text);

// A key signature of a file at a song tick: the tonic's pitch class and the mode.
struct TKeySignature {
    int tick;
    int root;
    bool minor;
};

// The key of a count of sharps (positive) or flats (negative), major or minor.
TKeySignature KeyOfSignature(int tick, int sharps, bool minor);

inline constexpr int kKeyWindowMeasures = 4;

// Pitch-class weights (index = pitch class) and the pitch class of the lowest note, or -1.
struct TPitchWeights {
    std::array<double, 12> weight{};
    int bass = -1;
    double total() const;
};

// The chord (id, root) that fits the weights best; none for weights that are all zero.
// `scaleBits` is the absolute pitch-class set of the scale in force (0: none).
struct TChordChoice {
    uint8_t id;
    uint8_t root;
    bool operator==(const TChordChoice&) const = default;
};
std::optional<TChordChoice> BestChord(const TSong& song, const TPitchWeights& w, uint16_t scaleBits);

// The scale (id, root) holding the most weight, as the scale row's method chooses it.
struct TScaleChoice {
    uint8_t id;
    uint8_t root;
    bool operator==(const TScaleChoice&) const = default;
};
std::optional<TScaleChoice> BestScale(const TSong& song, const std::array<double, 12>& weight);

struct THarmonySummary {
    int scaleScenes = 0;
    int chordScenes = 0;
};

// Replaces the song's scale and chord scenes with those read from its notes.
THarmonySummary AnalyseHarmony(TSong& song, TChordResolution resolution, const std::vector<TKeySignature>& keys = {});

// The chords a suggestion chooses from: triads and the dominant seventh, or those with the
// sevenths, sixths, half-diminished and diminished sevenths and 7sus4 of jazz.
enum class TChordVocabulary { Simple, Jazz };

// "simple", "jazz".
std::optional<TChordVocabulary> ChordVocabularyOf(std::string_view text);

// A chord suggested from a step on: the best and up to two alternatives, best first.
struct TChordSuggestion {
    int step;
    std::vector<TChordChoice> choices;
};

// A progression for the notes of steps first..last - 1 (last -1: to the end), one chord per
// beat, half measure or measure at most (equal neighbours merge), chosen by the same model as the
// analysis within the vocabulary.
std::vector<TChordSuggestion> SuggestChords(const TSong& song, int first, int last, TChordResolution resolution,
                                            TChordVocabulary vocabulary);
// Whether a note that the harmony reads (a sequencer track's, not on the drums' channel) sounds
// within steps first..last - 1 (last -1: to the end): without one a suggestion has nothing to follow.
bool HarmonyHasNotes(const TSong& song, int first, int last);

// Pickups: the lead-in, in ticks (a whole number of steps less than a measure), that puts the bar
// lines where the music of the first kPickupMeasures measures has them: the model above is run
// over them with the bar lines (and beats) moved by each number of steps, and a lead-in is taken
// when it explains the music better than none by kPickupMargin a measure. 0 for music that does
// not start on the song's first step, for measures of one beat, and where the signature changes
// within those measures.
inline constexpr int kPickupMeasures = 16;
inline constexpr double kPickupMargin = 0.25;
int PickupLeadIn(const TSong& song);
