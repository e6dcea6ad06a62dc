#pragma once
// Degree conversion: a sequencer track's notes become phrases in chord tones or scale tones on an
// arranger track, so that they follow the song's chord or scale row. The arranger track is the one
// of the same name and channel when the song has it (a track converted again, say in scale tones
// after chord tones: its new scenes go where that track has none), else a new one at the end.
//
// The track is cut into segments of `measures` measures (shorter where the signature changes); a
// note tied over a segment's end joins the next segment of the same signature to it, up to
// kMaxTiedMeasures measures in all.
// A segment is converted when every one of its notes is represented exactly: each note's key is a
// tone of the scene in force at its step, its degree realises back to the same key
// (TToneBitsScene::getNoteNumber, as song play realises it), it ends inside the segment, and no two
// of its notes on one degree overlap. The phrase's octave is the highest at which every degree is
// 0 or more, its roll is tall enough for the highest, and a phrase whose song-file text would not
// read back to the same notes is not made. Segments with equal phrases share one library phrase; a
// segment that is not converted (also when the library's 99 slots are full) stays on the
// sequencer track, with every control change and tempo change. The converted song plays the same
// notes, velocities and ticks; a segment whose notes are all kept plays them as before.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "song/Tcommand.h"
#include "song/Tmiditrack.h"

class TPhrase;
class TSong;

enum class TDegreeMode { ChordTone, ScaleTone };

inline constexpr int kMaxTiedMeasures = 4;

class TCmdDegree : public TCommand {
public:
    // Plans the conversion of sequencer track `track`. Raises kind 1 "TSong::getSequencerTrack" for
    // a track outside the list, and kind 1 "TCmdDegree::TCmdDegree" for measures below 1.
    TCmdDegree(TSong* song, int track, TDegreeMode mode, int measures = 1);
    ~TCmdDegree() override;
    void Execute() override;
    void Undo() override;
    // "度数変換".
    std::string GetName() const override { return "度数変換"; }

    int ConvertedSegments() const { return converted_; }
    int KeptSegments() const { return kept_; }
    int LibraryPhrases() const { return static_cast<int>(phrases_.size()); }
    // Library numbers the command fills.
    std::vector<int> LibraryNumbers() const;

private:
    TSong* song_;
    int track_;
    int arrangerIndex_;
    std::unique_ptr<TPhrase> old_, new_;
    std::vector<std::pair<int, std::unique_ptr<TPhrase>>> phrases_;
    std::unique_ptr<TMidiTrack> held_;  // the arranger track while it is not in the song
    int reused_ = -1;                   // the arranger track of the same name and channel, when there is one
    std::vector<std::pair<int, uint8_t>> scenes_;  // the scenes placed: step, library slot
    int converted_ = 0;
    int kept_ = 0;
};
