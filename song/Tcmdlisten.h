#pragma once
// The listening switches of a track as undoable song commands: mute and solo are saved with the
// song, so turning one is a change of the song like any other.
#include <string>

#include "song/Tcommand.h"
#include "song/Tmiditrack.h"

class TSong;

// Turns the mute (or the solo) of the track at `index` of its group over. Raises kind 1
// "TSong::getTrack" for an index outside the group. Notifies the song and sets its modified flag.
class TCmdTrkListen : public TCommand {
public:
    enum Switch { Mute, Solo };
    TCmdTrkListen(TSong* song, TTrackKind kind, int index, Switch which);
    void Execute() override;
    void Undo() override;
    // "ミュート", "ミュート解除", "ソロ", "ソロ解除".
    std::string GetName() const override;

private:
    void Apply(bool on);

    TSong* song_;
    TTrackKind kind_;
    int index_;
    Switch which_;
    bool old_;
};
