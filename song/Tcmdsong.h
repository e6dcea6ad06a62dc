#pragma once
// The undoable edits of the song: one position (a phrase number, a track step, a progression
// step) and two owned values, the old one read at construction and the new one; "none" as the new
// value removes, "none" as the old one means the position was empty. Applying a value copies it
// into the object at the position (created when the position is empty), so an object keeps its
// identity and only its content changes. Removing what is not there shows a notice (caption
// "クインタバード") and leaves the song untouched; the command is recorded all the same.
#include <memory>
#include <string>

#include "model/Tchord.h"
#include "model/Tphrase.h"
#include "model/Tscale.h"
#include "song/Tcommand.h"
#include "song/Tmiditrack.h"

class TSong;

// The descriptions the windows pass.
inline constexpr const char* kDescPhrasePaste = "フレーズへのペースト";
inline constexpr const char* kDescPhraseDelete = "フレーズの削除";
inline constexpr const char* kDescPhraseUpdate = "フレーズの更新";
inline constexpr const char* kDescScaleSceneDelete = "スケールシーン削除";
inline constexpr const char* kDescChordSceneDelete = "コードシーン削除";
// "フレーズ(05)の配置", "フレーズ(05)の除去", "リズム(05)の配置", "リズム(05)の除去".
std::string ArrangePlaceDescription(int phraseIndex);
std::string ArrangeRemoveDescription(int phraseIndex);
std::string RhythmPlaceDescription(int phraseIndex);
std::string RhythmRemoveDescription(int phraseIndex);
// Root name, scale name and "スケールに設定" ("DN MINORスケールに設定").
std::string ScaleSetDescription(const TScaleScene& scene);
// Root name, chord name and "コードに設定" ("Am7コードに設定").
std::string ChordSetDescription(const TChordScene& scene);

// Replaces or removes the phrase of a number. The copies are phrases made for the song (type 1)
// and filled with Assign. A sequencer track's phrase (2000 and up) always exists and is copied
// into; removing it stores nothing. Raises TSong::GetPhrase's error for a number outside the song.
class TCmdSngCngPhr : public TCommand {
public:
    TCmdSngCngPhr(TSong* song, int number, const TPhrase* newPhrase, const std::string& description);
    ~TCmdSngCngPhr() override;
    void Execute() override;
    void Undo() override;
    // "%02d番 " and the description: "05番 フレーズへのペースト", "2000番 フレーズの更新".
    std::string GetName() const override;

private:
    void Apply(const TPhrase* value);

    TSong* song_;
    int number_;
    std::unique_ptr<TPhrase> old_, new_;
    std::string description_;
};

// Places or removes an arranger scene at a step of arranger track `track` (an index: tracks are
// never removed). Raises kind 1 "TSong::getArrangerTrack" for an index outside the list.
class TCmdArrCngPhr : public TCommand {
public:
    TCmdArrCngPhr(TSong* song, int track, int step, const TArrangeScene* newScene, const std::string& description);
    void Execute() override;
    void Undo() override;
    std::string GetName() const override { return description_; }

private:
    void Apply(const TArrangeScene* value);

    TSong* song_;
    int track_, step_;
    std::unique_ptr<TArrangeScene> old_, new_;
    std::string description_;
};

class TCmdRhyCngPhr : public TCommand {
public:
    TCmdRhyCngPhr(TSong* song, int track, int step, const TRhythmScene* newScene, const std::string& description);
    void Execute() override;
    void Undo() override;
    std::string GetName() const override { return description_; }

private:
    void Apply(const TRhythmScene* value);

    TSong* song_;
    int track_, step_;
    std::unique_ptr<TRhythmScene> old_, new_;
    std::string description_;
};

// Places or removes the scale scene placed exactly at a step (not the one in force).
class TCmdSclCng : public TCommand {
public:
    TCmdSclCng(TSong* song, int step, const TScaleScene* newScene, const std::string& description);
    void Execute() override;
    void Undo() override;
    std::string GetName() const override { return description_; }

private:
    void Apply(const TScaleScene* value);

    TSong* song_;
    int step_;
    std::unique_ptr<TScaleScene> old_, new_;
    std::string description_;
};

class TCmdChdCng : public TCommand {
public:
    TCmdChdCng(TSong* song, int step, const TChordScene* newScene, const std::string& description);
    void Execute() override;
    void Undo() override;
    std::string GetName() const override { return description_; }

private:
    void Apply(const TChordScene* value);

    TSong* song_;
    int step_;
    std::unique_ptr<TChordScene> old_, new_;
    std::string description_;
};
