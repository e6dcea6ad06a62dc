#pragma once
// The undoable edits of a phrase editor's working phrase. Each command reads the old state when it
// is made (so it is made just before it is recorded) and, after every Execute and Undo, notifies
// the phrase (which tells its song first) and then sets the phrase's modified flag;
// TCmdPhrEDProp ends differently (see there). Setter errors (TQvErr) leave the phrase unchanged
// and pass out of Execute, so TCommandRecorder::Record records nothing.
#include <cstdint>
#include <memory>
#include <string>

#include "model/Tccmoment.h"
#include "model/Tnote.h"
#include "model/Tphrase.h"
#include "song/Tcommand.h"

class TSong;

class TCmdPhrase : public TCommand {
protected:
    TCmdPhrase(TSong* song, TPhrase* phrase) : song_(song), phrase_(phrase) {}
    // Notify, then set the modified flag.
    void Finish();

    TSong* song_;      // not owned; kept for context
    TPhrase* phrase_;  // not owned
};

class TCmdPhrName : public TCmdPhrase {
public:
    TCmdPhrName(TSong* song, TPhrase* phrase, const std::string& newName);
    void Execute() override;
    void Undo() override;
    std::string GetName() const override { return "フレーズ名変更"; }

private:
    std::string oldName_, newName_;
};

// One of the phrase's properties, chosen by kind 1..25 (see PropertyName). The value is written
// as its low byte (the low 16 bits for kinds 12 and 19) through the property's checked setter;
// another kind writes nothing but still notifies and sets the flag.
class TCmdPhrSelProp : public TCmdPhrase {
public:
    enum Kind : int {
        Mode = 1, Octave, Loop, ChdCngNoteDiv, ScaleRoot, ScaleID, ChordRoot, ChordID, InitValEnable,
        Monophonic, Portamento, TestTempo, Volume, Expression, Panpot, Reverb, Chorus,
        PitchBendSense, PitchBend, Moduration, HarmonicContent, Brightness, PortamentoTime,
        AttackTime, ReleaseTime,
    };

    TCmdPhrSelProp(TSong* song, TPhrase* phrase, int kind, int32_t newValue);
    void Execute() override;
    void Undo() override;
    std::string GetName() const override { return PropertyName(kind_); }

    // "音階モード変更" .. "リリースタイム変更"; "不明処理" for another kind.
    static std::string PropertyName(int kind);
    // The property's current value widened to 32 bits; 0 for another kind.
    static int32_t ReadProperty(const TPhrase& phrase, int kind);

private:
    void Write(int32_t value);

    int kind_;
    int32_t oldValue_, newValue_;
};

// The tone: bank MSB, bank LSB, program number (in that order), then the tone name.
class TCmdPhrPNum : public TCmdPhrase {
public:
    TCmdPhrPNum(TSong* song, TPhrase* phrase, uint8_t bankMSB, uint8_t bankLSB, uint8_t programNumber,
                const std::string& toneName);
    void Execute() override;
    void Undo() override;
    std::string GetName() const override { return "音色変更"; }

private:
    struct Tone {
        uint8_t bankMSB, bankLSB, programNumber;
        std::string toneName;
    };
    void Write(const Tone& tone);

    Tone old_, new_;
};

// Replaces the whole note track; the rolls' edits other than adding one note.
class TCmdPhrChangeNtr : public TCmdPhrase {
public:
    TCmdPhrChangeNtr(TSong* song, TPhrase* phrase, const TNoteTrack& newTrack, const std::string& description);
    void Execute() override;
    void Undo() override;
    std::string GetName() const override { return description_; }

private:
    TNoteTrack old_, new_;
    std::string description_;
};

// Replaces the control-change track of one kind (0..5).
class TCmdPhrChangeCCTr : public TCmdPhrase {
public:
    TCmdPhrChangeCCTr(TSong* song, TPhrase* phrase, const TCCTrack& newTrack, const std::string& description,
                      int kind);
    void Execute() override;
    void Undo() override;
    std::string GetName() const override { return description_; }

private:
    int kind_;
    TCCTrack old_, new_;
    std::string description_;
};

// Adds one note as the only selected note. Undo removes the first note equal to it (selection
// ignored), or nothing when there is none.
class TCmdPhrAddNote : public TCmdPhrase {
public:
    TCmdPhrAddNote(TSong* song, TPhrase* phrase, const TNote& note);
    void Execute() override;
    void Undo() override;
    std::string GetName() const override { return "新規音符追加"; }

private:
    TNote note_;
};

// Notes and control changes as they stood before a time-signature or measure-count change, which
// may move or drop some; undo puts them back exactly.
struct TPhraseTracksSnapshot {
    explicit TPhraseTracksSnapshot(const TPhrase& phrase);
    void RestoreInto(TPhrase& phrase) const;

    TNoteTrack notes;
    std::array<TCCTrack, TPhrase::CCKindCount> ccTracks;
};

// The time signature, as a 16-bit value (low byte numerator, high byte denominator).
class TCmdPhrCngTim : public TCmdPhrase {
public:
    TCmdPhrCngTim(TSong* song, TPhrase* phrase, uint16_t newTimes);
    void Execute() override;
    void Undo() override;
    std::string GetName() const override { return "拍子変更"; }

private:
    uint16_t oldTimes_, newTimes_;
    TPhraseTracksSnapshot snapshot_;
};

class TCmdPhrCngMeaCnt : public TCmdPhrase {
public:
    TCmdPhrCngMeaCnt(TSong* song, TPhrase* phrase, int16_t newCount);
    void Execute() override;
    void Undo() override;
    std::string GetName() const override { return "小節数変更"; }

private:
    int16_t oldCount_, newCount_;
    TPhraseTracksSnapshot snapshot_;
};

// One of the 17 editor settings. Sets the modified flag only when the setting changed, and always
// notifies.
class TCmdPhrEDProp : public TCmdPhrase {
public:
    TCmdPhrEDProp(TSong* song, TPhrase* phrase, int index, uint8_t newValue);
    void Execute() override;
    void Undo() override;
    // Describes the new value, also when shown for undo or redo.
    std::string GetName() const override;

private:
    void Write(uint8_t value);

    int index_;
    uint8_t oldValue_, newValue_;
};

// Replaces the whole phrase with one read from a file: every property, the tracks, the rhythm
// slots and the editor settings, the type included. Undo gives back the phrase as it was.
class TCmdPhrImport : public TCmdPhrase {
public:
    TCmdPhrImport(TSong* song, TPhrase* phrase, const TPhrase& imported);
    void Execute() override;
    void Undo() override;
    std::string GetName() const override { return "インポート"; }

private:
    std::unique_ptr<TPhrase> old_, new_;
};
