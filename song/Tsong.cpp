/*
 * Implements the song document: a fixed array of phrase slots for both libraries, the measures,
 * the per-step texts and scenes, and three lists of owned tracks. Every resize, insert and remove
 * of steps goes to the progressions, the texts and each arranger and rhythm track together;
 * sequencer tracks have no per-step list. Operations addressed by track kind go through small
 * templates that check the index and raise TQvErr kind 1. Adopt takes in another song's whole
 * content by swapping containers, then points every phrase and track at this song.
 */
#include "song/Tsong.h"

#include <algorithm>

#include "model/Tqverr.h"

namespace {

template <class T>
int IndexOf(const std::vector<std::unique_ptr<T>>& list, const T* track)
{
    // A linear search by address, so it finds only the very object that the list owns.
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].get() == track) return static_cast<int>(i);
    return -1;
}

template <class T>
T* TrackAt(const std::vector<std::unique_ptr<T>>& list, int index, const char* location)
{
    if (index < 0 || index >= static_cast<int>(list.size())) throw TQvErr(location, 1);
    return list[static_cast<size_t>(index)].get();
}

template <class T>
T* InsertAt(std::vector<std::unique_ptr<T>>& list, int index, std::unique_ptr<TMidiTrack> track)
{
    // On a refusal the moved-in track is still owned by the parameter, so it is deleted as the
    // exception leaves.
    if (index < 0 || index > static_cast<int>(list.size()) || !dynamic_cast<T*>(track.get()))
        throw TQvErr("TSong::insertTrack", 1);
    // The ownership is converted only after dynamic_cast has confirmed the type, which makes the
    // static_cast exact.
    std::unique_ptr<T> typed(static_cast<T*>(track.release()));
    return list.insert(list.begin() + index, std::move(typed))->get();
}

template <class T>
std::unique_ptr<TMidiTrack> RemoveAt(std::vector<std::unique_ptr<T>>& list, int index)
{
    if (index < 0 || index >= static_cast<int>(list.size())) throw TQvErr("TSong::removeTrack", 1);
    // The pointer is moved out before the entry is erased; erasing first would destroy the track.
    std::unique_ptr<TMidiTrack> track = std::move(list[static_cast<size_t>(index)]);
    list.erase(list.begin() + index);
    return track;
}

template <class T>
void MoveWithin(std::vector<std::unique_ptr<T>>& list, int from, int to)
{
    const int count = static_cast<int>(list.size());
    if (from < 0 || from >= count || to < 0 || to >= count) throw TQvErr("TSong::moveTrack", 1);
    auto first = list.begin();
    // One rotation moves one element. For example, with [A,B,C,D], moving 1 to 3 rotates [1,4) to
    // give [A,C,D,B], and moving 3 to 1 rotates [1,4) to give [A,D,B,C]. When from equals to, the
    // range is empty and nothing changes.
    if (from < to)
        std::rotate(first + from, first + from + 1, first + to + 1);
    else
        std::rotate(first + to, first + from, first + from + 1);
}

}  // namespace

const TScalePallet* TSong::getScalePallet() const
{
    // Function-local statics: the table is built on first use and shared by every song.
    static const TScalePallet table;
    return &table;
}

const TChordPallet* TSong::getChordPallet() const
{
    static const TChordPallet table;
    return &table;
}

TSong::TSong()
    : defaultScaleScene_(getScalePallet()), defaultChordScene_(getChordPallet())
{
    setLength(getTotalEighths());
}

TSong::~TSong() = default;

void TSong::Notify() { TSubject::Notify(); }

void TSong::Clear()
{
    sequencerTracks_.clear();
    arrangerTracks_.clear();
    rhythmTracks_.clear();
    // Tracks go before the phrases. The slots are reset rather than replaced, so the array keeps
    // its 140 entries.
    for (auto& slot : phrases_) slot.reset();
    // Shrinking to 0 before growing again matters, because resize keeps existing entries; going
    // straight to the new length would leave old texts and scenes in place.
    setLength(0);  // deletes every text and scene
    measures_ = TMeasureProgress();
    setLength(getTotalEighths());
}

void TSong::Adopt(TSong& other)
{
    // Adopting itself would clear the song's own content first, so it is refused.
    if (&other == this) return;
    // After the clear, the swaps hand `other` this song's emptied containers in return for its
    // content.
    Clear();
    phrases_.swap(other.phrases_);
    for (auto& phrase : phrases_)
        if (phrase) phrase->SetOwner(this);
    std::swap(measures_, other.measures_);
    texts_.swap(other.texts_);
    scaleProgress_.swap(other.scaleProgress_);
    chordProgress_.swap(other.chordProgress_);
    sequencerTracks_.swap(other.sequencerTracks_);
    arrangerTracks_.swap(other.arrangerTracks_);
    rhythmTracks_.swap(other.rhythmTracks_);
    // Each track also moves its own phrase (TSequencerTrack::MoveToSong), so sequencer phrases
    // follow.
    for (auto& t : sequencerTracks_) t->MoveToSong(this);
    for (auto& t : arrangerTracks_) t->MoveToSong(this);
    for (auto& t : rhythmTracks_) t->MoveToSong(this);
    // Leaves `other` as a cleared song whatever the swaps gave it, ready for its owner to delete
    // it.
    other.Clear();
    Notify();
}

TPhrase* TSong::GetPhrase(int number) const
{
    // Slots 0..99 hold the library, and 99 is the end-marker slot, which SetPhrase never fills.
    if (number >= 0 && number <= kLibraryEnd) return phrases_[static_cast<size_t>(number)].get();
    // Rhythm numbers share the same array after the library: 1000 maps to slot 100 and 1039 to
    // slot 139, the last of kSlotCount.
    if (number >= kRhythmBase && number <= kRhythmEnd) return phrases_[static_cast<size_t>(number - 900)].get();
    // A sequence number reaches the track's own phrase, as with 2000 + i for track i; numbers past
    // the last track fall through to the error.
    if (number >= kSequenceBase && number < kSequenceBase + getSequencerTrackCount())
        return sequencerTracks_[static_cast<size_t>(number - kSequenceBase)]->GetPhrase();
    throw TQvErr("TSong::GetPhrase", 1);
}

void TSong::SetPhrase(int number, std::unique_ptr<TPhrase> phrase)
{
    // The strict upper bounds leave out the end markers 99 and 1039, which then reach the error
    // branch below. Numbers from 2000 up fall through every branch, and their phrase is deleted
    // when the parameter goes out of scope.
    if (number >= 0 && number < kLibraryEnd) {
        phrases_[static_cast<size_t>(number)] = std::move(phrase);
    } else if (number >= kRhythmBase && number < kRhythmEnd) {
        phrases_[static_cast<size_t>(number - 900)] = std::move(phrase);
    } else if (number < kSequenceBase) {
        throw TQvErr("TSong::SetPhrase", 1);
    }
}

void TSong::setLength(int steps)
{
    // A negative length is treated as 0.
    if (steps < 0) steps = 0;
    scaleProgress_.setLength(steps);
    chordProgress_.setLength(steps);
    texts_.resize(static_cast<size_t>(steps));
    for (auto& t : arrangerTracks_) t->Resize(steps);
    for (auto& t : rhythmTracks_) t->Resize(steps);
}

void TSong::insertSteps(int step, int n)
{
    scaleProgress_.insertSteps(step, n);
    chordProgress_.insertSteps(step, n);
    // The texts use the same in-range rule as the scene tracks (step inside the list, n positive),
    // so every list moves together.
    if (step >= 0 && step < getStepCount() && n > 0) texts_.insert(texts_.begin() + step, static_cast<size_t>(n), std::nullopt);
    for (auto& t : arrangerTracks_) t->InsertSteps(step, n);
    for (auto& t : rhythmTracks_) t->InsertSteps(step, n);
}

void TSong::removeSteps(int step, int n)
{
    scaleProgress_.removeSteps(step, n);
    chordProgress_.removeSteps(step, n);
    // The end is clipped to the list, so a count reaching past the end removes only up to the last
    // step.
    if (step >= 0 && step < getStepCount() && n > 0)
        texts_.erase(texts_.begin() + step, texts_.begin() + std::min(getStepCount(), step + n));
    for (auto& t : arrangerTracks_) t->RemoveSteps(step, n);
    for (auto& t : rhythmTracks_) t->RemoveSteps(step, n);
}

std::optional<std::string> TSong::getText(int step) const
{
    if (step < 0 || step >= getStepCount()) return std::nullopt;
    return texts_[static_cast<size_t>(step)];
}

void TSong::setText(int step, std::optional<std::string> text)
{
    if (step < 0 || step >= getStepCount()) return;
    texts_[static_cast<size_t>(step)] = std::move(text);
}

TSequencerTrack* TSong::addSequencerTrack(std::unique_ptr<TSequencerTrack> track)
{
    // Sequencer tracks need no sizing: their phrase counts ticks from the song start, not steps.
    sequencerTracks_.push_back(std::move(track));
    return sequencerTracks_.back().get();
}

TArrangerTrack* TSong::addArrangerTrack(std::unique_ptr<TArrangerTrack> track)
{
    // The track is sized to the scale progression's step count, which setLength and the step edits
    // change together with the texts.
    track->Resize(scaleProgress_.getStepCount());
    arrangerTracks_.push_back(std::move(track));
    return arrangerTracks_.back().get();
}

TRhythmTrack* TSong::addRhythmTrack(std::unique_ptr<TRhythmTrack> track)
{
    track->Resize(scaleProgress_.getStepCount());
    rhythmTracks_.push_back(std::move(track));
    return rhythmTracks_.back().get();
}

TSequencerTrack* TSong::getSequencerTrack(int index) const
{
    return TrackAt(sequencerTracks_, index, "TSong::getSequencerTrack");
}

TArrangerTrack* TSong::getArrangerTrack(int index) const
{
    return TrackAt(arrangerTracks_, index, "TSong::getArrangerTrack");
}

TRhythmTrack* TSong::getRhythmTrack(int index) const
{
    return TrackAt(rhythmTracks_, index, "TSong::getRhythmTrack");
}

int TSong::indexOfSequencerTrack(const TSequencerTrack* track) const { return IndexOf(sequencerTracks_, track); }
int TSong::indexOfArrangerTrack(const TArrangerTrack* track) const { return IndexOf(arrangerTracks_, track); }
int TSong::indexOfRhythmTrack(const TRhythmTrack* track) const { return IndexOf(rhythmTracks_, track); }

int TSong::getTrackCount(TTrackKind kind) const
{
    switch (kind) {
    case TTrackKind::Sequencer: return getSequencerTrackCount();
    case TTrackKind::Arranger: return getArrangerTrackCount();
    case TTrackKind::Rhythm: return getRhythmTrackCount();
    }
    // Reached only for a value outside the three kinds.
    return 0;
}

TMidiTrack* TSong::getTrack(TTrackKind kind, int index) const
{
    switch (kind) {
    case TTrackKind::Sequencer: return getSequencerTrack(index);
    case TTrackKind::Arranger: return getArrangerTrack(index);
    case TTrackKind::Rhythm: return getRhythmTrack(index);
    }
    // Reached only for a value outside the three kinds; a listed kind raises from its own getter.
    throw TQvErr("TSong::getTrack", 1);
}

TMidiTrack* TSong::insertTrack(TTrackKind kind, int index, std::unique_ptr<TMidiTrack> track)
{
    switch (kind) {
    case TTrackKind::Sequencer: return InsertAt(sequencerTracks_, index, std::move(track));
    case TTrackKind::Arranger: {
        TArrangerTrack* t = InsertAt(arrangerTracks_, index, std::move(track));
        // The track is sized after insertion, and InsertAt has already raised if its kind was
        // wrong.
        t->Resize(scaleProgress_.getStepCount());
        return t;
    }
    case TTrackKind::Rhythm: {
        TRhythmTrack* t = InsertAt(rhythmTracks_, index, std::move(track));
        t->Resize(scaleProgress_.getStepCount());
        return t;
    }
    }
    throw TQvErr("TSong::insertTrack", 1);
}

std::unique_ptr<TMidiTrack> TSong::removeTrack(TTrackKind kind, int index)
{
    switch (kind) {
    case TTrackKind::Sequencer: return RemoveAt(sequencerTracks_, index);
    case TTrackKind::Arranger: return RemoveAt(arrangerTracks_, index);
    case TTrackKind::Rhythm: return RemoveAt(rhythmTracks_, index);
    }
    throw TQvErr("TSong::removeTrack", 1);
}

void TSong::moveTrack(TTrackKind kind, int from, int to)
{
    switch (kind) {
    case TTrackKind::Sequencer: MoveWithin(sequencerTracks_, from, to); return;
    case TTrackKind::Arranger: MoveWithin(arrangerTracks_, from, to); return;
    // A value outside the three kinds moves nothing and raises nothing.
    case TTrackKind::Rhythm: MoveWithin(rhythmTracks_, from, to); return;
    }
}
