#pragma once
// The one place where a phrase's type and tone mode decide which MIDI note a row sounds. Test play
// realises against the phrase's own test scenes, song play against the song's scenes in force.
#include <cstdint>
#include <vector>

class TPhrase;
class TToneBitsScene;

// What a phrase's rows are realised against.
enum class TToneSource { None, Scale, Chord };

// Scale for scale-tone phrases, Chord for chord-tone phrases, None for every other phrase.
TToneSource toneSource(const TPhrase& phrase);

// The phrase's own test scene for its tone source (test play), or none.
const TToneBitsScene* phraseTestScene(const TPhrase& phrase);

// getNoteNumber remembered for the scene last asked about: consecutive notes mostly meet the same
// scene, and a stamp forgets the others at once when it changes.
class TSceneNotes {
public:
    int noteOf(const TToneBitsScene& scene, int row, int octave);

private:
    struct TCached {
        uint32_t stamp = 0;
        int16_t note = -1;
    };
    const TToneBitsScene* scene_ = nullptr;
    uint32_t stamp_ = 0;
    std::vector<TCached> cache_ = std::vector<TCached>(8 * 256);
};

// The MIDI note 0..127 that a row of the phrase sounds, or -1 for none: chord and scale tones
// against `scene` (the scene of toneSource(phrase); none sounds nothing), chromatic rows from the
// phrase's octave, rhythm rows through the phrase's sixteen rhythm tones, sequence rows as they
// are. `memo` (optional) remembers scene look-ups across calls.
int realisePitch(const TPhrase& phrase, int row, const TToneBitsScene* scene, TSceneNotes* memo = nullptr);
