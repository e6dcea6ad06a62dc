#pragma once
// The undoable edits of ranges of the song (Tsongrange.h): delete, cut, paste, measure duplicate
// and transpose. Each reads the song and works out its result at construction (raising TQvErr
// there, with the song untouched, when it cannot be made), keeping the state before and after;
// Execute and Undo put one of them in place, then notify the song and set its modified flag.
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "song/Tcommand.h"
#include "song/Tharmony.h"
#include "song/Tmiditrack.h"
#include "song/Tsongrange.h"

class TSong;
class TSongState;

inline constexpr const char* kDescRangeDelete = "範囲の削除";
inline constexpr const char* kDescRangeCut = "範囲の切り取り";
inline constexpr const char* kDescRangePaste = "範囲の貼り付け";
inline constexpr const char* kDescMeasureDuplicate = "小節の複製";

// A command whose change is any function of the song, kept as the states before and after.
class TCmdSongState : public TCommand {
public:
    ~TCmdSongState() override;
    void Execute() override;
    void Undo() override;
    std::string GetName() const override { return name_; }

protected:
    TCmdSongState(TSong* song, std::string name);
    // Runs the change on the song now and keeps both states; the song is then as before. An error
    // from the change puts the song back and passes on.
    template <class Change>
    void Prepare(bool library, Change change);

    TSong* song_;

private:
    void Keep(bool library);
    void PutBack();

    std::string name_;
    std::unique_ptr<TSongState> before_, after_;
};

// Clears the range (Delete, or the second half of Cut; the name says which).
class TCmdRangeClear : public TCmdSongState {
public:
    TCmdRangeClear(TSong* song, const TSongRange& range, const std::string& name);
};

// Pastes a clip at a step with the cursor's row as anchor (PasteClip). A clip that runs past the
// song's end adds measures of the last measure's signature when `grow` is set (up to kMaxMeasures)
// and is cut at the end otherwise.
// The tracks the paste needs (AddPasteTracks) are added by Execute and taken out by Undo.
class TCmdRangePaste : public TCmdSongState {
public:
    TCmdRangePaste(TSong* song, const TRangeClip& clip, int step, std::optional<TRangeRow> anchor, bool grow);
    ~TCmdRangePaste() override;
    void Execute() override;
    void Undo() override;
    // What it left out and the tracks it added (PasteNotice); empty when neither.
    const std::string& Notice() const { return notice_; }

private:
    void AddTracks();
    void TakeTracksOut();

    std::string notice_;
    std::vector<std::pair<TTrackKind, std::unique_ptr<TMidiTrack>>> added_;  // while out of the song
};
// Whether pasting the clip at the step runs past the song's end.
bool PasteRunsPastEnd(const TSong& song, const TRangeClip& clip, int step);

// Inserts a copy of measures first..first + count - 1 after them with everything in them on every
// row; the span in force at the copy's start is placed there.
class TCmdMeaDuplicate : public TCmdSongState {
public:
    TCmdMeaDuplicate(TSong* song, int first, int count);
};

// Transposes the range by -12..+12 semitones: the roots of the scale and chord scenes in it (the
// scenes in force at its start placed there, and those after it put back), the notes of the
// sequencer tracks (cut at its edges) and the chromatic library phrases its arranger tracks place.
// Tracks on channel 9, the drums, are left as they are. A library phrase that also sounds outside
// the range is first copied to the lowest free slot and the range's scenes take the copy.
class TCmdTranspose : public TCmdSongState {
public:
    TCmdTranspose(TSong* song, const TSongRange& range, int semitones);
    // "フレーズ(03)を(07)にコピーして移調しました" for each copy, lines joined; empty when none.
    const std::string& CopiedNotice() const { return copied_; }
    // The chord- and scale-tone phrases it left alone and why (TransposeLeftAlone); empty when none.
    const std::string& LeftAloneNotice() const { return leftAlone_; }

private:
    std::string copied_, leftAlone_;
};
// "移調(+5)", "移調(-3)".
std::string TransposeName(int semitones);

// A chord placed by a typed symbol or a script: table id, root and shift at a step.
struct TChordAt {
    int step;
    uint8_t id;
    uint8_t root;
    int8_t shift;
};

inline constexpr const char* kDescSetChords = "コードの入力";
inline constexpr const char* kDescHarmonize = "コード付け";

// Places chord scenes (a scene equal to the one in force there is not placed again). Raises kind 1
// "TCmdSetChords::TCmdSetChords" for a step outside the song or an id above 25.
class TCmdSetChords : public TCmdSongState {
public:
    TCmdSetChords(TSong* song, const std::vector<TChordAt>& chords);
};

// Replaces the chord scenes of steps first..last - 1 (the whole song for first 0 and last -1)
// with the progression SuggestChords makes for the notes there; the chord in force after the
// range is put back at its end. Suggestions() tells what was suggested.
class TCmdHarmonize : public TCmdSongState {
public:
    TCmdHarmonize(TSong* song, int first, int last, TChordResolution resolution, TChordVocabulary vocabulary);
    const std::vector<TChordSuggestion>& Suggestions() const { return suggestions_; }
    // The steps the suggestions cover: First() .. End() - 1.
    int First() const { return first_; }
    int End() const { return end_; }

private:
    std::vector<TChordSuggestion> suggestions_;
    int first_ = 0, end_ = 0;
};
