#pragma once
// The undoable edits of the song's shape: its tracks, its measures and its texts. Tracks and
// measures are addressed by index (the song editor's cursor row and measure); each command reads
// what it needs at construction, raises TQvErr there for a position or value it cannot take, and
// after every Execute and Undo notifies the song and sets its modified flag.
//
// A measure edit splices the song's time: steps are inserted at a point, or dropped from it. Every
// text, scale and chord scene and arranger and rhythm scene at or after the point moves with the
// time that follows it, and so do the notes and control changes of the sequencer tracks' phrases
// (counted in ticks from the song's start); what lay inside dropped steps is deleted. Afterwards
// the per-step lists are as long as the measures make the song (getTotalEighths). Undo puts back
// the measures, the per-step lists and the sequencer phrases' elements as they were.
#include <memory>
#include <optional>
#include <string>

#include "model/Tmeasure.h"
#include "song/Tcommand.h"
#include "song/Tmiditrack.h"
#include "song/Tsonginput.h"

class TSong;
class TSongState;

inline constexpr int kMaxMeasures = 9999;  // a song's measures in all

// "シーケンサトラック", "アレンジャトラック", "リズムトラック".
std::string TrackKindName(TTrackKind kind);
// The channel a new track of the kind starts on: 9 (the drums' channel) for a rhythm track, else 0.
int DefaultTrackChannel(TTrackKind kind);
// The channel a track added to the song takes: the lowest one no track of the song uses, a rhythm
// track 9 first and the other tracks 9 last; DefaultTrackChannel when every channel is in use.
int FreeTrackChannel(const TSong& song, TTrackKind kind);
// Whether the steps first..first + count - 1 hold a text or a scene, or a sequencer phrase has a
// note or control change starting in their ticks: what a measure edit over them would delete.
bool SongHasContentIn(const TSong& song, int first, int count);

// ---- tracks ----

// Adds a new track before `index` of its group (0..count; count appends), with a name and a
// channel checked as above. Undo takes the same track out again, so a redo brings back the very
// track (and what was placed on it in between is undone first by the history).
class TCmdTrkAdd : public TCommand {
public:
    TCmdTrkAdd(TSong* song, TTrackKind kind, int index, const std::string& name, int channel);
    ~TCmdTrkAdd() override;
    void Execute() override;
    void Undo() override;
    // "アレンジャトラックの追加" and so on.
    std::string GetName() const override;

private:
    TSong* song_;
    TTrackKind kind_;
    int index_;
    std::unique_ptr<TMidiTrack> held_;  // the track while it is not in the song
};

// Removes the track at `index` of its group. The command keeps the track itself, so undo puts it
// back whole: its phrase or scenes, name, channel and marks.
class TCmdTrkRemove : public TCommand {
public:
    TCmdTrkRemove(TSong* song, TTrackKind kind, int index);
    ~TCmdTrkRemove() override;
    void Execute() override;
    void Undo() override;
    // "アレンジャトラックの削除" and so on.
    std::string GetName() const override;

private:
    TSong* song_;
    TTrackKind kind_;
    int index_;
    std::unique_ptr<TMidiTrack> held_;
};

// Renames the track at `index`; the name is checked with CheckTrackName at construction.
class TCmdTrkName : public TCommand {
public:
    TCmdTrkName(TSong* song, TTrackKind kind, int index, const std::string& name);
    void Execute() override;
    void Undo() override;
    std::string GetName() const override { return "トラック名変更"; }

private:
    void Apply(const std::string& name);

    TSong* song_;
    TTrackKind kind_;
    int index_;
    std::string old_, new_;
};

// Sets the channel (0..15) of the track at `index`.
class TCmdTrkChannel : public TCommand {
public:
    TCmdTrkChannel(TSong* song, TTrackKind kind, int index, int channel);
    void Execute() override;
    void Undo() override;
    // "チャンネル(05)に設定".
    std::string GetName() const override;

private:
    void Apply(int channel);

    TSong* song_;
    TTrackKind kind_;
    int index_;
    int old_, new_;
};

// Moves the track at `index` one place up (towards index 0) or down within its group. Raises
// kind 1 "TCmdTrkMove::TCmdTrkMove" when there is no place to move to.
class TCmdTrkMove : public TCommand {
public:
    TCmdTrkMove(TSong* song, TTrackKind kind, int index, bool up);
    void Execute() override;
    void Undo() override;
    // "トラックを上へ移動" or "トラックを下へ移動".
    std::string GetName() const override;

private:
    TSong* song_;
    TTrackKind kind_;
    int from_, to_;
    bool up_;
};

// ---- measures ----

// Where a measure edit splices the song's time: at step `at`, `removed` steps are dropped and
// `inserted` empty steps put in their place.
struct TStepSplice {
    int at, removed, inserted;
};

// The common part of the measure edits: the steps are spliced, then the measure list changes.
class TCmdMeasureSplice : public TCommand {
public:
    ~TCmdMeasureSplice() override;
    void Execute() override;
    void Undo() override;

    int GetSpliceStep() const { return at_; }
    int GetRemovedSteps() const { return removed_; }
    int GetInsertedSteps() const { return inserted_; }
    // Whether Execute deletes a text, a scene, a note or a control change.
    bool DropsContent() const;

protected:
    TCmdMeasureSplice(TSong* song, TStepSplice splice);
    // Changes the measure list only.
    virtual void ChangeMeasures() = 0;

    TSong* song_;

private:
    int at_, removed_, inserted_;
    // The measures, the per-step lists and the elements of the sequencer phrases that the edit
    // reaches, as they were before it.
    std::unique_ptr<TSongState> before_;
};

// Inserts `count` measures of signature `timesID` before measure `index` (0..count of measures;
// the count appends at the end). A song holds at most kMaxMeasures measures.
class TCmdMeaInsert : public TCmdMeasureSplice {
public:
    TCmdMeaInsert(TSong* song, int index, int count, int timesID);
    std::string GetName() const override { return "小節の挿入"; }

private:
    void ChangeMeasures() override;
    int index_, count_;
    TMeasure measure_;
};

// Removes measure `index` and what lies in it. The last remaining measure cannot be removed. A
// scene removed with it whose span ran on past it moves to the first step after the cut, unless
// its row has a scene there (so does one a shorter signature drops, TCmdMeaTimes).
class TCmdMeaRemove : public TCmdMeasureSplice {
public:
    TCmdMeaRemove(TSong* song, int index);
    std::string GetName() const override { return "小節の削除"; }

private:
    void ChangeMeasures() override;
    int index_;
};

// Gives measure `index` the signature `timesID`. A shorter measure drops what lay in its last
// steps; what follows moves by the difference of the lengths.
class TCmdMeaTimes : public TCmdMeasureSplice {
public:
    TCmdMeaTimes(TSong* song, int index, int timesID);
    // "拍子(3/4)に変更".
    std::string GetName() const override;

private:
    void ChangeMeasures() override;
    int index_;
    TMeasure measure_;
};

// Moves the song's bar lines by `beats` beats of the first measure without moving the music against
// itself ("小節線をずらす"): a positive count puts that many beats of rest before everything (the
// bar lines fall that much earlier in the music; a measure of the last signature is added when the
// end would be cut), a negative count takes that many beats off the start, where no note, control
// change or text may start (the scenes there move to the new start). Raises kind 2 with the
// message for a count of zero or of a measure or more, or for content in the beats taken off.
class TCmdBarShift : public TCmdMeasureSplice {
public:
    TCmdBarShift(TSong* song, int beats);
    std::string GetName() const override { return "小節線をずらす"; }

private:
    void ChangeMeasures() override;
    bool grow_;
};

// ---- texts ----

// Sets the text entry of a step; an empty text removes it. The text is checked with
// CheckSongText. A step inside the song's measures but past the per-step lists (which keep their
// length while the measures change without a measure edit) first lengthens the lists to the
// measures' total; undo gives them back their length. A step outside both raises kind 1
// "TCmdSngText::TCmdSngText".
class TCmdSngText : public TCommand {
public:
    TCmdSngText(TSong* song, int step, const std::string& text);
    void Execute() override;
    void Undo() override;
    // "テキストの設定" or "テキストの削除".
    std::string GetName() const override;
    // Whether Execute changes the entry (a window records nothing otherwise).
    bool Changes() const { return old_ != new_; }

private:
    void Apply(const std::optional<std::string>& text);

    TSong* song_;
    int step_;
    int oldLength_;
    std::optional<std::string> old_, new_;
};
