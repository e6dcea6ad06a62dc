// The song editor's phrase list: what its entries show, the song clipboard text and its kinds,
// Delete, cut, copy and paste through the Edit menu, and opening phrases in the phrase editors.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QListWidget>
#include <QMimeData>
#include <QTabBar>
#include <QTest>
#include <memory>

#include "ScriptedDialogs.h"
#include "model/Tphrase.h"
#include "model/Tphrasetext.h"
#include "play/Tmidiout.h"
#include "song/Tsong.h"
#include "ui/phrase_editor/Tfrmphraseeditor.h"
#include "session/Tsongsession.h"
#include "ui/song_editor/Tfrmsongeditor.h"
#include "ui/song_editor/phrase_list/Tsephraselist.h"

namespace {

// Tests the song editor's phrase list: what each entry shows and its colour, the text format that
// the clipboard carries, and the Edit menu's Cut, Copy, Paste and Undo together with their keys,
// double-click and drag. The fixture builds a real TFrmSongEditor over a session. Message boxes go
// through ScriptedDialogs, so they are recorded and answered from a queue instead of being shown.
// Every Edit-menu check first calls MitEditClick, which sets the enabled state and text of each
// item from the focused widget and the selection. A tab and a row together pick a phrase number:
// tab 1 row 3 is 23, tab 5 row 2 is 1002, tab 6 row 18 is 1038.
constexpr const char* kFourEditors = "フレーズエディタは既に４枚開かれています。新たに開くにはどれか一枚を閉じて下さい。";

// Takes the tones from the source tree and turns off the start-up wait and the splash, so the
// window can be used as soon as it is shown.
TFrmSongEditor::Options QuickOptions() {
    TFrmSongEditor::Options options;
    options.tonesFolder = std::string(QV_SOURCE_DIR) + "/Tones/";
    options.startupWaitMs = 0;
    options.showSplash = false;
    return options;
}

// Reads the application clipboard as a UTF-8 std::string, so it compares directly against the
// expected clipboard texts.
std::string Clipboard() { return QApplication::clipboard()->text().toStdString(); }

class PhraseListTest : public testing::Test {
protected:
    // The window must be active and the list must have focus, because the Edit items and their
    // shortcuts act on the focused widget. The clipboard is cleared so that text left by an
    // earlier test cannot enable Paste.
    void SetUp() override {
        editor = std::make_unique<TFrmSongEditor>(session, dialogs, QuickOptions());
        editor->show();
        QApplication::setActiveWindow(editor.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(editor.get()));
        editor->LstPhraseList->setFocus();
        QApplication::clipboard()->clear();
    }
    void TearDown() override { editor.reset(); }

    // Selects entry `entry` of tab `tab` with the list active.
    void Select(int tab, int entry) {
        editor->TbsPhraseTab->setCurrentIndex(tab);
        editor->LstPhraseList->setFocus();
        editor->LstPhraseList->setCurrentRow(entry);
    }
    // Opens the Edit menu (its states) and runs an item as a click on it would.
    bool Run(QAction* item) {
        // Refreshes the item states first, as opening the menu would. A disabled item is not
        // triggered and returns false, so callers can assert that the action was offered.
        editor->MitEditClick();
        if (!item->isEnabled()) return false;
        item->trigger();
        return true;
    }
    TSong& Song() { return editor->Session().Song(); }

    // Declared before editor, so the dialogs, output and session are built before the window and
    // outlive it. TearDown also destroys the window explicitly.
    ScriptedDialogs dialogs;
    TMidiOut midiOut{"none"};
    TSongSession session{midiOut};
    std::unique_ptr<TFrmSongEditor> editor;
};

}  // namespace

TEST(PhraseListEntries, ShowNumberNameAndTheColourOfTheToneMode) {
    TSong song;
    // Numbers from 1000 up become rhythms. A mode of -1 leaves the phrase's default mode, as a
    // rhythm has none to set.
    auto named = [&song](int number, const char* name, int mode) {
        auto phrase = std::make_unique<TPhrase>(&song, number >= 1000 ? TPhrase::TypeRhythm : TPhrase::TypePhrase);
        phrase->SetName(name);
        if (mode >= 0) phrase->SetMode(static_cast<uint8_t>(mode));
        song.SetPhrase(number, std::move(phrase));
    };
    named(1, "クロマ", TPhrase::ModeChromatic);
    named(2, "スケール", TPhrase::ModeScaleTone);
    named(3, "コード", TPhrase::ModeChordTone);
    named(1007, "ドラム", -1);

    struct Case {
        int listNumber;
        bool selected;
        const char* text;
        TColor background;
    };
    // Each tone mode has its own unselected and selected background. Empty entries are white, or
    // black when selected. List numbers from 100 up show rhythm 1000 plus the remainder with a
    // two-digit label, so 107 shows as "07.ドラム". List numbers 99 and 139 are end markers, labelled
    // 終止.
    const Case cases[] = {
        {1, false, "01.クロマ", 11184895},   {1, true, "01.クロマ", 170},
        {2, false, "02.スケール", 11206655}, {2, true, "02.スケール", 43690},
        {3, false, "03.コード", 11206570},   {3, true, "03.コード", 43520},
        {107, false, "07.ドラム", 16755370}, {107, true, "07.ドラム", 11141120},
        {5, false, "05.", clWhite},          {5, true, "05.", clBlack},
        {108, false, "08.", clWhite},        {99, false, "99.終止", clWhite},
        {139, true, "39.終止", clBlack},
    };
    for (const Case& c : cases) {
        const TPhraseListEntryLook look = PhraseListEntryLook(song, c.listNumber, c.selected);
        EXPECT_EQ(look.text, c.text) << c.listNumber;
        EXPECT_EQ(look.background, c.background) << c.listNumber << (c.selected ? " selected" : "");
    }
    // Tab 5 row 19 maps to rhythm 1019. Tab 4 row 19 maps to 99, the phrase end marker.
    EXPECT_EQ(PhraseNumberOfListNumber(ListNumber(5, 19)), 1019);
    EXPECT_EQ(PhraseNumberOfListNumber(ListNumber(4, 19)), 99);
}

TEST(SongClipboardText, KindNeedsTheHeaderAndMoreThanThreeLines) {
    struct Case {
        const char* text;
        TSongClipKind kind;
    };
    // The header must match exactly, including case. Lines may end in CRLF or LF. The kind line
    // must be Phrase or Rhythm. A fourth line must follow, so the three-line text is rejected.
    const Case cases[] = {
        {"Quintavard\r\nSongEditor\r\nPhrase\r\nNull\r\n", kSongClipPhrase},
        {"Quintavard\nSongEditor\nRhythm\nNull", kSongClipRhythm},
        {"Quintavard\r\nSongEditor\r\nPhrase\r\n", kSongClipNone},
        {"quintavard\r\nSongEditor\r\nPhrase\r\nNull\r\n", kSongClipNone},
        {"Quintavard\r\nPhraseEditor\r\nNotes\r\nNote 0,0,48,96\r\n", kSongClipNone},
        {"Quintavard\r\nSongEditor\r\nSequence\r\nNull\r\n", kSongClipNone},
        {"", kSongClipNone},
    };
    for (const Case& c : cases) EXPECT_EQ(SongClipKind(c.text), c.kind) << c.text;

    TSong song;
    TPhrase phrase(&song, TPhrase::TypePhrase);
    phrase.SetName("往復");
    // Phrase number 7 gives the Phrase kind line and 1003 gives Rhythm. A null phrase gives the
    // body Null. SongClipBody removes exactly the header that SongClipText added.
    const std::string text = SongClipText(7, &phrase);
    EXPECT_EQ(text.rfind("Quintavard\r\nSongEditor\r\nPhrase\r\n", 0), 0u);
    EXPECT_EQ(SongClipBody(text), Phrase2Text(phrase));
    EXPECT_EQ(SongClipText(1003, nullptr), "Quintavard\r\nSongEditor\r\nRhythm\r\nNull\r\n");
}

TEST_F(PhraseListTest, CopyingAnEmptyEntryAndPastingItOntoAFilledOneRemovesThePhrase) {
    // Entry 5 is empty at start-up, so Copy writes the Null body. This body is what lets Paste
    // empty a filled entry.
    Select(0, 5);
    ASSERT_EQ(editor->SelectedPhraseNumber(), 5);
    ASSERT_TRUE(Run(editor->MitCopy));
    EXPECT_EQ(Clipboard(), "Quintavard\r\nSongEditor\r\nPhrase\r\nNull\r\n");
    EXPECT_EQ(editor->ClipboardKind(), kSongClipPhrase);

    Select(0, 0);
    ASSERT_NE(Song().GetPhrase(0), nullptr);
    // Pasting Null removes phrase 0, but it is still recorded as a paste under the number 00.
    ASSERT_TRUE(Run(editor->MitPaste));
    EXPECT_EQ(Song().GetPhrase(0), nullptr);
    EXPECT_EQ(editor->Session().History().UndoName(), "00番 フレーズへのペースト");

    // The Undo item's text is rebuilt from the history's undo name only when the menu state is
    // refreshed.
    editor->MitEditClick();
    EXPECT_EQ(editor->MitUndo->text(), QStringLiteral("00番 フレーズへのペーストを元に戻す(&U)"));
    editor->MitUndo->trigger();
    ASSERT_NE(Song().GetPhrase(0), nullptr);
    EXPECT_EQ(Song().GetPhrase(0)->GetName(), "テストフレーズ");
}

TEST_F(PhraseListTest, CopiedPhraseIsPastedAsACopyAndCutRemovesTheOriginal) {
    // A non-default tempo shows that the pasted phrase is a full copy and not a freshly built one.
    Song().GetPhrase(0)->SetTempo(150);
    Select(0, 0);
    ASSERT_TRUE(Run(editor->MitCut));
    EXPECT_EQ(Song().GetPhrase(0), nullptr);
    EXPECT_EQ(editor->Session().History().UndoName(), "00番 フレーズの削除");

    Select(1, 3);  // entry 23
    ASSERT_TRUE(Run(editor->MitPaste));
    const TPhrase* pasted = Song().GetPhrase(23);
    ASSERT_NE(pasted, nullptr);
    EXPECT_EQ(pasted->GetName(), "テストフレーズ");
    EXPECT_EQ(pasted->GetTestTempo(), 150);
    EXPECT_EQ(editor->Session().History().UndoName(), "23番 フレーズへのペースト");
}

TEST_F(PhraseListTest, ARhythmIsPastedIntoTheRhythmLibraryAsARhythm) {
    // Rhythm 1038 sits in tab 6 row 18. Pasted into tab 5 row 0, it lands at 1000 and keeps its
    // rhythm type.
    auto rhythm = std::make_unique<TPhrase>(&Song(), TPhrase::TypeRhythm);
    rhythm->SetName("ドラム");
    Song().SetPhrase(1038, std::move(rhythm));
    Select(6, 18);
    ASSERT_EQ(editor->SelectedPhraseNumber(), 1038);
    ASSERT_TRUE(Run(editor->MitCopy));
    EXPECT_EQ(editor->ClipboardKind(), kSongClipRhythm);

    Select(5, 0);
    ASSERT_TRUE(Run(editor->MitPaste));
    const TPhrase* pasted = Song().GetPhrase(1000);
    ASSERT_NE(pasted, nullptr);
    EXPECT_EQ(pasted->GetType(), TPhrase::TypeRhythm);
    EXPECT_EQ(pasted->GetName(), "ドラム");
    EXPECT_EQ(editor->Session().History().UndoName(), "1000番 フレーズへのペースト");
}

TEST_F(PhraseListTest, PasteIsRefusedAcrossLibrariesAndOntoTheEndMarkers) {
    // A rhythm entry's text.
    Select(5, 2);
    // Entry 1002 may be empty. Copy still works and gives the Rhythm kind, which is enough to test
    // refusal by library.
    ASSERT_EQ(editor->SelectedPhraseNumber(), 1002);
    ASSERT_TRUE(Run(editor->MitCopy));
    EXPECT_EQ(editor->ClipboardKind(), kSongClipRhythm);

    Select(0, 0);
    // Rhythm text over a phrase entry: Paste is off while Cut stays on, so the refusal depends on
    // the clipboard kind and not on the entry.
    editor->MitEditClick();
    EXPECT_FALSE(editor->MitPaste->isEnabled());
    EXPECT_TRUE(editor->MitCut->isEnabled());
    // Even when the handler runs, the library phrase stays.
    editor->MitPaste->setEnabled(true);
    editor->MitPaste->trigger();
    EXPECT_NE(Song().GetPhrase(0), nullptr);

    // The end markers: nothing to cut, copy or paste.
    Select(0, 0);
    ASSERT_TRUE(Run(editor->MitCopy));
    // Tab 4 row 19 is phrase 99, the end marker. All three items are off, and a forced Paste
    // neither records history nor shows a message.
    Select(4, 19);
    ASSERT_EQ(editor->SelectedPhraseNumber(), 99);
    editor->MitEditClick();
    EXPECT_FALSE(editor->MitPaste->isEnabled());
    EXPECT_FALSE(editor->MitCut->isEnabled());
    EXPECT_FALSE(editor->MitCopy->isEnabled());
    editor->MitPaste->setEnabled(true);
    editor->MitPaste->trigger();
    EXPECT_EQ(editor->Session().History().Count(), 0);
    EXPECT_TRUE(dialogs.Messages().empty());
    // Their keys do nothing either: the clipboard keeps entry 00.
    const std::string copied = Clipboard();
    // The shortcuts follow the disabled items, so neither Copy nor Cut reaches the clipboard or
    // the history.
    QTest::keyClick(editor->LstPhraseList, Qt::Key_C, Qt::ControlModifier);
    QTest::keyClick(editor->LstPhraseList, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(Clipboard(), copied);
    EXPECT_EQ(editor->Session().History().Count(), 0);

    // A text that is not the song editor's disables Paste.
    QApplication::clipboard()->setText(QStringLiteral("Quintavard\r\nPhraseEditor\r\nNotes\r\nNote 0,0,48,96\r\n"));
    // Entry 4 is an ordinary phrase entry, so only the foreign clipboard text can be what disables
    // Paste here.
    Select(0, 4);
    editor->MitEditClick();
    EXPECT_FALSE(editor->MitPaste->isEnabled());
}

TEST_F(PhraseListTest, EditStatesFollowTheListOnlyWhileItIsActive) {
    Select(0, 3);
    editor->MitEditClick();
    EXPECT_TRUE(editor->MitCut->isEnabled());
    EXPECT_TRUE(editor->MitCopy->isEnabled());
    EXPECT_FALSE(editor->MitUndo->isEnabled());
    EXPECT_EQ(editor->MitUndo->text(), QStringLiteral("元に戻す(&U)"));

    // The grid's key proxy active: the items act on the grid's range, and there is none; Copy
    // does nothing.
    editor->CmbSongEditor->setFocus();
    // Moving focus to the grid's combo switches the items over to the grid's range.
    editor->MitEditClick();
    EXPECT_FALSE(editor->MitCut->isEnabled());
    EXPECT_FALSE(editor->MitCopy->isEnabled());
    // Triggered while disabled, Copy still writes nothing, so the kind stays None from SetUp's
    // cleared clipboard.
    editor->MitCopy->trigger();
    EXPECT_EQ(editor->ClipboardKind(), kSongClipNone);

    // Nothing selected in the active list: all three off.
    editor->LstPhraseList->setFocus();
    editor->LstPhraseList->clearSelection();
    editor->MitEditClick();
    // With no selection the list reports -1, and each of Cut, Copy and Paste turns off.
    EXPECT_EQ(editor->SelectedPhraseNumber(), -1);
    EXPECT_FALSE(editor->MitCut->isEnabled());
    EXPECT_FALSE(editor->MitCopy->isEnabled());
    EXPECT_FALSE(editor->MitPaste->isEnabled());
}

TEST_F(PhraseListTest, ShortcutsActOnlyWhenTheirItemIsEnabled) {
    Select(0, 0);
    // Ctrl+C goes through the enabled Copy item and puts phrase text on the clipboard.
    QTest::keyClick(editor->LstPhraseList, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(editor->ClipboardKind(), kSongClipPhrase);

    // Ctrl+Z with nothing to undo does nothing; after a delete it undoes it.
    QTest::keyClick(editor->LstPhraseList, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(editor->Session().History().Count(), 0);
    // Delete on a filled phrase entry records an undoable delete, which the next Ctrl+Z undoes.
    // That leaves the history with nothing more to undo.
    QTest::keyClick(editor->LstPhraseList, Qt::Key_Delete);
    ASSERT_EQ(Song().GetPhrase(0), nullptr);
    QTest::keyClick(editor->LstPhraseList, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_NE(Song().GetPhrase(0), nullptr);
    EXPECT_FALSE(editor->Session().History().CanUndo());
}

TEST_F(PhraseListTest, DeleteKeyRemovesOnlyFilledLibraryPhrases) {
    auto rhythm = std::make_unique<TPhrase>(&Song(), TPhrase::TypeRhythm);
    Song().SetPhrase(1001, std::move(rhythm));

    // Neither an empty entry nor a rhythm entry is removed by Delete. Neither case adds history or
    // shows a message.
    Select(0, 6);  // empty
    QTest::keyClick(editor->LstPhraseList, Qt::Key_Delete);
    Select(5, 1);  // a rhythm
    QTest::keyClick(editor->LstPhraseList, Qt::Key_Delete);
    EXPECT_NE(Song().GetPhrase(1001), nullptr);
    EXPECT_EQ(editor->Session().History().Count(), 0);
    EXPECT_TRUE(dialogs.Messages().empty());

    Select(0, 0);
    // A filled phrase entry in tabs 0–4 is removed and recorded under its two-digit number.
    QTest::keyClick(editor->LstPhraseList, Qt::Key_Delete);
    EXPECT_EQ(Song().GetPhrase(0), nullptr);
    EXPECT_EQ(editor->Session().History().UndoName(), "00番 フレーズの削除");
}

TEST_F(PhraseListTest, DoubleClickOpensUpToFourEditorsAndBringsBackTheOneEditingANumber) {
    QListWidget* list = editor->LstPhraseList;
    auto doubleClick = [list](int row) {
        // Clicks the centre of the row's rectangle in viewport coordinates, so the row must be
        // visible in the list.
        const QPoint at = list->visualItemRect(list->item(row)).center();
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    };
    // Editor 0 shows phrase 0 since start-up: double-clicking entry 00 opens no other.
    doubleClick(0);
    EXPECT_FALSE(editor->PhraseEditor(1).isVisible());

    // New editors take slots 1, 2 and 3 in order. Tab 6 row 4 is rhythm 1024. Row 19 of that tab
    // is an end marker and takes no slot.
    doubleClick(3);
    EXPECT_TRUE(editor->PhraseEditor(1).isVisible());
    EXPECT_EQ(editor->PhraseEditor(1).PhraseNumber(), 3);
    editor->TbsPhraseTab->setCurrentIndex(6);
    doubleClick(4);
    EXPECT_EQ(editor->PhraseEditor(2).PhraseNumber(), 1024);
    doubleClick(19);  // the rhythm end marker opens nothing
    EXPECT_FALSE(editor->PhraseEditor(3).isVisible());
    editor->TbsPhraseTab->setCurrentIndex(0);
    doubleClick(5);
    EXPECT_EQ(editor->PhraseEditor(3).PhraseNumber(), 5);
    EXPECT_TRUE(dialogs.Messages().empty());

    // The answer is queued before the double-click so that the four-editors message can be closed
    // when it is shown.
    dialogs.Answer(TModalResult::Ok);
    doubleClick(6);
    ASSERT_EQ(dialogs.Messages().size(), 1u);
    EXPECT_EQ(dialogs.Messages()[0].first, kFourEditors);
    EXPECT_EQ(dialogs.Messages()[0].second, "クインタバード");
    // The refused request leaves every editor on its earlier phrase.
    for (int i = 0; i < 4; ++i) EXPECT_NE(editor->PhraseEditor(i).PhraseNumber(), 6);

    // A phrase editor opened from the list writes back into the song editor's history.
    editor->PhraseEditor(3).Phrase().SetName("書き戻し");
    ASSERT_TRUE(editor->PhraseEditor(3).WriteBack());
    EXPECT_EQ(editor->Session().History().UndoName(), "05番 フレーズの更新");
    ASSERT_NE(Song().GetPhrase(5), nullptr);
    EXPECT_EQ(Song().GetPhrase(5)->GetName(), "書き戻し");
}

TEST_F(PhraseListTest, AnEntryIsDraggedAsItsClipboardText) {
    editor->TbsPhraseTab->setCurrentIndex(0);
    // The caller owns the returned QMimeData. Its text is the clipboard format, so a drop can be
    // read like a paste.
    std::unique_ptr<QMimeData> data(editor->EntryDragData(0));
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(SongClipKind(data->text().toStdString()), kSongClipPhrase);
    EXPECT_EQ(SongClipBody(data->text().toStdString()), Phrase2Text(*Song().GetPhrase(0)));
    editor->TbsPhraseTab->setCurrentIndex(4);
    // Row 19 of tab 4 is the end marker, which has nothing to drag.
    EXPECT_EQ(editor->EntryDragData(19), nullptr);
}
