#pragma once
// Tempo changes as the song stores them: tempo control changes on the sequencer tracks' phrases
// (ticks from the song's start). The song editor's tempo row sets and removes them per step.
#include <memory>
#include <string>
#include <vector>

#include "model/Tccmoment.h"
#include "model/Tmidilimits.h"
#include "song/Tcommand.h"

class TSequencerTrack;
class TSong;

inline constexpr int kTempoDefault = 120;

// The tempo in force at a tick: the last value the sequencer tracks' tempo moments (ramps at
// their sounded steps) set at or before it, a later track's winning at one tick, within
// kTempoMin..kTempoMax; kTempoDefault before any. `track` is the sequencer track that set it, -1
// for none.
struct TTempoInForce {
    int tempo = kTempoDefault;
    int track = -1;
};
TTempoInForce SongTempoAt(const TSong& song, int64_t tick);

// Sets the tempo at a step (tempo kTempoMin..kTempoMax) or removes it (tempo -1): every tempo
// moment that starts in the step's ticks on any sequencer track is removed, and a set puts one
// single moment at the step's first tick on the first sequencer track, which is added first
// (named and channelled as a new sequencer track) when the song has none. Raises kind 1
// "TCmdTempo::TCmdTempo" for a tempo outside the range or a step outside the song. Notifies the
// song and sets its modified flag.
class TCmdTempo : public TCommand {
public:
    TCmdTempo(TSong* song, int step, int tempo);
    ~TCmdTempo() override;
    void Execute() override;
    void Undo() override;
    // "テンポ(112)に設定", "テンポ変更の削除".
    std::string GetName() const override;
    // Whether Execute changes anything (a removal where no change lies does not).
    bool Changes() const { return changes_; }

private:
    TSong* song_;
    int step_, tempo_;
    bool changes_ = false;
    std::unique_ptr<TSequencerTrack> held_;  // the track to add, while it is not in the song
    std::vector<TCCTrack> old_;              // the tempo tracks of the sequencer tracks before
};
