// The song editor as the owner of the program's windows: what start-up builds and the services it
// gives the phrase editors.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>
#include <filesystem>
#include <fstream>

#include "ScriptedDialogs.h"
#include "model/Tphrase.h"
#include "model/Tqverr.h"
#include "play/Tmidiout.h"
#include "play/Tsynthes.h"
#include "song/Tcmdsong.h"
#include "song/Tsong.h"
#include "ui/phrase_editor/Tfrmphraseeditor.h"
#include "ui/palettes/Tfrm12key.h"
#include "ui/palettes/Tfrmchordpallet.h"
#include "ui/palettes/Tfrmscalepallet.h"
#include "session/Tsongsession.h"
#include "ui/song_editor/Tfrmsongeditor.h"
#include "ui/song_editor/Tsestructmenu.h"
#include "ui/song_editor/Tseworkcmd.h"
#include "ui/song_editor/grid/Tsepanebase.h"
#include "ui/song_editor/phrase_list/Tsephraselist.h"

namespace {

// Builds start-up options that skip the start-up wait and the splash, so each test gets a ready
// editor at once; the tone folder is passed on as given, and every caller here ends it with a
// slash.
TFrmSongEditor::Options QuickOptions(const std::string& tonesFolder) {
    TFrmSongEditor::Options options;
    options.tonesFolder = tonesFolder;
    options.startupWaitMs = 0;
    options.showSplash = false;
    return options;
}

// QV_SOURCE_DIR points into the source tree, so these tests read the same tone lists the program
// ships with.
std::string ShippedTones() { return std::string(QV_SOURCE_DIR) + "/Tones/"; }

// Indexed by root ID, not by palette row: root ID 0 is "C", which is how the scale test builds its
// expected undo name.
const char* const kNoteName[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};

// Counts the song's notifications.
struct NotifyCounter : TObserverForm {
    // Counts only the notifications sent after SetUp attaches it, so tests compare a count before
    // and after a step rather than an absolute number.
    void UpdateView() override { ++count; }
    int count = 0;
};

// Each test gets a fresh song editor with scripted dialogs, so a question it asks is answered from
// the queue set by Answer and is recorded in Messages.
class SongEditorTest : public testing::Test {
protected:
    void SetUp() override {
        // Built here rather than as a member initializer, so that dialogs, midiOut and session
        // already exist; TearDown destroys it before them.
        editor = std::make_unique<TFrmSongEditor>(session, dialogs, QuickOptions(ShippedTones()));
        editor->Session().Song().Attach(&notified);
    }
    void TearDown() override {
        // Detaching first means the song holds no pointer to the counter while the editor and the
        // song are torn down.
        editor->Session().Song().Detach(&notified);
        editor.reset();
    }
    // Passes a copy, because the handler clears the key to 0 once it takes it; the check expects
    // every key to be taken, even one that then does nothing, such as a digit on the scale row.
    void Key(TVclKey key, TShiftState shift = {}) {
        TVclKey k = key;
        editor->CmbSongEditorKeyDown(k, shift);
        EXPECT_EQ(k, 0) << "key " << key << " not consumed";
    }
    TSong& Song() { return editor->Session().Song(); }
    TSEPaneBase& Grid() { return editor->Grid(); }

    ScriptedDialogs dialogs;
    // Must be declared before session, which is built from it and so needs it alive for its own
    // lifetime.
    TMidiOut midiOut{"none"};
    TSongSession session{midiOut};
    std::unique_ptr<TFrmSongEditor> editor;
    NotifyCounter notified;
};

}  // namespace

TEST(SongEditor, StartUpBuildsTheSongAndShowsTheFirstPhraseEditorOnly) {
    ScriptedDialogs dialogs;
    TMidiOut midiOut("none");
    TSongSession session(midiOut);
    TFrmSongEditor editor(session, dialogs, QuickOptions(ShippedTones()));

    EXPECT_EQ(editor.windowTitle(), QStringLiteral("クインタバード ソングエディタ"));
    ASSERT_NE(editor.Session().Song().GetPhrase(0), nullptr);
    EXPECT_EQ(editor.Session().Song().GetPhrase(0)->GetName(), "テストフレーズ");
    EXPECT_EQ(editor.Session().Song().getSequencerTrackCount(), 2);
    EXPECT_EQ(editor.Session().Song().getMeasureCount(), 8);
    EXPECT_EQ(editor.Session().History().Count(), 0);
    EXPECT_TRUE(editor.PhraseEditor(0).isVisible());
    // Only slot 0 is shown at start-up; every other slot up to kPhraseEditorCount is built but
    // stays hidden.
    for (int i = 1; i < TFrmSongEditor::kPhraseEditorCount; ++i) EXPECT_FALSE(editor.PhraseEditor(i).isVisible());
    EXPECT_EQ(editor.PhraseEditor(0).Phrase().GetName(), "テストフレーズ");
    // The default rhythm set comes from Init.QVRhySet: its first slot is a drum, not the empty slot.
    EXPECT_NE(editor.Session().RhythmSet().getTone(0).noteNumber, -1);
    EXPECT_GT(editor.Session().ToneDatabase().getSynthCount(), 0);
    EXPECT_TRUE(dialogs.Messages().empty());
}

TEST(SongEditor, RecordsSongCommandsAndLetsARefusedOneThrough) {
    ScriptedDialogs dialogs;
    TMidiOut midiOut("none");
    TSongSession session(midiOut);
    TFrmSongEditor editor(session, dialogs, QuickOptions(ShippedTones()));
    TSong& song = editor.Session().Song();

    TPhrase phrase(&song, TPhrase::TypePhrase);
    phrase.SetName("新しい");
    editor.RecordSongCommand(std::make_unique<TCmdSngCngPhr>(&song, 5, &phrase, kDescPhraseUpdate));
    EXPECT_EQ(editor.Session().History().Count(), 1);
    // The undo name is the phrase index in two digits, "05", then "番" and the command's
    // description.
    EXPECT_EQ(editor.Session().History().UndoName(), "05番 フレーズの更新");
    ASSERT_NE(song.GetPhrase(5), nullptr);
    EXPECT_EQ(song.GetPhrase(5)->GetName(), "新しい");

    // The library's end marker holds no phrase: the command raises and nothing is recorded.
    EXPECT_THROW(editor.RecordSongCommand(std::make_unique<TCmdSngCngPhr>(&song, 99, &phrase, kDescPhraseUpdate)),
                 TQvErr);
    // The throw leaves the history with the one earlier command, so a refused command is never
    // recorded.
    EXPECT_EQ(editor.Session().History().Count(), 1);
}

TEST(SongEditor, AMissingToneFolderStillStarts) {
    ScriptedDialogs dialogs;
    TMidiOut midiOut("none");
    TSongSession session(midiOut);
    // create_directories does not fail when the folder already exists, so a rerun reuses it.
    const std::filesystem::path empty = std::filesystem::temp_directory_path() / "qv_songeditor_no_tones";
    std::filesystem::create_directories(empty);
    // The slash is appended just as ShippedTones ends with one.
    TFrmSongEditor editor(session, dialogs, QuickOptions(empty.string() + "/"));
    // Without tone lists the database holds the one "Unknown" module, and the rhythm set keeps its
    // empty slots.
    EXPECT_EQ(editor.Session().ToneDatabase().getSynthCount(), 1);
    EXPECT_EQ(editor.Session().RhythmSet().getTone(0).noteNumber, -1);
    EXPECT_TRUE(editor.PhraseEditor(0).isVisible());
}

TEST_F(SongEditorTest, StartUpBuildsEveryWindowHiddenAndThePhraseEditorReachesTheSongEditor) {
    EXPECT_FALSE(editor->isVisible());
    EXPECT_FALSE(editor->ScalePalette().isVisible());
    EXPECT_FALSE(editor->ChordPalette().isVisible());
    EXPECT_FALSE(editor->TwelveKey().isVisible());
    EXPECT_TRUE(editor->ScalePalette().IsOpen());
    // The grid must share the song's measure list by address, not hold a copy of it.
    EXPECT_EQ(&Grid().Song()->getMeasures(), &Song().getMeasures());
    // A phrase list entry is the index in two digits and a dot, then the name.
    EXPECT_EQ(PhraseListEntryLook(Song(), 0, false).text, "00.テストフレーズ");

    TFrmPhraseEditor& first = editor->PhraseEditor(0);
    ASSERT_NE(first.MitShowSongEditor, nullptr);
    EXPECT_EQ(first.MitShowSongEditor->text(), QStringLiteral("ソングエディタ(&S)"));
    EXPECT_TRUE(first.MitView->actions().contains(first.MitShowSongEditor));
    // Triggering the phrase editor's item is what shows the song editor, which start-up left
    // hidden.
    first.MitShowSongEditor->trigger();
    EXPECT_TRUE(editor->isVisible());

    const std::pair<QAction*, QWidget*> items[] = {
        {editor->MitShowScalePallet, &editor->ScalePalette()},
        {editor->MitShowChordPallet, &editor->ChordPalette()},
        {editor->MitShow12Key, &editor->TwelveKey()},
    };
    // Each palette item must sit in the View menu and show its own window.
    for (const auto& [item, window] : items) {
        EXPECT_TRUE(editor->MitView->actions().contains(item));
        item->trigger();
        EXPECT_TRUE(window->isVisible()) << item->text().toStdString();
    }
    EXPECT_EQ(editor->MitShowScalePallet->text(), QStringLiteral("スケールパレット(&S)"));
    EXPECT_EQ(editor->MitShowChordPallet->text(), QStringLiteral("コードパレット(&C)"));
    EXPECT_EQ(editor->MitShow12Key->text(), QStringLiteral("１２キーウィンドゥ(&K)"));
}

TEST_F(SongEditorTest, ScaleRowKeysStoreRemoveAndSteerTheScalePalette) {
    TFrmScalePallet& palette = editor->ScalePalette();
    editor->SetCursorRow(kSEKindScale);
    const int step = 3;
    // Three presses of Right from step 0 put the cursor on step 3, where the scene will be stored.
    for (int i = 0; i < step; ++i) Key(VK_RIGHT);
    ASSERT_EQ(Grid().GetCursorStep(), step);
    ASSERT_EQ(Grid().GetCursorKind(), kSEKindScale);

    // Ctrl+Right from the last scale wraps to the first; Ctrl+Up moves the root row.
    while (palette.CursorColumn() != 11) palette.moveCursorColumn(1);
    // Column 11 is the last, so this wrap shows that Ctrl+Right moves only the palette and leaves
    // the grid cursor on step 3.
    Key(VK_RIGHT, {ssCtrl});
    EXPECT_EQ(palette.CursorColumn(), 0);
    EXPECT_EQ(Grid().GetCursorStep(), step);
    while (palette.CursorRow() != 11) palette.moveCursorRow(1);  // root C
    while (palette.CursorShift() != 2) palette.stepShift(palette.CursorShift() < 2 ? 1 : -1);
    // From shift 2, four presses would give 6, but the shift stops at 4, the upper end.
    for (int i = 0; i < 4; ++i) Key(VK_UP, {ssShift, ssCtrl});
    EXPECT_EQ(palette.CursorShift(), 4);

    const int before = notified.count;
    // Return stores the palette's current scale at the cursor step: column 0 gives scale ID 0, and
    // row 11 gives root ID 0 ("C").
    Key(VK_RETURN);
    EXPECT_GT(notified.count, before);
    const std::string name = Song().getScalePallet()->getScale(0).getName();
    EXPECT_EQ(editor->Session().History().UndoName(), std::string(kNoteName[0]) + name + "スケールに設定");
    const TScaleScene* stored = Song().getScaleSceneAt(step);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->getID(), 0);
    EXPECT_EQ(stored->getRootID(), 0);
    EXPECT_EQ(stored->getShift(), 4);

    // Shift+Delete removes the scale scene at the cursor step.
    Key(VK_DELETE, {ssShift});
    EXPECT_EQ(editor->Session().History().UndoName(), "スケールシーン削除");
    EXPECT_EQ(Song().getScaleSceneAt(step), nullptr);

    Key(VK_SPACE, {ssCtrl});
    // Ctrl+Space auditions the palette's scale, which raises its audition total.
    EXPECT_GT(palette.AuditionTotal(), 0);
    // Digits are not the scale row's.
    const int recorded = editor->Session().History().Count();
    // Still consumed, as Key checks, yet neither this digit nor Alt+Return records a command or
    // leaves a pending digit.
    Key('5');
    Key(VK_RETURN, {ssAlt});
    EXPECT_EQ(editor->Session().History().Count(), recorded);
    EXPECT_TRUE(Grid().GetDigits().empty());
}

TEST_F(SongEditorTest, ChordRowKeysWorkOnTheChordPalette) {
    TFrmChordPallet& palette = editor->ChordPalette();
    editor->SetCursorRow(kSEKindChord);
    while (palette.CursorColumn() != 0) palette.moveCursorColumn(1);
    // Ctrl+Left from column 0 wraps to 25, so the chord palette has 26 columns.
    Key(VK_LEFT, {ssCtrl});
    EXPECT_EQ(palette.CursorColumn(), 25);
    while (palette.CursorShift() != -4) palette.stepShift(-1);
    Key(VK_DOWN, {ssShift, ssCtrl});
    // The shift is already at -4, its lower end, so Shift+Ctrl+Down leaves it there.
    EXPECT_EQ(palette.CursorShift(), -4);
    while (palette.CursorRow() != 2) palette.moveCursorRow(palette.CursorRow() < 2 ? 1 : -1);  // root A

    // Ctrl+Return stores the chord at step 0, where a fresh editor's cursor stands.
    Key(VK_RETURN, {ssCtrl});
    const TChordScene* stored = Song().getChordSceneAt(0);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->getID(), 25);
    // Root ID = 11 - row: row 2 gives 9 (A), and for the scale, row 11 gives 0 (C).
    EXPECT_EQ(stored->getRootID(), 9);
    EXPECT_EQ(editor->Session().History().UndoName(), ChordSetDescription(*stored));
    Key(VK_DELETE);
    EXPECT_EQ(editor->Session().History().UndoName(), "コードシーン削除");
    EXPECT_EQ(Song().getChordSceneAt(0), nullptr);
}

TEST_F(SongEditorTest, OtherRowsTypeCommitAndDeleteOnTheGridThroughTheKeyProxy) {
    editor->SetCursorRow(kSEKindArranger);
    const int before = notified.count;
    // Goes through Qt's key events on the combo box that holds the focus, not through the handler
    // Key calls.
    QTest::keyClick(editor->CmbSongEditor, Qt::Key_1);
    QTest::keyClick(editor->CmbSongEditor, Qt::Key_7);
    EXPECT_EQ(Grid().GetDigits(), "17");
    // At least one notification per typed digit.
    EXPECT_GE(notified.count, before + 2);
    QTest::keyClick(editor->CmbSongEditor, Qt::Key_Return);
    const TArrangeScene* scene = Song().getArrangerTrack(0)->GetScene(0);
    ASSERT_NE(scene, nullptr);
    // The pending "17" is placed as a scene that uses phrase 17.
    EXPECT_EQ(scene->GetPhraseIndex(), 17);
    EXPECT_EQ(editor->Session().History().UndoName(), ArrangePlaceDescription(17));

    // Backspace drops a pending digit; Delete then removes the scene.
    Key('4');
    // Backspace drops the one pending digit, "4", so Delete afterwards acts on the scene and not
    // on the typing.
    Key(VK_BACK);
    EXPECT_TRUE(Grid().GetDigits().empty());
    Key(VK_DELETE);
    EXPECT_EQ(Song().getArrangerTrack(0)->GetScene(0), nullptr);
    EXPECT_EQ(editor->Session().History().UndoName(), ArrangeRemoveDescription(17));

    // Ctrl with a digit or an arrow does nothing on these rows; Down moves.
    Key('3', {ssCtrl});
    Key(VK_RIGHT, {ssCtrl});
    EXPECT_TRUE(Grid().GetDigits().empty());
    // Neither Ctrl press types a digit or moves the cursor, which stays on step 0.
    EXPECT_EQ(Grid().GetCursorStep(), 0);
    // A numeric-keypad digit types just as the top-row digit does: keypad 8 gives "8".
    Key(VK_NUMPAD0 + 8);
    EXPECT_EQ(Grid().GetDigits(), "8");
    Key(VK_DOWN);
    // Down moves to track 1, and the pending "8" is placed there, not on track 0.
    EXPECT_EQ(Grid().GetCursorIndex(), 1);
    EXPECT_EQ(Song().getArrangerTrack(0)->GetScene(0), nullptr);
    ASSERT_NE(Song().getArrangerTrack(1)->GetScene(0), nullptr);
    EXPECT_EQ(Song().getArrangerTrack(1)->GetScene(0)->GetPhraseIndex(), 8);
}

TEST_F(SongEditorTest, WheelStaysWithinTheMeasuresAndMovesTheBar) {
    const int measures = Song().getMeasureCount();
    // -120 is one wheel notch forward; measures + 3 notches try to pass the end, and the position
    // stops at measures (8 for the start-up song).
    for (int i = 0; i < measures + 3; ++i) editor->FormMouseWheel(-120);
    EXPECT_EQ(editor->WheelMeasure(), measures);
    EXPECT_EQ(editor->ScbHBar->value(), measures);
    EXPECT_EQ(Grid().GetFirstStep(), Grid().MeasureToStep(measures, 0));
    editor->FormMouseWheel(120);
    // One notch of +120 moves back one measure, and the grid's first step follows it.
    EXPECT_EQ(editor->WheelMeasure(), measures - 1);
    EXPECT_EQ(Grid().GetFirstStep(), Grid().MeasureToStep(measures - 1, 0));
    for (int i = 0; i < measures + 3; ++i) editor->FormMouseWheel(120);
    EXPECT_EQ(editor->WheelMeasure(), 0);

    // The bar scrolls the grid to its measure.
    editor->ScbHBar->setValue(2);
    EXPECT_EQ(Grid().GetFirstStep(), Grid().MeasureToStep(2, 0));
    EXPECT_EQ(editor->ScbHBar->maximum(), measures);
    // The vertical bar's maximum is the scroll line count less one, never below 0.
    EXPECT_EQ(editor->ScbVBar->maximum(), std::max(0, Grid().ScrollLineCount() - 1));

    // The cursor walking out of the view scrolls the grid; the bar and the wheel follow it.
    editor->ScbHBar->setValue(0);
    while (Grid().GetFirstStep() == 0 && Grid().GetCursorStep() < Grid().SongLength()) Key(VK_RIGHT);
    ASSERT_GT(Grid().GetFirstStep(), 0);
    const int shown = Grid().StepToMeasure(Grid().GetFirstStep()).measure;
    EXPECT_EQ(editor->ScbHBar->value(), shown);
    EXPECT_EQ(editor->WheelMeasure(), shown);
}

TEST_F(SongEditorTest, HidingThePhraseAreaMovesTheGridAndTheBarToTheLeftEdge) {
    editor->show();
    editor->resize(700, 500);
    QCoreApplication::processEvents();
    // The song panel sits 8 pixels to the right of the phrase panel.
    EXPECT_EQ(editor->PnlSongEditor->x(), TFrmSongEditor::kPhrasePanelWidth + 8);
    EXPECT_TRUE(editor->MitSEPhraseVis->isChecked());
    const int width = editor->PnlSongEditor->width();

    editor->MitSEPhraseVis->trigger();
    EXPECT_FALSE(editor->MitSEPhraseVis->isChecked());
    EXPECT_FALSE(editor->PnlPhrasePallet->isVisible());
    EXPECT_EQ(editor->PnlSongEditor->x(), 8);
    EXPECT_EQ(editor->ScbHBar->x(), 8);
    // The song panel takes over exactly the width the phrase panel gave up.
    EXPECT_EQ(editor->PnlSongEditor->width(), width + TFrmSongEditor::kPhrasePanelWidth);
    EXPECT_EQ(editor->ScbHBar->width(), editor->PnlSongEditor->width());
    // The bitmap is the paint box less its outline; the grid's area follows it.
    EXPECT_EQ(editor->Bitmap().width(), editor->PbxSongEditor->width() - 2);
    EXPECT_EQ(Grid().GetArea().right, editor->Bitmap().width());
    // The vertical bar starts at the grid's scroll top plus the paint box's 2-pixel offset.
    EXPECT_EQ(editor->ScbVBar->y(), Grid().GetScrollTop() + 2);

    editor->MitSEPhraseVis->trigger();
    EXPECT_TRUE(editor->PnlPhrasePallet->isVisible());
    EXPECT_EQ(editor->ScbHBar->x(), TFrmSongEditor::kPhrasePanelWidth + 8);
}

TEST_F(SongEditorTest, ClosingAsksEveryOpenPhraseEditorAndACancelKeepsEverything) {
    editor->show();
    ASSERT_TRUE(editor->OpenPhraseEditor(7));
    TFrmPhraseEditor& first = editor->PhraseEditor(0);
    TFrmPhraseEditor& second = editor->PhraseEditor(1);
    second.Phrase().SetName("未反映");
    second.Phrase().SetModified(true);

    // The first is unmodified and closes without a question; the second's Cancel keeps all open.
    dialogs.Answer(TModalResult::Cancel);
    // Only the modified second editor asks a question, so a single message is expected; Cancel
    // stops the whole close.
    editor->MitExit->trigger();
    ASSERT_EQ(dialogs.Messages().size(), 1u);
    EXPECT_EQ(dialogs.Messages()[0].first, "フレーズが更新されていますが、ソングに反映しますか？");
    EXPECT_FALSE(editor->Closing());
    EXPECT_TRUE(editor->isVisible());
    EXPECT_TRUE(second.isVisible());
    EXPECT_TRUE(second.Phrase().IsModified());

    // Yes writes the phrase back, which modifies the song: its own question follows, and No ends
    // the program without saving.
    dialogs.Answer(TModalResult::Yes).Answer(TModalResult::No);
    // Answers are used in order: Yes writes phrase 7 into the song, which makes the song modified,
    // so the song's save question follows and takes No; the three messages are Cancel, Yes and
    // that question.
    editor->close();
    ASSERT_EQ(dialogs.Messages().size(), 3u);
    EXPECT_EQ(dialogs.Messages()[2].first, "ソングが更新されています。保存しますか？");
    EXPECT_TRUE(editor->Closing());
    EXPECT_FALSE(first.isVisible());
    EXPECT_FALSE(second.isVisible());
    ASSERT_NE(Song().GetPhrase(7), nullptr);
    EXPECT_EQ(Song().GetPhrase(7)->GetName(), "未反映");
}

TEST_F(SongEditorTest, APhraseEditorsCloseBoxClosesTheSongEditorAfterItself) {
    // With the song editor off screen a phrase editor's close box asks for the end of the program.
    ASSERT_TRUE(editor->OpenPhraseEditor(4));
    TFrmPhraseEditor& first = editor->PhraseEditor(0);
    TFrmPhraseEditor& second = editor->PhraseEditor(1);
    first.Phrase().SetModified(true);
    second.Phrase().SetModified(true);

    // The first answers No and is asked once; the second cancels, so the program goes on.
    dialogs.Answer(TModalResult::No).Answer(TModalResult::Cancel);
    // The test waits because the close is only complete once the event loop has run.
    first.close();
    QTest::qWait(20);
    // Two messages: the first editor's No, then the second's Cancel, which keeps the program
    // running.
    EXPECT_EQ(dialogs.Messages().size(), 2u);
    EXPECT_FALSE(first.isVisible());
    EXPECT_TRUE(second.isVisible());
    EXPECT_FALSE(editor->Closing());

    dialogs.Answer(TModalResult::No);
    second.close();
    QTest::qWait(20);
    EXPECT_EQ(dialogs.Messages().size(), 3u);
    // With the last phrase editor gone and the song editor hidden, the program ends; the No answer
    // recorded nothing.
    EXPECT_TRUE(editor->Closing());
    EXPECT_EQ(editor->Session().History().Count(), 0);
}

TEST_F(SongEditorTest, PaintBoxClicksMoveTheCursorAndADoubleClickOpensASequencerTrack) {
    editor->show();
    editor->resize(900, 560);
    QCoreApplication::processEvents();
    const TSELine* track = Grid().FindLine(kSEKindSequencer, 1);
    ASSERT_NE(track, nullptr);
    const int step = 5;
    // Paint-box coordinates: the bitmap lies one pixel right and down of the box's corner.
    const QPoint cell(Grid().XOfStep(step) + Grid().GetStepWidth() / 2 + 1, (track->rect.top + track->rect.bottom) / 2 + 1);

    QTest::mouseClick(editor->PbxSongEditor, Qt::LeftButton, Qt::NoModifier, cell);
    EXPECT_EQ(Grid().GetCursorKind(), kSEKindSequencer);
    EXPECT_EQ(Grid().GetCursorIndex(), 1);
    EXPECT_EQ(Grid().GetCursorStep(), step);
    EXPECT_EQ(editor->GetCursorStep(), step);
    // A click hands the keys to the combo box, which acts as the grid's key proxy.
    EXPECT_TRUE(editor->CmbSongEditor->hasFocus());

    QTest::mouseDClick(editor->PbxSongEditor, Qt::LeftButton, Qt::NoModifier, cell);
    TFrmPhraseEditor& opened = editor->PhraseEditor(1);
    EXPECT_TRUE(opened.isVisible());
    // The test expects phrase number 2001 for sequencer track 1.
    EXPECT_EQ(opened.PhraseNumber(), 2001);
    // The opened editor scrolls its piano roll to the clicked step.
    EXPECT_EQ(opened.ScbPianoRollH->value(), step);

    // The caret blinks on the window's 100 ms timer while the grid has the keys.
    const int countdown = Grid().GetBlinkCountdown();
    // 350 ms spans at least three ticks of the 100 ms timer, so the countdown must have changed.
    QTest::qWait(350);
    EXPECT_NE(Grid().GetBlinkCountdown(), countdown);
}

TEST_F(SongEditorTest, WindowPositionResetPlacesAllFourWindows) {
    editor->ScalePalette().show();
    editor->ChordPalette().show();
    editor->TwelveKey().show();
    editor->show();
    QCoreApplication::processEvents();
    editor->MitInitLayout->trigger();
    const QRect work = editor->screen()->availableGeometry();
    const QRect s = editor->ScalePalette().frameGeometry();
    const QRect c = editor->ChordPalette().frameGeometry();
    const QRect k = editor->TwelveKey().frameGeometry();
    const QRect song = editor->frameGeometry();
    // The song editor takes the top-left corner of the screen's free area, and the scale palette
    // sits on the bottom edge.
    EXPECT_EQ(song.topLeft(), work.topLeft());
    EXPECT_EQ(s.left(), work.left());
    EXPECT_EQ(k.right(), work.right());
    // Every frame on screen, and none under the song editor's.
    for (const QRect& frame : {song, s, c, k}) EXPECT_TRUE(work.contains(frame)) << frame.x() << "," << frame.y();
    for (const QRect& palette : {s, c, k}) EXPECT_FALSE(song.intersects(palette));
    EXPECT_EQ(s.bottom(), work.bottom());
    // The chord palette beside the scale palette where the screen is wide enough for both.
    if (work.width() >= s.width() + c.width()) EXPECT_EQ(c.left(), s.right() + 1);
}

TEST_F(SongEditorTest, HidingTheLastWindowOnScreenEndsTheProgramOnlyWhileTheSongEditorIsHidden) {
    TFrmPhraseEditor& first = editor->PhraseEditor(0);
    editor->show();
    // With the song editor on screen, hiding the only phrase editor does not end the program.
    first.MitPEClose->trigger();
    QTest::qWait(20);
    EXPECT_FALSE(first.isVisible());
    EXPECT_FALSE(editor->Closing());

    ASSERT_TRUE(editor->OpenPhraseEditor(3));
    editor->hide();
    editor->PhraseEditor(0).MitPEClose->trigger();
    QTest::qWait(20);
    // The test expects slot 0 to hold the one phrase editor on screen after phrase 3 opens; with
    // the song editor hidden, closing it ends the program.
    EXPECT_TRUE(editor->Closing());
}

namespace {
// The mnemonic letter of a caption ("終了(&X)" -> 'X'), 0 for none.
QChar MnemonicOf(const QString& text) {
    // "&&" stands for a literal ampersand and is skipped by searching again from i + 2: in
    // "A&&B(&C)" the & at 1 is escaped, and the search from 3 finds the & at 5, giving 'C'. A
    // trailing & ends the loop with no letter.
    for (qsizetype i = text.indexOf('&'); i >= 0 && i + 1 < text.size(); i = text.indexOf('&', i + 2)) {
        // Upper-cased, so 'x' and 'X' count as the same key.
        if (text[i + 1] != '&') return text[i + 1].toUpper();
    }
    return QChar();
}

// Every menu under the bar, menus of menus included, whose items share a mnemonic: Alt+letter then
// only moves between them instead of choosing one. With `everyItem` an item without one is listed too.
QStringList SharedMnemonics(const QList<QAction*>& actions, const QString& where, bool everyItem = false) {
    // Each call has its own map of letters seen, so letters are compared only among the items of
    // one menu, never across submenus.
    QStringList shared;
    QHash<QChar, QString> seen;
    for (QAction* action : actions) {
        // Separators and hidden items can't be chosen, so they are skipped.
        if (action->isSeparator() || !action->isVisible()) continue;
        const QChar letter = MnemonicOf(action->text());
        if (!letter.isNull()) {
            // Reports the newly found item together with the last earlier item that used the same
            // letter.
            if (seen.contains(letter)) shared << where + ": " + seen[letter] + " / " + action->text();
            seen.insert(letter, action->text());
        } else if (everyItem) {
            shared << where + ": no key: " + action->text();
        }
        // A submenu is checked on its own, with its parent item's text as its place in the report.
        if (action->menu()) shared << SharedMnemonics(action->menu()->actions(), action->text(), everyItem);
    }
    return shared;
}
}  // namespace

TEST_F(SongEditorTest, NoTwoItemsOfAMenuShareAMnemonic) {
    // An empty string means no clash; a failure prints each clash on its own line.
    EXPECT_EQ(SharedMnemonics(editor->MainMenu1->actions(), "ソングエディタ").join("\n").toStdString(), "");
    EXPECT_EQ(SharedMnemonics(editor->PhraseEditor(0).MainMenu1->actions(), "フレーズエディタ").join("\n").toStdString(), "");
}

TEST_F(SongEditorTest, EveryItemOfTheGridsPopupsHasAKeyOfItsOwn) {
    editor->show();
    editor->resize(900, 560);
    editor->ShowSongEditor();
    QCoreApplication::processEvents();
    // Gives the centre of a step cell in grid coordinates (no one-pixel paint-box offset here), or
    // an empty point if the row is missing.
    const auto cell = [&](int kind, int index, int step) {
        const TSELine* line = Grid().FindLine(kind, index);
        EXPECT_NE(line, nullptr) << kind;
        return line ? QPoint(Grid().XOfStep(step) + Grid().GetStepWidth() / 2, (line->rect.top + line->rect.bottom) / 2)
                    : QPoint();
    };
    const auto check = [&](QMenu* menu, const QString& where) {
        ASSERT_NE(menu, nullptr) << where.toStdString();
        EXPECT_EQ(SharedMnemonics(menu->actions(), where, true).join("\n").toStdString(), "");
        menu->close();
    };
    // The track menu of a sequencer track (its degree menu included).
    const QPoint title(20, cell(kSEKindSequencer, 0, 0).y());
    ASSERT_TRUE(editor->StructMenu().ContextMenuAt(title.x(), title.y(), QPoint()));
    check(editor->StructMenu().Popup(), "トラック");
    // The measure row's menu (its signatures included), without a range and with one.
    QPoint measure = cell(kSEKindMeasure, 0, 1);
    ASSERT_TRUE(editor->StructMenu().ContextMenuAt(measure.x(), measure.y(), QPoint()));
    check(editor->StructMenu().Popup(), "小節");
    Grid().PlaceCursor(kSEKindChord, 0, 0);
    TVclKey right = VK_RIGHT;
    // Shift+Right from chord step 0 selects a range, so the same measure point then opens the
    // range menu.
    editor->CmbSongEditorKeyDown(right, TShiftState{ssShift});
    ASSERT_TRUE(editor->StructMenu().ContextMenuAt(measure.x(), measure.y(), QPoint()));
    check(editor->StructMenu().Popup(), "範囲");
    // A scene block's menu.
    ASSERT_GT(Song().getArrangerTrackCount(), 0);
    const QPoint scene = cell(kSEKindArranger, 0, 2);
    // Drops phrase 5 as a scene at step 2, so there is a scene block to open a menu on.
    ASSERT_TRUE(editor->WorkCmd().DropAt(scene.x(), scene.y(), 5));
    ASSERT_TRUE(editor->WorkCmd().ContextMenuAt(scene.x(), scene.y(), QPoint()));
    check(editor->WorkCmd().Popup(), "シーン");
}
