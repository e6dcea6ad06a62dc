/*
 * Turns a track's mute or solo switch over as an undoable command. The constructor reads the
 * switch once, Execute writes its opposite and Undo writes it back.
 */
#include "song/Tcmdlisten.h"

#include "song/Tsong.h"

TCmdTrkListen::TCmdTrkListen(TSong* song, TTrackKind kind, int index, Switch which)
    : song_(song), kind_(kind), index_(index), which_(which)
{
    const TMidiTrack* track = song->getTrack(kind, index);
    old_ = which == Mute ? track->GetMute() : track->GetSolo();
}

void TCmdTrkListen::Apply(bool on)
{
    TMidiTrack* track = song_->getTrack(kind_, index_);
    if (which_ == Mute) {
        track->SetMute(on);
    } else {
        track->SetSolo(on);
    }
    song_->Notify();
    song_->SetModified(true);
}

void TCmdTrkListen::Execute() { Apply(!old_); }
void TCmdTrkListen::Undo() { Apply(old_); }

std::string TCmdTrkListen::GetName() const
{
    // The label follows the state read at construction, so a switch that was on is named for
    // turning it off.
    if (which_ == Mute) return old_ ? "ミュート解除" : "ミュート";
    return old_ ? "ソロ解除" : "ソロ";
}
