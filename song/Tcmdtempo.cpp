/*
 * Reads and edits the tempo changes stored as tempo control moments on the sequencer tracks'
 * phrases. SongTempoAt looks through every sequencer track for the latest moment at or before a
 * tick. TCmdTempo copies each sequencer track's tempo control track when it is built. Execute then
 * drops the moments inside the step on every track and adds the new one on track 0. Undo puts the
 * copies back by track index, and takes out again any track the command added.
 */
#include "song/Tcmdtempo.h"

#include <algorithm>
#include <cstdio>

#include "model/Globalvalue.h"
#include "model/Tqverr.h"
#include "song/Tcmdstructure.h"
#include "song/Tsong.h"

namespace {
// A step covers the ticks from step * kTicksPerStep up to, but not including, the next step's
// first tick.
bool InStep(const TCCMoment& m, int step)
{
    return m.position >= step * kTicksPerStep && m.position < (step + 1) * kTicksPerStep;
}
}  // namespace

TTempoInForce SongTempoAt(const TSong& song, int64_t tick)
{
    TTempoInForce inForce;
    int64_t at = -1;
    for (int i = 0; i < song.getSequencerTrackCount(); ++i) {
        const TCCTrack moments = song.getSequencerTrack(i)->GetPhrase()->GetCCTrack(CCKindTempo).Expand(tick);
        // Walking backwards, the first moment not after the tick ends the search for this track.
        for (auto m = moments.end(); m != moments.begin();) {
            --m;
            if (m->position > tick) continue;
            // Since at starts at -1, the first track's find always counts, and >= lets a later
            // track win at an equal tick.
            if (m->position >= at) {
                at = m->position;
                inForce = {std::clamp<int>(m->value, kTempoMin, kTempoMax), i};
            }
            break;
        }
    }
    return inForce;
}

TCmdTempo::TCmdTempo(TSong* song, int step, int tempo) : song_(song), step_(step), tempo_(tempo)
{
    if ((tempo != -1 && (tempo < kTempoMin || tempo > kTempoMax)) || step < 0 || step >= song->getTotalEighths())
        throw TQvErr("TCmdTempo::TCmdTempo", 1);
    for (int i = 0; i < song->getSequencerTrackCount(); ++i) {
        const TCCTrack& t = song->getSequencerTrack(i)->GetPhrase()->GetCCTrack(CCKindTempo);
        old_.push_back(t);
        // A removal changes something only when some track has a moment in the step.
        if (std::any_of(t.begin(), t.end(), [&](const TCCMoment& m) { return InStep(m, step); })) changes_ = true;
    }
    if (tempo != -1) {
        changes_ = true;
        // With no sequencer track at all, the track is built here once, so every redo inserts the
        // same object.
        if (old_.empty()) {
            held_ = std::make_unique<TSequencerTrack>(song);
            held_->SetName(TrackKindName(TTrackKind::Sequencer));
            held_->SetChannel(static_cast<uint8_t>(FreeTrackChannel(*song, TTrackKind::Sequencer)));
        }
    }
}

TCmdTempo::~TCmdTempo() = default;

void TCmdTempo::Execute()
{
    // The move empties held_, so only the Execute that follows construction or Undo inserts it.
    if (held_) song_->insertTrack(TTrackKind::Sequencer, 0, std::move(held_));
    for (int i = 0; i < song_->getSequencerTrackCount(); ++i) {
        TCCTrack& t = song_->getSequencerTrack(i)->GetPhrase()->GetCCTrack(CCKindTempo);
        TCCTrack kept;
        for (const TCCMoment& m : t) {
            if (!InStep(m, step_)) kept.Add(m);
        }
        if (i == 0 && tempo_ != -1) kept.Add(TCCMoment(0, step_ * kTicksPerStep, static_cast<int16_t>(tempo_), false, 12, 0, 1));
        t.Assign(kept);
    }
    song_->Notify();
    song_->SetModified(true);
}

void TCmdTempo::Undo()
{
    // The bound on old_.size() matters when Execute added the track: old_ is empty then and
    // nothing is restored.
    for (int i = 0; i < song_->getSequencerTrackCount() && i < static_cast<int>(old_.size()); ++i) {
        song_->getSequencerTrack(i)->GetPhrase()->GetCCTrack(CCKindTempo).Assign(old_[static_cast<size_t>(i)]);
    }
    if (old_.empty() && tempo_ != -1) {
        std::unique_ptr<TMidiTrack> track = song_->removeTrack(TTrackKind::Sequencer, 0);
        held_.reset(static_cast<TSequencerTrack*>(track.release()));
        // The cleared tempo track leaves the held track as it was built, so the next Execute adds
        // the moment again.
        held_->GetPhrase()->GetCCTrack(CCKindTempo).Clear();
    }
    song_->Notify();
    song_->SetModified(true);
}

std::string TCmdTempo::GetName() const
{
    if (tempo_ == -1) return "テンポ変更の削除";
    char buf[48];
    std::snprintf(buf, sizeof buf, "テンポ(%d)に設定", tempo_);
    return buf;
}
