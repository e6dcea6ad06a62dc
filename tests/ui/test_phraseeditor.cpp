// The phrase editor window: opening, caption, layout, menus and their settings, the Edit menu,
// write back and closing, window-level keys, wheel and scroll bars, import and export.
#include <QClipboard>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QFile>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QWheelEvent>
#include <cerrno>
#include <cstring>

#include "FifoWatchdog.h"
#include "PhraseDump.h"
#include "PhraseEditorFixture.h"
#include "model/Globalvalue.h"
#include "model/Tphrase.h"
#include "model/Tphrasefile.h"
#include "model/Tphrasetext.h"
#include "ui/phrase_editor/pianoroll/Tpepianorollgeometry.h"

namespace {

// Collects the item texts in list order. An empty combo box gives an empty list.
QStringList ItemTexts(const QComboBox* combo) {
    QStringList texts;
    for (int i = 0; i < combo->count(); ++i) texts << combo->itemText(i);
    return texts;
}

// Converts to a UTF-8 std::string so that gtest can compare the result directly with the string
// literals and print them on failure.
std::string Text(const QString& s) { return s.toStdString(); }

}  // namespace

// ---- opening ----

TEST_F(PhraseEditorTest, OpeningAnEmptyRhythmNumberMakesADefaultRhythmPhrase) {
    // As the assertions show, number 1005 is captioned R05 and its default name carries 05. By
    // comparison, 2003 gives S03 and 5 gives 05.
    editor->Open(1005);
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(Phrase().GetType(), TPhrase::TypeRhythm);
    EXPECT_EQ(Phrase().GetName(), "リズム(05)");
    EXPECT_EQ(Text(editor->windowTitle()), "フレーズエディタ[R05.リズム(05)]");
    EXPECT_TRUE(Phrase().GetRhythmTones() == owner.session.RhythmSet());
    // This check guards the one before it. Two rhythm sets that were never loaded would also
    // compare equal, which would make the equality check pass for the wrong reason.
    EXPECT_NE(owner.session.RhythmSet().getTone(0).noteNumber, -1) << "the default rhythm set was not loaded";
    EXPECT_EQ(ItemTexts(editor->CmbCCSelect), (QStringList{"エクスプレッション", "パンポット"}));
    EXPECT_FALSE(Phrase().IsModified());
    // The scale and chord background items are hidden for a rhythm phrase. A sequence phrase shows
    // them.
    EXPECT_FALSE(editor->MitScaleBG->isVisible());
    EXPECT_FALSE(editor->MitChordBG->isVisible());

    TPEPropertyPane& pane = Pane();
    // For a rhythm phrase, every pitch, scale, chord, tone and bend control is disabled. The
    // object name printed on a failure shows which control was left enabled.
    for (QWidget* melodic : std::initializer_list<QWidget*>{
             pane.CmbMode, pane.CmbOctave, pane.CmbChdCngNoteDiv, pane.CmbScaleKey, pane.CmbScaleSelect,
             pane.CmbChordKey, pane.CmbChordSelect, pane.BtnProgramSelect, pane.CmbModuration,
             pane.CmbHarmonicContent, pane.CmbBrightness, pane.CmbAttackTime, pane.CmbReleaseTime,
             pane.CmbPitchBendSense, pane.CmbPitchBend, pane.CmbMonophonic, pane.CmbPortamento,
             pane.CmbPortamentoTime})
        EXPECT_FALSE(melodic->isEnabled()) << Text(melodic->objectName());
    // The name, length, loop, tempo and common mix controls stay usable for a rhythm phrase.
    for (QWidget* kept : std::initializer_list<QWidget*>{pane.EdtName, pane.CmbTimes, pane.CmbMeasureCnt, pane.CmbLoop,
                                                         pane.CmbTempo, pane.CmbInitializing, pane.CmbVolume,
                                                         pane.CmbExpression, pane.CmbPanpot, pane.CmbReverb,
                                                         pane.CmbChorus})
        EXPECT_TRUE(kept->isEnabled()) << Text(kept->objectName());
}

TEST_F(PhraseEditorTest, OpeningASequencerTrackPhraseOffersEveryKindAndTheBackgrounds) {
    // The name is set on the song's own phrase before opening, so the caption shows it.
    owner.song.GetPhrase(2003)->SetName("ベース");
    editor->Open(2003);
    EXPECT_EQ(Text(editor->windowTitle()), "フレーズエディタ[S03.ベース]");
    // A sequence phrase offers six control-change kinds. A rhythm phrase offers two and a library
    // phrase five, as the tests further down check.
    EXPECT_EQ(ItemTexts(editor->CmbCCSelect), (QStringList{"エクスプレッション", "パンポット", "モジュレーション",
                                                           "ブライトネス", "ピッチベンド", "テンポ"}));
    EXPECT_TRUE(editor->MitScaleBG->isVisible());
    EXPECT_TRUE(editor->MitChordBG->isVisible());
    EXPECT_TRUE(editor->MitScaleBG->isChecked());

    TPEPropertyPane& pane = Pane();
    // The length, mode, scale, chord and tempo of a sequence phrase are fixed by the song, so
    // those controls are disabled. The initial-setting controls stay enabled.
    for (QWidget* fixed : std::initializer_list<QWidget*>{pane.CmbTimes, pane.CmbMeasureCnt, pane.CmbMode,
                                                          pane.CmbOctave, pane.CmbLoop, pane.CmbChdCngNoteDiv,
                                                          pane.CmbScaleKey, pane.CmbScaleSelect, pane.CmbChordKey,
                                                          pane.CmbChordSelect, pane.CmbTempo})
        EXPECT_FALSE(fixed->isEnabled()) << Text(fixed->objectName());
    for (QWidget* initial : std::initializer_list<QWidget*>{pane.CmbVolume, pane.CmbPanpot, pane.CmbPitchBend,
                                                            pane.CmbMonophonic, pane.BtnProgramSelect})
        EXPECT_TRUE(initial->isEnabled()) << Text(initial->objectName());

    // 128 rows with row 72 at the top: the bar stands at 128 - 72; the song is 64 eighths long.
    EXPECT_EQ(editor->ScbPianoRollV->value(), 56);
    EXPECT_TRUE(editor->ScbPianoRollV->isVisible());
    // The maximum is 64 here, which is the song length given in the comment above.
    EXPECT_EQ(editor->ScbPianoRollH->maximum(), 64);
}

TEST_F(PhraseEditorTest, OpeningAStoredPhraseCopiesItAndNumbersTheCaption) {
    auto stored = std::make_unique<TPhrase>(&owner.song, TPhrase::TypePhrase);
    stored->SetName("A");
    stored->GetNoteTrack().Add(TNote(0, 3, 48, 96, false));
    owner.song.SetPhrase(5, std::move(stored));

    editor->Open(5);
    EXPECT_EQ(Text(editor->windowTitle()), "フレーズエディタ[05.A]");
    EXPECT_EQ(Phrase().GetNoteTrack().Count(), 1);
    // The editor works on a copy of the stored phrase, which is why the two addresses differ.
    EXPECT_NE(&Phrase(), owner.song.GetPhrase(5)) << "the editor works on its own copy";
    EXPECT_EQ(editor->ScbPianoRollH->maximum(), 2 * 8 - 1);
    // Both status panels start with their labels, with nothing yet after the slash.
    EXPECT_EQ(editor->StatusText(0), "ｷｰｶｰｿﾙ/");
    EXPECT_EQ(editor->StatusText(1), "ﾏｳｽｶｰｿﾙ/");

    // Opening another number while the editor is open replaces its phrase. Number 12 holds
    // nothing, so a default library phrase is made, with five control-change kinds.
    editor->Open(12);
    EXPECT_EQ(Text(editor->windowTitle()), "フレーズエディタ[12.フレーズ(12)]");
    EXPECT_EQ(editor->CmbCCSelect->count(), 5);
}

// ---- layout ----

TEST_F(PhraseEditorTest, LayoutPlacesThePanesByTheSettings) {
    editor->Open(0);
    // The client area has a fixed size, so every expected rectangle below can be written in terms
    // of cw, ch and the measured bar sizes.
    const int cw = editor->Client->width();
    const int ch = editor->Client->height();
    ASSERT_EQ(cw, TFrmPhraseEditor::kClientWidth);
    ASSERT_EQ(ch, TFrmPhraseEditor::kClientHeight);
    const int H = editor->StbStatus->height();
    const int V = editor->ScbPianoRollV->width();
    const int hBar = editor->ScbPianoRollH->height();

    // The property pane is 265 pixels wide and reaches down to the status bar.
    EXPECT_EQ(editor->ScrProperty->geometry(), QRect(0, 0, 265, ch - H));
    // The piano roll takes what is left to the right of the pane and above the 190-pixel
    // control-change area, the horizontal bar and the status bar. For example, with ch 600, hBar
    // 16 and H 20, its height is 600 - 16 - 190 - 20 = 374.
    EXPECT_EQ(editor->PnlPianoRoll->geometry(), QRect(265, 0, cw - V - 265, ch - hBar - 190 - H));
    // The paint box sits one pixel inside its panel on every side, so it is two pixels smaller in
    // each dimension.
    EXPECT_EQ(editor->PbxPianoRoll->geometry(), QRect(1, 1, cw - V - 265 - 2, ch - hBar - 190 - H - 2));
    EXPECT_EQ(editor->PnlCCRoll->geometry(), QRect(265, ch - hBar - 190 - H, cw - V - 265, 190));
    EXPECT_EQ(editor->PbxCCRoll->geometry().top(), 30);
    // The horizontal bar starts 130 pixels right of the property pane, so it is 130 pixels
    // narrower than the rolls.
    EXPECT_EQ(editor->ScbPianoRollH->geometry(), QRect(265 + 130, ch - H - hBar, cw - 265 - V - 130, hBar));
    EXPECT_EQ(editor->StbStatus->geometry(), QRect(0, ch - H, cw, H));
    EXPECT_EQ(editor->StbPanels[0]->width(), 380);

    // Hiding the property area and the control-change area gives the piano roll the room.
    editor->MitPropertyVisible->trigger();
    editor->MitCCVisible->trigger();
    EXPECT_FALSE(editor->ScrProperty->isVisible());
    EXPECT_FALSE(editor->PnlCCRoll->isVisible());
    EXPECT_FALSE(editor->MitPropertyVisible->isChecked());
    // With both areas hidden, the piano roll starts at the origin and gives up only the vertical
    // bar, the horizontal bar and the status bar.
    EXPECT_EQ(editor->PnlPianoRoll->geometry(), QRect(0, 0, cw - V, ch - hBar - H));
    EXPECT_EQ(editor->History().UndoName(), "コントロールチェンジ域非表示");

    // Two undos are needed, one for each toggle, to bring both areas back.
    editor->History().Undo();
    editor->History().Undo();
    EXPECT_TRUE(editor->ScrProperty->isVisible());
    EXPECT_TRUE(editor->MitCCVisible->isChecked());
}

TEST_F(PhraseEditorTest, TheVerticalBarFollowsTheRowsThatFitAndStoresTheTopRow) {
    editor->Open(2003);
    // The number of rows that fit is the piano roll's height, less 36, divided by the row height
    // at zoom 2. The bar can then reach 128 - rows. For example, a height of 360 and rows 10
    // pixels high give 36 rows and a maximum of 92.
    const int rows = (editor->Client->height() - editor->StbStatus->height() - 190 - editor->ScbPianoRollH->height() -
                      36) / PianoRollRowHeight(2);
    EXPECT_EQ(editor->ScbPianoRollV->maximum(), 128 - rows);

    editor->ScbPianoRollV->setValue(60);
    // The top row is 128 minus the bar value: 128 - 60 = 68. This is the same rule that gave 56
    // for row 72.
    EXPECT_EQ(Phrase().GetEDTopNoteNum(), 68);
    EXPECT_TRUE(Phrase().IsModified()) << "scrolling a sequence phrase marks it modified";
    EXPECT_EQ(editor->History().Count(), 0) << "scrolling is not recorded";

    // A library phrase of 16 rows fits: no bar.
    editor->Open(0);
    EXPECT_FALSE(editor->ScbPianoRollV->isVisible());
}

// ---- menus ----

TEST_F(PhraseEditorTest, MenuItemsHaveTheirCaptionsShortcutsAndTags) {
    // Each item carries the menu action's object name, its caption, its shortcut and the integer
    // tag held in its data.
    struct Item {
        const char* name;
        const char* caption;
        QKeySequence shortcut;
        int tag;
    };
    // An empty shortcut means the action has none. A tag of 0 also matches an action with no data,
    // because toInt on an empty QVariant gives 0.
    const Item items[] = {
        {"MitPEImport", "インポート(&I)...", {}, 0},
        {"MitPEExport", "エクスポート(&E)...", {}, 0},
        {"MitPEUpdate", "ソングへ反映(&U)", {}, 0},
        {"MitPEClose", "フレーズエディタを閉じる(&X)", {}, 0},
        {"MitUndo", "元に戻す(&U)", QKeySequence(Qt::CTRL | Qt::Key_Z), 0},
        {"MitRedo", "やり直し(&R)", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), 0},
        {"MitCut", "切り取り(&T)", QKeySequence(Qt::CTRL | Qt::Key_X), 0},
        {"MitCopy", "コピー(&C)", QKeySequence(Qt::CTRL | Qt::Key_C), 0},
        {"MitPaste", "貼り付け(&P)", QKeySequence(Qt::CTRL | Qt::Key_V), 0},
        {"MitSelectAll", "全てを選択(&L)", QKeySequence(Qt::CTRL | Qt::Key_A), 0},
        {"MitPlayFromStart", "最初から(&S)", QKeySequence(Qt::CTRL | Qt::Key_P), 0},
        {"MitPlayFromCursor", "キーカーソルの拍から(&K)", QKeySequence(Qt::CTRL | Qt::Key_L), 0},
        {"MitPropertyVisible", "プロパティ領域(&P)", {}, 0},
        {"MitCCVisible", "ｺﾝﾄﾛｰﾙﾁｪﾝｼﾞ領域(&C)", {}, 0},
        {"MitVZoomL", "大(&L)", {}, 3},
        {"MitVZoomM", "中(&M)", {}, 2},
        {"MitVZoomS", "小(&S)", {}, 1},
        {"MitHZoomL", "大(&L)", {}, 4},
        {"MitHZoomM", "中(&M)", {}, 2},
        {"MitHZoomS", "小(&S)", {}, 1},
        {"MitScaleBG", "スケール背景表示", {}, 0},
        {"MitChordBG", "コード背景表示", {}, 0},
        {"MitVLine12", "１６分(12tick)(&C)", {}, 12},
        {"MitVLine8", "３連１６分(8tick)(&V)", {}, 8},
        {"MitVLine6", "３２分(6tick)(&B)", {}, 6},
        {"MitPianoRollFitVL", "縦線に合わせる(&V)", {}, 0},
        {"MitCCRollFitVL", "縦線に合わせる(&V)", {}, 0},
        {"MitCCRollFitHL", "横線に合わせる(&H)", {}, 0},
        {"MitNoteVelocity8", "8 [127](&8)", {}, 8},
        {"MitNoteVelocity6", "6 [96](&6)", {}, 6},
        {"MitNoteVelocity1", "1 [16](&1)", {}, 1},
        {"MitCCTypeSingle", "単ＣＣ(&S)", {}, 0},
        {"MitCCTypeMulti", "連続ＣＣ(&M)", {}, 1},
        {"MitCCInterval1", "1(&1)", {}, 1},
        {"MitCCInterval4", "4(&4)", {}, 4},
        {"PomPianoRollDelete", "音符削除(&D)", {}, 0},
        {"PomCCRollNew", "新規ＣＣ(&N)", {}, 0},
    };
    for (const Item& item : items) {
        auto* action = editor->findChild<QAction*>(item.name);
        // ASSERT stops the test when an action is missing, so the checks below never dereference
        // null.
        ASSERT_NE(action, nullptr) << item.name;
        EXPECT_EQ(Text(action->text()), item.caption) << item.name;
        EXPECT_EQ(action->shortcut(), item.shortcut) << item.name;
        EXPECT_EQ(action->data().toInt(), item.tag) << item.name;
    }
    // The seven top-level menus have to appear in exactly this order on the menu bar.
    const char* menus[] = {"ファイル(&F)", "編集(&E)", "テスト演奏(&P)", "表示(&V)", "グリッド(&G)", "新規音符(&N)",
                           "新規ＣＣ(&C)"};
    const QList<QAction*> bar = editor->MainMenu1->actions();
    ASSERT_EQ(bar.size(), 7);
    for (int i = 0; i < 7; ++i) EXPECT_EQ(Text(bar[i]->text()), menus[i]);

    const char* noteLengths[] = {"全音符 [192](&Z)",         "２分音符 [96](&X)",       "４分音符 [48](&C)",
                                 "８分音符 [24](&V)",        "１６分音符 [12](&B)",     "３２分音符 [6](&N)",
                                 "６４分音符 [3](&M)",       "付点２分音符 [144](&A)",  "付点４分音符 [72](&S)",
                                 "付点８分音符 [36](&D)",    "付点１６分音符 [18](&F)", "付点３２分音符 [9](&G)",
                                 "３連８分音符 [16](&Q)",    "３連１６分音符 [8](&W)",  "３連３２分音符 [4](&E)"};
    // Note-length and control-change-length items share the same tags, taken from
    // kNoteLengthPresets. Only their captions differ, as the two checks after the loop show.
    for (int i = 0; i < 15; ++i) {
        EXPECT_EQ(Text(editor->MitNoteLength[i]->text()), noteLengths[i]);
        EXPECT_EQ(editor->MitNoteLength[i]->data().toInt(), kNoteLengthPresets[i]);
        EXPECT_EQ(editor->MitCCLength[i]->data().toInt(), kNoteLengthPresets[i]);
    }
    EXPECT_EQ(Text(editor->MitCCLength[0]->text()), "全音符長 [192](&Z)");
    EXPECT_EQ(Text(editor->MitCCLength[4]->text()), "１６分音符長 [12](&B)");

    // Popup items start disabled, before anything has been selected.
    for (QAction* popupItem : editor->PomPianoRollItems) EXPECT_FALSE(popupItem->isEnabled());
    for (QAction* popupItem : editor->PomCCRollItems) EXPECT_FALSE(popupItem->isEnabled());
}

TEST_F(PhraseEditorTest, ChoosingASettingItemChecksItAndStoresTheSetting) {
    editor->Open(0);
    struct Case {
        QAction* item;
        int index;
        int value;
        const char* name;
        bool checked;
    };
    // Switching to the continuous type enables the length and interval submenus, which the single
    // type disables.
    editor->MitCCTypeMulti->trigger();
    EXPECT_TRUE(editor->MitCCTypeMulti->isChecked());
    EXPECT_FALSE(editor->MitCCTypeSingle->isChecked());
    EXPECT_TRUE(editor->MitCCLengthMenu->menuAction()->isEnabled());
    EXPECT_TRUE(editor->MitCCIntervalMenu->menuAction()->isEnabled());

    // Each trigger stores the item's tag at the given property index and records a command under
    // the given name. The two fit items start checked, so triggering them turns them off and
    // stores 0.
    const Case cases[] = {
        {editor->MitNoteLength[0], TPhrase::EDIdxNewNoteLength, 192, "新規音符長さ変更", true},
        {editor->MitNoteLength[7], TPhrase::EDIdxNewNoteLength, 144, "新規音符長さ変更", true},
        {editor->MitCCLength[0], TPhrase::EDIdxNewCCLength, 192, "新規ＣＣ長さ変更", true},
        {editor->MitCCLength[7], TPhrase::EDIdxNewCCLength, 144, "新規ＣＣ長さ変更", true},
        {editor->MitNoteVelocity[0], TPhrase::EDIdxNewNoteVelosity, 8, "新規音符強度変更", true},
        {editor->MitCCInterval[3], TPhrase::EDIdxNewCCInterval, 4, "新規ＣＣ間隔変更", true},
        {editor->MitVZoom[0], TPhrase::EDIdxPianoRollVZoom, 3, "ピアノロール縦倍率変更", true},
        {editor->MitHZoom[0], TPhrase::EDIdxPianoRollHZoom, 4, "ピアノロール横倍率変更", true},
        {editor->MitVLine[2], TPhrase::EDIdxVLineInterval, 6, "ピアノロール縦線間隔変更", true},
        {editor->MitPianoRollFitVL, TPhrase::EDIdxPianoRollFitVL, 0, "ピアノロール縦線に合わせる 解除", false},
        {editor->MitCCRollFitHL, TPhrase::EDIdxCCRollFitHL, 0, "ＣＣロール横線に合わせる 解除", false},
    };
    // The cases run in order, so a later item of the same group unchecks an earlier one. The
    // checks after the loop rely on that order.
    for (const Case& c : cases) {
        c.item->trigger();
        EXPECT_EQ(Phrase().GetEDProperty(c.index), c.value) << c.name;
        EXPECT_EQ(editor->History().UndoName(), c.name);
        EXPECT_EQ(c.item->isChecked(), c.checked) << c.name;
    }
    // Exactly one item of a group is checked.
    EXPECT_TRUE(editor->MitNoteLength[7]->isChecked());
    EXPECT_FALSE(editor->MitNoteLength[0]->isChecked());
    EXPECT_TRUE(editor->MitCCLength[7]->isChecked());
    EXPECT_TRUE(editor->MitNoteVelocity[0]->isChecked());
    EXPECT_FALSE(editor->MitNoteVelocity[2]->isChecked());
    EXPECT_TRUE(editor->MitVZoom[0]->isChecked());
    EXPECT_FALSE(editor->MitVZoom[1]->isChecked());
    EXPECT_TRUE(Phrase().IsModified());

    // Back to the single type: length and interval are for continuous control changes only.
    editor->MitCCTypeSingle->trigger();
    EXPECT_FALSE(editor->MitCCLengthMenu->menuAction()->isEnabled());
    EXPECT_FALSE(editor->MitCCIntervalMenu->menuAction()->isEnabled());
}

TEST_F(PhraseEditorTest, AZoomThatNoItemCarriesChecksTheSmallestAndALengthNoneAtAll) {
    auto stored = std::make_unique<TPhrase>(&owner.song, TPhrase::TypePhrase);
    // A vertical zoom of 0 matches no item's tag, so the smallest zoom item is checked. A new note
    // length of 100 matches no preset, so no length item is checked at all.
    stored->SetEDProperty(TPhrase::EDIdxPianoRollVZoom, 0);
    stored->SetEDProperty(TPhrase::EDIdxNewNoteLength, 100);
    owner.song.SetPhrase(1, std::move(stored));
    editor->Open(1);
    EXPECT_TRUE(editor->MitVZoom[2]->isChecked());
    EXPECT_FALSE(editor->MitVZoom[0]->isChecked() || editor->MitVZoom[1]->isChecked());
    for (QAction* item : editor->MitNoteLength) EXPECT_FALSE(item->isChecked());
}

TEST_F(PhraseEditorTest, BackgroundItemsToggleWithoutARecordAndMarkTheSequenceModified) {
    // The scale background starts on for a sequence phrase, so the first trigger turns it off.
    // Nothing is recorded in the history, but the phrase is still marked modified.
    editor->Open(2000);
    editor->MitScaleBG->trigger();
    EXPECT_FALSE(Phrase().GetEDScaleBG());
    EXPECT_FALSE(editor->MitScaleBG->isChecked());
    EXPECT_TRUE(Phrase().IsModified());
    EXPECT_EQ(editor->History().Count(), 0);
    // The chord background is turned off, then the scale background is turned back on, so the two
    // flags end up opposite.
    editor->MitChordBG->trigger();
    editor->MitScaleBG->trigger();
    EXPECT_TRUE(Phrase().GetEDScaleBG());
    EXPECT_FALSE(Phrase().GetEDChordBG());
}

TEST_F(PhraseEditorTest, ChangingTheControlChangeKindIsUndoable) {
    editor->Open(2003);
    Pick(editor->CmbCCSelect, QStringLiteral("パンポット"));
    Pick(editor->CmbCCSelect, QStringLiteral("ピッチベンド"));
    EXPECT_EQ(Phrase().GetEDCCID(), 4);
    EXPECT_EQ(editor->History().UndoName(), "編集対象ＣＣ種別変更");

    // Undo restores both the combo box text and the stored id.
    editor->History().Undo();
    EXPECT_EQ(Text(editor->CmbCCSelect->currentText()), "パンポット");
    EXPECT_EQ(Phrase().GetEDCCID(), 1);
}

TEST_F(PhraseEditorTest, MenusThatOpenGiveTheFocusToThePianoRoll) {
    // OpenActive makes the window active, so focus changes take effect.
    OpenActive(0);
    Pane().CmbVolume->setFocus();
    // Opening the View menu moves the focus from the property pane to the piano roll's keyboard
    // combo box.
    emit editor->MitView->aboutToShow();
    EXPECT_EQ(editor->ActiveControl(), editor->CmbPianoRoll);

    // The write-back item is enabled only when the phrase is modified. The zoom change in between
    // is what modifies it.
    emit editor->MitFile->aboutToShow();
    EXPECT_FALSE(editor->MitPEUpdate->isEnabled());
    editor->MitVZoom[0]->trigger();
    emit editor->MitFile->aboutToShow();
    EXPECT_TRUE(editor->MitPEUpdate->isEnabled());
}

// ---- Edit menu ----

TEST_F(PhraseEditorTest, EditMenuNamesTheCommandsToUndoAndRedo) {
    OpenActive(0);
    // With an empty history, both items keep their plain captions and stay disabled.
    emit editor->MitEdit->aboutToShow();
    EXPECT_EQ(Text(editor->MitUndo->text()), "元に戻す(&U)");
    EXPECT_FALSE(editor->MitUndo->isEnabled());
    EXPECT_EQ(Text(editor->MitRedo->text()), "やり直す(&R)");
    EXPECT_FALSE(editor->MitRedo->isEnabled());

    // Once a command is recorded, the undo caption carries that command's name.
    editor->MitPropertyVisible->trigger();
    emit editor->MitEdit->aboutToShow();
    EXPECT_EQ(Text(editor->MitUndo->text()), "プロパティ域非表示を元に戻す(&U)");
    EXPECT_TRUE(editor->MitUndo->isEnabled());

    editor->MitUndo->trigger();
    EXPECT_TRUE(Phrase().GetEDPropertyVisible());
    emit editor->MitEdit->aboutToShow();
    EXPECT_EQ(Text(editor->MitRedo->text()), "プロパティ域非表示をやり直す(&R)");
    editor->MitRedo->trigger();
    EXPECT_FALSE(Phrase().GetEDPropertyVisible());
}

TEST_F(PhraseEditorTest, EditMenuStatesFollowTheActiveControlAndTheClipboard) {
    auto stored = std::make_unique<TPhrase>(&owner.song, TPhrase::TypePhrase);
    stored->GetNoteTrack().Add(TNote(0, 3, 48, 96, true));
    owner.song.SetPhrase(2, std::move(stored));
    OpenActive(2);
    QClipboard* clipboard = QApplication::clipboard();
    // Clipboard text in the editor's own note format: header lines, a section line and one note
    // line, each ending in CR LF.
    const QString notesText = "Quintavard\r\nPhraseEditor\r\nNotes\r\nNote 0,1,12,96\r\n";

    editor->SetActiveControl(editor->CmbPianoRoll);
    clipboard->setText(notesText);
    emit editor->MitEdit->aboutToShow();
    EXPECT_TRUE(editor->MitPaste->isEnabled());
    EXPECT_TRUE(editor->MitSelectAll->isEnabled());
    EXPECT_TRUE(editor->MitCut->isEnabled());
    // Clipboard text with a control-change header is not something the piano roll can paste.
    clipboard->setText("Quintavard\r\nPhraseEditor\r\nControlChanges0\r\n");
    emit editor->MitEdit->aboutToShow();
    EXPECT_FALSE(editor->MitPaste->isEnabled());

    // The control-change roll does accept that text. Its expression track is empty, however, so
    // there is nothing to select or copy.
    editor->SetActiveControl(editor->CmbCCRoll);
    emit editor->MitEdit->aboutToShow();
    EXPECT_TRUE(editor->MitPaste->isEnabled());
    EXPECT_FALSE(editor->MitSelectAll->isEnabled()) << "the expression track is empty";
    EXPECT_FALSE(editor->MitCopy->isEnabled());

    // A text field takes any text but the editor's own clipboard texts.
    QLineEdit* name = Pane().EdtName;
    // The clipboard still holds the editor's control-change text, which a text field refuses.
    // Selecting the name's text enables cut.
    editor->SetActiveControl(name);
    name->selectAll();
    emit editor->MitEdit->aboutToShow();
    EXPECT_FALSE(editor->MitPaste->isEnabled());
    EXPECT_TRUE(editor->MitCut->isEnabled());
    EXPECT_TRUE(editor->MitSelectAll->isEnabled());
    // Plain text enables paste in the field. With the selection removed, copy becomes disabled.
    clipboard->setText("abc");
    name->deselect();
    emit editor->MitEdit->aboutToShow();
    EXPECT_TRUE(editor->MitPaste->isEnabled());
    EXPECT_FALSE(editor->MitCopy->isEnabled());

    // Cut and paste act on the field.
    name->setText("xyz");
    name->selectAll();
    // Triggering a disabled action does nothing, so copy and paste are enabled by hand to make the
    // field act.
    editor->MitCopy->setEnabled(true);
    editor->MitCopy->trigger();
    EXPECT_EQ(Text(clipboard->text()), "xyz");
    name->setText("");
    editor->MitPaste->setEnabled(true);
    editor->MitPaste->trigger();
    EXPECT_EQ(Text(name->text()), "xyz");

    // A list-only combo box has nothing to cut or paste.
    editor->SetActiveControl(Pane().CmbMode);
    emit editor->MitEdit->aboutToShow();
    EXPECT_FALSE(editor->MitPaste->isEnabled());
    EXPECT_FALSE(editor->MitCut->isEnabled());
    // The tone button is no text control at all.
    editor->SetActiveControl(Pane().BtnProgramSelect);
    emit editor->MitEdit->aboutToShow();
    EXPECT_FALSE(editor->MitSelectAll->isEnabled());
}

TEST_F(PhraseEditorTest, CtrlZInATextFieldIsTheEditorsUndo) {
    OpenActive(0);
    editor->MitHZoom[0]->trigger();
    ASSERT_EQ(Phrase().GetEDPianoRollHZoom(), 4);
    Pane().CmbVolume->setFocus();
    // Ctrl+Z in the volume combo box runs the editor's undo and not the combo box's own text undo.
    // This brings the zoom back to 2 and empties the undo side of the history.
    QTest::keyClick(Pane().CmbVolume, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Phrase().GetEDPianoRollHZoom(), 2);
    EXPECT_FALSE(editor->History().CanUndo());
}

// ---- write back and closing ----

TEST_F(PhraseEditorTest, WriteBackRecordsThePhraseUpdateInTheSongsHistory) {
    // Number 5 holds nothing beforehand. Writing back stores the edited copy in the song and
    // records the update in the song's history, under a name that carries the number.
    editor->Open(5);
    editor->MitHZoom[0]->trigger();
    emit editor->MitFile->aboutToShow();
    editor->MitPEUpdate->trigger();
    EXPECT_EQ(owner.songHistory.UndoName(), "05番 フレーズの更新");
    ASSERT_NE(owner.song.GetPhrase(5), nullptr);
    EXPECT_EQ(owner.song.GetPhrase(5)->GetEDPianoRollHZoom(), 4);
    EXPECT_FALSE(Phrase().IsModified());
    EXPECT_TRUE(editor->History().CanUndo()) << "writing back keeps the editor's history";
}

TEST_F(PhraseEditorTest, ClosingAnUnmodifiedPhraseAsksNothing) {
    OpenActive(5);
    // Closing an unmodified phrase shows no dialog. The owner receives exactly one request to
    // close.
    editor->close();
    EXPECT_TRUE(owner.dialogs.Requests().empty());
    EXPECT_FALSE(editor->isVisible());
    EXPECT_EQ(owner.closeProgramRequests, 1);
}

TEST_F(PhraseEditorTest, CloseQueryCancelKeepsTheEditorOpenAndModified) {
    OpenActive(5);
    editor->MitHZoom[0]->trigger();
    // Cancel at the close question keeps everything as it was: the window stays open, the phrase
    // stays modified, the editor's history is kept and the song's history is untouched.
    owner.dialogs.Answer(TModalResult::Cancel);
    editor->close();
    ASSERT_EQ(owner.dialogs.Requests().size(), 1u);
    const ScriptedRequest& question = owner.dialogs.Requests()[0];
    EXPECT_EQ(question.text, "フレーズが更新されていますが、ソングに反映しますか？");
    EXPECT_EQ(question.caption, "終了");
    EXPECT_EQ(question.buttons, TMsgButtons::YesNoCancel);
    EXPECT_EQ(question.defaultButton, TModalResult::Cancel);
    EXPECT_TRUE(editor->isVisible());
    EXPECT_TRUE(Phrase().IsModified());
    EXPECT_EQ(editor->History().Count(), 1);
    EXPECT_EQ(owner.closeProgramRequests, 0);
    EXPECT_EQ(owner.songHistory.Count(), 0);
}

TEST_F(PhraseEditorTest, CloseQueryNoLeavesTheSongUnchanged) {
    OpenActive(5);
    editor->MitHZoom[0]->trigger();
    // Answering No closes the editor without writing back, so slot 5 stays empty and the editor's
    // history is cleared.
    owner.dialogs.Answer(TModalResult::No);
    editor->MitPEClose->trigger();
    EXPECT_FALSE(editor->isVisible());
    EXPECT_EQ(owner.song.GetPhrase(5), nullptr);
    EXPECT_EQ(owner.songHistory.Count(), 0);
    EXPECT_EQ(editor->History().Count(), 0) << "a closed editor keeps no undo state";
    EXPECT_EQ(owner.closeProgramRequests, 0) << "the menu item closes only the editor";
}

TEST_F(PhraseEditorTest, CloseQueryYesWritesThePhraseBack) {
    OpenActive(5);
    editor->MitHZoom[0]->trigger();
    // Bar value 0 puts the top row at the roll height, following the same rule as 128 - 60 = 68.
    // The stored phrase keeps that top row.
    editor->ScbPianoRollV->setValue(0);
    owner.dialogs.Answer(TModalResult::Yes);
    editor->MitPEClose->trigger();
    EXPECT_FALSE(editor->isVisible());
    EXPECT_EQ(owner.songHistory.UndoName(), "05番 フレーズの更新");
    const TPhrase* stored = owner.song.GetPhrase(5);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->GetEDPianoRollHZoom(), 4);
    EXPECT_EQ(stored->GetEDTopNoteNum(), stored->GetRollHeight());

    // Opened again, the editor starts with an empty history; the song keeps its command.
    editor->Open(5);
    EXPECT_EQ(editor->History().Count(), 0);
    EXPECT_EQ(owner.songHistory.Count(), 1);
    EXPECT_EQ(Phrase().GetEDPianoRollHZoom(), 4);
}

TEST_F(PhraseEditorTest, ClosingAppliesTextTypedButNotYetLeft) {
    OpenActive(5);
    QComboBox* expression = Pane().CmbExpression;
    expression->setFocus();
    // The typed value is not applied until focus leaves the field. Closing applies it first, which
    // makes the phrase modified, so the close question is asked.
    expression->lineEdit()->setText("100");
    owner.dialogs.Answer(TModalResult::No);
    editor->MitPEClose->trigger();
    EXPECT_EQ(owner.dialogs.Messages().size(), 1u) << "the typed value made the phrase modified";
    EXPECT_FALSE(editor->isVisible());
}

// ---- window-level keys, wheel, scroll bars, timer ----

TEST_F(PhraseEditorTest, EnterMovesOnAndEscapeGivesUpTypedText) {
    OpenActive(0);
    Pane().EdtName->setFocus();
    // Return moves the focus to the next control, from the name field to the times box.
    QTest::keyClick(Pane().EdtName, Qt::Key_Return);
    EXPECT_EQ(editor->ActiveControl(), Pane().CmbTimes);

    Pane().CmbTempo->setFocus();
    Pane().CmbTempo->lineEdit()->setText("99");
    // Escape restores the stored tempo of 120 and keeps the focus on the tempo box. Nothing is
    // recorded.
    QTest::keyClick(Pane().CmbTempo, Qt::Key_Escape);
    EXPECT_EQ(Text(Pane().CmbTempo->currentText()), "120");
    EXPECT_EQ(editor->ActiveControl(), Pane().CmbTempo);
    EXPECT_EQ(editor->History().Count(), 0);
}

TEST_F(PhraseEditorTest, TheWindowForwardsWheelTimerAndScrollingToTheRolls) {
    auto piano = std::make_unique<RecordingRoll>();
    auto cc = std::make_unique<RecordingRoll>();
    RecordingRoll* pianoRoll = piano.get();
    RecordingRoll* ccRoll = cc.get();
    // The rolls are attached before opening, so Open resets them and sizes them to their paint
    // boxes.
    editor->AttachPianoRoll(std::move(piano));
    editor->AttachCCRoll(std::move(cc));
    OpenActive(2001);
    EXPECT_TRUE(pianoRoll->Called("Reset"));
    EXPECT_EQ(pianoRoll->size, editor->PbxPianoRoll->size());
    EXPECT_EQ(ccRoll->size, editor->PbxCCRoll->size());

    // Builds a vertical wheel event at the centre of the widget and sends it there directly. It
    // returns whether the event was accepted.
    const auto wheelAt = [this](QWidget* over, int delta) {
        const QPoint local = over->rect().center();
        QWheelEvent wheel(QPointF(local), QPointF(over->mapToGlobal(local)), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        return QApplication::sendEvent(over, &wheel);
    };
    wheelAt(editor->PbxPianoRoll, -120);
    EXPECT_TRUE(pianoRoll->Called("Wheel -120"));
    wheelAt(editor->PbxCCRoll, 120);
    EXPECT_TRUE(ccRoll->Called("Wheel 120"));
    // Over the property pane the wheel is taken and goes nowhere: the volume stays as it was.
    const int volumeIndex = Pane().CmbVolume->currentIndex();
    EXPECT_TRUE(wheelAt(Pane().CmbVolume, -120));
    EXPECT_EQ(Pane().CmbVolume->currentIndex(), volumeIndex);

    // A single scroll call reaches both rolls.
    editor->SetHorizontalScroll(7);
    EXPECT_TRUE(pianoRoll->Called("SetScroll 7"));
    EXPECT_TRUE(ccRoll->Called("SetScroll 7"));

    Pick(editor->CmbCCSelect, 3);
    EXPECT_TRUE(ccRoll->Called("SetCCKind 3"));

    // The log is cleared so that the timer step found afterwards must have come during the 250 ms
    // wait.
    pianoRoll->calls.clear();
    QTest::qWait(250);
    EXPECT_TRUE(pianoRoll->Called("TimerStep"));
    EXPECT_TRUE(ccRoll->Called("TimerStep"));

    // A drag that leaves the paint box reaches the roll in its own coordinates.
    pianoRoll->dragging = true;
    // The point is given in client coordinates, 50 and 40 pixels past the panel's corner. The roll
    // receives 49,39 because its paint box sits one pixel inside the panel.
    const QPoint at(editor->PnlPianoRoll->x() + 50, editor->PnlPianoRoll->y() + 40);
    QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(editor->Client->mapToGlobal(at)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(editor->Client, &move);
    EXPECT_TRUE(pianoRoll->Called("DragMove 49,39"));
    QMouseEvent up(QEvent::MouseButtonRelease, QPointF(at), QPointF(editor->Client->mapToGlobal(at)), Qt::LeftButton,
                   Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(editor->Client, &up);
    EXPECT_TRUE(pianoRoll->Called("DragRelease"));

    // Play from the key cursor goes to the roll whose keyboard combo box is active.
    editor->SetActiveControl(editor->CmbCCRoll);
    editor->MitPlayFromCursor->trigger();
    EXPECT_TRUE(ccRoll->Called("PlayFromCursor"));
    EXPECT_FALSE(pianoRoll->Called("PlayFromCursor"));
    editor->SetActiveControl(editor->CmbPianoRoll);
    emit editor->MitEdit->aboutToShow();
    // Select-all is enabled by hand, because a disabled action does not trigger.
    editor->MitSelectAll->setEnabled(true);
    editor->MitSelectAll->trigger();
    EXPECT_TRUE(pianoRoll->Called("SelectAll"));
}

TEST_F(PhraseEditorTest, PlayFromTheStartHandsThePhraseToTheTestPlayWindow) {
    // The test-play request carries the editor's working phrase itself and a start tick of 0.
    editor->Open(0);
    editor->MitPlayFromStart->trigger();
    ASSERT_EQ(owner.testPlays.size(), 1u);
    EXPECT_EQ(owner.testPlays[0].phrase, &Phrase());
    EXPECT_EQ(owner.testPlays[0].startTick, 0);
}

// ---- export and import ----

class PhraseEditorFileTest : public PhraseEditorTest {
protected:
    // Joins the temporary folder and the given name into a single path.
    std::string PathOf(const char* name) { return (dir.path() + "/" + name).toStdString(); }
    QTemporaryDir dir;
};

TEST_F(PhraseEditorFileTest, ExportThenImportGivesTheSamePhrase) {
    ASSERT_TRUE(dir.isValid());
    auto stored = std::make_unique<TPhrase>(&owner.song, TPhrase::TypePhrase);
    stored->SetName("書き出し");
    stored->SetTempo(140);
    stored->SetPanpot(-10);
    stored->GetNoteTrack().Add(TNote(24, 5, 36, 80, false));
    stored->GetNoteTrack().Add(TNote(96, 2, 12, 127, false));
    owner.song.SetPhrase(3, std::move(stored));
    OpenActive(3);
    const std::string path = PathOf("phrase.QVPhrase");

    // The scripted path answers the save dialog. The recorded request shows the caption, filter,
    // default extension and empty file name that export asked for.
    owner.dialogs.AnswerFile(path);
    editor->MitPEExport->trigger();
    ASSERT_EQ(owner.dialogs.Requests().size(), 1u);
    const ScriptedRequest& save = owner.dialogs.Requests()[0];
    EXPECT_EQ(save.kind, ScriptedRequest::Kind::SaveFile);
    EXPECT_EQ(save.caption, "フレーズの保存");
    EXPECT_EQ(save.file.filter, "クインタバード フレーズ(*.QVPhrase)|*.QVPhrase");
    EXPECT_EQ(save.file.defaultExt, "QVPhrase");
    EXPECT_EQ(save.file.fileName, "");
    ASSERT_TRUE(QFile::exists(QString::fromStdString(path)));
    const std::string exported = Phrase2Text(Phrase());

    // Change the phrase, then read the file back.
    Pane().CmbTempo->setFocus();
    Pick(Pane().CmbTempo, QStringLiteral("80"));
    Phrase().GetNoteTrack().Clear();
    ASSERT_NE(Phrase2Text(Phrase()), exported);
    owner.dialogs.AnswerFile(path);
    editor->MitPEImport->trigger();
    const ScriptedRequest& open = owner.dialogs.Requests().back();
    EXPECT_EQ(open.kind, ScriptedRequest::Kind::OpenFile);
    EXPECT_EQ(open.caption, "フレーズの読み込み");
    EXPECT_EQ(Phrase2Text(Phrase()), exported);
    EXPECT_EQ(Phrase().GetNoteTrack().Count(), 2);
    // After the import, the tempo combo box shows the imported 140 again.
    EXPECT_EQ(Text(Pane().CmbTempo->currentText()), "140");
    EXPECT_TRUE(Phrase().IsModified());

    // The port plays the imported tone: bank MSB, bank LSB, program on channel 1.
    const std::vector<TRecordedMsg> sent = owner.recorder->Messages();
    // Exactly three messages are sent, one for each step of the tone.
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0].bytes, (std::vector<uint8_t>{0xB0, 0, 0}));
    EXPECT_EQ(sent[1].bytes, (std::vector<uint8_t>{0xB0, 32, 0}));
    EXPECT_EQ(sent[2].bytes, (std::vector<uint8_t>{0xC0, 0}));
}

TEST_F(PhraseEditorFileTest, ExportAsksBeforeOverwritingAndNamesTheKindOfPhrase) {
    ASSERT_TRUE(dir.isValid());
    OpenActive(1001);
    const std::string path = PathOf("kit.QVRhythm");
    QFile existing(QString::fromStdString(path));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("old");
    existing.close();

    // The path answers the save dialog, and Cancel answers the overwrite question that follows, so
    // the old contents stay.
    owner.dialogs.AnswerFile(path).Answer(TModalResult::Cancel);
    editor->MitPEExport->trigger();
    ASSERT_EQ(owner.dialogs.Requests().size(), 2u);
    // A rhythm phrase is saved under its own caption, filter and extension.
    EXPECT_EQ(owner.dialogs.Requests()[0].caption, "リズムの保存");
    EXPECT_EQ(owner.dialogs.Requests()[0].file.filter, "クインタバード リズム(*.QVRhythm)|*.QVRhythm");
    const ScriptedRequest& overwrite = owner.dialogs.Requests()[1];
    EXPECT_EQ(overwrite.text, "同名のファイルが存在しますが、上書きしてよろしいですか？");
    EXPECT_EQ(overwrite.caption, "上書き確認");
    EXPECT_EQ(overwrite.buttons, TMsgButtons::OkCancel);
    EXPECT_EQ(overwrite.defaultButton, TModalResult::Cancel);
    QFile check(QString::fromStdString(path));
    ASSERT_TRUE(check.open(QIODevice::ReadOnly));
    EXPECT_EQ(check.readAll(), QByteArray("old"));
    check.close();

    // With Ok, the file is overwritten. The check handle is reopened to read the new header.
    owner.dialogs.AnswerFile(path).Answer(TModalResult::Ok);
    editor->MitPEExport->trigger();
    ASSERT_TRUE(check.open(QIODevice::ReadOnly));
    EXPECT_TRUE(check.readAll().startsWith("Quintavard 001\r\nPhraseEditor\r\nBeginPhrase\r\n"));
}

TEST_F(PhraseEditorFileTest, AnUnwritableExportPathIsReported) {
    OpenActive(0);
    const std::string path = "/nonexistent-folder-of-quintavard/phrase.QVPhrase";
    owner.dialogs.AnswerFile(path).Answer(TModalResult::Ok);
    editor->MitPEExport->trigger();
    const auto messages = owner.dialogs.Messages();
    ASSERT_EQ(messages.size(), 1u);
    // The message gives the path in brackets, then CR LF, then the reason.
    EXPECT_EQ(messages[0].first, "[" + path + "]に書き込めませんでした。\r\n" + std::string("フォルダがありません"));
    EXPECT_EQ(messages[0].second, "エラー");
}

TEST_F(PhraseEditorFileTest, ImportReportsAMissingFileAndAWrongFormatAndKeepsThePhrase) {
    ASSERT_TRUE(dir.isValid());
    OpenActive(2002);
    const std::string before = Phrase2Text(Phrase());
    owner.dialogs.AnswerFile(PathOf("none.QVSequence")).Answer(TModalResult::Ok);
    editor->MitPEImport->trigger();
    // A sequence phrase is read under its own caption.
    EXPECT_EQ(owner.dialogs.Requests()[0].caption, "シーケンスの読み込み");
    EXPECT_EQ(owner.dialogs.Messages().back(),
              (std::pair<std::string, std::string>{"指定したファイルはありません", "エラー"}));

    const std::string wrong = PathOf("song.QVSequence");
    QFile file(QString::fromStdString(wrong));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The file's header names a different editor, so it is refused as the wrong format.
    file.write("Quintavard 001\r\nSongEditor\r\n");
    file.close();
    owner.dialogs.AnswerFile(wrong).Answer(TModalResult::Ok);
    editor->MitPEImport->trigger();
    EXPECT_EQ(owner.dialogs.Messages().back(),
              (std::pair<std::string, std::string>{"ファイル形式が異なります", "エラー"}));

    // A FIFO is refused at once; the import does not wait for a writer.
    const FifoWatchdog fifo(PathOf("fifo.QVSequence"));
    ASSERT_TRUE(fifo.Made());
    owner.dialogs.AnswerFile(fifo.Path()).Answer(TModalResult::Ok);
    editor->MitPEImport->trigger();
    EXPECT_EQ(owner.dialogs.Messages().back(),
              (std::pair<std::string, std::string>{"[fifo.QVSequence]が読めませんでした。", "エラー"}));
    EXPECT_FALSE(fifo.Released()) << "the import waited on the FIFO";
    // None of the three failed imports changed the phrase or marked it modified.
    EXPECT_EQ(Phrase2Text(Phrase()), before);
    EXPECT_FALSE(Phrase().IsModified());
}

TEST_F(PhraseEditorFileTest, ImportIsOneCommandThatUndoesAndRedoesAmongEarlierEdits) {
    ASSERT_TRUE(dir.isValid());
    // The file holds a rhythm phrase: importing it changes the type, the tracks and the settings.
    TPhrase rhythm(&owner.song, TPhrase::TypeRhythm);
    rhythm.SetName("読込リズム");
    rhythm.SetRhythmTones(owner.session.RhythmSet());
    rhythm.SetEDPianoRollHZoom(1);
    rhythm.GetNoteTrack().Add(TNote(12, 3, 12, 100, false));
    // The file's phrase differs from the open one in its type, its tracks and its settings, so
    // undoing the import has all three to restore.
    rhythm.GetCCTrack(1).Add(TCCMoment(1, 0, -64, false, 96, 63, 2));
    const std::string path = PathOf("kit.QVRhythm");
    // WritePhraseFile returns an empty optional when the write succeeds.
    ASSERT_FALSE(WritePhraseFile(path, rhythm).has_value());

    auto stored = std::make_unique<TPhrase>(&owner.song, TPhrase::TypePhrase);
    stored->SetName("元");
    ASSERT_FALSE(stored->SetMeasureCnt(4, false));
    stored->GetNoteTrack().Add(TNote(0, 5, 48, 96, false));
    stored->GetNoteTrack().Add(TNote(3 * 192 + 48, 7, 24, 80, false));  // cut by the measure count
    stored->GetCCTrack(0).Add(TCCMoment(0, 2 * 192, 90, false, 12, 0, 1));
    owner.song.SetPhrase(4, std::move(stored));
    OpenActive(4);

    // Three edits of different kinds, then the import; the phrase after each is the state of that
    // history position.
    std::vector<std::string> states{DumpPhrase(Phrase())};
    TypeAndLeave(Pane().EdtName, "改名");
    states.push_back(DumpPhrase(Phrase()));
    // Cutting to two measures drops a note and raises a question. Ok goes on with the change.
    owner.dialogs.Answer(TModalResult::Ok);  // notes are lost: go on
    Pane().CmbMeasureCnt->setFocus();
    Pick(Pane().CmbMeasureCnt, QStringLiteral("2"));
    states.push_back(DumpPhrase(Phrase()));
    editor->MitNoteLength[7]->trigger();
    states.push_back(DumpPhrase(Phrase()));
    owner.dialogs.AnswerFile(path);
    editor->MitPEImport->trigger();
    states.push_back(DumpPhrase(Phrase()));

    // Four commands in all: the rename, the measure count, the note length and the import as one.
    ASSERT_EQ(editor->History().Count(), 4);
    for (size_t i = 1; i < states.size(); ++i) EXPECT_NE(states[i], states[i - 1]) << "step " << i;
    EXPECT_EQ(Phrase2Text(Phrase()), Phrase2Text(rhythm));
    EXPECT_TRUE(Phrase().IsModified());
    EXPECT_EQ(Text(editor->windowTitle()), "フレーズエディタ[04.読込リズム]");
    EXPECT_EQ(editor->CmbCCSelect->count(), 2) << "a rhythm phrase offers two kinds";
    emit editor->MitEdit->aboutToShow();
    EXPECT_EQ(Text(editor->MitUndo->text()), "インポートを元に戻す(&U)");

    // Undoing from position 3 down to 0 gives back each snapshot in turn. The first undo removes
    // the import, which brings back the caption and the five kinds.
    for (int i = 3; i >= 0; --i) {
        emit editor->MitEdit->aboutToShow();
        editor->MitUndo->trigger();
        EXPECT_EQ(DumpPhrase(Phrase()), states[static_cast<size_t>(i)]) << "after undo to " << i;
        if (i == 3) {
            EXPECT_EQ(Text(editor->windowTitle()), "フレーズエディタ[04.改名]");
            EXPECT_EQ(editor->CmbCCSelect->count(), 5);
            emit editor->MitEdit->aboutToShow();
            EXPECT_EQ(Text(editor->MitRedo->text()), "インポートをやり直す(&R)");
        }
    }
    emit editor->MitEdit->aboutToShow();
    EXPECT_FALSE(editor->MitUndo->isEnabled());
    // Redoing walks forward through the same snapshots. The import's redo makes the phrase a
    // rhythm phrase again, with two kinds.
    for (size_t i = 1; i < states.size(); ++i) {
        emit editor->MitEdit->aboutToShow();
        editor->MitRedo->trigger();
        EXPECT_EQ(DumpPhrase(Phrase()), states[i]) << "after redo to " << i;
    }
    EXPECT_EQ(editor->CmbCCSelect->count(), 2);
    // The tone was sent once, by the import itself; undo and redo send nothing.
    EXPECT_EQ(owner.recorder->Messages().size(), 3u);
}
