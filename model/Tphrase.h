#pragma once
// The phrase: a named piece of a number of measures in one time signature, with its notes, its
// six control-change tracks, its tone and initial sound settings, its test-play settings, its
// sixteen rhythm tone slots and the display settings of the phrase editor.
//
// The blocks stack as TPhrase : TSequenceInitVal : TRhythmInitVal : TSubject. Checked setters raise
// TQvErr and leave the phrase unchanged; no setter notifies or sets the modified flag (commands do).
// The byte-wide setters take an 8-bit argument and judge it as signed, so 128..255 read as -128..-1.
#include <array>
#include <cstdint>
#include <string>

#include "model/Tccmoment.h"
#include "model/Tchord.h"
#include "model/Tnote.h"
#include "model/Tphraseowner.h"
#include "model/Trhythmtone.h"
#include "model/Tscale.h"
#include "model/Tsubject.h"
#include "model/Ttimepos.h"

// Initial values every phrase type has, the tone, and the phrase editor's settings.
class TRhythmInitVal : public TSubject {
public:
    // Indexes of the editor settings for GetEDProperty / SetEDProperty (RollHeight has none).
    enum EDIndex : int {
        EDIdxPropertyVisible = 0,
        EDIdxCCVisible = 1,
        EDIdxPianoRollVZoom = 2,
        EDIdxPianoRollHZoom = 3,
        EDIdxVLineInterval = 4,
        EDIdxPianoRollFitVL = 5,
        EDIdxCCRollFitVL = 6,
        EDIdxCCRollFitHL = 7,
        EDIdxNewNoteLength = 8,
        EDIdxNewNoteVelosity = 9,
        EDIdxNewCCType = 10,
        EDIdxNewCCLength = 11,
        EDIdxNewCCInterval = 12,
        EDIdxCCID = 13,
        EDIdxTopNoteNum = 14,
        EDIdxScaleBG = 15,
        EDIdxChordBG = 16,
        EDPropertyCount = 17,
    };

    // -1 in the 0..127 values and -65 in the -64..63 values mean "not set".
    static constexpr int8_t NotSet = -1;
    static constexpr int8_t NotSetSigned = -65;

    TPhraseOwner* GetOwner() const { return owner_; }
    // Hands the phrase to another owner that shares the same scale and chord tables (a song read
    // elsewhere whose content moves into the song the windows show).
    void SetOwner(TPhraseOwner* owner) { owner_ = owner; }

    bool GetInitValEnable() const { return InitValEnable_; }
    uint8_t GetBankMSB() const { return BankMSB_; }
    uint8_t GetBankLSB() const { return BankLSB_; }
    int8_t GetProgramNumber() const { return ProgramNumber_; }
    const std::string& GetToneName() const { return ToneName_; }
    int8_t GetVolume() const { return Volume_; }
    int8_t GetExpression() const { return Expression_; }
    int8_t GetPanpot() const { return Panpot_; }
    int8_t GetReverb() const { return Reverb_; }
    int8_t GetChorus() const { return Chorus_; }

    void SetInitValEnable(bool on) { InitValEnable_ = on; }
    void SetToneName(const std::string& name) { ToneName_ = name; }
    void SetBankMSB(int8_t value);         // 0..127
    void SetBankLSB(int8_t value);         // 0..127
    void SetProgramNumber(int8_t value);   // -1..127
    void SetVolume(int8_t value);          // -1..127
    void SetExpression(int8_t value);      // -1..127
    void SetPanpot(int8_t value);          // -65..63
    void SetReverbt(int8_t value);         // -1..127 (the reverb send)
    void SetChorus(int8_t value);          // -1..127

    // Editor settings. The flags store 0 or 1; the others store what they are given.
    bool GetEDPropertyVisible() const { return EDPropertyVisible_; }
    bool GetEDCCVisible() const { return EDCCVisible_; }
    uint8_t GetEDPianoRollVZoom() const { return EDPianoRollVZoom_; }
    uint8_t GetEDPianoRollHZoom() const { return EDPianoRollHZoom_; }
    uint8_t GetEDVLineInterval() const { return EDVLineInterval_; }
    bool GetEDPianoRollFitVL() const { return EDPianoRollFitVL_; }
    bool GetEDCCRollFitVL() const { return EDCCRollFitVL_; }
    bool GetEDCCRollFitHL() const { return EDCCRollFitHL_; }
    uint8_t GetEDNewNoteLength() const { return EDNewNoteLength_; }
    uint8_t GetEDNewNoteVelosity() const { return EDNewNoteVelosity_; }
    int32_t GetEDNewCCType() const { return EDNewCCType_; }
    uint8_t GetEDNewCCLength() const { return EDNewCCLength_; }
    uint8_t GetEDNewCCInterval() const { return EDNewCCInterval_; }
    uint8_t GetEDCCID() const { return EDCCID_; }
    int16_t GetRollHeight() const { return RollHeight_; }
    int16_t GetEDTopNoteNum() const { return EDTopNoteNum_; }
    bool GetEDScaleBG() const { return EDScaleBG_; }
    bool GetEDChordBG() const { return EDChordBG_; }

    void SetEDPropertyVisible(bool on) { EDPropertyVisible_ = on; }
    void SetEDCCVisible(bool on) { EDCCVisible_ = on; }
    void SetEDPianoRollVZoom(uint8_t v) { EDPianoRollVZoom_ = v; }
    void SetEDPianoRollHZoom(uint8_t v) { EDPianoRollHZoom_ = v; }
    void SetEDVLineInterval(uint8_t v) { EDVLineInterval_ = v; }
    void SetEDPianoRollFitVL(bool on) { EDPianoRollFitVL_ = on; }
    void SetEDCCRollFitVL(bool on) { EDCCRollFitVL_ = on; }
    void SetEDCCRollFitHL(bool on) { EDCCRollFitHL_ = on; }
    void SetEDNewNoteLength(uint8_t v) { EDNewNoteLength_ = v; }
    void SetEDNewNoteVelosity(uint8_t v) { EDNewNoteVelosity_ = v; }
    void SetEDNewCCType(int32_t v) { EDNewCCType_ = v; }
    void SetEDNewCCLength(uint8_t v) { EDNewCCLength_ = v; }
    void SetEDNewCCInterval(uint8_t v) { EDNewCCInterval_ = v; }
    void SetEDCCID(uint8_t v) { EDCCID_ = v; }
    void SetEDTopNoteNum(int16_t v) { EDTopNoteNum_ = v; }
    void SetEDScaleBG(bool on) { EDScaleBG_ = on; }
    void SetEDChordBG(bool on) { EDChordBG_ = on; }

    // The setting of index 0..16 as an integer (the unsigned bytes as 0..255); 0 for other indexes.
    int GetEDProperty(int index) const;
    // Stores `value` in the setting of `index` and answers true; answers false and changes
    // nothing when the value equals the setting's low byte or the index is not 0..16.
    // Flags store 0 or 1, index 10 widens the byte as signed to 32 bits, index 14 to 16 bits.
    bool SetEDProperty(int index, uint8_t value);

protected:
    explicit TRhythmInitVal(TPhraseOwner* owner) : owner_(owner) {}
    ~TRhythmInitVal() = default;
    // Copies every field but the owner; the TSubject part (observers, modified) stays.
    TRhythmInitVal& operator=(const TRhythmInitVal& other);

    int16_t RollHeight_ = 16;

private:
    bool InitValEnable_ = false;
    uint8_t BankMSB_ = 0;
    uint8_t BankLSB_ = 0;
    int8_t ProgramNumber_ = 0;
    std::string ToneName_ = "Acoustic Grand Piano";
    int8_t Volume_ = NotSet;
    int8_t Expression_ = NotSet;
    int8_t Panpot_ = NotSetSigned;
    int8_t Reverb_ = NotSet;
    int8_t Chorus_ = NotSet;

    bool EDPropertyVisible_ = true;
    bool EDCCVisible_ = true;
    uint8_t EDPianoRollVZoom_ = 2;
    uint8_t EDPianoRollHZoom_ = 2;
    uint8_t EDVLineInterval_ = 12;
    bool EDPianoRollFitVL_ = true;
    bool EDCCRollFitVL_ = true;
    bool EDCCRollFitHL_ = true;
    uint8_t EDNewNoteLength_ = 12;
    uint8_t EDNewNoteVelosity_ = 6;
    int32_t EDNewCCType_ = 0;
    uint8_t EDNewCCLength_ = 12;
    uint8_t EDNewCCInterval_ = 2;
    uint8_t EDCCID_ = 0;
    int16_t EDTopNoteNum_ = 16;
    bool EDScaleBG_ = true;
    bool EDChordBG_ = true;

    TPhraseOwner* owner_;  // not owned
};

// The further initial values of a sequence phrase's channel (every phrase type carries them).
class TSequenceInitVal : public TRhythmInitVal {
public:
    static constexpr int16_t PitchBendNotSet = -8193;

    int8_t GetPitchBendSense() const { return PitchBendSense_; }
    int16_t GetPitchBend() const { return PitchBend_; }
    int8_t GetModuration() const { return Moduration_; }
    int8_t GetHarmonicContent() const { return HarmonicContent_; }
    int8_t GetBrightness() const { return Brightness_; }
    int8_t GetMonophonic() const { return Monophonic_; }
    int8_t GetPortamento() const { return Portamento_; }
    int8_t GetPortamentoTime() const { return PortamentoTime_; }
    int8_t GetAttackTime() const { return AttackTime_; }
    int8_t GetReleaseTime() const { return ReleaseTime_; }

    void SetPitchBendSense(int8_t value);   // -1..127
    void SetPitchBend(int16_t value);       // -8193..8191
    void SetModuration(int8_t value);       // -1..127
    void SetHarmonicContent(int8_t value);  // -65..63
    void SetBrightness(int8_t value);       // -65..63
    void SetMonophonic(int8_t value);       // -1..1
    void SetPortamento(int8_t value);       // -1..1
    void SetPortamentoTime(int8_t value);   // -1..127
    void SetAttackTime(int8_t value);       // -65..63
    void SetReleaseTime(int8_t value);      // -65..63

protected:
    explicit TSequenceInitVal(TPhraseOwner* owner) : TRhythmInitVal(owner) {}
    ~TSequenceInitVal() = default;
    TSequenceInitVal& operator=(const TSequenceInitVal&) = default;

private:
    int8_t PitchBendSense_ = NotSet;
    int16_t PitchBend_ = PitchBendNotSet;
    int8_t Moduration_ = NotSet;
    int8_t HarmonicContent_ = NotSetSigned;
    int8_t Brightness_ = NotSetSigned;
    int8_t Monophonic_ = NotSet;
    int8_t Portamento_ = NotSet;
    int8_t PortamentoTime_ = NotSet;
    int8_t AttackTime_ = NotSetSigned;
    int8_t ReleaseTime_ = NotSetSigned;
};

// The name of a phrase nobody has named.
inline constexpr const char* kDefaultPhraseName = "フレーズ";

class TPhrase : public TSequenceInitVal {
public:
    enum PhraseType : int32_t { TypePhrase = 1, TypeRhythm = 2, TypeSequence = 3 };
    enum ToneMode : uint8_t { ModeChromatic = 0, ModeScaleTone = 1, ModeChordTone = 2 };
    static constexpr int CCKindCount = 6;

    // Every field at its default; the scenes point into the owner's tables (none without an owner).
    TPhrase(TPhraseOwner* owner, int32_t type);
    ~TPhrase() = default;
    // A phrase is copied with Assign, which keeps the target's owner and observers.
    TPhrase(const TPhrase&) = delete;
    TPhrase& operator=(const TPhrase&) = delete;

    // Copies every field of the three blocks (scenes with their tables, deep copies of the
    // tracks, the rhythm slots, the editor settings); not the owner, observers or modified flag.
    void Assign(const TPhrase& other);

    // Tells the owner song first, then the phrase's own observers.
    void Notify() override;

    const std::string& GetName() const { return Name_; }
    uint8_t GetNumerator() const { return Numerator_; }
    uint8_t GetDenominator() const { return Denominator_; }
    uint8_t GetMode() const { return Mode_; }
    uint8_t GetOctave() const { return Octave_; }
    int16_t GetMeasureCnt() const { return MeasureCnt_; }
    int16_t GetTestTempo() const { return TestTempo_; }
    bool GetLoop() const { return Loop_; }
    bool GetChdCngNoteDiv() const { return ChdCngNoteDiv_; }
    int32_t GetType() const { return Type_; }

    TScaleScene& GetScaleScene() { return ScaleScene_; }
    const TScaleScene& GetScaleScene() const { return ScaleScene_; }
    TChordScene& GetChordScene() { return ChordScene_; }
    const TChordScene& GetChordScene() const { return ChordScene_; }
    TNoteTrack& GetNoteTrack() { return NoteTrack_; }
    const TNoteTrack& GetNoteTrack() const { return NoteTrack_; }
    // Kind 0..5; any other kind raises TQvErr kind 1 at "TPhrase::GetCCTrack".
    TCCTrack& GetCCTrack(int kind);
    const TCCTrack& GetCCTrack(int kind) const;
    TRhythmSet& GetRhythmTones() { return RhythmTones_; }
    const TRhythmSet& GetRhythmTones() const { return RhythmTones_; }

    // 1..32 UTF-16 code units.
    void SetName(const std::string& name);
    // Numerator 1..16, denominator 4 or 8. Notes and control changes keep their measure and their
    // offset in it; those whose offset no longer fits are dropped. Answers whether any was
    // dropped. In test mode nothing changes: the answer says whether applying would drop any.
    bool SetTimes(int8_t numerator, int8_t denominator, bool testMode);
    // Takes a time signature as a phrase text states it: checked like SetTimes, but notes and
    // control changes stay where they are.
    void StoreTimes(int8_t numerator, int8_t denominator);
    void SetMode(int8_t mode);               // 0..2
    void SetOctave(int8_t octave);           // 0..7
    // 1..200. Notes and control changes that start at or after the new end are dropped; the
    // answer and the test mode are those of SetTimes.
    bool SetMeasureCnt(int16_t count, bool testMode);
    void SetTempo(int16_t tempo);            // 30..280
    void SetRollHeight(int16_t height);      // 1..128
    void SetLoop(bool on) { Loop_ = on; }
    void SetChdCngNoteDiv(bool on) { ChdCngNoteDiv_ = on; }
    void SetType(int32_t type) { Type_ = type; }
    void SetRhythmTones(const TRhythmSet& tones) { RhythmTones_ = tones; }

    // Ticks per beat (48 for a denominator of 4, else 24) and per measure, by the phrase's Times.
    int BeatTicks() const;
    int MeasureTicks() const;
    // The phrase's length in eighth notes: the song's length for a sequence phrase (0 without a
    // song), else MeasureCnt measures of its own Times.
    int GetTotalEighths() const;
    // The later of the phrase's end (a sequence phrase: the song's end) and the end of the note
    // that ends last. A controller value sent after this tick changes nothing that sounds, so
    // control changes are expanded up to it (TCCTrack::Expand).
    int64_t SoundingEnd() const;

    // A sequence phrase counts from the song's start and converts with the song's measures;
    // every other phrase with its own Times.
    TTimePos phraseTickToTimePos(int tick) const;
    // (measure x numerator + beat) x ticks per beat + tick, with the phrase's own Times for
    // every phrase type.
    int phraseTimePosToTick(const TTimePos& pos) const;

    // Pitch classes (row mod 12) of the notes whose eighth (position / 24) lies in
    // first..first + width, as a 12-bit mask.
    uint16_t GetPitchClassMask(int first, int width) const;

private:
    std::string Name_ = kDefaultPhraseName;
    uint8_t Numerator_ = 4;
    uint8_t Denominator_ = 4;
    uint8_t Mode_ = ModeChordTone;
    uint8_t Octave_ = 3;
    int16_t MeasureCnt_ = 2;
    int16_t TestTempo_ = 120;
    bool Loop_ = false;
    bool ChdCngNoteDiv_ = false;
    TScaleScene ScaleScene_;
    TChordScene ChordScene_;
    TNoteTrack NoteTrack_;
    std::array<TCCTrack, CCKindCount> CCTracks_;
    int32_t Type_;
    TRhythmSet RhythmTones_;
};
