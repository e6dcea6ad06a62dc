#pragma once
// The chord table of a song, chords placed in music, and the song's chord progression.
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "model/Ttonebits.h"

class TChord : public TToneBits {
public:
    using TToneBits::TToneBits;
};

// The twenty-six chords of kChordTable, in id order. One per song; its scenes point into it.
class TChordPallet {
public:
    static constexpr int kCount = 26;

    TChordPallet();
    TChordPallet(const TChordPallet&) = delete;
    TChordPallet& operator=(const TChordPallet&) = delete;

    // Raises kind 1 "TChordPallet::getChord" for an id above 25.
    const TChord& getChord(uint8_t id) const;
    int getCount() const { return kCount; }

private:
    std::array<std::unique_ptr<TChord>, kCount> chords_;
};

// A chord placed in music: chord id, root and shift over the song's chord table; the shift
// gives inversions.
class TChordScene : public TToneBitsScene {
public:
    // A new scene is the C major triad (id 12) with shift 0. Without a table it holds no pitch
    // class.
    explicit TChordScene(const TChordPallet* pallet);
    TChordScene(const TChordScene&) = default;
    TChordScene& operator=(const TChordScene&) = default;

    uint16_t getBits() const override;
    bool getBit(int index) const override;

    // Root name, a blank and the chord name ("C M7", "A m7-5", the major triad "C "); "Not Found"
    // when the table has no entry for the id.
    std::string getDisplayText() const;

    const TChordPallet* getPallet() const { return pallet_; }

private:
    const TChordPallet* pallet_;
};

// The chord placed at each step of the song; see TSceneProgress.
class TChordProgress : public TSceneProgress<TChordScene> {
public:
    TChordProgress() : TSceneProgress("TChordProgress") {}

    // The chord in force at a step: the last one placed at or before it, else `defaultScene`.
    const TChordScene& getChordInForce(int step, const TChordScene& defaultScene) const {
        return getSceneInForce(step, defaultScene);
    }
};
