// Phrase edit commands: each one's execute, undo and redo, its name, its ending (notify, then the
// modified flag) and the setter errors that leave the history untouched.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model/Globalvalue.h"
#include "PhraseDump.h"
#include "model/Tqverr.h"
#include "song/Tcmdphrase.h"
#include "song/Tcommand.h"
#include "song/Tsong.h"

namespace {

// Counts notifications and notes whether the phrase was already flagged modified at each one.
struct Watcher : TObserverForm {
    const TPhrase* phrase = nullptr;
    std::vector<bool> modifiedAtNotify;
    // The vector's size is the notification count, and each entry is the phrase's modified flag at
    // that moment (false when no phrase is set).
    void UpdateView() override { modifiedAtNotify.push_back(phrase ? phrase->IsModified() : false); }
};

// One song owns one phrase; both watchers read that phrase's flag, one notified through the phrase
// and one through the song.
class PhraseCommands : public ::testing::Test {
protected:
    TSong song;
    TPhrase phrase{&song, TPhrase::TypePhrase};
    TCommandRecorder rec;
    Watcher phraseWatcher, songWatcher;

    void SetUp() override
    {
        phraseWatcher.phrase = &phrase;
        songWatcher.phrase = &phrase;
        // Attached here and detached in TearDown, so each test starts with both watchers empty and
        // registered.
        phrase.Attach(&phraseWatcher);
        song.Attach(&songWatcher);
    }
    void TearDown() override
    {
        phrase.Detach(&phraseWatcher);
        song.Detach(&songWatcher);
    }
    // Both the phrase's and the song's windows were told once per operation since the last reset,
    // and the modified flag was set only after the notification (the common ending).
    void ExpectCommonEnding(size_t operations)
    {
        // ASSERT stops before front() can run on an empty log. Because ResetWatch clears the flag,
        // a false first entry shows the flag was set only after the notification.
        ASSERT_EQ(phraseWatcher.modifiedAtNotify.size(), operations);
        EXPECT_EQ(songWatcher.modifiedAtNotify.size(), operations);
        if (operations > 0) {
            EXPECT_FALSE(phraseWatcher.modifiedAtNotify.front());
        }
        EXPECT_TRUE(phrase.IsModified());
    }
    void ResetWatch()
    {
        phraseWatcher.modifiedAtNotify.clear();
        songWatcher.modifiedAtNotify.clear();
        // Clearing the flag makes a later true reading prove that the operation under test set it.
        phrase.SetModified(false);
    }
    // Record must raise this error, leaving the history and the phrase's flag as they were.
    void ExpectRefused(std::unique_ptr<TCommand> cmd, const std::string& message)
    {
        // Snapshot of the history (size, position, redo name) and of the flag, all to be compared
        // after the refused Record.
        const int count = rec.Count(), current = rec.Current();
        const std::string redo = rec.RedoName();
        const bool modified = phrase.IsModified();
        ResetWatch();
        // ResetWatch cleared the flag; it is restored so the watcher logs start empty while the
        // flag keeps its earlier value.
        phrase.SetModified(modified);
        try {
            rec.Record(std::move(cmd));
            // ADD_FAILURE rather than FAIL, so the history checks below still run when Record
            // wrongly accepts.
            ADD_FAILURE() << "accepted; expected " << message;
        } catch (const TQvErr& e) {
            EXPECT_EQ(e.Message(), message);
        }
        EXPECT_EQ(rec.Count(), count);
        EXPECT_EQ(rec.Current(), current);
        EXPECT_EQ(rec.RedoName(), redo);
        EXPECT_EQ(phrase.IsModified(), modified);
        // A refused command must not notify anyone.
        EXPECT_TRUE(phraseWatcher.modifiedAtNotify.empty());
    }
};

TEST_F(PhraseCommands, RenameUndoRedo)
{
    rec.Record(std::make_unique<TCmdPhrName>(&song, &phrase, "メロディ"));
    EXPECT_EQ(phrase.GetName(), "メロディ");
    // The caption is built from the command's name with the menu suffix added.
    ExpectCommonEnding(1);
    EXPECT_EQ(UndoMenuItem(rec).caption, "フレーズ名変更を元に戻す(&U)");
    ResetWatch();
    rec.Undo();
    EXPECT_EQ(phrase.GetName(), "フレーズ");
    // Undo ends like the command itself: one notification per watcher, then the flag.
    ExpectCommonEnding(1);
    rec.Redo();
    EXPECT_EQ(phrase.GetName(), "メロディ");
    EXPECT_EQ(UndoMenuItem(rec).caption, "フレーズ名変更を元に戻す(&U)");
}

TEST_F(PhraseCommands, RenameErrorsRecordNothing)
{
    rec.Record(std::make_unique<TCmdPhrName>(&song, &phrase, "A"));
    rec.Undo();  // a redo branch that a refused command must not cut
    // Both refusals must leave the undone rename available for redo.
    ExpectRefused(std::make_unique<TCmdPhrName>(&song, &phrase, ""), "フレーズ名は必須入力項目です");
    // A 33-character name is refused.
    ExpectRefused(std::make_unique<TCmdPhrName>(&song, &phrase, std::string(33, 'x')),
                  "フレーズ名は半角３２文字(全角１６文字)以内で入力して下さい");
    EXPECT_EQ(phrase.GetName(), "フレーズ");
}

// kind selects which field TCmdPhrSelProp writes, value is what is recorded, and expected is what
// the getter returns once the setter has narrowed it.
struct PropCase {
    int kind;
    int32_t value;     // recorded value
    int32_t expected;  // what the field then reads
    const char* name;
    std::function<int(const TPhrase&)> read;
};

TEST_F(PhraseCommands, EveryPropertyKindExecutesUndoesAndRedoes)
{
    // Narrowing examples: kind 12 with 0x10000 + 200 reads 200, kind 13 with 0x100 + 127 reads
    // 127, and kind 22 with 0xFF reads -1 as a signed byte.
    const std::vector<PropCase> cases = {
        {1, 0, 0, "音階モード変更", [](const TPhrase& p) { return p.GetMode(); }},
        {2, 5, 5, "オクターブ変更", [](const TPhrase& p) { return p.GetOctave(); }},
        {3, 7, 1, "ループ変更", [](const TPhrase& p) { return p.GetLoop(); }},
        {4, 1, 1, "コード変化時音符分割変更", [](const TPhrase& p) { return p.GetChdCngNoteDiv(); }},
        {5, 9, 9, "スケールルート変更", [](const TPhrase& p) { return p.GetScaleScene().getRootID(); }},
        {6, 10, 10, "スケール名変更", [](const TPhrase& p) { return p.GetScaleScene().getID(); }},
        {7, 4, 4, "コードルート変更", [](const TPhrase& p) { return p.GetChordScene().getRootID(); }},
        {8, 23, 23, "コード名変更", [](const TPhrase& p) { return p.GetChordScene().getID(); }},
        {9, 1, 1, "曲中初期化有無変更", [](const TPhrase& p) { return p.GetInitValEnable(); }},
        {10, 1, 1, "モノ/ポリ モード変更", [](const TPhrase& p) { return p.GetMonophonic(); }},
        {11, 0, 0, "ポルタメントモード変更", [](const TPhrase& p) { return p.GetPortamento(); }},
        // Kinds 12 and 19 pass the low 16 bits, the others the low byte.
        {12, 0x10000 + 200, 200, "テンポ変更", [](const TPhrase& p) { return p.GetTestTempo(); }},
        {13, 0x100 + 127, 127, "ボリューム変更", [](const TPhrase& p) { return p.GetVolume(); }},
        {14, 0, 0, "エクスプレッション変更", [](const TPhrase& p) { return p.GetExpression(); }},
        {15, -64, -64, "パンポット変更", [](const TPhrase& p) { return p.GetPanpot(); }},
        {16, 40, 40, "リバーブ変更", [](const TPhrase& p) { return p.GetReverb(); }},
        {17, 50, 50, "コーラス変更", [](const TPhrase& p) { return p.GetChorus(); }},
        {18, 12, 12, "ピッチベンド幅変更", [](const TPhrase& p) { return p.GetPitchBendSense(); }},
        {19, -8192, -8192, "ピッチベンド変更", [](const TPhrase& p) { return p.GetPitchBend(); }},
        {20, 64, 64, "モジュレーション変更", [](const TPhrase& p) { return p.GetModuration(); }},
        {21, 63, 63, "ハーモニックコンテント変更", [](const TPhrase& p) { return p.GetHarmonicContent(); }},
        {22, 0xFF, -1, "ブライトネス変更", [](const TPhrase& p) { return p.GetBrightness(); }},
        {23, 127, 127, "ポルタメントタイム変更", [](const TPhrase& p) { return p.GetPortamentoTime(); }},
        {24, -10, -10, "アタックタイム変更", [](const TPhrase& p) { return p.GetAttackTime(); }},
        {25, 10, 10, "リリースタイム変更", [](const TPhrase& p) { return p.GetReleaseTime(); }},
    };
    // The cases run on one phrase in turn; each ends redone, so a later case starts from the
    // values earlier ones left.
    for (const PropCase& c : cases) {
        SCOPED_TRACE(c.name);
        const int before = c.read(phrase);
        // Guards every case against a value the field already holds, which would make undo
        // unobservable.
        ASSERT_NE(before, c.expected);
        ResetWatch();
        rec.Record(std::make_unique<TCmdPhrSelProp>(&song, &phrase, c.kind, c.value));
        EXPECT_EQ(rec.UndoName(), c.name);
        EXPECT_EQ(c.read(phrase), c.expected);
        ExpectCommonEnding(1);
        ResetWatch();
        rec.Undo();
        EXPECT_EQ(c.read(phrase), before);
        ExpectCommonEnding(1);
        rec.Redo();
        EXPECT_EQ(c.read(phrase), c.expected);
    }
}

TEST_F(PhraseCommands, UnknownPropertyKindWritesNothingButEndsAsUsual)
{
    // 0, 26 and -3 lie outside the kinds 1 to 25 above; each still records, takes the fallback
    // name and notifies.
    for (int kind : {0, 26, -3}) {
        ResetWatch();
        rec.Record(std::make_unique<TCmdPhrSelProp>(&song, &phrase, kind, 3));
        EXPECT_EQ(rec.UndoName(), "不明処理");
        ExpectCommonEnding(1);
    }
    // No field changed: octave and mode still hold the phrase's starting values.
    EXPECT_EQ(phrase.GetOctave(), 3);
    EXPECT_EQ(phrase.GetMode(), 2);
}

TEST_F(PhraseCommands, PropertySetterErrorsRecordNothing)
{
    // One accepted command first, so the refusals are checked against a history that is not empty.
    rec.Record(std::make_unique<TCmdPhrSelProp>(&song, &phrase, 12, 140));
    ExpectRefused(std::make_unique<TCmdPhrSelProp>(&song, &phrase, 12, 300), "テンポは30～280の範囲で入力して下さい。");
    ExpectRefused(std::make_unique<TCmdPhrSelProp>(&song, &phrase, 2, 8),
                  "引数値が正しくありません in TPhrase::SetOctave");
    // 200's low byte is -56 as a signed byte.
    ExpectRefused(std::make_unique<TCmdPhrSelProp>(&song, &phrase, 13, 200),
                  "引数値が正しくありません in TRhythmInitVal::SetVolume");
    // Root 12 is refused by the scene's setter, while ids 12 and 26 below are refused by the
    // pallets.
    ExpectRefused(std::make_unique<TCmdPhrSelProp>(&song, &phrase, 5, 12),
                  "引数値が正しくありません in TToneBitsScene::setRootID");
    // An id the table does not hold is refused before the scene takes it.
    ExpectRefused(std::make_unique<TCmdPhrSelProp>(&song, &phrase, 6, 12),
                  "引数値が正しくありません in TScalePallet::getScale");
    ExpectRefused(std::make_unique<TCmdPhrSelProp>(&song, &phrase, 8, 26),
                  "引数値が正しくありません in TChordPallet::getChord");
    // Every field keeps its value from before the refusals, and the history still holds only the
    // tempo command.
    EXPECT_EQ(phrase.GetTestTempo(), 140);
    EXPECT_EQ(phrase.GetOctave(), 3);
    EXPECT_EQ(phrase.GetScaleScene().getID(), 0);
    EXPECT_EQ(phrase.GetChordScene().getID(), 12);
    EXPECT_EQ(rec.Count(), 1);
}

TEST_F(PhraseCommands, ToneChangeIsAllOrNothing)
{
    // MSB, LSB, program number and tone name are set together; 255 reads back as program -1, a
    // signed byte.
    rec.Record(std::make_unique<TCmdPhrPNum>(&song, &phrase, 121, 1, 255, "Tone X"));
    EXPECT_EQ(rec.UndoName(), "音色変更");
    EXPECT_EQ(phrase.GetBankMSB(), 121);
    EXPECT_EQ(phrase.GetBankLSB(), 1);
    EXPECT_EQ(phrase.GetProgramNumber(), -1);
    EXPECT_EQ(phrase.GetToneName(), "Tone X");
    ExpectCommonEnding(1);
    // Undo restores all four to the phrase's defaults.
    rec.Undo();
    EXPECT_EQ(phrase.GetBankMSB(), 0);
    EXPECT_EQ(phrase.GetBankLSB(), 0);
    EXPECT_EQ(phrase.GetProgramNumber(), 0);
    EXPECT_EQ(phrase.GetToneName(), "Acoustic Grand Piano");
    rec.Redo();
    EXPECT_EQ(phrase.GetToneName(), "Tone X");

    // The LSB is refused after the MSB was accepted: the MSB goes back too.
    ExpectRefused(std::make_unique<TCmdPhrPNum>(&song, &phrase, 5, 200, 3, "Y"),
                  "引数値が正しくありません in TRhythmInitVal::SetBankLSB");
    EXPECT_EQ(phrase.GetBankMSB(), 121);
    EXPECT_EQ(phrase.GetBankLSB(), 1);
    EXPECT_EQ(phrase.GetProgramNumber(), -1);
    EXPECT_EQ(phrase.GetToneName(), "Tone X");
}

// The command copies the track it is given, so the caller's later Clear does not reach the phrase
// or the history.
TEST_F(PhraseCommands, TrackReplacementKeepsItsOwnCopies)
{
    phrase.GetNoteTrack().Add(TNote(0, 3, 24, 96, false));
    const TNoteTrack before = phrase.GetNoteTrack();
    TNoteTrack edited = before;
    edited[0].position = 48;
    edited.Add(TNote(96, 5, 12, 64, true));
    const TNoteTrack after = edited;
    rec.Record(std::make_unique<TCmdPhrChangeNtr>(&song, &phrase, edited, "音符移動"));
    edited.Clear();  // the caller's track is no business of the command
    EXPECT_EQ(rec.UndoName(), "音符移動");
    // Note equality ignores selection (the AddNote test compares a selected note with an
    // unselected one), so the next line checks selection on its own.
    EXPECT_EQ(phrase.GetNoteTrack(), after);
    EXPECT_TRUE(phrase.GetNoteTrack()[1].selected);
    ExpectCommonEnding(1);
    // Two rounds show that undo and redo can repeat without drifting.
    for (int i = 0; i < 2; ++i) {
        rec.Undo();
        EXPECT_EQ(phrase.GetNoteTrack(), before);
        rec.Redo();
        EXPECT_EQ(phrase.GetNoteTrack(), after);
    }

    TCCTrack cc;
    cc.Add(TCCMoment(1, 0, 0, false, 48, 127, 4));
    rec.Record(std::make_unique<TCmdPhrChangeCCTr>(&song, &phrase, cc, "コントロールチェンジ削除", 3));
    EXPECT_EQ(rec.UndoName(), "コントロールチェンジ削除");
    EXPECT_EQ(phrase.GetCCTrack(3), cc);
    // Only track 3 is replaced; track 2 stays empty.
    EXPECT_TRUE(phrase.GetCCTrack(2).empty());
    rec.Undo();
    EXPECT_TRUE(phrase.GetCCTrack(3).empty());
    rec.Redo();
    EXPECT_EQ(phrase.GetCCTrack(3), cc);
    // Index 6 is refused by the constructor itself, before anything is recorded.
    EXPECT_THROW(TCmdPhrChangeCCTr(&song, &phrase, cc, "x", 6), TQvErr);
}

TEST_F(PhraseCommands, ImportReplacesTheWholePhraseAndUndoGivesItBack)
{
    phrase.SetName("前");
    phrase.SetEDCCID(2);
    phrase.GetNoteTrack().Add(TNote(0, 3, 24, 96, true));
    phrase.GetCCTrack(0).Add(TCCMoment(0, 48, 100, false, 12, 0, 1));
    // DumpPhrase serialises the phrase, so one string compare covers the whole phrase.
    const std::string before = DumpPhrase(phrase);

    auto imported = std::make_unique<TPhrase>(&song, TPhrase::TypeRhythm);
    imported->SetName("読込");
    imported->SetVolume(90);
    imported->SetEDPianoRollHZoom(4);
    imported->GetRhythmTones().setTone(2, TRhythmTone{38, "スネア"});
    imported->GetNoteTrack().Add(TNote(96, 2, 12, 127, false));
    const std::string after = DumpPhrase(*imported);
    ASSERT_NE(after, before);

    ResetWatch();
    // The imported phrase is of rhythm type, yet the recipient keeps its owner, checked at the
    // end.
    rec.Record(std::make_unique<TCmdPhrImport>(&song, &phrase, *imported));
    imported.reset();  // the command keeps its own copy
    EXPECT_EQ(rec.UndoName(), "インポート");
    EXPECT_EQ(DumpPhrase(phrase), after);
    ExpectCommonEnding(1);
    for (int i = 0; i < 2; ++i) {
        ResetWatch();
        rec.Undo();
        EXPECT_EQ(DumpPhrase(phrase), before);
        ExpectCommonEnding(1);
        rec.Redo();
        EXPECT_EQ(DumpPhrase(phrase), after);
    }
    EXPECT_EQ(phrase.GetOwner(), &song) << "the phrase keeps its owner";
}

TEST_F(PhraseCommands, AddNoteLeavesOnlyTheNewNoteSelected)
{
    TNoteTrack& t = phrase.GetNoteTrack();
    for (int i = 0; i < 3; ++i) t.Add(TNote(i * 24, static_cast<int8_t>(i), 24, 96, true));
    // The new note sorts between positions 0 and 24, so it lands at index 1; the three earlier
    // notes lose their selection.
    rec.Record(std::make_unique<TCmdPhrAddNote>(&song, &phrase, TNote(12, 7, 24, 80, false)));
    EXPECT_EQ(rec.UndoName(), "新規音符追加");
    ASSERT_EQ(t.Count(), 4);
    EXPECT_EQ(t.CountSelected(), 1);
    EXPECT_EQ(t[1], TNote(12, 7, 24, 80, false));
    EXPECT_TRUE(t[1].selected);
    ExpectCommonEnding(1);
    // Undo removes the note but does not bring back the earlier selection: none is selected
    // afterwards.
    rec.Undo();
    ASSERT_EQ(t.Count(), 3);
    EXPECT_EQ(t.CountSelected(), 0);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(t[static_cast<size_t>(i)].position, i * 24);
}

TEST_F(PhraseCommands, UndoOfAddNoteRemovesExactlyOneOfEqualNotes)
{
    TNoteTrack& t = phrase.GetNoteTrack();
    t.Add(TNote(0, 4, 24, 96, false));
    t.Add(TNote(0, 4, 24, 96, false));
    // Three equal notes after the add; undo must remove one of them, not every match.
    rec.Record(std::make_unique<TCmdPhrAddNote>(&song, &phrase, TNote(0, 4, 24, 96, false)));
    EXPECT_EQ(t.Count(), 3);
    rec.Undo();
    EXPECT_EQ(t.Count(), 2);
    rec.Redo();
    EXPECT_EQ(t.Count(), 3);
    // The note may have gone meanwhile: undo then removes nothing.
    t.Clear();
    rec.Undo();
    EXPECT_EQ(t.Count(), 0);
}

// Four measures with notes at 100, 150, 200 and 400, and CC moments at 160, 383 (a selected ramp
// in track 4) and 384; the snapshots taken here are what undo must restore.
class ReshapePhrase : public PhraseCommands {
protected:
    void SetUp() override
    {
        PhraseCommands::SetUp();
        phrase.SetMeasureCnt(4, false);
        TNoteTrack& t = phrase.GetNoteTrack();
        t.Add(TNote(100, 1, 96, 96, false));
        t.Add(TNote(150, 2, 24, 96, true));
        t.Add(TNote(200, 3, 24, 96, false));
        t.Add(TNote(400, 4, 24, 96, false));
        phrase.GetCCTrack(0).Add(TCCMoment(0, 160, 10, false, 12, 0, 1));
        phrase.GetCCTrack(4).Add(TCCMoment(1, 383, -100, true, 48, 100, 2));
        phrase.GetCCTrack(5).Add(TCCMoment(0, 384, 120, false, 12, 0, 1));
        notes = phrase.GetNoteTrack();
        for (int k = 0; k < 6; ++k) cc[static_cast<size_t>(k)] = phrase.GetCCTrack(k);
    }
    void ExpectOriginal()
    {
        EXPECT_EQ(phrase.GetNoteTrack(), notes);
        // Selection is checked note by note because track equality does not see it.
        for (size_t i = 0; i < notes.size(); ++i)
            EXPECT_EQ(phrase.GetNoteTrack()[i].selected, notes[i].selected);
        for (int k = 0; k < 6; ++k) EXPECT_EQ(phrase.GetCCTrack(k), cc[static_cast<size_t>(k)]) << k;
    }
    TNoteTrack notes;
    std::array<TCCTrack, 6> cc;
};

TEST_F(ReshapePhrase, TimeSignatureChangeIsUndoneExactly)
{
    rec.Record(std::make_unique<TCmdPhrCngTim>(&song, &phrase, makeTimes(3, 4)));
    EXPECT_EQ(rec.UndoName(), "拍子変更");
    EXPECT_EQ(phrase.GetNumerator(), 3);
    const TNoteTrack cut = phrase.GetNoteTrack();
    // Under 3/4 three notes remain; the note at index 1 now sits at 152, and the CC single at 160
    // is removed.
    ASSERT_EQ(cut.Count(), 3);  // 150 no longer fits
    EXPECT_EQ(cut[1].position, 152);
    EXPECT_EQ(phrase.GetCCTrack(0).Count(), 0);  // 160 no longer fits
    ExpectCommonEnding(1);
    rec.Undo();
    EXPECT_EQ(phrase.GetNumerator(), 4);
    EXPECT_EQ(phrase.GetDenominator(), 4);
    // Undo brings back both parts of the signature, every note with its selection and all six CC
    // tracks.
    ExpectOriginal();
    rec.Redo();
    EXPECT_EQ(phrase.GetNoteTrack(), cut);
    rec.Undo();
    ExpectOriginal();

    // 4/2 and 17/8 are both refused by SetTimes.
    ExpectRefused(std::make_unique<TCmdPhrCngTim>(&song, &phrase, makeTimes(4, 2)),
                  "引数値が正しくありません in TPhrase::SetTimes");
    ExpectRefused(std::make_unique<TCmdPhrCngTim>(&song, &phrase, makeTimes(17, 8)),
                  "引数値が正しくありません in TPhrase::SetTimes");
}

TEST_F(ReshapePhrase, MeasureCountChangeIsUndoneExactly)
{
    rec.Record(std::make_unique<TCmdPhrCngMeaCnt>(&song, &phrase, 2));
    EXPECT_EQ(rec.UndoName(), "小節数変更");
    EXPECT_EQ(phrase.GetMeasureCnt(), 2);
    // At two measures the cut falls between 383 and 384: the note at 400 and the CC at 384 go,
    // while the ramp at 383 stays.
    EXPECT_EQ(phrase.GetNoteTrack().Count(), 3);
    EXPECT_EQ(phrase.GetCCTrack(4).Count(), 1);  // 383 stays
    EXPECT_EQ(phrase.GetCCTrack(5).Count(), 0);  // 384 goes
    rec.Undo();
    EXPECT_EQ(phrase.GetMeasureCnt(), 4);
    ExpectOriginal();
    rec.Redo();
    EXPECT_EQ(phrase.GetMeasureCnt(), 2);
    // A count of 0 is refused.
    ExpectRefused(std::make_unique<TCmdPhrCngMeaCnt>(&song, &phrase, 0),
                  "引数値が正しくありません in TPhrase::SetMeasureCnt");
}

TEST_F(PhraseCommands, EditorSettingNames)
{
    struct NameCase {
        int index;
        uint8_t value;
        const char* name;
    };
    // The name depends on the new value as well as the index (shown or hidden, set or cleared);
    // indexes 14 to 17 take the fallback name.
    const std::vector<NameCase> cases = {
        {0, 1, "プロパティ域表示"}, {0, 0, "プロパティ域非表示"},
        {1, 1, "コントロールチェンジ域表示"}, {1, 0, "コントロールチェンジ域非表示"},
        {2, 3, "ピアノロール縦倍率変更"}, {3, 3, "ピアノロール横倍率変更"}, {4, 6, "ピアノロール縦線間隔変更"},
        {5, 1, "ピアノロール縦線に合わせる 設定"}, {5, 0, "ピアノロール縦線に合わせる 解除"},
        {6, 2, "ＣＣロール縦線に合わせる 設定"}, {6, 0, "ＣＣロール縦線に合わせる 解除"},
        {7, 1, "ＣＣロール横線に合わせる 設定"}, {7, 0, "ＣＣロール横線に合わせる 解除"},
        {8, 48, "新規音符長さ変更"}, {9, 3, "新規音符強度変更"}, {10, 1, "新規ＣＣ種別変更"},
        {11, 24, "新規ＣＣ長さ変更"}, {12, 4, "新規ＣＣ間隔変更"}, {13, 4, "編集対象ＣＣ種別変更"},
        {14, 60, "未定義の処理"}, {15, 0, "未定義の処理"}, {16, 0, "未定義の処理"}, {17, 1, "未定義の処理"},
    };
    for (const NameCase& c : cases) {
        TCmdPhrEDProp cmd(&song, &phrase, c.index, c.value);
        EXPECT_EQ(cmd.GetName(), c.name) << c.index << "/" << int(c.value);
    }
    // Undo and redo captions both use the name built from the new value 0.
    rec.Record(std::make_unique<TCmdPhrEDProp>(&song, &phrase, 0, 0));
    EXPECT_EQ(UndoMenuItem(rec).caption, "プロパティ域非表示を元に戻す(&U)");
    rec.Undo();
    // The name still describes the new value when offered for redo.
    EXPECT_EQ(RedoMenuItem(rec).caption, "プロパティ域非表示をやり直す(&R)");
}

TEST_F(PhraseCommands, EditorSettingFlagsOnlyRealChangesAndAlwaysNotifies)
{
    // Unchanged value: notified, modified flag left alone.
    rec.Record(std::make_unique<TCmdPhrEDProp>(&song, &phrase, 3, 2));
    // The existing value is recorded again: both watchers are still told once.
    EXPECT_EQ(phraseWatcher.modifiedAtNotify.size(), 1u);
    EXPECT_EQ(songWatcher.modifiedAtNotify.size(), 1u);
    EXPECT_FALSE(phrase.IsModified());

    // A change: the flag is set before the notification.
    ResetWatch();
    rec.Record(std::make_unique<TCmdPhrEDProp>(&song, &phrase, 14, 200));
    // Index 14 narrows 200 to a signed byte, -56, and this command sets the flag before notifying,
    // the reverse of the common ending.
    EXPECT_EQ(phrase.GetEDTopNoteNum(), -56);
    ASSERT_EQ(phraseWatcher.modifiedAtNotify.size(), 1u);
    EXPECT_TRUE(phraseWatcher.modifiedAtNotify[0]);
    ResetWatch();
    rec.Undo();
    // Undo restores the earlier 16 and leaves the flag set.
    EXPECT_EQ(phrase.GetEDTopNoteNum(), 16);
    EXPECT_TRUE(phrase.IsModified());
    EXPECT_EQ(phraseWatcher.modifiedAtNotify.size(), 1u);

    // Index 1 sets whether the CC area is shown; undo and redo flip it back and forth.
    rec.Record(std::make_unique<TCmdPhrEDProp>(&song, &phrase, 1, 0));
    EXPECT_FALSE(phrase.GetEDCCVisible());
    rec.Undo();
    EXPECT_TRUE(phrase.GetEDCCVisible());
    rec.Redo();
    EXPECT_FALSE(phrase.GetEDCCVisible());
}

}  // namespace
