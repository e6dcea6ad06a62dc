// The song editor as the owner of the program's windows: what start-up builds and the services it
// gives the phrase editors.
#include <gtest/gtest.h>

#include <QApplication>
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
#include "ui/song_editor/Tfrmsongeditor.h"

namespace {

TFrmSongEditor::Options QuickOptions(const std::string& tonesFolder) {
    TFrmSongEditor::Options options;
    options.tonesFolder = tonesFolder;
    options.startupWaitMs = 0;
    options.showSplash = false;
    return options;
}

std::string ShippedTones() { return std::string(QV_SOURCE_DIR) + "/Tones/"; }

}  // namespace

TEST(SongEditor, StartUpBuildsTheSongAndShowsTheFirstPhraseEditorOnly) {
    ScriptedDialogs dialogs;
    TMidiOut midiOut("none");
    TFrmSongEditor editor(midiOut, dialogs, QuickOptions(ShippedTones()));

    EXPECT_EQ(editor.windowTitle(), QStringLiteral("クインタバード ソングエディタ"));
    ASSERT_NE(editor.GetSong().GetPhrase(0), nullptr);
    EXPECT_EQ(editor.GetSong().GetPhrase(0)->GetName(), "テストフレーズ");
    EXPECT_EQ(editor.GetSong().getSequencerTrackCount(), 2);
    EXPECT_EQ(editor.GetSong().getMeasureCount(), 8);
    EXPECT_EQ(editor.Recorder().Count(), 0);
    EXPECT_TRUE(editor.PhraseEditor(0).isVisible());
    for (int i = 1; i < TFrmSongEditor::kPhraseEditorCount; ++i) EXPECT_FALSE(editor.PhraseEditor(i).isVisible());
    EXPECT_EQ(editor.PhraseEditor(0).Phrase().GetName(), "テストフレーズ");
    // The default rhythm set comes from Init.QVRhySet: its first slot is a drum, not the empty slot.
    EXPECT_NE(editor.DefaultRhythmSet().getTone(0).noteNumber, -1);
    EXPECT_GT(editor.ToneDatabase().getSynthCount(), 0);
    EXPECT_TRUE(dialogs.Messages().empty());
}

TEST(SongEditor, RecordsSongCommandsAndLetsARefusedOneThrough) {
    ScriptedDialogs dialogs;
    TMidiOut midiOut("none");
    TFrmSongEditor editor(midiOut, dialogs, QuickOptions(ShippedTones()));
    TSong& song = editor.GetSong();

    TPhrase phrase(&song, TPhrase::TypePhrase);
    phrase.SetName("新しい");
    editor.RecordSongCommand(std::make_unique<TCmdSngCngPhr>(&song, 5, &phrase, kDescPhraseUpdate));
    EXPECT_EQ(editor.Recorder().Count(), 1);
    EXPECT_EQ(editor.Recorder().UndoName(), "05番 フレーズの更新");
    ASSERT_NE(song.GetPhrase(5), nullptr);
    EXPECT_EQ(song.GetPhrase(5)->GetName(), "新しい");

    // The library's end marker holds no phrase: the command raises and nothing is recorded.
    EXPECT_THROW(editor.RecordSongCommand(std::make_unique<TCmdSngCngPhr>(&song, 99, &phrase, kDescPhraseUpdate)),
                 TQvErr);
    EXPECT_EQ(editor.Recorder().Count(), 1);
}

TEST(SongEditor, AMissingToneFolderStillStarts) {
    ScriptedDialogs dialogs;
    TMidiOut midiOut("none");
    const std::filesystem::path empty = std::filesystem::temp_directory_path() / "qv_songeditor_no_tones";
    std::filesystem::create_directories(empty);
    TFrmSongEditor editor(midiOut, dialogs, QuickOptions(empty.string() + "/"));
    // Without tone lists the database holds the one "Unknown" module, and the rhythm set keeps its
    // empty slots.
    EXPECT_EQ(editor.ToneDatabase().getSynthCount(), 1);
    EXPECT_EQ(editor.DefaultRhythmSet().getTone(0).noteNumber, -1);
    EXPECT_TRUE(editor.PhraseEditor(0).isVisible());
}
