#pragma once
// The scale table of a song, scales placed in music, and the song's scale progression.
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "model/Ttonebits.h"

class TScale : public TToneBits {
public:
    using TToneBits::TToneBits;
};

// The twelve scales of kScaleTable, in id order. One per song; its scenes point into it.
class TScalePallet {
public:
    static constexpr int kCount = 12;

    TScalePallet();
    TScalePallet(const TScalePallet&) = delete;
    TScalePallet& operator=(const TScalePallet&) = delete;

    // Raises kind 1 "TScalePallet::getScale" for an id above 11.
    const TScale& getScale(uint8_t id) const;
    int getCount() const { return kCount; }

private:
    std::array<std::unique_ptr<TScale>, kCount> scales_;
};

// A scale placed in music: scale id, root and shift over the song's scale table.
class TScaleScene : public TToneBitsScene {
public:
    // A new scene is C "MAJOR" with shift 0. Without a table it holds no pitch class.
    explicit TScaleScene(const TScalePallet* pallet);
    TScaleScene(const TScaleScene&) = default;
    TScaleScene& operator=(const TScaleScene&) = default;

    uint16_t getBits() const override;
    bool getBit(int index) const override;

    // Root name, a blank and the scale name ("C MAJOR", "F# N MINOR"); "Not Found" when the
    // table has no entry for the id.
    std::string getDisplayText() const;

    const TScalePallet* getPallet() const { return pallet_; }

private:
    const TScalePallet* pallet_;
};

// The scale placed at each step of the song; see TSceneProgress.
class TScaleProgress : public TSceneProgress<TScaleScene> {
public:
    TScaleProgress() : TSceneProgress("TScaleProgress") {}

    // The scale in force at a step: the last one placed at or before it, else `defaultScene`.
    const TScaleScene& getScaleInForce(int step, const TScaleScene& defaultScene) const {
        return getSceneInForce(step, defaultScene);
    }
};
