// The phrase editor's parts without the window: the property pane, the file commands and the Edit
// menu over an owner of their own (TPEOwner), which records what they ask of the window.
#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QWidget>

#include "PhraseEditorFixture.h"
#include "model/Tphrasefile.h"
#include "model/Tphrasetext.h"
#include "song/Tcmdphrase.h"
#include "ui/phrase_editor/Tpeeditmenu.h"
#include "ui/phrase_editor/Tpefilecmd.h"
#include "ui/phrase_editor/properties/Tfrmccprop.h"

namespace {

// Appended to every range-check message the property pane shows. The test compares the whole
// message text, so this suffix has to match exactly, including the CR LF it starts with.
const std::string kHint = "\r\n（ESCキーで値を元に戻します）";

// A stand-in for the window: a plain widget with the controls a part may ask for, the song
// editor's stand-in behind it and a history of its own.
class PartOwner : public TPEOwner {
public:
    // The phrase is built on the song that songEditor holds. Members are initialised in
    // declaration order, and songEditor is declared before phrase, so the song already exists when
    // the phrase takes its pointer. The loop fills all seven popup items, so the controls handed
    // to a roll never hold a null action.
    PartOwner() : phrase(&songEditor.song, TPhrase::TypePhrase) {
        window.resize(400, 300);
        for (QAction*& item : items) item = popup.addAction(QStringLiteral("item"));
    }

    TPhrase& Phrase() override { return phrase; }
    int PhraseNumber() const override { return 0; }
    TSong& Song() override { return songEditor.song; }
    TPhraseEditorOwner& Owner() override { return songEditor; }
    TDialogs& Dialogs() override { return songEditor.dialogs; }
    QWidget& Window() override { return window; }
    // Every command a part records lands in this owner's own history, which the tests read back
    // through UndoName and Count.
    void RecordCommand(std::unique_ptr<TCommand> command) override { history.Record(std::move(command)); }
    TCommandRecorder& History() override { return history; }
    // No roll is attached, so any part that would forward to a roll finds null and has to do
    // nothing.
    TPERoll* PianoRoll() const override { return nullptr; }
    TPECCRollBase* CCRoll() const override { return nullptr; }
    // These count calls instead of redrawing or sending a tone, so a test can check how many times
    // a part asked for each.
    void UpdateView() override { ++updateViews; }
    void SendPhraseTone() override { ++toneSends; }
    // Runs the real control-change property dialog modally through the song editor's dialogs, so
    // whatever answer a test has scripted decides the outcome. Only an Ok result counts as
    // accepted.
    bool RunCCProperties(int kind, TCCTrack& track) override {
        TFrmCCProp dialog(songEditor.dialogs, kind, track, &window);
        return songEditor.dialogs.ShowModal(dialog) == TModalResult::Ok;
    }
    // The active control is whichever child holds focus in the window, so a test picks the control
    // the Edit commands act on by giving it focus.
    QWidget* ActiveControl() const override { return window.focusWidget(); }
    void SetActiveControl(QWidget* control) override {
        // A null control leaves the focus where it is.
        if (control) control->setFocus(Qt::OtherFocusReason);
    }
    // The panel number indexes a two-slot array, so only 0 and 1 are valid.
    void SetStatusText(int panel, const QString& text) override { status[static_cast<size_t>(panel)] = text; }
    // Maps the key codes 48 to 57 onto 0 to 9, so 53 gives 5. Any other key gives -1.
    int KeyToDigit(int key) const override { return key >= 48 && key <= 57 ? key - 48 : -1; }
    // The value goes straight to the horizontal scroll bar, which clamps it to its own range.
    void SetHorizontalScroll(int eighths) override { hScroll->setValue(eighths); }
    int HorizontalScrollMax() const override { return hScroll->maximum(); }
    QScrollBar& PianoRollVScroll() override { return *vScroll; }
    // Both rolls are given the same paint box, keyboard combo box, popup and items.
    TPERollControls PianoRollControls() override { return {paintBox, keyControl, &popup, items}; }
    TPERollControls CCRollControls() override { return {paintBox, keyControl, &popup, items}; }

    TestEditorOwner songEditor;
    TPhrase phrase;
    TCommandRecorder history;
    QWidget window;
    // These controls are children of window, so window deletes them. They are declared after
    // window, so the parent already exists when they are constructed.
    QWidget* paintBox = new QWidget(&window);
    QComboBox* keyControl = new QComboBox(&window);
    QScrollBar* hScroll = new QScrollBar(Qt::Horizontal, &window);
    QScrollBar* vScroll = new QScrollBar(Qt::Vertical, &window);
    QMenu popup;
    // Value-initialised to null, then filled in the constructor.
    std::array<QAction*, 7> items{};
    int updateViews = 0;
    int toneSends = 0;
    std::array<QString, 2> status;
};

TEST(PhraseEditorParts, ThePropertyPaneRecordsThroughItsOwner) {
    PartOwner owner;
    // The pane is parented to the window, so the window deletes it and no explicit delete is
    // needed.
    auto* pane = new TPEPropertyPane(owner);
    pane->setParent(&owner.window);
    pane->FillTimes();
    pane->ShowPhrase();
    // The window is shown and made active so that moving focus produces real focus-out events. The
    // range check further down depends on those events.
    owner.window.show();
    QApplication::setActiveWindow(&owner.window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&owner.window));

    pane->CmbTempo->setFocus();
    const int index = pane->CmbTempo->findText(QStringLiteral("80"));
    ASSERT_GE(index, 0);
    pane->CmbTempo->setCurrentIndex(index);
    // setCurrentIndex does not emit activated on its own. Emitting the signal by hand runs the
    // pane's handler the way a user's choice would.
    emit pane->CmbTempo->activated(index);
    EXPECT_EQ(owner.phrase.GetTestTempo(), 80);
    EXPECT_EQ(owner.history.UndoName(), "テンポ変更");

    // A refused value is the owner's message box, and nothing is recorded.
    owner.songEditor.dialogs.Answer(TModalResult::Ok);
    pane->CmbTempo->setFocus();
    pane->CmbTempo->lineEdit()->setText(QStringLiteral("300"));
    // Moving focus away from the tempo box makes the pane check the typed text. 300 lies outside
    // the allowed range, so the value is refused.
    pane->EdtName->setFocus();
    const auto messages = owner.songEditor.dialogs.Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], std::make_pair("テンポは30～280の範囲で入力して下さい。" + kHint, std::string("入力チェック")));
    // The count stays at one: only the accepted tempo change was recorded.
    EXPECT_EQ(owner.history.Count(), 1);
    EXPECT_EQ(owner.phrase.GetTestTempo(), 80);
}

TEST(PhraseEditorParts, FileCommandsWriteAndReadThroughTheirOwner) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    PartOwner owner;
    owner.phrase.SetName("部品");
    owner.phrase.GetNoteTrack().Add(TNote(48, 4, 24, 96, false));
    const std::string path = dir.filePath(QStringLiteral("part.QVPhrase")).toStdString();

    // Scripts the path the next file dialog returns.
    owner.songEditor.dialogs.AnswerFile(path);
    PhraseExportCommand(owner);
    QFile file(QString::fromStdString(path));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll().toStdString(), PhraseFileBytes(owner.phrase));
    file.close();

    // The text form is taken before the notes are cleared, so the import can be compared against
    // the exported phrase.
    const std::string exported = Phrase2Text(owner.phrase);
    owner.phrase.GetNoteTrack().Clear();
    owner.songEditor.dialogs.AnswerFile(path);
    PhraseImportCommand(owner);
    EXPECT_EQ(Phrase2Text(owner.phrase), exported);
    EXPECT_EQ(owner.history.UndoName(), "インポート");
    EXPECT_EQ(owner.toneSends, 1);
    // The import was recorded as a single command, so one undo brings back the cleared note track.
    owner.history.Undo();
    EXPECT_TRUE(owner.phrase.GetNoteTrack().empty());

    // A missing file is reported through the owner's dialogs and records nothing.
    owner.songEditor.dialogs.AnswerFile(dir.filePath(QStringLiteral("none.QVPhrase")).toStdString())
        .Answer(TModalResult::Ok);
    PhraseImportCommand(owner);
    EXPECT_EQ(owner.songEditor.dialogs.Messages().back(),
              (std::pair<std::string, std::string>{"指定したファイルはありません", "エラー"}));
    // Both the history count and the tone count stay as they were before, because the failed
    // import did nothing.
    EXPECT_EQ(owner.history.Count(), 1);
    EXPECT_EQ(owner.toneSends, 1);
}

TEST(PhraseEditorParts, TheEditMenuFollowsTheOwnersHistoryAndActiveControl) {
    PartOwner owner;
    // These actions belong to no menu. UpdateEditMenu only sets their text and their enabled
    // state.
    QAction undo, redo, cut, copy, paste, selectAll;
    const TPEEditItems items{&undo, &redo, &cut, &copy, &paste, &selectAll};
    // A rename command is recorded first, so the undo caption has a command name to show.
    owner.RecordCommand(std::make_unique<TCmdPhrName>(&owner.Song(), &owner.phrase, "改名"));
    auto* field = new QLineEdit(QStringLiteral("abc"), &owner.window);
    owner.window.show();
    QApplication::setActiveWindow(&owner.window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&owner.window));
    field->setFocus();
    // Plain text on the clipboard is something a line edit can paste, which is why paste is
    // enabled below.
    QApplication::clipboard()->setText(QStringLiteral("plain"));

    UpdateEditMenu(owner, items);
    EXPECT_EQ(undo.text(), QStringLiteral("フレーズ名変更を元に戻す(&U)"));
    EXPECT_TRUE(undo.isEnabled());
    EXPECT_FALSE(redo.isEnabled());
    EXPECT_TRUE(paste.isEnabled());
    EXPECT_TRUE(selectAll.isEnabled());
    EXPECT_FALSE(cut.isEnabled()) << "nothing selected in the field";

    field->selectAll();
    // EditCut acts on the focused field, which has all of its text selected.
    EditCut(owner);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("abc"));
    EXPECT_TRUE(field->text().isEmpty());
    // EditUndo reverses the rename recorded earlier, which brings the phrase name back to its
    // default.
    EditUndo(owner);
    EXPECT_EQ(owner.phrase.GetName(), "フレーズ");
    UpdateEditMenu(owner, items);
    EXPECT_EQ(redo.text(), QStringLiteral("フレーズ名変更をやり直す(&R)"));

    // The roll's keyboard combo box is active but no roll is attached: the commands do nothing.
    owner.keyControl->setFocus();
    // The keyboard combo box is part of the roll controls, but PianoRoll returns null, so there is
    // no roll for the paste to reach.
    EditPaste(owner);
    EXPECT_TRUE(owner.phrase.GetNoteTrack().empty());
}

}  // namespace
