/*
 * Undoable edits of one phrase. Each constructor copies the value or tracks it will overwrite.
 * Execute writes the new state and Undo writes the old one, through the phrase's setters or the
 * tracks' Assign. Finish then notifies the phrase and sets its flag. Time-signature and
 * measure-count changes also keep a TPhraseTracksSnapshot, which Undo restores after the old
 * setting is back. TCmdPhrEDProp ends through its own Write instead of Finish.
 */
#include "song/Tcmdphrase.h"

#include "model/Globalvalue.h"

namespace {

// Keeps the low 8 bits and reads them as signed: 200 becomes -56, and 0x1FF becomes -1.
int8_t LowByte(int32_t v) { return static_cast<int8_t>(static_cast<uint8_t>(v)); }
uint8_t LowUByte(int32_t v) { return static_cast<uint8_t>(v); }
// The same for 16 bits, used for tempo and pitch bend: 70000 keeps 4464.
int16_t Low16(int32_t v) { return static_cast<int16_t>(static_cast<uint16_t>(v)); }

}  // namespace

// Runs only after a write has returned, so a setter that throws leaves the phrase neither notified
// nor flagged.
void TCmdPhrase::Finish()
{
    phrase_->Notify();
    phrase_->SetModified(true);
}

// ---- TCmdPhrName ----

TCmdPhrName::TCmdPhrName(TSong* song, TPhrase* phrase, const std::string& newName)
    : TCmdPhrase(song, phrase), oldName_(phrase->GetName()), newName_(newName)
{
}

void TCmdPhrName::Execute()
{
    phrase_->SetName(newName_);
    Finish();
}

void TCmdPhrName::Undo()
{
    phrase_->SetName(oldName_);
    Finish();
}

// ---- TCmdPhrSelProp ----

TCmdPhrSelProp::TCmdPhrSelProp(TSong* song, TPhrase* phrase, int kind, int32_t newValue)
    : TCmdPhrase(song, phrase), kind_(kind), oldValue_(ReadProperty(*phrase, kind)), newValue_(newValue)
{
}

void TCmdPhrSelProp::Execute()
{
    Write(newValue_);
    Finish();
}

void TCmdPhrSelProp::Undo()
{
    Write(oldValue_);
    Finish();
}

// Booleans come back as 1 or 0, so the constructor's oldValue_ can be passed to Write unchanged on
// Undo. Scene roots and ids are read from the phrase's scale or chord scene.
int32_t TCmdPhrSelProp::ReadProperty(const TPhrase& p, int kind)
{
    switch (kind) {
    case Mode: return p.GetMode();
    case Octave: return p.GetOctave();
    case Loop: return p.GetLoop() ? 1 : 0;
    case ChdCngNoteDiv: return p.GetChdCngNoteDiv() ? 1 : 0;
    case ScaleRoot: return p.GetScaleScene().getRootID();
    case ScaleID: return p.GetScaleScene().getID();
    case ChordRoot: return p.GetChordScene().getRootID();
    case ChordID: return p.GetChordScene().getID();
    case InitValEnable: return p.GetInitValEnable() ? 1 : 0;
    case Monophonic: return p.GetMonophonic();
    case Portamento: return p.GetPortamento();
    case TestTempo: return p.GetTestTempo();
    case Volume: return p.GetVolume();
    case Expression: return p.GetExpression();
    case Panpot: return p.GetPanpot();
    case Reverb: return p.GetReverb();
    case Chorus: return p.GetChorus();
    case PitchBendSense: return p.GetPitchBendSense();
    case PitchBend: return p.GetPitchBend();
    case Moduration: return p.GetModuration();
    case HarmonicContent: return p.GetHarmonicContent();
    case Brightness: return p.GetBrightness();
    case PortamentoTime: return p.GetPortamentoTime();
    case AttackTime: return p.GetAttackTime();
    case ReleaseTime: return p.GetReleaseTime();
    default: return 0;
    }
}

// Values are narrowed before any setter sees them, so out-of-range input wraps rather than being
// refused here. An Octave of 257 arrives as 1.
void TCmdPhrSelProp::Write(int32_t v)
{
    TPhrase& p = *phrase_;
    switch (kind_) {
    case Mode: p.SetMode(LowByte(v)); break;
    case Octave: p.SetOctave(LowByte(v)); break;
    // Any nonzero low byte means on, but 256 has a low byte of 0 and so turns the switch off.
    case Loop: p.SetLoop(LowUByte(v) != 0); break;
    case ChdCngNoteDiv: p.SetChdCngNoteDiv(LowUByte(v) != 0); break;
    case ScaleRoot: p.GetScaleScene().setRootID(LowUByte(v)); break;
    case ScaleID:
        // The scene takes any id; an id the table lacks would break every later read of the
        // scene, so the table is asked first (it raises for an unknown id).
        if (const TScalePallet* t = p.GetScaleScene().getPallet()) t->getScale(LowUByte(v));
        p.GetScaleScene().setID(LowUByte(v));
        break;
    case ChordRoot: p.GetChordScene().setRootID(LowUByte(v)); break;
    case ChordID:
        // As for ScaleID, getChord is called only so that an unknown id raises before the scene
        // stores it. With no pallet, the id is stored unchecked.
        if (const TChordPallet* t = p.GetChordScene().getPallet()) t->getChord(LowUByte(v));
        p.GetChordScene().setID(LowUByte(v));
        break;
    case InitValEnable: p.SetInitValEnable(LowUByte(v) != 0); break;
    case Monophonic: p.SetMonophonic(LowByte(v)); break;
    case Portamento: p.SetPortamento(LowByte(v)); break;
    // Written with SetTempo but read back through GetTestTempo; only the low 16 bits are kept.
    case TestTempo: p.SetTempo(Low16(v)); break;
    case Volume: p.SetVolume(LowByte(v)); break;
    case Expression: p.SetExpression(LowByte(v)); break;
    case Panpot: p.SetPanpot(LowByte(v)); break;
    case Reverb: p.SetReverbt(LowByte(v)); break;
    case Chorus: p.SetChorus(LowByte(v)); break;
    case PitchBendSense: p.SetPitchBendSense(LowByte(v)); break;
    case PitchBend: p.SetPitchBend(Low16(v)); break;
    case Moduration: p.SetModuration(LowByte(v)); break;
    case HarmonicContent: p.SetHarmonicContent(LowByte(v)); break;
    case Brightness: p.SetBrightness(LowByte(v)); break;
    case PortamentoTime: p.SetPortamentoTime(LowByte(v)); break;
    case AttackTime: p.SetAttackTime(LowByte(v)); break;
    case ReleaseTime: p.SetReleaseTime(LowByte(v)); break;
    default: break;
    }
}

// GetName uses this, so the undo and redo labels name the property whatever value was written.
// Kinds outside 1..25 all share one label.
std::string TCmdPhrSelProp::PropertyName(int kind)
{
    switch (kind) {
    case Mode: return "音階モード変更";
    case Octave: return "オクターブ変更";
    case Loop: return "ループ変更";
    case ChdCngNoteDiv: return "コード変化時音符分割変更";
    case ScaleRoot: return "スケールルート変更";
    case ScaleID: return "スケール名変更";
    case ChordRoot: return "コードルート変更";
    case ChordID: return "コード名変更";
    case InitValEnable: return "曲中初期化有無変更";
    case Monophonic: return "モノ/ポリ モード変更";
    case Portamento: return "ポルタメントモード変更";
    case TestTempo: return "テンポ変更";
    case Volume: return "ボリューム変更";
    case Expression: return "エクスプレッション変更";
    case Panpot: return "パンポット変更";
    case Reverb: return "リバーブ変更";
    case Chorus: return "コーラス変更";
    case PitchBendSense: return "ピッチベンド幅変更";
    case PitchBend: return "ピッチベンド変更";
    case Moduration: return "モジュレーション変更";
    case HarmonicContent: return "ハーモニックコンテント変更";
    case Brightness: return "ブライトネス変更";
    case PortamentoTime: return "ポルタメントタイム変更";
    case AttackTime: return "アタックタイム変更";
    case ReleaseTime: return "リリースタイム変更";
    default: return "不明処理";
    }
}

// ---- TCmdPhrPNum ----

TCmdPhrPNum::TCmdPhrPNum(TSong* song, TPhrase* phrase, uint8_t bankMSB, uint8_t bankLSB,
                         uint8_t programNumber, const std::string& toneName)
    : TCmdPhrase(song, phrase),
      old_{phrase->GetBankMSB(), phrase->GetBankLSB(), static_cast<uint8_t>(phrase->GetProgramNumber()),
           phrase->GetToneName()},
      new_{bankMSB, bankLSB, programNumber, toneName}
{
}

void TCmdPhrPNum::Write(const Tone& t)
{
    // A later setter may refuse after an earlier one stored: put the tone back whole.
    const Tone before{phrase_->GetBankMSB(), phrase_->GetBankLSB(),
                      static_cast<uint8_t>(phrase_->GetProgramNumber()), phrase_->GetToneName()};
    try {
        phrase_->SetBankMSB(static_cast<int8_t>(t.bankMSB));
        phrase_->SetBankLSB(static_cast<int8_t>(t.bankLSB));
        phrase_->SetProgramNumber(static_cast<int8_t>(t.programNumber));
    } catch (...) {
        phrase_->SetBankMSB(static_cast<int8_t>(before.bankMSB));
        phrase_->SetBankLSB(static_cast<int8_t>(before.bankLSB));
        phrase_->SetProgramNumber(static_cast<int8_t>(before.programNumber));
        // Rethrowing lets Execute or Undo stop before Finish.
        throw;
    }
    phrase_->SetToneName(t.toneName);
}

void TCmdPhrPNum::Execute()
{
    Write(new_);
    Finish();
}

void TCmdPhrPNum::Undo()
{
    Write(old_);
    Finish();
}

// ---- TCmdPhrChangeNtr, TCmdPhrChangeCCTr ----

TCmdPhrChangeNtr::TCmdPhrChangeNtr(TSong* song, TPhrase* phrase, const TNoteTrack& newTrack,
                                   const std::string& description)
    : TCmdPhrase(song, phrase), old_(phrase->GetNoteTrack()), new_(newTrack), description_(description)
{
}

// old_ and new_ are TNoteTrack members initialised from references, so they are copies. Later
// edits to the caller's track do not reach this command.
void TCmdPhrChangeNtr::Execute()
{
    phrase_->GetNoteTrack().Assign(new_);
    Finish();
}

void TCmdPhrChangeNtr::Undo()
{
    phrase_->GetNoteTrack().Assign(old_);
    Finish();
}

TCmdPhrChangeCCTr::TCmdPhrChangeCCTr(TSong* song, TPhrase* phrase, const TCCTrack& newTrack,
                                     const std::string& description, int kind)
    : TCmdPhrase(song, phrase), kind_(kind), old_(phrase->GetCCTrack(kind)), new_(newTrack),
      description_(description)
{
}

void TCmdPhrChangeCCTr::Execute()
{
    // kind_ picks which control-change track is swapped. old_ holds that one kind only.
    phrase_->GetCCTrack(kind_).Assign(new_);
    Finish();
}

void TCmdPhrChangeCCTr::Undo()
{
    phrase_->GetCCTrack(kind_).Assign(old_);
    Finish();
}

// ---- TCmdPhrAddNote ----

TCmdPhrAddNote::TCmdPhrAddNote(TSong* song, TPhrase* phrase, const TNote& note)
    : TCmdPhrase(song, phrase), note_(note)
{
}

void TCmdPhrAddNote::Execute()
{
    TNoteTrack& track = phrase_->GetNoteTrack();
    // Clearing the selection first makes the added note the only selected one.
    track.DeselectAll();
    TNote added = note_;
    added.selected = true;
    track.Add(added);
    Finish();
}

void TCmdPhrAddNote::Undo()
{
    // Undo does not bring back the selection that Execute cleared.
    phrase_->GetNoteTrack().Remove(note_);
    Finish();
}

// ---- time signature and measure count ----

TPhraseTracksSnapshot::TPhraseTracksSnapshot(const TPhrase& phrase) : notes(phrase.GetNoteTrack())
{
    // Every kind from 0 up to CCKindCount is copied next to the notes, so the restore covers all
    // of them.
    for (int kind = 0; kind < TPhrase::CCKindCount; ++kind)
        ccTracks[static_cast<size_t>(kind)] = phrase.GetCCTrack(kind);
}

void TPhraseTracksSnapshot::RestoreInto(TPhrase& phrase) const
{
    // Both Undo methods call this after setting the old signature or count back, so that setter
    // cannot move or drop the restored events again.
    phrase.GetNoteTrack().Assign(notes);
    for (int kind = 0; kind < TPhrase::CCKindCount; ++kind)
        phrase.GetCCTrack(kind).Assign(ccTracks[static_cast<size_t>(kind)]);
}

// newTimes holds the numerator in its low byte and the denominator in its high byte, so 3/4
// arrives as 0x0403. Undo unpacks oldTimes_ the same way.
TCmdPhrCngTim::TCmdPhrCngTim(TSong* song, TPhrase* phrase, uint16_t newTimes)
    : TCmdPhrase(song, phrase), oldTimes_(makeTimes(phrase->GetNumerator(), phrase->GetDenominator())),
      newTimes_(newTimes), snapshot_(*phrase)
{
}

// No snapshot is taken here. A redo after an undo reruns the setter on the events the snapshot
// restored.
void TCmdPhrCngTim::Execute()
{
    phrase_->SetTimes(static_cast<int8_t>(timesNumerator(newTimes_)), static_cast<int8_t>(timesDenominator(newTimes_)),
                      false);
    Finish();
}

void TCmdPhrCngTim::Undo()
{
    phrase_->SetTimes(static_cast<int8_t>(timesNumerator(oldTimes_)), static_cast<int8_t>(timesDenominator(oldTimes_)),
                      false);
    snapshot_.RestoreInto(*phrase_);
    Finish();
}

TCmdPhrCngMeaCnt::TCmdPhrCngMeaCnt(TSong* song, TPhrase* phrase, int16_t newCount)
    : TCmdPhrase(song, phrase), oldCount_(phrase->GetMeasureCnt()), newCount_(newCount), snapshot_(*phrase)
{
}

void TCmdPhrCngMeaCnt::Execute()
{
    phrase_->SetMeasureCnt(newCount_, false);
    Finish();
}

void TCmdPhrCngMeaCnt::Undo()
{
    phrase_->SetMeasureCnt(oldCount_, false);
    snapshot_.RestoreInto(*phrase_);
    Finish();
}

// ---- TCmdPhrEDProp ----

TCmdPhrEDProp::TCmdPhrEDProp(TSong* song, TPhrase* phrase, int index, uint8_t newValue)
    : TCmdPhrase(song, phrase), index_(index), oldValue_(static_cast<uint8_t>(phrase->GetEDProperty(index))),
      newValue_(newValue)
{
}

void TCmdPhrEDProp::Write(uint8_t value)
{
    // SetEDProperty reports whether the setting changed, and only then is the flag set. Notify
    // runs in both cases.
    if (phrase_->SetEDProperty(index_, value)) phrase_->SetModified(true);
    phrase_->Notify();
}

void TCmdPhrEDProp::Execute() { Write(newValue_); }

void TCmdPhrEDProp::Undo() { Write(oldValue_); }

// Indexes 0, 1 and 5..7 are switches whose label adds the on or off word. The others are values
// named alone, and any index past 13 shares one label.
std::string TCmdPhrEDProp::GetName() const
{
    const bool on = newValue_ != 0;
    switch (index_) {
    case 0: return std::string("プロパティ域") + (on ? "表示" : "非表示");
    case 1: return std::string("コントロールチェンジ域") + (on ? "表示" : "非表示");
    case 2: return "ピアノロール縦倍率変更";
    case 3: return "ピアノロール横倍率変更";
    case 4: return "ピアノロール縦線間隔変更";
    case 5: return std::string("ピアノロール縦線に合わせる ") + (on ? "設定" : "解除");
    case 6: return std::string("ＣＣロール縦線に合わせる ") + (on ? "設定" : "解除");
    case 7: return std::string("ＣＣロール横線に合わせる ") + (on ? "設定" : "解除");
    case 8: return "新規音符長さ変更";
    case 9: return "新規音符強度変更";
    case 10: return "新規ＣＣ種別変更";
    case 11: return "新規ＣＣ長さ変更";
    case 12: return "新規ＣＣ間隔変更";
    case 13: return "編集対象ＣＣ種別変更";
    default: return "未定義の処理";
    }
}

// ---- TCmdPhrImport ----

TCmdPhrImport::TCmdPhrImport(TSong* song, TPhrase* phrase, const TPhrase& imported)
    : TCmdPhrase(song, phrase),
      old_(std::make_unique<TPhrase>(phrase->GetOwner(), phrase->GetType())),
      new_(std::make_unique<TPhrase>(phrase->GetOwner(), imported.GetType()))
{
    // old_ and new_ are owned by the command and built with the live phrase's owner. Only new_
    // takes the imported phrase's type.
    old_->Assign(*phrase);
    new_->Assign(imported);
}

void TCmdPhrImport::Execute()
{
    phrase_->Assign(*new_);
    Finish();
}

void TCmdPhrImport::Undo()
{
    phrase_->Assign(*old_);
    Finish();
}
