#pragma once
// The song document: the numbered phrase library, the measures, the scale and chord timelines,
// the per-step texts and the three track lists. Its own operations never notify; the song
// commands do after they change it.
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/Tchord.h"
#include "model/Tmeasure.h"
#include "model/Tphrase.h"
#include "model/Tphraseowner.h"
#include "model/Tscale.h"
#include "model/Tsubject.h"
#include "model/Ttimepos.h"
#include "song/Tmiditrack.h"

class TSong final : public TSubject, public TPhraseOwner {
public:
    // Phrase numbers: 0..98 the library, 99 its end marker; 1000..1038 the rhythm library, 1039
    // its end marker; 2000 + i the phrase of sequencer track i.
    static constexpr int kSlotCount = 140;
    static constexpr int kLibraryEnd = 99;
    static constexpr int kRhythmBase = 1000;
    static constexpr int kRhythmEnd = 1039;
    static constexpr int kSequenceBase = 2000;
    // The range a phrase number lies in, and a number's place inside it.
    static bool IsLibraryNumber(int number) { return number < kRhythmBase; }
    static bool IsRhythmNumber(int number) { return number >= kRhythmBase && number < kSequenceBase; }
    static bool IsSequenceNumber(int number) { return number >= kSequenceBase; }
    // The library phrases and rhythm phrases that a slot holds (not the end markers).
    static bool IsLibraryPhrase(int number) { return number >= 0 && number < kLibraryEnd; }
    static bool IsRhythmPhrase(int number) { return number >= kRhythmBase && number < kRhythmEnd; }

    // No phrases, tracks, scenes or texts; 8 measures of 4/4 and 64 steps.
    TSong();
    ~TSong();
    TSong(const TSong&) = delete;
    TSong& operator=(const TSong&) = delete;

    // Tells the song's observers (also reached through any of its phrases).
    void Notify() override;

    // Back to a new song's content (no phrases, tracks, scenes or texts; 8 measures of 4/4 and 64
    // steps), keeping the song itself, its observers and its modified flag. Opening a file into
    // the song that every window shows starts here.
    void Clear();
    // Takes the whole content of `other` (measures, texts, scenes, library, tracks) in place of
    // its own, keeping this song's identity and observers; `other` is left as a cleared song.
    // Nobody is notified: the caller does that.
    void Adopt(TSong& other);

    // The phrase of a number, or none for an empty slot and the end markers. Raises kind 1
    // "TSong::GetPhrase" for any other number.
    TPhrase* GetPhrase(int number) const;
    // Stores the phrase (none empties the slot) and deletes the previous occupant. For numbers
    // of 2000 and up nothing is stored: a sequencer track's phrase is replaced by copying into it.
    // Raises kind 1 "TSong::SetPhrase" for the end markers and numbers outside the libraries.
    void SetPhrase(int number, std::unique_ptr<TPhrase> phrase);

    // The scale and chord tables: fixed, one for every song, so a scene or phrase read into one
    // song is valid in any other.
    const TScalePallet* getScalePallet() const override;
    const TChordPallet* getChordPallet() const override;

    // Measures. Changing them does not resize the per-step lists (see setLength).
    int getMeasureCount() const override { return measures_.getMeasureCount(); }
    TMeasure getMeasure(int index) const { return measures_.getMeasure(index); }
    void addMeasure(const TMeasure& measure) { measures_.addMeasure(measure); }
    void clearMeasures() { measures_.clearMeasures(); }
    // Raise TMeasureProgress's kind 1 errors for an index outside the list (0..count to insert).
    void insertMeasure(int index, const TMeasure& measure) { measures_.insertMeasure(index, measure); }
    void removeMeasure(int index) { measures_.removeMeasure(index); }
    void setMeasure(int index, const TMeasure& measure) { measures_.setMeasure(index, measure); }
    // The step at which measure `index` begins (the total for an index at or past the end).
    int getMeasureStartEighth(int index) const { return measures_.getMeasureStartEighth(index); }
    const TMeasureProgress& getMeasures() const { return measures_; }
    // The length in steps as the measures make it.
    int getTotalEighths() const override { return measures_.getTotalEighths(); }
    TTimePos songTickToTimePos(int tick) const override { return measures_.songTickToTimePos(tick); }

    // Resizes the progressions, the texts and every arranger and rhythm track to n steps.
    void setLength(int steps);
    // The length of the per-step lists (which may differ from getTotalEighths).
    int getStepCount() const { return static_cast<int>(texts_.size()); }
    // Inserts `n` empty steps before `step` into the texts, the progressions and every arranger and
    // rhythm track, or deletes what lies in `n` steps from `step` and drops them. Each list is
    // changed as far as it reaches: a step at or past its end changes nothing.
    void insertSteps(int step, int n);
    void removeSteps(int step, int n);

    // The text entry of a step; none for an empty entry or a step outside the list.
    std::optional<std::string> getText(int step) const;
    // Copies the text into the entry, or empties it with none; a step outside the list is ignored.
    void setText(int step, std::optional<std::string> text);

    TScaleProgress& getScaleProgress() { return scaleProgress_; }
    const TScaleProgress& getScaleProgress() const { return scaleProgress_; }
    TChordProgress& getChordProgress() { return chordProgress_; }
    const TChordProgress& getChordProgress() const { return chordProgress_; }
    // The scene placed exactly at a step (not the one in force); none outside the progression.
    TScaleScene* getScaleSceneAt(int step) { return scaleProgress_.getSceneAt(step); }
    TChordScene* getChordSceneAt(int step) { return chordProgress_.getSceneAt(step); }
    // Places a scene (none empties the step), deleting the one there; outside, nothing is stored.
    void setScaleSceneAt(int step, std::unique_ptr<TScaleScene> scene) { scaleProgress_.setSceneAt(step, std::move(scene)); }
    void setChordSceneAt(int step, std::unique_ptr<TChordScene> scene) { chordProgress_.setSceneAt(step, std::move(scene)); }
    // The last scene placed at or before the step, else the default scene.
    const TScaleScene& getScaleInForce(int step) const { return scaleProgress_.getScaleInForce(step, defaultScaleScene_); }
    const TChordScene& getChordInForce(int step) const { return chordProgress_.getChordInForce(step, defaultChordScene_); }
    const TScaleScene& getDefaultScaleScene() const { return defaultScaleScene_; }
    const TChordScene& getDefaultChordScene() const { return defaultChordScene_; }

    // Appending takes ownership; an arranger or rhythm track is first sized to the progressions.
    TSequencerTrack* addSequencerTrack(std::unique_ptr<TSequencerTrack> track);
    TArrangerTrack* addArrangerTrack(std::unique_ptr<TArrangerTrack> track);
    TRhythmTrack* addRhythmTrack(std::unique_ptr<TRhythmTrack> track);
    // Raise kind 1 "TSong::getSequencerTrack" (and so on) for an index outside the list.
    TSequencerTrack* getSequencerTrack(int index) const;
    TArrangerTrack* getArrangerTrack(int index) const;
    TRhythmTrack* getRhythmTrack(int index) const;
    int getSequencerTrackCount() const { return static_cast<int>(sequencerTracks_.size()); }
    int getArrangerTrackCount() const { return static_cast<int>(arrangerTracks_.size()); }
    int getRhythmTrackCount() const { return static_cast<int>(rhythmTracks_.size()); }
    // -1 when the track is not in the list.
    int indexOfSequencerTrack(const TSequencerTrack* track) const;
    int indexOfArrangerTrack(const TArrangerTrack* track) const;
    int indexOfRhythmTrack(const TRhythmTrack* track) const;

    // The three lists addressed by their kind. getTrack raises like getSequencerTrack and so on.
    int getTrackCount(TTrackKind kind) const;
    TMidiTrack* getTrack(TTrackKind kind, int index) const;
    // Inserts before `index` (0..count) and takes ownership; an arranger or rhythm track is first
    // sized to the progressions. Raises kind 1 "TSong::insertTrack" for another index or a track of
    // another kind (which is then deleted).
    TMidiTrack* insertTrack(TTrackKind kind, int index, std::unique_ptr<TMidiTrack> track);
    // Takes the track out of its list and hands it over. Raises kind 1 "TSong::removeTrack" for an
    // index outside the list.
    std::unique_ptr<TMidiTrack> removeTrack(TTrackKind kind, int index);
    // Moves the track at `from` to `to`, the others closing up. Raises kind 1 "TSong::moveTrack"
    // for an index outside the list.
    void moveTrack(TTrackKind kind, int from, int to);

private:
    // Declared so that destruction runs from the tracks down to the tables their phrases use.
    std::array<std::unique_ptr<TPhrase>, kSlotCount> phrases_;
    TMeasureProgress measures_;
    std::vector<std::optional<std::string>> texts_;
    TScaleProgress scaleProgress_;
    TScaleScene defaultScaleScene_;
    TChordProgress chordProgress_;
    TChordScene defaultChordScene_;
    std::vector<std::unique_ptr<TSequencerTrack>> sequencerTracks_;
    std::vector<std::unique_ptr<TArrangerTrack>> arrangerTracks_;
    std::vector<std::unique_ptr<TRhythmTrack>> rhythmTracks_;
};
