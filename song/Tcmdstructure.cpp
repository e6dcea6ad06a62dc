/*
 * Implements the track, measure and text edits. Track commands either move a detached track
 * (held_) into and out of the song, or swap one old and new property value. Measure commands
 * derive from TCmdMeasureSplice. A helper first validates the request and turns it into a step
 * splice of position, removed steps and inserted steps. The base snapshots the song from that step
 * at construction, and Execute cuts and opens steps in the per-step lists and in the sequencer
 * note and CC ticks. It then calls the subclass's ChangeMeasures and resets the length; Undo
 * restores the snapshot.
 */
#include "song/Tcmdstructure.h"

#include <algorithm>
#include <cstdlib>
#include <array>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "model/Globalvalue.h"
#include "model/Tmidilimits.h"
#include "model/Tqverr.h"
#include "song/Tsong.h"
#include "song/Tsongrange.h"
#include "song/Tsongstate.h"

namespace {

void Changed(TSong& song)
{
    song.Notify();
    song.SetModified(true);
}

std::unique_ptr<TMidiTrack> NewTrack(TSong* song, TTrackKind kind)
{
    switch (kind) {
    case TTrackKind::Sequencer: return std::make_unique<TSequencerTrack>(song);
    case TTrackKind::Arranger: return std::make_unique<TArrangerTrack>(song);
    case TTrackKind::Rhythm: return std::make_unique<TRhythmTrack>(song);
    }
    // A kind outside the three listed falls through to a kind 1 error.
    throw TQvErr("TCmdTrkAdd::TCmdTrkAdd", 1);
}

template <class T>
bool AnyStartsIn(const T& track, int64_t firstTick, int64_t endTick)
{
    // Only start positions count, in the half-open range [firstTick, endTick). A note that begins
    // before firstTick and sounds into the range is not found.
    return std::any_of(track.begin(), track.end(),
                       [&](const auto& e) { return e.position >= firstTick && e.position < endTick; });
}


// Drops the elements starting in [at, at + removed) and moves those after by inserted - removed.
// The order is kept: what stays before `at` stays before everything that moved.
template <class T>
void SpliceTicks(T& track, int at, int removed, int inserted)
{
    // Example with at 32, removed 8 and inserted 0: an element at 36 is erased, one at 40 moves to
    // 32, and one at 10 stays. Erase returns the next element, so the loop skips ++it after it.
    for (auto it = track.begin(); it != track.end();) {
        if (it->position >= at + removed) {
            it->position += inserted - removed;
        } else if (it->position >= at) {
            it = track.Erase(it);
            continue;
        }
        ++it;
    }
}

template <class TTrack>
bool SceneIn(const TTrack& track, int first, int end)
{
    // Each track's scene list may be shorter than the song, so end is clamped to its step count,
    // and a negative first starts at 0.
    end = std::min(end, track.GetStepCount());
    for (int s = std::max(first, 0); s < end; ++s)
        if (track.GetScene(s)) return true;
    return false;
}

// A text or a scene in the steps first..end - 1 of the per-step lists.
bool StepContentIn(const TSong& song, int first, int end)
{
    // The song's per-step lists are clamped to its step count, while arranger and rhythm tracks
    // use their own counts through SceneIn.
    const int last = std::min(end, song.getStepCount());
    for (int s = std::max(first, 0); s < last; ++s) {
        if (song.getText(s) || song.getScaleProgress().getSceneAt(s) || song.getChordProgress().getSceneAt(s))
            return true;
    }
    for (int i = 0; i < song.getArrangerTrackCount(); ++i)
        if (SceneIn(*song.getArrangerTrack(i), first, end)) return true;
    for (int i = 0; i < song.getRhythmTrackCount(); ++i)
        if (SceneIn(*song.getRhythmTrack(i), first, end)) return true;
    return false;
}

void CheckMeasureIndex(const TSong& song, int index, const char* location)
{
    if (index < 0 || index >= song.getMeasureCount()) throw TQvErr(location, 1);
}

TStepSplice InsertSplice(const TSong& song, int index, int count, int timesID)
{
    // The index may equal the measure count, which appends after the last measure.
    if (index < 0 || index > song.getMeasureCount()) throw TQvErr("TCmdMeaInsert::TCmdMeaInsert", 1);
    if (count < 1 || count > kMaxInsertMeasures)
        throw TQvErr("TCmdMeaInsert::TCmdMeaInsert", 2, "小節数は1～100の範囲で入力して下さい");
    if (song.getMeasureCount() + count > kMaxMeasures)
        throw TQvErr("TCmdMeaInsert::TCmdMeaInsert", 2, "ソングの小節数は9999までです");
    const TMeasure measure(timesID);
    // Example: 2 measures of an 8-eighth signature inserted at a measure starting at step 32 give
    // {32, 0, 16}.
    return {song.getMeasureStartEighth(index), 0, count * measure.getEighths()};
}

TStepSplice RemoveSplice(const TSong& song, int index)
{
    CheckMeasureIndex(song, index, "TCmdMeaRemove::TCmdMeaRemove");
    // The only remaining measure cannot be removed. The splice cuts all of the measure's eighths
    // at its start.
    if (song.getMeasureCount() == 1) throw TQvErr("TCmdMeaRemove::TCmdMeaRemove", 2, "最後の小節は削除できません");
    return {song.getMeasureStartEighth(index), song.getMeasure(index).getEighths(), 0};
}

TStepSplice TimesSplice(const TSong& song, int index, int timesID)
{
    CheckMeasureIndex(song, index, "TCmdMeaTimes::TCmdMeaTimes");
    const int before = song.getMeasure(index).getEighths();
    const int after = TMeasure(timesID).getEighths();
    // Only the tail past the shorter of the two lengths changes. At a measure starting at step 16,
    // going from 8 to 6 eighths gives {22, 2, 0}, and going from 6 to 8 gives {22, 0, 2}.
    return {song.getMeasureStartEighth(index) + std::min(before, after), std::max(0, before - after),
            std::max(0, after - before)};
}

TStepSplice BarShiftSplice(const TSong& song, int beats)
{
    static constexpr const char* where = "TCmdBarShift::TCmdBarShift";
    const TMeasure first = song.getMeasure(0);
    const int beatSteps = first.getTicksPerBeat() / kTicksPerStep;
    // A beat counts as at least one step. Example: with 2 steps per beat, beats -3 gives 6 steps,
    // and the first measure must then have more than 6 eighths.
    const int steps = std::abs(beats) * std::max(beatSteps, 1);
    if (beats == 0 || steps >= first.getEighths()) throw TQvErr(where, 2, "ずらす拍数は1小節より少なくしてください");
    // Shifting right opens steps at 0. Shifting left removes them, but only when no text and no
    // note or CC starts in them.
    if (beats > 0) return {0, 0, steps};
    for (int s = 0; s < steps; ++s)
        if (song.getText(s)) throw TQvErr(where, 2, "先頭の拍にテキストがあるため、小節線をずらせません");
    for (int i = 0; i < song.getSequencerTrackCount(); ++i) {
        const TPhrase& phrase = *song.getSequencerTrack(i)->GetPhrase();
        bool any = AnyStartsIn(phrase.GetNoteTrack(), 0, int64_t{steps} * kTicksPerStep);
        for (int k = 0; k < TPhrase::CCKindCount; ++k) any = any || AnyStartsIn(phrase.GetCCTrack(k), 0, int64_t{steps} * kTicksPerStep);
        if (any) throw TQvErr(where, 2, "先頭の拍に音符かコントロールチェンジがあるため、小節線をずらせません");
    }
    return {0, steps, 0};
}

}  // namespace

std::string TrackKindName(TTrackKind kind)
{
    switch (kind) {
    case TTrackKind::Sequencer: return "シーケンサトラック";
    case TTrackKind::Arranger: return "アレンジャトラック";
    case TTrackKind::Rhythm: return "リズムトラック";
    }
    // A kind outside the three gives an empty name; GetName still appends its suffix.
    return std::string();
}

int DefaultTrackChannel(TTrackKind kind) { return kind == TTrackKind::Rhythm ? kDrumChannel : 0; }

int FreeTrackChannel(const TSong& song, TTrackKind kind)
{
    std::array<bool, 16> used{};
    for (const TTrackKind k : {TTrackKind::Sequencer, TTrackKind::Arranger, TTrackKind::Rhythm}) {
        // Every track of every kind marks its channel, and the low four bits keep the index within
        // 0..15.
        for (int i = 0; i < song.getTrackCount(k); ++i) used[song.getTrack(k, i)->GetChannel() & 0x0F] = true;
    }
    // A rhythm track gets the drum channel when it is free. Otherwise the first free channel from
    // 0 that is not the drum channel is used. When none is free, the result is 9 if 9 is unused,
    // else the kind's default.
    if (kind == TTrackKind::Rhythm && !used[kDrumChannel]) return kDrumChannel;
    for (int ch = 0; ch < 16; ++ch) {
        if (ch != kDrumChannel && !used[static_cast<size_t>(ch)]) return ch;
    }
    return used[9] ? DefaultTrackChannel(kind) : 9;
}

bool SongHasContentIn(const TSong& song, int first, int count)
{
    // A zero or negative count reports no content.
    if (count <= 0) return false;
    if (StepContentIn(song, first, first + count)) return true;
    // Tick bounds are computed in 64 bits, so a large step times kTicksPerStep does not overflow
    // int.
    const int64_t firstTick = int64_t{first} * kTicksPerStep, endTick = (int64_t{first} + count) * kTicksPerStep;
    for (int i = 0; i < song.getSequencerTrackCount(); ++i) {
        const TPhrase& phrase = *song.getSequencerTrack(i)->GetPhrase();
        if (AnyStartsIn(phrase.GetNoteTrack(), firstTick, endTick)) return true;
        for (int k = 0; k < TPhrase::CCKindCount; ++k)
            if (AnyStartsIn(phrase.GetCCTrack(k), firstTick, endTick)) return true;
    }
    return false;
}

// ---- tracks ----

TCmdTrkAdd::TCmdTrkAdd(TSong* song, TTrackKind kind, int index, const std::string& name, int channel)
    : song_(song), kind_(kind), index_(index)
{
    // The index may equal the count, which appends. Name and channel are checked before the track
    // is built, so a rejected request holds nothing.
    if (index < 0 || index > song->getTrackCount(kind)) throw TQvErr("TCmdTrkAdd::TCmdTrkAdd", 1);
    CheckTrackName(kind, name);
    CheckTrackChannel(channel, "TCmdTrkAdd::TCmdTrkAdd");
    held_ = NewTrack(song, kind);
    held_->SetName(name);
    held_->SetChannel(static_cast<uint8_t>(channel));
}

TCmdTrkAdd::~TCmdTrkAdd() = default;

void TCmdTrkAdd::Execute()
{
    song_->insertTrack(kind_, index_, std::move(held_));
    Changed(*song_);
}

void TCmdTrkAdd::Undo()
{
    // The same index is used for removal, so a redo inserts the very object this Undo took out.
    held_ = song_->removeTrack(kind_, index_);
    Changed(*song_);
}

std::string TCmdTrkAdd::GetName() const { return TrackKindName(kind_) + "の追加"; }

TCmdTrkRemove::TCmdTrkRemove(TSong* song, TTrackKind kind, int index) : song_(song), kind_(kind), index_(index)
{
    // The track is only taken out at Execute, so held_ is empty until then.
    song->getTrack(kind, index);  // raises for an index outside the group
}

TCmdTrkRemove::~TCmdTrkRemove() = default;

void TCmdTrkRemove::Execute()
{
    held_ = song_->removeTrack(kind_, index_);
    Changed(*song_);
}

void TCmdTrkRemove::Undo()
{
    song_->insertTrack(kind_, index_, std::move(held_));
    Changed(*song_);
}

std::string TCmdTrkRemove::GetName() const { return TrackKindName(kind_) + "の削除"; }

// The old name is read once here, and Undo writes it back.
TCmdTrkName::TCmdTrkName(TSong* song, TTrackKind kind, int index, const std::string& name)
    : song_(song), kind_(kind), index_(index), old_(song->getTrack(kind, index)->GetName()), new_(name)
{
    CheckTrackName(kind, name);
}

void TCmdTrkName::Apply(const std::string& name)
{
    song_->getTrack(kind_, index_)->SetName(name);
    Changed(*song_);
}

void TCmdTrkName::Execute() { Apply(new_); }
void TCmdTrkName::Undo() { Apply(old_); }

TCmdTrkChannel::TCmdTrkChannel(TSong* song, TTrackKind kind, int index, int channel)
    : song_(song), kind_(kind), index_(index), old_(song->getTrack(kind, index)->GetChannel()), new_(channel)
{
    CheckTrackChannel(channel, "TCmdTrkChannel::TCmdTrkChannel");
}

void TCmdTrkChannel::Apply(int channel)
{
    song_->getTrack(kind_, index_)->SetChannel(static_cast<uint8_t>(channel));
    Changed(*song_);
}

void TCmdTrkChannel::Execute() { Apply(new_); }
void TCmdTrkChannel::Undo() { Apply(old_); }

std::string TCmdTrkChannel::GetName() const
{
    char buf[64];
    // Example: new channel 3 gives "チャンネル(03)に設定".
    std::snprintf(buf, sizeof buf, "チャンネル(%02d)に設定", new_);
    return buf;
}

TCmdTrkMove::TCmdTrkMove(TSong* song, TTrackKind kind, int index, bool up)
    : song_(song), kind_(kind), from_(index), to_(up ? index - 1 : index + 1), up_(up)
{
    const int count = song->getTrackCount(kind);
    // Moving the first track up or the last track down puts to_ outside the group and raises kind
    // 1.
    if (from_ < 0 || from_ >= count || to_ < 0 || to_ >= count) throw TQvErr("TCmdTrkMove::TCmdTrkMove", 1);
}

void TCmdTrkMove::Execute()
{
    song_->moveTrack(kind_, from_, to_);
    Changed(*song_);
}

void TCmdTrkMove::Undo()
{
    song_->moveTrack(kind_, to_, from_);
    Changed(*song_);
}

std::string TCmdTrkMove::GetName() const { return up_ ? "トラックを上へ移動" : "トラックを下へ移動"; }

// ---- measures ----


TCmdMeasureSplice::TCmdMeasureSplice(TSong* song, TStepSplice splice)
    : song_(song), at_(splice.at), removed_(splice.removed), inserted_(splice.inserted),
      before_(std::make_unique<TSongState>(*song, false, splice.at * kTicksPerStep))
{
}

TCmdMeasureSplice::~TCmdMeasureSplice() = default;

// This reads the song as it is now, before any splice, so it answers what Execute would lose.
bool TCmdMeasureSplice::DropsContent() const
{
    // Besides the removed steps, lists longer than the measures lose their tail to the new length.
    const TSong& song = *song_;
    return SongHasContentIn(song, at_, removed_) ||
           StepContentIn(song, std::max(at_ + removed_, song.getTotalEighths()), song.getStepCount());
}

void TCmdMeasureSplice::Execute()
{
    TSong& song = *song_;
    // A span whose scene lies in the dropped steps but which runs on past them keeps playing.
    const std::vector<TCarriedScene> carried = ScenesRunningPastCut(song, at_, removed_);
    song.removeSteps(at_, removed_);
    song.insertSteps(at_, inserted_);
    PlaceCarriedScenes(song, carried, at_ + inserted_);
    for (int i = 0; i < song.getSequencerTrackCount(); ++i) {
        TPhrase& phrase = *song.getSequencerTrack(i)->GetPhrase();
        const int at = at_ * kTicksPerStep, removed = removed_ * kTicksPerStep, inserted = inserted_ * kTicksPerStep;
        SpliceTicks(phrase.GetNoteTrack(), at, removed, inserted);
        for (int k = 0; k < TPhrase::CCKindCount; ++k) SpliceTicks(phrase.GetCCTrack(k), at, removed, inserted);
    }
    // ChangeMeasures runs before setLength, so getTotalEighths already reflects the new measures.
    ChangeMeasures();
    song.setLength(song.getTotalEighths());
    Changed(song);
}

void TCmdMeasureSplice::Undo()
{
    // The snapshot was taken at construction from the splice step onward, so this assumes the song
    // is back to how it was just after Execute.
    before_->Restore(*song_);
    Changed(*song_);
}

TCmdMeaInsert::TCmdMeaInsert(TSong* song, int index, int count, int timesID)
    : TCmdMeasureSplice(song, InsertSplice(*song, index, count, timesID)),
      index_(index), count_(count), measure_(timesID)
{
}

void TCmdMeaInsert::ChangeMeasures()
{
    // All copies are identical, so inserting each at the same index gives count measures starting
    // there.
    for (int i = 0; i < count_; ++i) song_->insertMeasure(index_, measure_);
}

TCmdMeaRemove::TCmdMeaRemove(TSong* song, int index)
    : TCmdMeasureSplice(song, RemoveSplice(*song, index)), index_(index)
{
}

void TCmdMeaRemove::ChangeMeasures() { song_->removeMeasure(index_); }

TCmdMeaTimes::TCmdMeaTimes(TSong* song, int index, int timesID)
    : TCmdMeasureSplice(song, TimesSplice(*song, index, timesID)),
      index_(index), measure_(timesID)
{
}

void TCmdMeaTimes::ChangeMeasures() { song_->setMeasure(index_, measure_); }

TCmdBarShift::TCmdBarShift(TSong* song, int beats)
    : TCmdMeasureSplice(song, BarShiftSplice(*song, beats)), grow_(false)
{
    // Whatever starts or sounds in the last steps would be pushed past the end.
    const int from = song->getTotalEighths() - GetInsertedSteps();
    // grow_ is computed in the body because GetInsertedSteps needs the constructed base. It is set
    // when the last steps hold content, or when any note ends past `from`.
    grow_ = beats > 0 && SongHasContentIn(*song, from, GetInsertedSteps());
    for (int i = 0; i < song->getSequencerTrackCount() && beats > 0 && !grow_; ++i)
        for (const TNote& n : song->getSequencerTrack(i)->GetPhrase()->GetNoteTrack())
            if (int64_t{n.position} + n.length > int64_t{from} * kTicksPerStep) grow_ = true;
    if (grow_ && song->getMeasureCount() >= kMaxMeasures) throw TQvErr("TCmdBarShift::TCmdBarShift", 2, "ソングの小節数は9999までです");
}

void TCmdBarShift::ChangeMeasures()
{
    // The added measure copies the last measure, so it has the last measure's signature.
    if (grow_) song_->addMeasure(song_->getMeasure(song_->getMeasureCount() - 1));
}

std::string TCmdMeaTimes::GetName() const { return "拍子(" + timesText(measure_.getTimes()) + ")に変更"; }

// ---- texts ----

TCmdSngText::TCmdSngText(TSong* song, int step, const std::string& text)
    : song_(song), step_(step), oldLength_(song->getStepCount()), old_(song->getText(step))
{
    // A step may lie past the current step lists as long as it is within the larger of their
    // length and the measures' total length.
    if (step < 0 || step >= std::max(oldLength_, song->getTotalEighths())) throw TQvErr("TCmdSngText::TCmdSngText", 1);
    CheckSongText(text);
    // Empty text leaves new_ unset, so Execute removes the text and the name reads as a deletion.
    if (!text.empty()) new_ = text;
}

void TCmdSngText::Apply(const std::optional<std::string>& text)
{
    song_->setText(step_, text);
    Changed(*song_);
}

void TCmdSngText::Execute()
{
    // The step lists are grown to the measures' length before setText when the step lies beyond
    // them.
    if (step_ >= song_->getStepCount()) song_->setLength(song_->getTotalEighths());
    Apply(new_);
}

void TCmdSngText::Undo()
{
    // Undo bypasses Apply so that it can also shrink the step lists back to oldLength_.
    song_->setText(step_, old_);
    song_->setLength(oldLength_);
    Changed(*song_);
}

std::string TCmdSngText::GetName() const { return new_ ? "テキストの設定" : "テキストの削除"; }
