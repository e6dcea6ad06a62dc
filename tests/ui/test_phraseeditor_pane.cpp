// The phrase property pane: its controls, showing the phrase, and the change and leaving handlers
// with their commands and messages.
#include <QLabel>
#include <QPushButton>

#include "PhraseEditorFixture.h"
#include "model/Tphrase.h"

namespace {

// Hint appended to every input-check message, so those expectations compare against text plus
// kHint; the OK/Cancel questions about shrinking measures carry no hint.
const std::string kHint = "\r\n（ESCキーで値を元に戻します）";

// Converts to UTF-8 std::string so EXPECT_EQ can compare against the plain Japanese literals and
// print readable failures.
std::string Text(const QString& s) { return s.toStdString(); }

// Gathers every item text in list order, so a whole drop-down list is checked with one EXPECT_EQ.
QStringList ItemTexts(const QComboBox* combo) {
    QStringList texts;
    for (int i = 0; i < combo->count(); ++i) texts << combo->itemText(i);
    return texts;
}

}  // namespace

// Tests drive the pane through the fixture's OpenActive, Pick, TypeAndLeave and Pane, and read
// results from Phrase(), the editor's History() and the queued answers and recorded messages in
// owner.dialogs.
class PropertyPaneTest : public PhraseEditorTest {
protected:
    // A library phrase of four 4/4 measures with a note in measure 3 and a control change at its end.
    void OpenFourMeasures() {
        // Built in the song at slot 7 before opening, so the editor shows a phrase whose notes can
        // be lost by shrinking.
        auto stored = std::make_unique<TPhrase>(&owner.song, TPhrase::TypePhrase);
        stored->SetMeasureCnt(4, false);
        stored->GetNoteTrack().Add(TNote(0, 1, 24, 96, false));
        // 2 * 192 + 48 = 432 ticks; at 192 ticks per 4/4 measure this note starts in the third
        // measure, so cutting to two measures removes it and leaves one note.
        stored->GetNoteTrack().Add(TNote(2 * 192 + 48, 2, 24, 96, false));
        owner.song.SetPhrase(7, std::move(stored));
        OpenActive(7);
    }
    // Yields an empty pair when no message was shown, so a comparison fails cleanly instead of
    // reading past an empty list.
    std::pair<std::string, std::string> LastMessage() const {
        const auto messages = owner.dialogs.Messages();
        return messages.empty() ? std::pair<std::string, std::string>{} : messages.back();
    }
};

// Opening without OpenActive is enough here, since only the built controls are inspected.
TEST_F(PropertyPaneTest, ControlsCarryTheirItemsAndHints) {
    editor->Open(0);
    TPEPropertyPane& pane = Pane();
    EXPECT_EQ(ItemTexts(pane.CmbTimes),
              (QStringList{"3/4", "4/4", "5/4", "6/4", "5/8", "6/8", "7/8", "8/8", "9/8"}));
    EXPECT_EQ(ItemTexts(pane.CmbScaleKey),
              (QStringList{"B", "A#", "A", "G#", "G", "F#", "F", "E", "D#", "D", "C#", "C"}));
    EXPECT_EQ(pane.CmbScaleSelect->count(), 12);
    EXPECT_EQ(Text(pane.CmbScaleSelect->itemText(0)), "MAJOR");
    EXPECT_EQ(pane.CmbChordSelect->count(), 26);
    EXPECT_EQ(ItemTexts(pane.CmbVolume),
              (QStringList{"無指定", "0", "16", "32", "48", "64", "80", "96", "112", "127"}));
    EXPECT_EQ(ItemTexts(pane.CmbPanpot),
              (QStringList{"無指定", "-64", "-48", "-32", "-16", "0", "16", "32", "48", "63"}));
    EXPECT_EQ(ItemTexts(pane.CmbPitchBendSense), (QStringList{"無指定", "12"}));
    const QStringList bend = ItemTexts(pane.CmbPitchBend);
    // ASSERT rather than EXPECT because the checks below index into the list; item 0 is the
    // unspecified entry and items 1 to 25 run from 8191 down to -8192.
    ASSERT_EQ(bend.size(), 26);
    EXPECT_EQ(bend[1], "8191");
    EXPECT_EQ(bend[2], "7508");
    EXPECT_EQ(bend[12], "682");
    EXPECT_EQ(bend[13], "0");
    EXPECT_EQ(bend[16], "-2048");
    EXPECT_EQ(bend[25], "-8192");
    EXPECT_EQ(ItemTexts(pane.CmbMonophonic), (QStringList{"無指定", "ポリフォニックモード", "モノフォニックモード"}));
    EXPECT_EQ(ItemTexts(pane.CmbTempo),
              (QStringList{"170", "160", "140", "130", "120", "110", "100", "90", "80"}));
    EXPECT_EQ(Text(pane.CmbVolume->toolTip()), "ボリュームを入力or選択出来ます");
    EXPECT_EQ(Text(pane.CmbInitializing->toolTip()), "アレンジャトラック内で以下のプロパティで初期化するかを選択します");
    EXPECT_EQ(Text(pane.BtnProgramSelect->text()), "...");
    EXPECT_TRUE(pane.CmbVolume->isEditable());
    EXPECT_FALSE(pane.CmbMonophonic->isEditable());
    // Input methods are off on the volume field, so typed digits reach it directly.
    EXPECT_FALSE(pane.CmbVolume->testAttribute(Qt::WA_InputMethodEnabled));
    auto* label = pane.findChild<QLabel*>("LblPitchBend");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(Text(label->text()), "ビッチベンド");
    // Rows stand 20 pixels apart.
    EXPECT_EQ(pane.CmbMeasureCnt->y() - pane.CmbTimes->y(), 20);
    // The pane must fit in 265 pixels of width.
    EXPECT_LE(pane.width(), 265);
}

// Values set on the stored phrase must show up after Open, including ones left unset.
TEST_F(PropertyPaneTest, ShowsThePhraseWithUnspecifiedValuesAndTags) {
    auto stored = std::make_unique<TPhrase>(&owner.song, TPhrase::TypePhrase);
    stored->SetVolume(64);
    stored->SetPitchBend(-8192);
    stored->SetMonophonic(1);
    stored->GetScaleScene().setRootID(9);
    stored->SetMeasureCnt(12, false);
    stored->SetToneName("Violin");
    owner.song.SetPhrase(4, std::move(stored));
    editor->Open(4);
    TPEPropertyPane& pane = Pane();
    EXPECT_EQ(Text(pane.CmbVolume->currentText()), "64");
    // Tag gives the index of the matching list item: 64 is item 5 of the volume list; an unset
    // value gives 0, the unspecified item.
    EXPECT_EQ(TPEPropertyPane::Tag(pane.CmbVolume), 5);
    EXPECT_EQ(Text(pane.CmbExpression->currentText()), "無指定");
    EXPECT_EQ(TPEPropertyPane::Tag(pane.CmbExpression), 0);
    EXPECT_EQ(Text(pane.CmbPanpot->currentText()), "無指定");
    EXPECT_EQ(Text(pane.CmbPitchBend->currentText()), "-8192");
    EXPECT_EQ(Text(pane.CmbMonophonic->currentText()), "モノフォニックモード");
    // Root ID 9 shows as "A": the key list runs from B down to C, so item index is 11 minus the
    // root, here 11 - 9 = 2.
    EXPECT_EQ(Text(pane.CmbScaleKey->currentText()), "A");
    EXPECT_EQ(Text(pane.CmbMeasureCnt->currentText()), "12");
    // Twelve measures has no item in the list, so Tag is -1 while the text still reads 12.
    EXPECT_EQ(TPEPropertyPane::Tag(pane.CmbMeasureCnt), -1);
    EXPECT_EQ(Text(pane.CmbChordSelect->currentText()), "");  // chord 12, the plain major triad
    EXPECT_EQ(pane.CmbChordSelect->currentIndex(), 12);
    EXPECT_EQ(Text(pane.LblToneName->text()), "Violin");
    EXPECT_EQ(Text(pane.CmbTimes->currentText()), "4/4");
}

// Picking the value already set adds no second command, and typing the same value and leaving
// neither records nor asks.
TEST_F(PropertyPaneTest, PickingTheSameItemTwiceRecordsOneCommand) {
    OpenActive(0);
    QComboBox* volume = Pane().CmbVolume;
    volume->setFocus();
    Pick(volume, QStringLiteral("64"));
    Pick(volume, QStringLiteral("64"));
    EXPECT_EQ(Phrase().GetVolume(), 64);
    EXPECT_EQ(editor->History().Count(), 1);
    EXPECT_EQ(editor->History().UndoName(), "ボリューム変更");

    TypeAndLeave(volume, "64");
    EXPECT_EQ(editor->History().Count(), 1);
    EXPECT_TRUE(owner.dialogs.Requests().empty());
}

// Answer queues the result of the next dialog shown, so each expected message needs one queued OK.
TEST_F(PropertyPaneTest, AValueOutOfRangeIsRefusedAndEscapeRestoresIt) {
    OpenActive(0);
    QComboBox* volume = Pane().CmbVolume;
    owner.dialogs.Answer(TModalResult::Ok);
    TypeAndLeave(volume, "200");
    EXPECT_EQ(LastMessage(), std::make_pair("ボリュームは0～127の整数値で入力して下さい。" + kHint, std::string("入力チェック")));
    // After the refusal the focus stays on the field, the typed text stays, and nothing is
    // recorded.
    EXPECT_EQ(editor->ActiveControl(), volume);
    EXPECT_EQ(editor->History().Count(), 0);
    EXPECT_EQ(Text(volume->currentText()), "200");

    QTest::keyClick(volume, Qt::Key_Escape);
    // Escape puts back the shown value, here the unspecified item, and the phrase keeps -1 for an
    // unset volume.
    EXPECT_EQ(Text(volume->currentText()), "無指定");
    EXPECT_EQ(Phrase().GetVolume(), -1);

    // Text that is no number gets the same message; the panpot names its own range.
    owner.dialogs.Answer(TModalResult::Ok).Answer(TModalResult::Ok);
    TypeAndLeave(volume, "abc");
    EXPECT_EQ(LastMessage().first, "ボリュームは0～127の整数値で入力して下さい。" + kHint);
    // Until the text is corrected or given up, the field keeps the focus.
    Pane().CmbPanpot->setFocus();
    EXPECT_EQ(editor->ActiveControl(), volume);
    // Three messages: "200", "abc" and the refused focus move.
    EXPECT_EQ(owner.dialogs.Messages().size(), 3u);
    owner.dialogs.Answer(TModalResult::Ok);
    QTest::keyClick(volume, Qt::Key_Escape);
    // 64 lies above the panpot's -64 to 63 range, so its own range text appears and focus stays on
    // the panpot.
    TypeAndLeave(Pane().CmbPanpot, "64");
    EXPECT_EQ(LastMessage().first, "パンポットは-64～63の整数値で入力して下さい。" + kHint);
    EXPECT_EQ(editor->ActiveControl(), Pane().CmbPanpot);
}

// Each valid typed value becomes one command on leaving; three fields give three commands.
TEST_F(PropertyPaneTest, TypedValuesInRangeAreRecordedWhenLeaving) {
    OpenActive(0);
    TypeAndLeave(Pane().CmbExpression, "100");
    EXPECT_EQ(Phrase().GetExpression(), 100);
    TypeAndLeave(Pane().CmbPitchBend, "-8192");
    EXPECT_EQ(Phrase().GetPitchBend(), -8192);
    EXPECT_EQ(editor->History().UndoName(), "ピッチベンド変更");
    TypeAndLeave(Pane().CmbAttackTime, "-64");
    EXPECT_EQ(Phrase().GetAttackTime(), -64);
    EXPECT_EQ(editor->History().Count(), 3);
}

// Choosing unspecified while the value is already unset records nothing.
TEST_F(PropertyPaneTest, UnspecifiedRecordsTheNotSetValueOnlyWhenTheValueWasSet) {
    OpenActive(0);
    QComboBox* panpot = Pane().CmbPanpot;
    TypeAndLeave(panpot, QStringLiteral("無指定"));
    EXPECT_EQ(editor->History().Count(), 0);

    Pick(panpot, QStringLiteral("-16"));
    ASSERT_EQ(Phrase().GetPanpot(), -16);
    TypeAndLeave(panpot, QStringLiteral("無指定"));
    // Unset panpot is stored as -65, one below its range, and the change counts as a second
    // command.
    EXPECT_EQ(Phrase().GetPanpot(), -65);
    EXPECT_EQ(editor->History().Count(), 2);

    Pick(Pane().CmbPitchBend, QStringLiteral("682"));
    Pick(Pane().CmbPitchBend, 0);
    // Item 0 of the pitch bend list stores -8193, one below -8192.
    EXPECT_EQ(Phrase().GetPitchBend(), -8193);
}

TEST_F(PropertyPaneTest, LoweringTheMeasureCountAsksFirst) {
    OpenFourMeasures();
    QComboBox* count = Pane().CmbMeasureCnt;
    count->setFocus();
    // Cancel must leave the count, the shown text and the history untouched.
    owner.dialogs.Answer(TModalResult::Cancel);
    Pick(count, QStringLiteral("2"));
    EXPECT_EQ(LastMessage(), std::make_pair(std::string("小節数が縮小した結果削除される音符かＣＣがあります。実行してよろしいですか？"),
                                            std::string("小節数変更")));
    EXPECT_EQ(owner.dialogs.Requests().back().buttons, TMsgButtons::OkCancel);
    EXPECT_EQ(Text(count->currentText()), "4");
    EXPECT_EQ(Phrase().GetMeasureCnt(), 4);
    EXPECT_EQ(editor->History().Count(), 0);

    owner.dialogs.Answer(TModalResult::Ok);
    Pick(count, QStringLiteral("2"));
    EXPECT_EQ(Phrase().GetMeasureCnt(), 2);
    // With OK, two measures keep only the first note.
    EXPECT_EQ(Phrase().GetNoteTrack().Count(), 1);
    EXPECT_EQ(editor->History().UndoName(), "小節数変更");
    // Undo of the one command restores the dropped note and the shown count.
    editor->History().Undo();
    EXPECT_EQ(Phrase().GetNoteTrack().Count(), 2);
    EXPECT_EQ(Text(count->currentText()), "4");

    // Raising it asks nothing; a count the list lacks is typed.
    TypeAndLeave(count, "12");
    EXPECT_EQ(Phrase().GetMeasureCnt(), 12);
}

// Counts 0, 201 and 70000 are rejected with the text the phrase itself raises; one OK is queued
// per attempt.
TEST_F(PropertyPaneTest, MeasureCountsOutsideTheRangeShowThePhrasesError) {
    OpenActive(0);
    QComboBox* count = Pane().CmbMeasureCnt;
    for (const char* typed : {"0", "201", "70000"}) {
        owner.dialogs.Answer(TModalResult::Ok);
        TypeAndLeave(count, typed);
        EXPECT_EQ(LastMessage(), std::make_pair("引数値が正しくありません in TPhrase::SetMeasureCnt" + kHint,
                                                std::string("入力チェック")))
            << typed;
        EXPECT_EQ(editor->ActiveControl(), count) << typed;
    }
    owner.dialogs.Answer(TModalResult::Ok);
    TypeAndLeave(count, "x");
    EXPECT_EQ(LastMessage().first, "小節数は数値で入力して下さい。" + kHint);
    EXPECT_EQ(editor->History().Count(), 0);
    // Nothing is recorded, and the phrase keeps its two measures.
    EXPECT_EQ(Phrase().GetMeasureCnt(), 2);
}

TEST_F(PropertyPaneTest, TempoAndNameErrorsComeFromThePhrase) {
    OpenActive(0);
    // One OK each for the tempo "300", the tempo "fast" and the empty name.
    owner.dialogs.Answer(TModalResult::Ok).Answer(TModalResult::Ok).Answer(TModalResult::Ok);
    TypeAndLeave(Pane().CmbTempo, "300");
    EXPECT_EQ(LastMessage(), std::make_pair("テンポは30～280の範囲で入力して下さい。" + kHint, std::string("入力チェック")));
    EXPECT_EQ(editor->ActiveControl(), Pane().CmbTempo);
    TypeAndLeave(Pane().CmbTempo, "fast");
    EXPECT_EQ(LastMessage().first, "テンポは数値で入力して下さい。" + kHint);
    QTest::keyClick(Pane().CmbTempo, Qt::Key_Escape);
    // Escape brings back the phrase's test tempo of 120.
    EXPECT_EQ(Text(Pane().CmbTempo->currentText()), "120");
    TypeAndLeave(Pane().EdtName, "");
    EXPECT_EQ(LastMessage().first, "フレーズ名は必須入力項目です" + kHint);
    EXPECT_EQ(editor->ActiveControl(), Pane().EdtName);
    EXPECT_EQ(editor->History().Count(), 0);
    QTest::keyClick(Pane().EdtName, Qt::Key_Escape);
    // Escape restores the name the phrase had before editing.
    EXPECT_EQ(Text(Pane().EdtName->text()), "フレーズ(00)");

    TypeAndLeave(Pane().CmbTempo, "95");
    EXPECT_EQ(Phrase().GetTestTempo(), 95);
    Pane().EdtName->setFocus();
    Pane().EdtName->setText(QStringLiteral("メロディ"));
    // Tab moves focus away, which is when the name is checked and recorded; the window title then
    // shows slot number and name.
    QTest::keyClick(Pane().EdtName, Qt::Key_Tab);
    EXPECT_EQ(Phrase().GetName(), "メロディ");
    EXPECT_EQ(Text(editor->windowTitle()), "フレーズエディタ[00.メロディ]");
}

TEST_F(PropertyPaneTest, ListChoicesRecordTheirKinds) {
    OpenActive(0);
    TPEPropertyPane& pane = Pane();
    Pick(pane.CmbScaleKey, QStringLiteral("B"));
    // "B" is root 11 and "C" root 0, following the reversed key list.
    EXPECT_EQ(Phrase().GetScaleScene().getRootID(), 11);
    Pick(pane.CmbScaleKey, QStringLiteral("C"));
    EXPECT_EQ(Phrase().GetScaleScene().getRootID(), 0);
    const int recorded = editor->History().Count();
    Pick(pane.CmbScaleKey, QStringLiteral("C"));
    EXPECT_EQ(editor->History().Count(), recorded) << "the root already set records nothing";

    Pick(pane.CmbMonophonic, QStringLiteral("モノフォニックモード"));
    EXPECT_EQ(Phrase().GetMonophonic(), 1);
    Pick(pane.CmbMonophonic, QStringLiteral("無指定"));
    EXPECT_EQ(Phrase().GetMonophonic(), -1);
    Pick(pane.CmbPortamento, QStringLiteral("オン"));
    EXPECT_EQ(Phrase().GetPortamento(), 1);
    Pick(pane.CmbMode, 0);
    EXPECT_EQ(Phrase().GetMode(), 0);
    Pick(pane.CmbOctave, 5);
    EXPECT_EQ(Phrase().GetOctave(), 5);
    Pick(pane.CmbLoop, 1);
    EXPECT_TRUE(Phrase().GetLoop());
    // Picking index 3 stores chord ID 3, so index and ID match.
    Pick(pane.CmbChordSelect, 3);
    EXPECT_EQ(Phrase().GetChordScene().getID(), 3);
    EXPECT_EQ(editor->History().UndoName(), "コード名変更");
    Pick(pane.CmbInitializing, 1);
    EXPECT_TRUE(Phrase().GetInitValEnable());
    // None of these list choices asks a question.
    EXPECT_TRUE(owner.dialogs.Requests().empty());
}

TEST_F(PropertyPaneTest, ATimeSignatureThatLosesNotesAsksFirst) {
    auto stored = std::make_unique<TPhrase>(&owner.song, TPhrase::TypePhrase);
    stored->GetNoteTrack().Add(TNote(160, 1, 24, 96, false));  // beyond the first 144 ticks
    owner.song.SetPhrase(8, std::move(stored));
    OpenActive(8);
    owner.dialogs.Answer(TModalResult::Cancel);
    // Cancelling the question keeps 4/4 and records nothing.
    Pick(Pane().CmbTimes, QStringLiteral("3/4"));
    EXPECT_EQ(LastMessage(), std::make_pair(std::string("小節が縮小した結果削除される音符かＣＣがあります。実行してよろしいですか？"),
                                            std::string("拍子変更")));
    EXPECT_EQ(Text(Pane().CmbTimes->currentText()), "4/4");
    EXPECT_EQ(editor->History().Count(), 0);

    // A longer measure keeps every note: no question.
    Pick(Pane().CmbTimes, QStringLiteral("5/4"));
    EXPECT_EQ(Phrase().GetNumerator(), 5);
    EXPECT_EQ(editor->History().UndoName(), "拍子変更");
    EXPECT_EQ(owner.dialogs.Requests().size(), 1u);
}

TEST_F(PropertyPaneTest, ToneSelectionRecordsTheToneAndRestoresThePortsTone) {
    OpenActive(0);
    // The queued choice returns a tone name, program 40, bank LSB 1 and bank MSB 2 when the dialog
    // is confirmed.
    owner.toneAnswer = TToneChoice{"Violin", 40, 1, 2};
    QTest::mouseClick(Pane().BtnProgramSelect, Qt::LeftButton);
    ASSERT_EQ(owner.toneDialogShown.size(), 1u);
    // The dialog is opened with the phrase's current tone.
    EXPECT_EQ(owner.toneDialogShown[0].toneName, "Acoustic Grand Piano");
    EXPECT_EQ(Phrase().GetProgramNumber(), 40);
    EXPECT_EQ(Phrase().GetBankLSB(), 1);
    EXPECT_EQ(Phrase().GetBankMSB(), 2);
    EXPECT_EQ(Text(Pane().LblToneName->text()), "Violin");
    EXPECT_EQ(editor->History().UndoName(), "音色変更");
    std::vector<TRecordedMsg> sent = owner.recorder->Messages();
    ASSERT_EQ(sent.size(), 3u);
    // Sent in MIDI order: bank select MSB (controller 0) value 2, bank select LSB (controller 32)
    // value 1, then program change 40.
    EXPECT_EQ(sent[0].bytes, (std::vector<uint8_t>{0xB0, 0, 2}));
    EXPECT_EQ(sent[1].bytes, (std::vector<uint8_t>{0xB0, 32, 1}));
    EXPECT_EQ(sent[2].bytes, (std::vector<uint8_t>{0xC0, 40}));

    // Cancelled: nothing recorded, the phrase's tone is sent again all the same.
    owner.toneAnswer.reset();
    QTest::mouseClick(Pane().BtnProgramSelect, Qt::LeftButton);
    EXPECT_EQ(editor->History().Count(), 1);
    EXPECT_EQ(owner.recorder->Messages().size(), 6u);
}
