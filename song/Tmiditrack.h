#pragma once
// The song's tracks: a sequencer track owns one sequence phrase; arranger and rhythm tracks lay
// library phrases along the song's steps as scenes.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/Tphrase.h"

class TSong;

// The three track groups of a song, in the order the song editor shows them.
enum class TTrackKind { Sequencer, Arranger, Rhythm };

class TMidiTrack {
public:
    explicit TMidiTrack(TSong* song) : song_(song) {}
    virtual ~TMidiTrack() = default;
    TMidiTrack(const TMidiTrack&) = delete;
    TMidiTrack& operator=(const TMidiTrack&) = delete;

    virtual std::string GetName() const { return std::string(); }
    virtual void SetName(const std::string& name) {}

    TSong* GetSong() const { return song_; }
    // The track and its phrase move to another song (TSong::Adopt).
    virtual void MoveToSong(TSong* song) { song_ = song; }
    void SetChannel(uint8_t channel) { channel_ = channel; }
    uint8_t GetChannel() const { return channel_; }
    // Shown in the track title under "Ac" and "Sl"; only a song file sets them.
    bool GetFirstMark() const { return firstMark_; }
    bool GetSecondMark() const { return secondMark_; }
    void SetFirstMark(bool on) { firstMark_ = on; }
    void SetSecondMark(bool on) { secondMark_ = on; }
    // Listening switches: a muted track, and while any track is soloed every track that is not,
    // sends nothing in song play (the SMF export keeps every track).
    bool GetMute() const { return mute_; }
    bool GetSolo() const { return solo_; }
    void SetMute(bool on) { mute_ = on; }
    void SetSolo(bool on) { solo_ = on; }

private:
    TSong* song_;  // not owned
    uint8_t channel_ = 0;
    bool firstMark_ = false;
    bool secondMark_ = false;
    bool mute_ = false;
    bool solo_ = false;
};

// Owns a type-3 phrase whose rows are MIDI note numbers and whose ticks count from the song start;
// the song addresses it as phrase number 2000 + the track's index.
class TSequencerTrack : public TMidiTrack {
public:
    explicit TSequencerTrack(TSong* song);

    // The phrase's name.
    std::string GetName() const override;
    // Renames the phrase; raises the phrase's name error and keeps the name for an invalid one.
    void SetName(const std::string& name) override;

    TPhrase* GetPhrase() const { return phrase_.get(); }
    void MoveToSong(TSong* song) override;

private:
    std::unique_ptr<TPhrase> phrase_;
};

// The start of a library phrase (number phraseIndex) on an arranger track; 99, the library's end
// marker, places no phrase and ends the span of the scene before.
class TArrangeScene {
public:
    explicit TArrangeScene(uint8_t phraseIndex = 0) : phraseIndex_(phraseIndex) {}
    virtual ~TArrangeScene() = default;
    TArrangeScene(const TArrangeScene&) = default;
    TArrangeScene& operator=(const TArrangeScene&) = default;

    uint8_t GetPhraseIndex() const { return phraseIndex_; }
    void SetPhraseIndex(uint8_t index) { phraseIndex_ = index; }

private:
    uint8_t phraseIndex_;
};

// The start of rhythm phrase 1000 + phraseIndex on a rhythm track; 39 and above place no phrase.
class TRhythmScene {
public:
    explicit TRhythmScene(uint8_t phraseIndex = 0) : phraseIndex_(phraseIndex) {}
    virtual ~TRhythmScene() = default;
    TRhythmScene(const TRhythmScene&) = default;
    TRhythmScene& operator=(const TRhythmScene&) = default;

    uint8_t GetPhraseIndex() const { return phraseIndex_; }
    void SetPhraseIndex(uint8_t index) { phraseIndex_ = index; }

private:
    uint8_t phraseIndex_;
};

// A named track with one entry per song step, each empty or owning the scene that starts there.
// Every access is bounded by the list: reads outside give none, writes outside are ignored.
template <class TScene>
class TSceneTrack : public TMidiTrack {
public:
    explicit TSceneTrack(TSong* song) : TMidiTrack(song) {}

    std::string GetName() const override { return name_; }
    void SetName(const std::string& name) override { name_ = name; }

    int GetStepCount() const { return static_cast<int>(scenes_.size()); }

    TScene* GetScene(int step) const { return Inside(step) ? scenes_[static_cast<size_t>(step)].get() : nullptr; }

    // Deletes the scene at the step and stores the given one (none empties the entry). Outside
    // the list nothing is stored and the given scene is deleted.
    void SetScene(int step, std::unique_ptr<TScene> scene)
    {
        if (Inside(step)) scenes_[static_cast<size_t>(step)] = std::move(scene);
    }

    // Appends empty entries, or deletes the scenes at steps n and beyond and drops those entries.
    void Resize(int steps) { scenes_.resize(static_cast<size_t>(steps < 0 ? 0 : steps)); }

    // Inserts `n` empty entries before `step`; a step at or past the end inserts nothing.
    void InsertSteps(int step, int n)
    {
        if (!Inside(step) || n <= 0) return;
        scenes_.resize(scenes_.size() + static_cast<size_t>(n));
        std::rotate(scenes_.begin() + step, scenes_.end() - n, scenes_.end());
    }
    // Deletes the scenes of `n` entries from `step` and drops those entries (as far as the list goes).
    void RemoveSteps(int step, int n)
    {
        if (!Inside(step) || n <= 0) return;
        const int last = step + n < GetStepCount() ? step + n : GetStepCount();
        scenes_.erase(scenes_.begin() + step, scenes_.begin() + last);
    }

private:
    bool Inside(int step) const { return step >= 0 && step < GetStepCount(); }

    std::vector<std::unique_ptr<TScene>> scenes_;
    std::string name_;
};

class TArrangerTrack : public TSceneTrack<TArrangeScene> {
public:
    using TSceneTrack::TSceneTrack;
};

class TRhythmTrack : public TSceneTrack<TRhythmScene> {
public:
    using TSceneTrack::TSceneTrack;
};
