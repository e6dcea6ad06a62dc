#pragma once
// Pitch-class sets: a named table entry (TToneBits), a set placed in music (TToneBitsScene), and
// the per-step list of placed scenes that the scale and chord progressions share.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "model/Tqverr.h"

// One entry of the scale or chord table: a 12-bit set relative to the root, and its name.
class TToneBits {
public:
    TToneBits(uint16_t bits, std::string name);

    // Membership of the pitch class `index` semitones above the root; index must be 0..11.
    bool getBit(int index) const;
    uint16_t getBits() const { return bits_; }
    const std::string& getName() const { return name_; }

private:
    uint16_t bits_;
    std::string name_;
};

// A table entry placed in music: id of the entry, root pitch class, a degree shift and an octave.
// The octave keeps transposed music where it was heard: a root moved past B (or below C) wraps to
// the other end of 0..11, and the octave moves its notes back by whole octaves.
// TScaleScene and TChordScene supply the set; the base supplies none and reads as empty.
class TToneBitsScene {
public:
    TToneBitsScene() = default;
    virtual ~TToneBitsScene() = default;

    // The entry's set (0 on the base).
    virtual uint16_t getBits() const;
    // Membership of a pitch class counted from the root (raises kind 3 on the base).
    virtual bool getBit(int index) const;

    void setID(uint8_t id) { id_ = id; }
    uint8_t getID() const { return id_; }
    void setRootID(int rootID);  // 0..11
    int getRootID() const { return rootID_; }
    void setShift(int shift);  // -4..4
    int8_t getShift() const { return shift_; }
    void setOctave(int octave);  // kSceneOctaveMin..kSceneOctaveMax
    int8_t getOctave() const { return octave_; }
    static constexpr int kSceneOctaveMin = -10, kSceneOctaveMax = 10;

    // Membership of an absolute pitch class or MIDI note number.
    bool hasNote(int n) const;
    int countTones() const;
    // Every absolute pitch class of this scene is one of `other`; both roots count.
    bool isIncludedIn(const TToneBitsScene& other) const;
    // Members whose absolute pitch class is set in `mask` (bit 0 = C).
    int countTonesIn(uint16_t mask) const;
    // The MIDI note of a degree counted from the root of `octave` + 1 (degree 0 at octave 4 on
    // root C is 60), moved by the shift and the scene's octave; -1 when there is no such note in
    // 0..127.
    int getNoteNumber(int degree, int octave) const;

protected:
    // Copies belong to the concrete scenes, so a scene is never cut down to its base.
    TToneBitsScene(const TToneBitsScene&) = default;
    TToneBitsScene& operator=(const TToneBitsScene&) = default;

private:
    uint8_t id_ = 0;
    uint8_t rootID_ = 0;
    int8_t shift_ = 0;
    int8_t octave_ = 0;
};

// A list of steps (eighth notes of song time), each empty or owning the scene placed there.
// TScaleProgress and TChordProgress are this list over their scene type.
template <class TScene>
class TSceneProgress {
public:
    TSceneProgress(const TSceneProgress&) = delete;
    TSceneProgress& operator=(const TSceneProgress&) = delete;

    int getStepCount() const { return static_cast<int>(steps_.size()); }
    void swap(TSceneProgress& other) noexcept { steps_.swap(other.steps_); }

    // Appends empty steps, or deletes the scenes at steps n and beyond and drops those steps.
    void setLength(int n) {
        if (n < 0) throw TQvErr(className_ + "::setLength", 1);
        steps_.resize(static_cast<size_t>(n));
    }

    // Inserts `n` empty steps before `step`; a step at or past the end of the list inserts nothing.
    void insertSteps(int step, int n) {
        if (step < 0 || step >= getStepCount() || n <= 0) return;
        steps_.resize(steps_.size() + static_cast<size_t>(n));
        std::rotate(steps_.begin() + step, steps_.end() - n, steps_.end());
    }
    // Deletes the scenes of `n` steps from `step` and drops those steps (as far as the list goes).
    void removeSteps(int step, int n) {
        if (step < 0 || step >= getStepCount() || n <= 0) return;
        const int last = std::min(getStepCount(), step + n);
        steps_.erase(steps_.begin() + step, steps_.begin() + last);
    }

    // The scene placed exactly at `step`; none for an empty step or a step outside the list.
    TScene* getSceneAt(int step) { return inside(step) ? steps_[static_cast<size_t>(step)].get() : nullptr; }
    const TScene* getSceneAt(int step) const {
        return inside(step) ? steps_[static_cast<size_t>(step)].get() : nullptr;
    }

    // Stores `scene` (none empties the step) and deletes what was there. A step outside the
    // list takes nothing: the scene is handed back to the caller. Answers none when stored.
    std::unique_ptr<TScene> setSceneAt(int step, std::unique_ptr<TScene> scene) {
        if (!inside(step)) return scene;
        steps_[static_cast<size_t>(step)] = std::move(scene);
        return nullptr;
    }

    // The last scene placed at or before `step` (steps beyond the end are empty), else the
    // default scene.
    const TScene& getSceneInForce(int step, const TScene& defaultScene) const {
        for (int k = std::min(step, getStepCount() - 1); k >= 0; --k) {
            if (const TScene* s = steps_[static_cast<size_t>(k)].get()) return *s;
        }
        return defaultScene;
    }

protected:
    explicit TSceneProgress(std::string className) : className_(std::move(className)) { steps_.reserve(64); }
    ~TSceneProgress() = default;

private:
    bool inside(int step) const { return step >= 0 && step < getStepCount(); }

    std::string className_;  // for error locations
    std::vector<std::unique_ptr<TScene>> steps_;
};
