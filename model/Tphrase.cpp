/*
 * Validates and stores a phrase's playback initial values, editor view settings, signature,
 * length, tempo and tracks, throwing TQvErr on out-of-range input. The initial-value classes hold
 * range-checked scalars. TPhrase adds a note track, control-change tracks indexed by kind, and
 * scale and chord scenes that point into the owner's pallets. SetTimes and SetMeasureCnt can drop
 * elements, so both rebuild the tracks aside and assign them only after every track has been
 * walked; in test mode they only report whether anything would be lost. Changes reach the owner
 * and the observers through Notify.
 */
#include "model/Tphrase.h"

#include <algorithm>

#include "model/Globalvalue.h"
#include "model/Tmidilimits.h"
#include "model/Tqverr.h"
#include "platform/Tutf16.h"

namespace {

// Kind 1: the message is the kind's text followed by " in " and the location.
void CheckRange(int value, int low, int high, const char* location) {
    // Both bounds are inclusive. The value is widened to int, so an int8_t or int16_t argument is
    // compared by its signed value. Callers store only after this returns, so a failed check
    // changes nothing.
    if (value < low || value > high) throw TQvErr(location, 1);
}

}  // namespace

// ---- TRhythmInitVal ----

TRhythmInitVal& TRhythmInitVal::operator=(const TRhythmInitVal& o) {
    // Each field is copied by hand: a field added to the class but not listed here keeps the
    // target's old value on assignment.
    if (this == &o) return *this;
    InitValEnable_ = o.InitValEnable_;
    BankMSB_ = o.BankMSB_;
    BankLSB_ = o.BankLSB_;
    ProgramNumber_ = o.ProgramNumber_;
    ToneName_ = o.ToneName_;
    Volume_ = o.Volume_;
    Expression_ = o.Expression_;
    Panpot_ = o.Panpot_;
    Reverb_ = o.Reverb_;
    Chorus_ = o.Chorus_;
    EDPropertyVisible_ = o.EDPropertyVisible_;
    EDCCVisible_ = o.EDCCVisible_;
    EDPianoRollVZoom_ = o.EDPianoRollVZoom_;
    EDPianoRollHZoom_ = o.EDPianoRollHZoom_;
    EDVLineInterval_ = o.EDVLineInterval_;
    EDPianoRollFitVL_ = o.EDPianoRollFitVL_;
    EDCCRollFitVL_ = o.EDCCRollFitVL_;
    EDCCRollFitHL_ = o.EDCCRollFitHL_;
    EDNewNoteLength_ = o.EDNewNoteLength_;
    EDNewNoteVelosity_ = o.EDNewNoteVelosity_;
    EDNewCCType_ = o.EDNewCCType_;
    EDNewCCLength_ = o.EDNewCCLength_;
    EDNewCCInterval_ = o.EDNewCCInterval_;
    EDCCID_ = o.EDCCID_;
    RollHeight_ = o.RollHeight_;
    EDTopNoteNum_ = o.EDTopNoteNum_;
    EDScaleBG_ = o.EDScaleBG_;
    EDChordBG_ = o.EDChordBG_;
    return *this;
}

void TRhythmInitVal::SetBankMSB(int8_t value) {
    CheckRange(value, 0, 127, "TRhythmInitVal::SetBankMSB");
    // An int8_t already lies within -128..127, so the check here only rejects negatives before the
    // value goes into the unsigned field.
    BankMSB_ = static_cast<uint8_t>(value);
}

void TRhythmInitVal::SetBankLSB(int8_t value) {
    CheckRange(value, 0, 127, "TRhythmInitVal::SetBankLSB");
    BankLSB_ = static_cast<uint8_t>(value);
}

void TRhythmInitVal::SetProgramNumber(int8_t value) {
    // Unlike the bank bytes, -1 passes and is stored as is in the signed field.
    CheckRange(value, -1, 127, "TRhythmInitVal::SetProgramNumber");
    ProgramNumber_ = value;
}

void TRhythmInitVal::SetVolume(int8_t value) {
    CheckRange(value, -1, 127, "TRhythmInitVal::SetVolume");
    Volume_ = value;
}

void TRhythmInitVal::SetExpression(int8_t value) {
    CheckRange(value, -1, 127, "TRhythmInitVal::SetExpression");
    Expression_ = value;
}

void TRhythmInitVal::SetPanpot(int8_t value) {
    CheckRange(value, -65, 63, "TRhythmInitVal::SetPanpot");
    Panpot_ = value;
}

void TRhythmInitVal::SetReverbt(int8_t value) {
    CheckRange(value, -1, 127, "TRhythmInitVal::SetReverbt");
    Reverb_ = value;
}

void TRhythmInitVal::SetChorus(int8_t value) {
    CheckRange(value, -1, 127, "TRhythmInitVal::SetChorus");
    Chorus_ = value;
}

// Maps an index constant to its field. Flags come back as 0 or 1, and an index with no case comes
// back as 0.
int TRhythmInitVal::GetEDProperty(int index) const {
    switch (index) {
    case EDIdxPropertyVisible: return EDPropertyVisible_;
    case EDIdxCCVisible: return EDCCVisible_;
    case EDIdxPianoRollVZoom: return EDPianoRollVZoom_;
    case EDIdxPianoRollHZoom: return EDPianoRollHZoom_;
    case EDIdxVLineInterval: return EDVLineInterval_;
    case EDIdxPianoRollFitVL: return EDPianoRollFitVL_;
    case EDIdxCCRollFitVL: return EDCCRollFitVL_;
    case EDIdxCCRollFitHL: return EDCCRollFitHL_;
    case EDIdxNewNoteLength: return EDNewNoteLength_;
    case EDIdxNewNoteVelosity: return EDNewNoteVelosity_;
    case EDIdxNewCCType: return EDNewCCType_;
    case EDIdxNewCCLength: return EDNewCCLength_;
    case EDIdxNewCCInterval: return EDNewCCInterval_;
    case EDIdxCCID: return EDCCID_;
    case EDIdxTopNoteNum: return EDTopNoteNum_;
    case EDIdxScaleBG: return EDScaleBG_;
    case EDIdxChordBG: return EDChordBG_;
    default: return 0;
    }
}

bool TRhythmInitVal::SetEDProperty(int index, uint8_t value) {
    // Returns true only when a stored value actually changes. An out-of-range index, or a value
    // equal to the current one, returns false.
    if (index < 0 || index >= EDPropertyCount) return false;
    // The comparison is in unsigned bytes. A signed field holding -1 casts to 255, so passing 255
    // for it counts as no change.
    if (value == static_cast<uint8_t>(GetEDProperty(index))) return false;
    // Flag fields keep only whether the byte is non-zero. For example, 2 on a flag already set
    // differs from the 1 read back above, so it stores true again and still returns true.
    const bool flag = value != 0;
    // Signed fields take the byte's two's-complement value: 255 becomes -1.
    const int8_t signedValue = static_cast<int8_t>(value);
    switch (index) {
    case EDIdxPropertyVisible: EDPropertyVisible_ = flag; break;
    case EDIdxCCVisible: EDCCVisible_ = flag; break;
    case EDIdxPianoRollVZoom: EDPianoRollVZoom_ = value; break;
    case EDIdxPianoRollHZoom: EDPianoRollHZoom_ = value; break;
    case EDIdxVLineInterval: EDVLineInterval_ = value; break;
    case EDIdxPianoRollFitVL: EDPianoRollFitVL_ = flag; break;
    case EDIdxCCRollFitVL: EDCCRollFitVL_ = flag; break;
    case EDIdxCCRollFitHL: EDCCRollFitHL_ = flag; break;
    case EDIdxNewNoteLength: EDNewNoteLength_ = value; break;
    case EDIdxNewNoteVelosity: EDNewNoteVelosity_ = value; break;
    case EDIdxNewCCType: EDNewCCType_ = signedValue; break;
    case EDIdxNewCCLength: EDNewCCLength_ = value; break;
    case EDIdxNewCCInterval: EDNewCCInterval_ = value; break;
    case EDIdxCCID: EDCCID_ = value; break;
    case EDIdxTopNoteNum: EDTopNoteNum_ = signedValue; break;
    case EDIdxScaleBG: EDScaleBG_ = flag; break;
    case EDIdxChordBG: EDChordBG_ = flag; break;
    }
    return true;
}

// ---- TSequenceInitVal ----

void TSequenceInitVal::SetPitchBendSense(int8_t value) {
    CheckRange(value, -1, 127, "TSequenceInitVal::SetPitchBendSense");
    PitchBendSense_ = value;
}

void TSequenceInitVal::SetPitchBend(int16_t value) {
    // The 16-bit value is checked against -8193..8191 inclusive, a wider range than the 8-bit
    // setters use.
    CheckRange(value, -8193, 8191, "TSequenceInitVal::SetPitchBend");
    PitchBend_ = value;
}

void TSequenceInitVal::SetModuration(int8_t value) {
    CheckRange(value, -1, 127, "TSequenceInitVal::SetModuration");
    Moduration_ = value;
}

void TSequenceInitVal::SetHarmonicContent(int8_t value) {
    CheckRange(value, -65, 63, "TSequenceInitVal::SetHarmonicContent");
    HarmonicContent_ = value;
}

void TSequenceInitVal::SetBrightness(int8_t value) {
    CheckRange(value, -65, 63, "TSequenceInitVal::SetBrightness");
    Brightness_ = value;
}

void TSequenceInitVal::SetMonophonic(int8_t value) {
    CheckRange(value, -1, 1, "TSequenceInitVal::SetMonophonic");
    Monophonic_ = value;
}

void TSequenceInitVal::SetPortamento(int8_t value) {
    CheckRange(value, -1, 1, "TSequenceInitVal::SetPortamento");
    Portamento_ = value;
}

void TSequenceInitVal::SetPortamentoTime(int8_t value) {
    CheckRange(value, -1, 127, "TSequenceInitVal::SetPortamentoTime");
    PortamentoTime_ = value;
}

void TSequenceInitVal::SetAttackTime(int8_t value) {
    CheckRange(value, -65, 63, "TSequenceInitVal::SetAttackTime");
    AttackTime_ = value;
}

void TSequenceInitVal::SetReleaseTime(int8_t value) {
    CheckRange(value, -65, 63, "TSequenceInitVal::SetReleaseTime");
    ReleaseTime_ = value;
}

// ---- TPhrase ----

TPhrase::TPhrase(TPhraseOwner* owner, int32_t type)
    : TSequenceInitVal(owner),
      ScaleScene_(owner ? owner->getScalePallet() : nullptr),
      ChordScene_(owner ? owner->getChordPallet() : nullptr),
      Type_(type) {}

// Copies the initial values through the base assignment, then every phrase field. Tracks go
// through TOrderedTrack::Assign, which copies elements in their current sequence order without
// re-sorting, so the copy is independent of o. The chord scene copy carries o's pallet pointer
// along with its id.
void TPhrase::Assign(const TPhrase& o) {
    if (this == &o) return;
    TSequenceInitVal::operator=(o);
    Name_ = o.Name_;
    Numerator_ = o.Numerator_;
    Denominator_ = o.Denominator_;
    Mode_ = o.Mode_;
    Octave_ = o.Octave_;
    MeasureCnt_ = o.MeasureCnt_;
    TestTempo_ = o.TestTempo_;
    Loop_ = o.Loop_;
    ChdCngNoteDiv_ = o.ChdCngNoteDiv_;
    ScaleScene_ = o.ScaleScene_;
    ChordScene_ = o.ChordScene_;
    NoteTrack_.Assign(o.NoteTrack_);
    for (int k = 0; k < CCKindCount; ++k) CCTracks_[k].Assign(o.CCTracks_[k]);
    Type_ = o.Type_;
    RhythmTones_ = o.RhythmTones_;
}

void TPhrase::Notify() {
    // The owner is told before the phrase's own observers. A phrase without an owner only notifies
    // its observers.
    if (TPhraseOwner* owner = GetOwner()) owner->Notify();
    NotifyObservers();
}

TCCTrack& TPhrase::GetCCTrack(int kind) {
    // Reuses the const overload so the kind check lives in one place. Casting away const is
    // allowed because this call is made on a non-const phrase.
    return const_cast<TCCTrack&>(static_cast<const TPhrase&>(*this).GetCCTrack(kind));
}

const TCCTrack& TPhrase::GetCCTrack(int kind) const {
    // Throws kind 1 for a kind outside 0..CCKindCount-1 before indexing the array.
    CheckRange(kind, 0, CCKindCount - 1, "TPhrase::GetCCTrack");
    return CCTracks_[static_cast<size_t>(kind)];
}

void TPhrase::SetName(const std::string& name) {
    // Both checks throw kind 2 with a message for the user. Length is counted in UTF-16 units by
    // Utf16Length, not in bytes.
    if (name.empty()) throw TQvErr("TPhrase::SetName", 2, "フレーズ名は必須入力項目です");
    if (Utf16Length(name) > 32)
        throw TQvErr("TPhrase::SetName", 2, "フレーズ名は半角３２文字(全角１６文字)以内で入力して下さい");
    Name_ = name;
}

void TPhrase::StoreTimes(int8_t numerator, int8_t denominator) {
    // Stores a signature without moving any notes or control changes, unlike SetTimes. Its errors
    // are reported under the SetTimes location.
    if (denominator != 4 && denominator != 8) throw TQvErr("TPhrase::SetTimes", 1);
    CheckRange(numerator, 1, 16, "TPhrase::SetTimes");
    Numerator_ = static_cast<uint8_t>(numerator);
    Denominator_ = static_cast<uint8_t>(denominator);
}

namespace {

// Moves each element of `track` to the same offset in the same measure under the new measure
// length, into `moved`; an element whose offset does not fit is lost. In test mode nothing is
// built and the walk stops at the first loss.
template <class Track>
bool Remeasure(const Track& track, int oldMeasure, int newMeasure, bool testMode, Track& moved) {
    bool lost = false;
    for (const auto& item : track) {
        // For example, with an old measure of 96 ticks and a new one of 72: position 200 is
        // measure 2, offset 8, and moves to 152. Position 170 has offset 74, at least 72, and is
        // lost.
        const int measure = item.position / oldMeasure;
        const int offset = item.position % oldMeasure;
        if (offset >= newMeasure) {
            lost = true;
            if (testMode) return true;
            continue;
        }
        if (testMode) continue;
        // The copy keeps every other field, selection included. It goes in through Add, so the
        // rebuilt track stays in element order.
        auto copy = item;
        copy.position = measure * newMeasure + offset;
        moved.Add(copy);
    }
    return lost;
}

// Copies into `kept` the elements before the first one at `end` or later (the track is in
// position order, so every later element lies beyond the end too).
template <class Track>
bool CutAt(const Track& track, int end, bool testMode, Track& kept) {
    for (const auto& item : track) {
        // An element starting exactly at end is dropped. A note starting before end is kept whole
        // even when it runs past end.
        if (item.position >= end) return true;
        if (!testMode) kept.Add(item);
    }
    return false;
}

}  // namespace

bool TPhrase::SetTimes(int8_t numerator, int8_t denominator, bool testMode) {
    if (denominator != 4 && denominator != 8) throw TQvErr("TPhrase::SetTimes", 1);
    CheckRange(numerator, 1, 16, "TPhrase::SetTimes");

    // Read before the new signature is stored, because MeasureTicks uses the current numerator and
    // denominator.
    const int oldMeasure = MeasureTicks();
    const int newMeasure = numerator * timesTicksPerBeat(denominator);
    bool lost = false;
    TNoteTrack notes;
    // Notes are walked first, so a test can stop at the first loss without scanning the
    // control-change tracks.
    lost = Remeasure(NoteTrack_, oldMeasure, newMeasure, testMode, notes);
    if (lost && testMode) return true;
    std::array<TCCTrack, CCKindCount> ccs;
    for (int k = 0; k < CCKindCount; ++k) {
        if (Remeasure(CCTracks_[k], oldMeasure, newMeasure, testMode, ccs[k])) {
            lost = true;
            if (testMode) return true;
        }
    }
    // Test mode leaves the phrase untouched and only reports whether any element would be lost.
    if (testMode) return lost;

    // Nothing is changed until every track has been rebuilt, so an exception thrown earlier leaves
    // the phrase as it was.
    Numerator_ = static_cast<uint8_t>(numerator);
    Denominator_ = static_cast<uint8_t>(denominator);
    NoteTrack_.Assign(notes);
    for (int k = 0; k < CCKindCount; ++k) CCTracks_[k].Assign(ccs[k]);
    return lost;
}

bool TPhrase::SetMeasureCnt(int16_t count, bool testMode) {
    CheckRange(count, 1, 200, "TPhrase::SetMeasureCnt");

    // For example, 4 measures of 96 ticks end at 384, and anything starting at tick 384 or later
    // is cut.
    const int end = MeasureTicks() * count;
    bool lost = false;
    TNoteTrack notes;
    lost = CutAt(NoteTrack_, end, testMode, notes);
    if (lost && testMode) return true;
    std::array<TCCTrack, CCKindCount> ccs;
    for (int k = 0; k < CCKindCount; ++k) {
        if (CutAt(CCTracks_[k], end, testMode, ccs[k])) {
            lost = true;
            if (testMode) return true;
        }
    }
    if (testMode) return lost;

    // As in SetTimes, the count and the tracks are replaced only after all the cuts have been
    // computed.
    MeasureCnt_ = count;
    NoteTrack_.Assign(notes);
    for (int k = 0; k < CCKindCount; ++k) CCTracks_[k].Assign(ccs[k]);
    return lost;
}

void TPhrase::SetMode(int8_t mode) {
    CheckRange(mode, 0, 2, "TPhrase::SetMode");
    Mode_ = static_cast<uint8_t>(mode);
}

void TPhrase::SetOctave(int8_t octave) {
    CheckRange(octave, 0, 7, "TPhrase::SetOctave");
    Octave_ = static_cast<uint8_t>(octave);
}

void TPhrase::SetTempo(int16_t tempo) {
    // Uses the shared kTempoMin..kTempoMax range, and throws kind 2 with a message for the user
    // rather than kind 1.
    if (tempo < kTempoMin || tempo > kTempoMax)
        throw TQvErr("TPhrase::SetTempo", 2, "テンポは30～280の範囲で入力して下さい。");
    TestTempo_ = tempo;
}

void TPhrase::SetRollHeight(int16_t height) {
    CheckRange(height, 1, 128, "TPhrase::SetRollHeight");
    RollHeight_ = height;
}

// Depends on the stored denominator only. MeasureTicks multiplies it by the numerator, so both
// follow the last StoreTimes or SetTimes.
int TPhrase::BeatTicks() const { return timesTicksPerBeat(Denominator_); }

int TPhrase::MeasureTicks() const { return Numerator_ * BeatTicks(); }

int TPhrase::GetTotalEighths() const {
    // A sequence phrase spans the whole song, so its length comes from the owner's measures, or 0
    // without an owner. Other phrases multiply their measure count by the eighths per measure.
    if (Type_ == TypeSequence) {
        TPhraseOwner* owner = GetOwner();
        return owner ? owner->getTotalEighths() : 0;
    }
    return MeasureCnt_ * timesEighths(Numerator_, Denominator_);
}

int64_t TPhrase::SoundingEnd() const {
    // Starts from the phrase's nominal length in 64 bits, so a note end near the int32 limit
    // cannot overflow. Control changes never extend it.
    int64_t end = Type_ == TypeSequence ? int64_t{24} * GetTotalEighths() : int64_t{MeasureTicks()} * MeasureCnt_;
    // Every note is checked, not only the last, because an earlier long note can end after a later
    // short one.
    for (const TNote& n : NoteTrack_) end = std::max(end, int64_t{n.position} + n.length);
    return end;
}

TTimePos TPhrase::phraseTickToTimePos(int tick) const {
    if (Type_ == TypeSequence) {
        // Without a song there are no measures, as in an empty song.
        if (TPhraseOwner* owner = GetOwner()) return owner->songTickToTimePos(tick);
        return TTimePos(0, 0, 0);
    }
    // Other phrase types repeat one signature, so the free function works from the numerator and
    // denominator alone.
    return ::phraseTickToTimePos(Numerator_, Denominator_, tick);
}

int TPhrase::phraseTimePosToTick(const TTimePos& pos) const {
    // Uses the phrase's own signature for every type, whereas phraseTickToTimePos asks the song
    // for a sequence phrase.
    return ::phraseTimePosToTick(Numerator_, Denominator_, pos);
}

uint16_t TPhrase::GetPitchClassMask(int first, int width) const {
    uint16_t mask = 0;
    // Computed as long long so that first + width cannot overflow int.
    const long long last = static_cast<long long>(first) + width;
    for (const TNote& note : NoteTrack_) {
        const int eighth = note.position / kTicksPerStep;
        // The scan stops at the first note past last and relies on position order. Both ends of
        // first..last are inclusive.
        if (eighth > last) break;
        // Keeps a negative row within 0..11. For row -1, -1 % 12 is -1, plus 12 is 11, so bit 11
        // is set. Row 60 sets bit 0.
        if (eighth >= first) mask |= static_cast<uint16_t>(1u << ((note.row % 12 + 12) % 12));
    }
    return mask;
}
