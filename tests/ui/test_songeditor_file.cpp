// The song editor's File menu: new, open, save and save as through the dialog seam, the caption,
// the modified state and the question before the song is replaced.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QListWidget>
#include <QTest>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "FifoWatchdog.h"
#include "ScriptedDialogs.h"
#include "model/Tphrase.h"
#include "play/Tmidiout.h"
#include "song/Tcmdsong.h"
#include "song/Tcmdphrase.h"
#include "song/Tsong.h"
#include "song/Tsongfile.h"
#include "ui/phrase_editor/Tfrmphraseeditor.h"
#include "session/Tsongsession.h"
#include "ui/song_editor/Tfrmsongeditor.h"
#include "ui/song_editor/grid/Tsepanebase.h"

namespace {

namespace fs = std::filesystem;

const std::string kQuestion = "ソングが更新されています。保存しますか？";

std::string FileBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

class SongFileMenuTest : public testing::Test {
protected:
    void SetUp() override {
        TFrmSongEditor::Options options;
        options.tonesFolder = std::string(QV_SOURCE_DIR) + "/Tones/";
        options.startupWaitMs = 0;
        options.showSplash = false;
        editor = std::make_unique<TFrmSongEditor>(session, dialogs, options);
        editor->show();
        folder = fs::temp_directory_path() / ("qvsongmenu-" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override {
        editor.reset();
        fs::remove_all(folder);
    }

    TSong& Song() { return editor->Session().Song(); }
    // An undoable edit: phrase 5 of the library takes a phrase of that name.
    void PutPhrase(const std::string& name) {
        TPhrase phrase(&Song(), TPhrase::TypePhrase);
        phrase.SetName(name);
        editor->RecordSongCommand(std::make_unique<TCmdSngCngPhr>(&Song(), 5, &phrase, kDescPhraseUpdate));
    }
    std::string Caption() const { return editor->windowTitle().toStdString(); }
    std::string Path(const char* name) const { return (folder / name).string(); }

    ScriptedDialogs dialogs;
    TMidiOut midiOut{"none"};
    TSongSession session{midiOut};
    std::unique_ptr<TFrmSongEditor> editor;
    fs::path folder;
};

}  // namespace

TEST_F(SongFileMenuTest, SaveAsThenOpenBringsTheSongBackAndNewEmptiesIt) {
    EXPECT_EQ(Caption(), "クインタバード ソングエディタ");
    PutPhrase("夕焼け");
    EXPECT_EQ(Caption(), "クインタバード ソングエディタ *");
    const std::string saved = Song2Text(Song());

    // Save with no file yet is save as: the dialog offers song files.
    const std::string path = Path("a.QVSong");
    dialogs.AnswerFile(path);
    editor->MitSave->trigger();
    ASSERT_EQ(dialogs.Requests().size(), 1u);
    EXPECT_EQ(dialogs.Requests()[0].kind, ScriptedRequest::Kind::SaveFile);
    EXPECT_EQ(dialogs.Requests()[0].file.filter, "ソングファイル (*.QVSong)|*.QVSong");
    EXPECT_EQ(dialogs.Requests()[0].file.defaultExt, "QVSong");
    EXPECT_EQ(FileBytes(path), SongFileBytes(Song()));
    EXPECT_EQ(editor->Session().Path(), path);
    EXPECT_EQ(Caption(), "クインタバード ソングエディタ - a.QVSong");

    // New: unmodified, so nothing is asked; the song is a new song and both histories are empty.
    ASSERT_TRUE(editor->OpenPhraseEditor(5));
    editor->PhraseEditor(0).RecordCommand(std::make_unique<TCommand>());
    editor->MitNew->trigger();
    EXPECT_EQ(dialogs.Requests().size(), 1u);
    EXPECT_EQ(Song2Text(Song()), Song2Text(*NewSong()));
    EXPECT_FALSE(editor->PhraseEditor(0).isVisible());
    EXPECT_EQ(editor->PhraseEditor(0).History().Count(), 0);
    EXPECT_EQ(editor->Session().History().Count(), 0);
    EXPECT_EQ(editor->Session().Path(), "");
    EXPECT_EQ(Caption(), "クインタバード ソングエディタ");

    // Open brings back exactly what was saved, into the same song object.
    TSong* const same = &Song();
    dialogs.AnswerFile(path);
    editor->MitOpen->trigger();
    ASSERT_EQ(dialogs.Requests().size(), 2u);
    EXPECT_EQ(dialogs.Requests()[1].kind, ScriptedRequest::Kind::OpenFile);
    EXPECT_EQ(&Song(), same);
    EXPECT_EQ(Song2Text(Song()), saved);
    EXPECT_EQ(editor->Session().History().Count(), 0);
    EXPECT_EQ(Caption(), "クインタバード ソングエディタ - a.QVSong");
}

TEST_F(SongFileMenuTest, ModifiedStateFollowsTheHistoryFromTheSavedPoint) {
    const std::string path = Path("m.QVSong");
    PutPhrase("一");
    dialogs.AnswerFile(path);
    ASSERT_TRUE(editor->MitSaveAsClick());
    PutPhrase("二");
    // The file is known: save asks nothing (an unexpected question fails the test).
    editor->MitSave->trigger();
    EXPECT_EQ(FileBytes(path), SongFileBytes(Song()));
    EXPECT_FALSE(editor->Session().Modified());
    EXPECT_EQ(Caption(), "クインタバード ソングエディタ - m.QVSong");

    const struct { QAction* item; bool modified; } steps[] = {
        {editor->MitUndo, true}, {editor->MitRedo, false}, {editor->MitUndo, true}, {editor->MitUndo, true}};
    for (const auto& step : steps) {
        editor->MitEditClick();
        step.item->trigger();
        EXPECT_EQ(editor->Session().Modified(), step.modified) << step.item->objectName().toStdString();
        EXPECT_EQ(Caption(), step.modified ? "クインタバード ソングエディタ - m.QVSong *"
                                           : "クインタバード ソングエディタ - m.QVSong");
    }
}

TEST_F(SongFileMenuTest, TheQuestionBeforeNewAndOpen) {
    PutPhrase("未保存");
    const std::string before = Song2Text(Song());

    // Cancel (the default) keeps the song, its history and its modified state.
    dialogs.Answer(TModalResult::Cancel);
    editor->MitNew->trigger();
    ASSERT_EQ(dialogs.Requests().size(), 1u);
    const ScriptedRequest& asked = dialogs.Requests()[0];
    EXPECT_EQ(asked.text, kQuestion);
    EXPECT_EQ(asked.caption, "クインタバード");
    EXPECT_EQ(asked.buttons, TMsgButtons::YesNoCancel);
    EXPECT_EQ(asked.defaultButton, TModalResult::Cancel);
    EXPECT_EQ(Song2Text(Song()), before);
    EXPECT_EQ(editor->Session().History().Count(), 1);
    EXPECT_TRUE(editor->Session().Modified());

    // Yes saves first (through save as: there is no file yet); a cancelled file dialog stops it all.
    dialogs.Answer(TModalResult::Yes).AnswerFile(std::nullopt);
    editor->MitOpen->trigger();
    EXPECT_EQ(Song2Text(Song()), before);
    EXPECT_TRUE(editor->Session().Modified());

    // Yes with a file: saved, then the open dialog; cancelling that keeps the saved song.
    const std::string path = Path("q.QVSong");
    dialogs.Answer(TModalResult::Yes).AnswerFile(path).AnswerFile(std::nullopt);
    editor->MitOpen->trigger();
    EXPECT_EQ(FileBytes(path), SongFileBytes(Song()));
    EXPECT_FALSE(editor->Session().Modified());

    // No drops the change.
    PutPhrase("捨てる");
    dialogs.Answer(TModalResult::No);
    editor->MitNew->trigger();
    EXPECT_EQ(Song2Text(Song()), Song2Text(*NewSong()));
    EXPECT_EQ(dialogs.PendingAnswers(), 0u);
}

TEST_F(SongFileMenuTest, AnUnwrittenPhraseIsAskedAboutFirstAndItsWriteBackIsSaved) {
    // The first phrase editor is on screen from start-up, with phrase 0.
    TFrmPhraseEditor& phraseEditor = editor->PhraseEditor(0);
    ASSERT_TRUE(phraseEditor.isVisible());
    ASSERT_EQ(phraseEditor.PhraseNumber(), 0);
    phraseEditor.Phrase().SetName("書き戻し");
    phraseEditor.Phrase().SetModified(true);

    const std::string path = Path("w.QVSong");
    dialogs.Answer(TModalResult::Yes).Answer(TModalResult::Yes).AnswerFile(path);
    editor->MitNew->trigger();
    const auto messages = dialogs.Messages();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].first, "フレーズが更新されていますが、ソングに反映しますか？");
    EXPECT_EQ(messages[1].first, kQuestion);

    TSongReadResult written = ReadSongFile(path, nullptr);
    ASSERT_TRUE(written.song);
    ASSERT_NE(written.song->GetPhrase(0), nullptr);
    EXPECT_EQ(written.song->GetPhrase(0)->GetName(), "書き戻し");
    EXPECT_EQ(Song().GetPhrase(0), nullptr);
    EXPECT_FALSE(phraseEditor.isVisible());
}

// No to the phrase editor's question, then Cancel to the song's: nothing closes, and the editor
// keeps its unwritten edits and their history.
TEST_F(SongFileMenuTest, ACancelAfterThePhraseQuestionKeepsEveryEditorAndItsEdits) {
    PutPhrase("一");
    TFrmPhraseEditor& phraseEditor = editor->PhraseEditor(0);
    ASSERT_TRUE(phraseEditor.isVisible());
    phraseEditor.History().Record(std::make_unique<TCmdPhrName>(&Song(), &phraseEditor.Phrase(), "未反映"));
    phraseEditor.Phrase().SetModified(true);
    const std::string before = Song2Text(Song());

    for (QAction* item : {editor->MitNew, editor->MitOpen}) {
        dialogs.Answer(TModalResult::No).Answer(TModalResult::Cancel);
        item->trigger();
        EXPECT_EQ(dialogs.PendingAnswers(), 0u);
        EXPECT_TRUE(phraseEditor.isVisible());
        EXPECT_TRUE(phraseEditor.Phrase().IsModified());
        EXPECT_EQ(phraseEditor.Phrase().GetName(), "未反映");
        EXPECT_TRUE(phraseEditor.History().CanUndo());
        EXPECT_EQ(Song2Text(Song()), before);
    }
}

TEST_F(SongFileMenuTest, AFailedSaveReportsKeepsTheSongModifiedAndTheOldFile) {
    const std::string path = Path("f.QVSong");
    PutPhrase("元");
    dialogs.AnswerFile(path);
    ASSERT_TRUE(editor->MitSaveAsClick());
    const std::string oldBytes = FileBytes(path);
    PutPhrase("新");

    // A folder that does not exist, and a file whose folder cannot be written.
    const std::string missing = Path("none/x.QVSong");
    dialogs.AnswerFile(missing).Answer(TModalResult::Ok);
    EXPECT_FALSE(editor->MitSaveAsClick());
    ASSERT_EQ(dialogs.Messages().size(), 1u);
    // The message says why, on a line of its own.
    EXPECT_EQ(dialogs.Messages()[0],
              std::make_pair("[" + missing + "]に書き込めませんでした。\r\n" + std::string("フォルダがありません"), std::string("エラー")));
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
    if (::access(folder.c_str(), W_OK) != 0) {  // root writes anyway
        dialogs.Answer(TModalResult::Ok);
        EXPECT_FALSE(editor->MitSaveClick());
        EXPECT_EQ(dialogs.Messages().back().first, "[" + path + "]に書き込めませんでした。\r\n" + std::string("書き込む権限がありません"));
    }
    fs::create_symlink("/dev/null", Path("device.QVSong"));
    dialogs.AnswerFile(Path("device.QVSong")).Answer(TModalResult::Ok).Answer(TModalResult::Ok);
    EXPECT_FALSE(editor->MitSaveAsClick());
    EXPECT_EQ(dialogs.Messages().back().first, "[" + Path("device.QVSong") + "]に書き込めませんでした。\r\n通常のファイルではありません");
    fs::permissions(folder, fs::perms::owner_all);

    EXPECT_TRUE(editor->Session().Modified());
    EXPECT_EQ(editor->Session().Path(), path);
    EXPECT_EQ(Caption(), "クインタバード ソングエディタ - f.QVSong *");
    EXPECT_EQ(FileBytes(path), oldBytes);
}

// A FIFO or a device, from the File menu or as the song to start with, is refused at once: the
// program neither waits for a writer nor reads a device that never ends.
TEST_F(SongFileMenuTest, AFifoOrADeviceIsRefusedAtOnceAndTheSongStays) {
    PutPhrase("残る");
    const std::string before = Song2Text(Song());
    const FifoWatchdog fifo(Path("fifo.QVSong"));
    ASSERT_TRUE(fifo.Made());
    for (const std::string& path : {fifo.Path(), std::string("/dev/zero")}) {
        dialogs.Answer(TModalResult::Ok);
        EXPECT_FALSE(editor->OpenSongFile(path));
        dialogs.Answer(TModalResult::Ok);
        EXPECT_FALSE(editor->OpenStartupSong(path));
        const auto messages = dialogs.Messages();
        ASSERT_GE(messages.size(), 2u) << path;
        for (size_t i = messages.size() - 2; i < messages.size(); ++i)
            EXPECT_EQ(messages[i], std::make_pair("[" + path + "]が読めませんでした。", std::string("エラー")));
    }
    EXPECT_EQ(dialogs.Messages().size(), 4u);
    EXPECT_FALSE(fifo.Released()) << "the program waited on the FIFO";
    EXPECT_EQ(Song2Text(Song()), before);
    EXPECT_EQ(editor->Session().Path(), "");
}

TEST_F(SongFileMenuTest, AnUnreadableFileLeavesTheSongAndReportsSkippedLinesAfterOpening) {
    PutPhrase("残る");
    const std::string before = Song2Text(Song());
    const std::string broken = Path("broken.QVSong");
    std::ofstream(broken, std::ios::binary) << "Other 001\r\n";

    dialogs.Answer(TModalResult::Ok);
    EXPECT_FALSE(editor->OpenSongFile(broken));
    ASSERT_EQ(dialogs.Messages().size(), 1u);
    EXPECT_EQ(dialogs.Messages()[0], std::make_pair(std::string("ファイル形式が異なります"), std::string("エラー")));
    EXPECT_EQ(Song2Text(Song()), before);
    EXPECT_EQ(editor->Session().History().Count(), 1);
    EXPECT_EQ(editor->Session().Path(), "");

    // Two bad lines: the song opens and one message reports them.
    std::string text = Song2Text(*NewSong());
    text.insert(text.find("Length"), "Bogus 1\r\nMeasure 5,7\r\n");
    const std::string damaged = Path("damaged.QVSong");
    std::ofstream(damaged, std::ios::binary) << text;
    dialogs.Answer(TModalResult::Ok);
    EXPECT_TRUE(editor->OpenSongFile(damaged));
    ASSERT_EQ(dialogs.Messages().size(), 2u);
    EXPECT_NE(dialogs.Messages()[1].first.find("Bogus 1"), std::string::npos) << dialogs.Messages()[1].first;
    EXPECT_EQ(editor->Session().Path(), damaged);
    EXPECT_FALSE(editor->Session().Modified());
}

TEST_F(SongFileMenuTest, EndingFromThePhraseEditorAsksOnceAndACancelBringsTheSongEditorBack) {
    PutPhrase("未保存");
    editor->hide();
    TFrmPhraseEditor& phraseEditor = editor->PhraseEditor(0);
    ASSERT_TRUE(phraseEditor.isVisible());

    // The phrase editor's close box ends the program once it is off the screen.
    dialogs.Answer(TModalResult::Cancel);
    phraseEditor.close();
    QApplication::processEvents();
    QApplication::processEvents();
    ASSERT_EQ(dialogs.Messages().size(), 1u);
    EXPECT_EQ(dialogs.Messages()[0].first, kQuestion);
    EXPECT_FALSE(editor->Closing());
    EXPECT_TRUE(editor->isVisible());
    EXPECT_TRUE(editor->Session().Modified());
}

TEST_F(SongFileMenuTest, ShortcutsReachTheFileItems) {
    PutPhrase("未保存");
    QApplication::setActiveWindow(editor.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(editor.get()));
    // Ctrl+N and Ctrl+O ask the song's question first (Cancel stops them); Ctrl+S with no file
    // asks for one.
    dialogs.Answer(TModalResult::Cancel).Answer(TModalResult::Cancel).AnswerFile(std::nullopt);
    for (const Qt::Key key : {Qt::Key_N, Qt::Key_O, Qt::Key_S})
        QTest::keyClick(editor->LstPhraseList, key, Qt::ControlModifier);
    const auto& asked = dialogs.Requests();
    ASSERT_EQ(asked.size(), 3u);
    EXPECT_EQ(asked[0].text, kQuestion);
    EXPECT_EQ(asked[1].text, kQuestion);
    EXPECT_EQ(asked[2].kind, ScriptedRequest::Kind::SaveFile);
    EXPECT_TRUE(editor->Session().Modified());
}

TEST_F(SongFileMenuTest, TheGridCursorStaysInsideANewSong) {
    // The start-up song is longer and has more tracks than a new one: the cursor goes to its end.
    for (int i = 0; i < 30; ++i) editor->Grid().CursorDown();
    for (int i = 0; i < 400; ++i) editor->Grid().CursorRight();
    ASSERT_GT(editor->Grid().GetCursorIndex() + editor->Grid().GetCursorStep(), 0);
    editor->MitNew->trigger();
    EXPECT_NE(editor->Grid().CursorLine(), nullptr);
    EXPECT_LE(editor->Grid().GetCursorStep(), Song().getTotalEighths());
    TVclKey key = 48;  // '0', then Enter: places phrase 0 wherever the cursor is
    editor->CmbSongEditorKeyDown(key, {});
    key = 13;
    editor->CmbSongEditorKeyDown(key, {});
    editor->Grid().CursorUp();
    EXPECT_NE(editor->Grid().CursorLine(), nullptr);
}
