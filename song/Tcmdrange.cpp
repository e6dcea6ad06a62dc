/*
 * Song-wide commands that keep whole-song states. Prepare keeps a TSongState, runs the change on
 * the live song, keeps the result and puts the song back, so a constructor leaves the song as it
 * found it. Execute and Undo restore one state or the other, then notify and set the modified
 * flag. Pasting also creates tracks, which the command holds outside the song while the paste is
 * not in effect. The other constructors check their arguments, then pass their edit to Prepare as
 * a lambda.
 */
#include "song/Tcmdrange.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "model/Globalvalue.h"
#include "model/Tqverr.h"
#include "song/Tcmdstructure.h"
#include "song/Tsong.h"
#include "song/Tsongstate.h"

TCmdSongState::TCmdSongState(TSong* song, std::string name) : song_(song), name_(std::move(name)) {}

TCmdSongState::~TCmdSongState() = default;

// The library flag is passed on to TSongState. In this file only TCmdTranspose passes true, and
// its change is the one that copies phrases.
void TCmdSongState::Keep(bool library) { before_ = std::make_unique<TSongState>(*song_, library); }

void TCmdSongState::PutBack() { before_->Restore(*song_); }

template <class Change>
void TCmdSongState::Prepare(bool library, Change change)
{
    Keep(library);
    // If the change throws partway, the song is restored from before_ and the error passes on.
    try {
        change(*song_);
    } catch (...) {
        PutBack();
        throw;
    }
    after_ = std::make_unique<TSongState>(*song_, library);
    // after_ is captured first, then the song is put back; the change reaches the song only
    // through Execute.
    PutBack();
}

void TCmdSongState::Execute()
{
    after_->Restore(*song_);
    song_->Notify();
    song_->SetModified(true);
}

void TCmdSongState::Undo()
{
    before_->Restore(*song_);
    song_->Notify();
    song_->SetModified(true);
}

TCmdRangeClear::TCmdRangeClear(TSong* song, const TSongRange& range, const std::string& name)
    : TCmdSongState(song, name)
{
    Prepare(false, [&](TSong& s) { ClearRange(s, range); });
}

bool PasteRunsPastEnd(const TSong& song, const TRangeClip& clip, int step)
{
    // True when the clip would reach past the last step: 10 steps pasted at step 95 of a 100-step
    // song end at 105.
    return step + clip.steps > song.getStepCount();
}

namespace {

// Grows the song for the clip when asked, then pastes it.
void PasteStep(TSong& s, const TRangeClip& clip, int step, std::optional<TRangeRow> anchor, bool grow)
{
    if (grow && PasteRunsPastEnd(s, clip, step)) {
        const TMeasure last = s.getMeasure(s.getMeasureCount() - 1);
        // Whole copies of the last measure are appended until the eighths cover the clip, so
        // growth rounds up to a measure boundary. kMaxMeasures stops it with kind 2.
        while (s.getTotalEighths() < step + clip.steps) {
            if (s.getMeasureCount() >= kMaxMeasures) throw TQvErr("TCmdRangePaste::TCmdRangePaste", 2, "ソングの小節数は9999までです");
            s.addMeasure(last);
        }
        s.setLength(s.getTotalEighths());
    }
    PasteClip(s, clip, step, anchor);
}

}  // namespace

TCmdRangePaste::TCmdRangePaste(TSong* song, const TRangeClip& clip, int step, std::optional<TRangeRow> anchor, bool grow)
    : TCmdSongState(song, kDescRangePaste), notice_(PasteNotice(*song, clip, anchor))
{
    // The max(...,1) lets step 0 through for a song with no steps.
    if (step < 0 || step >= std::max(song->getStepCount(), 1)) throw TQvErr("TCmdRangePaste::TCmdRangePaste", 1);
    // The states before and after hold the new tracks (empty before); they are in the song only
    // while the paste is.
    std::array<int, 3> counts{};
    // The counts taken before AddPasteTracks mark where the new tracks begin. Each new track gets
    // a slot in added_ that holds no object yet.
    for (int k = 0; k < 3; ++k) counts[static_cast<size_t>(k)] = song->getTrackCount(static_cast<TTrackKind>(k));
    AddPasteTracks(*song, clip, anchor);
    for (int k = 0; k < 3; ++k) {
        const TTrackKind kind = static_cast<TTrackKind>(k);
        for (int i = counts[static_cast<size_t>(k)]; i < song->getTrackCount(kind); ++i) added_.emplace_back(kind, nullptr);
    }
    try {
        Prepare(false, [&](TSong& s) { PasteStep(s, clip, step, anchor, grow); });
    } catch (...) {
        TakeTracksOut();
        throw;
    }
    // The new tracks leave the song again, so the song has its original tracks once construction
    // ends. The states taken while they were present stay valid for Execute.
    TakeTracksOut();
}

TCmdRangePaste::~TCmdRangePaste() = default;

void TCmdRangePaste::AddTracks()
{
    for (auto& [kind, track] : added_) song_->insertTrack(kind, song_->getTrackCount(kind), std::move(track));
}

void TCmdRangePaste::TakeTracksOut()
{
    // Removes from the end of each group, walking added_ backwards, so each slot takes back the
    // track it added.
    for (auto it = added_.rbegin(); it != added_.rend(); ++it) it->second = song_->removeTrack(it->first, song_->getTrackCount(it->first) - 1);
}

void TCmdRangePaste::Execute()
{
    // Tracks go back in before after_ is restored, because after_ was captured while they were in
    // the song.
    AddTracks();
    TCmdSongState::Execute();
}

void TCmdRangePaste::Undo()
{
    TCmdSongState::Undo();
    // The state is restored while the new tracks are still present; they are removed afterwards,
    // and the extra Notify reports that removal.
    TakeTracksOut();
    song_->Notify();
}

TCmdMeaDuplicate::TCmdMeaDuplicate(TSong* song, int first, int count)
    : TCmdSongState(song, kDescMeasureDuplicate)
{
    if (first < 0 || count < 1 || first + count > song->getMeasureCount())
        throw TQvErr("TCmdMeaDuplicate::TCmdMeaDuplicate", 1);
    if (song->getMeasureCount() + count > kMaxMeasures)
        throw TQvErr("TCmdMeaDuplicate::TCmdMeaDuplicate", 2, "ソングの小節数は9999までです");
    Prepare(false, [&](TSong& s) {
        s.setLength(s.getTotalEighths());
        const int at = s.getMeasureStartEighth(first), end = s.getMeasureStartEighth(first + count), n = end - at;
        const TRangeClip clip = CopyRange(s, {at, n, SongRows(s)});
        // Inside the song, steps are inserted at end; at the very end, the length is simply
        // extended by n.
        if (end < s.getStepCount()) {
            s.insertSteps(end, n);
        } else {
            s.setLength(s.getStepCount() + n);
        }
        // What starts after the copied measures moves on by their length.
        for (int i = 0; i < s.getSequencerTrackCount(); ++i) {
            TPhrase& phrase = *s.getSequencerTrack(i)->GetPhrase();
            const auto moveOn = [&](auto& track) {
                for (auto& e : track)
                    if (e.position >= end * kTicksPerStep) e.position += n * kTicksPerStep;
            };
            moveOn(phrase.GetNoteTrack());
            for (int k = 0; k < TPhrase::CCKindCount; ++k) moveOn(phrase.GetCCTrack(k));
        }
        // The copies go in just after the originals, in order, each taking its source measure's
        // settings.
        for (int i = 0; i < count; ++i) s.insertMeasure(first + count + i, s.getMeasure(first + i));
        s.setLength(s.getTotalEighths());
        // The clip taken before any insertion is pasted at end, the first step of the copies, over
        // every song row.
        PasteClip(s, clip, end, std::nullopt);
    });
}

TCmdTranspose::TCmdTranspose(TSong* song, const TSongRange& range, int semitones)
    : TCmdSongState(song, TransposeName(semitones)), leftAlone_(TransposeLeftAlone(*song, range))
{
    Prepare(true, [&](TSong& s) {
        for (const auto& [from, to] : TransposeRange(s, range, semitones)) {
            char line[96];
            // One line per copied phrase, with both numbers in two digits: 3 and 12 give (03) and
            // (12).
            std::snprintf(line, sizeof line, "フレーズ(%02d)を(%02d)にコピーして移調しました", from, to);
            copied_ += (copied_.empty() ? "" : "\n") + std::string(line);
        }
    });
}

std::string TransposeName(int semitones)
{
    char buf[32];
    // %+d always shows a sign: 2 gives 移調(+2), -3 gives 移調(-3) and 0 gives 移調(+0).
    std::snprintf(buf, sizeof buf, "移調(%+d)", semitones);
    return buf;
}

TCmdSetChords::TCmdSetChords(TSong* song, const std::vector<TChordAt>& chords) : TCmdSongState(song, kDescSetChords)
{
    // Every step and id is checked before anything is kept, so one bad entry rejects the whole
    // list. Root and shift are not checked here.
    for (const TChordAt& c : chords)
        if (c.step < 0 || c.step >= song->getStepCount() || c.id >= TChordPallet::kCount) throw TQvErr("TCmdSetChords::TCmdSetChords", 1);
    Prepare(false, [&](TSong& s) {
        for (const TChordAt& c : chords) {
            auto scene = std::make_unique<TChordScene>(s.getChordPallet());
            scene->setID(c.id);
            scene->setRootID(c.root);
            scene->setShift(c.shift);
            s.setChordSceneAt(c.step, std::move(scene));
        }
    });
}

TCmdHarmonize::TCmdHarmonize(TSong* song, int first, int last, TChordResolution resolution, TChordVocabulary vocabulary)
    : TCmdSongState(song, kDescHarmonize)
{
    // A negative last means the song's end, and a larger one is clamped: first 0 and last 500 on a
    // 384-step song covers steps 0..383.
    const int end = last < 0 ? song->getStepCount() : std::min(last, song->getStepCount());
    if (first < 0 || first >= end) throw TQvErr("TCmdHarmonize::TCmdHarmonize", 1);
    first_ = first;
    end_ = end;
    suggestions_ = SuggestChords(*song, first, end, resolution, vocabulary);
    Prepare(false, [&](TSong& s) {
        std::optional<TChordScene> after;
        // The chord in force at end is remembered before the range is cleared. It is put back when
        // no scene starts there, so the music after the range keeps its chord.
        if (end < s.getStepCount()) after = s.getChordInForce(end);
        for (int step = first; step < end; ++step) s.setChordSceneAt(step, nullptr);
        for (const TChordSuggestion& g : suggestions_) {
            auto scene = std::make_unique<TChordScene>(s.getChordPallet());
            // Only each suggestion's first choice is placed.
            scene->setID(g.choices.front().id);
            scene->setRootID(g.choices.front().root);
            s.setChordSceneAt(g.step, std::move(scene));
        }
        if (after && !s.getChordSceneAt(end)) s.setChordSceneAt(end, std::make_unique<TChordScene>(*after));
    });
}
