#pragma once
// The one place where a phrase's type and tone mode decide which MIDI note a row sounds. Test play
// realises against the phrase's own test scenes, song play against the song's scenes in force.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>

class TPhrase;
class TToneBitsScene;

// What a phrase's rows are realised against.
enum class TToneSource { None, Scale, Chord };

// Scale for scale-tone phrases, Chord for chord-tone phrases, None for every other phrase.
TToneSource toneSource(const TPhrase& phrase);

// The phrase's own test scene for its tone source (test play), or none.
const TToneBitsScene* phraseTestScene(const TPhrase& phrase);

// getNoteNumber remembered by what a scene is (its set, root and shift), not by which scene it is:
// a song places the same chord again and again, and a note held across scene changes comes back
// to the scene of its start. The scenes asked about must not change while it is in use.
class TSceneNotes {
public:
    int noteOf(const TToneBitsScene& scene, int row, int octave);

private:
    static constexpr int16_t kUnknown = INT16_MIN;
    static constexpr std::size_t kMostTables = 64;  // then they are all forgotten at once
    using TTable = std::array<int16_t, 8 * 256>;     // by octave 0..7 and row -128..127

    TTable& tableOf(const TToneBitsScene& scene);

    const TToneBitsScene* scene_ = nullptr;  // the scene last asked about, and its table
    TTable* table_ = nullptr;
    std::unordered_map<uint32_t, std::unique_ptr<TTable>> tables_;
};

// The MIDI note 0..127 that a row of the phrase sounds, or -1 for none: chord and scale tones
// against `scene` (the scene of toneSource(phrase); none sounds nothing), chromatic rows from the
// phrase's octave, rhythm rows through the phrase's sixteen rhythm tones, sequence rows as they
// are. `memo` (optional) remembers scene look-ups across calls.
int realisePitch(const TPhrase& phrase, int row, const TToneBitsScene* scene, TSceneNotes* memo = nullptr);
