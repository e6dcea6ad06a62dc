// SMF import in the song editor (the song question, the analysis dialog, the report, a damaged
// file) and the degree conversion from a sequencer track's popup menu with its undo.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <algorithm>
#include <filesystem>
#include <fstream>

#include "ScriptedDialogs.h"
#include "SongBuilder.h"
#include "exchange/Tmusicxml.h"
#include "exchange/Tsmfimport.h"
#include "exchange/Tsmfwriter.h"
#include "model/Globalvalue.h"
#include "model/Tphrase.h"
#include "platform/Tmidisink.h"
#include "play/Tmidiout.h"
#include "play/Tsongevents.h"
#include "song/Tcmdsong.h"
#include "song/Tsong.h"
#include "song/Tsongfile.h"
#include "ui/song_editor/Tfrmsmfimport.h"
#include "session/Tsongsession.h"
#include "ui/song_editor/Tfrmsongeditor.h"
#include "ui/song_editor/Tsestructmenu.h"
#include "ui/song_editor/grid/Tsepanebase.h"

namespace {

namespace fs = std::filesystem;

// Tests SMF and MusicXML import from the File menu and the degree conversion offered in a
// sequencer track's popup menu. ScriptedDialogs answers from a queue, in the order the editor
// asks. The order is: the save question when the song is modified, the file choice, the analysis
// window, and finally a report or error message. Requests() records every request, so a test can
// count what one action asked. The editor's result is compared with ImportSmfFile run on the same
// file with the same options, and with SortedEvents so that only what the song plays is compared.
// Each test writes its files in a temporary folder named after the process id.
const std::string kQuestion = "ソングが更新されています。保存しますか？";
// The caption of a modified song with no file: no name, followed by an asterisk.
const std::string kUnsavedCaption = "クインタバード ソングエディタ *";

// Four measures of broken chords, C F G C, and a drum on every beat; an aftertouch that the song
// cannot hold is dropped and reported.
std::string SmallSmf() {
    TSmfContent content;
    content.signatures.push_back({0, 4, 4});
    content.tempos.push_back({0, 100});
    TSmfTrack melody;
    melody.name = "メロディ";
    const int chords[4][4] = {{60, 64, 67, 72}, {65, 69, 72, 77}, {67, 71, 74, 79}, {60, 64, 67, 72}};
    for (int m = 0; m < 4; ++m)
        for (int b = 0; b < 4; ++b) {
            const int tick = m * 192 + b * 48;
            const auto key = static_cast<uint8_t>(chords[m][b]);
            melody.events.push_back({tick, PackShortMsg(0x90, key, 100)});
            melody.events.push_back({tick + 48, PackShortMsg(0x80, key, 0)});
        }
    melody.events.push_back({10, PackShortMsg(0xD0, 40)});
    // The sort is stable, so at tick 48 the first note's note-off, which was pushed first, stays
    // ahead of the second note's note-on.
    std::stable_sort(melody.events.begin(), melody.events.end(),
                     [](const TTimedMsg& a, const TTimedMsg& b) { return a.tick < b.tick; });
    TSmfTrack drums;
    drums.name = "ドラム";
    for (int beat = 0; beat < 16; ++beat) {
        drums.events.push_back({beat * 48, PackShortMsg(0x99, 36, 100)});
        drums.events.push_back({beat * 48 + 24, PackShortMsg(0x89, 36, 0)});
    }
    content.tracks = {melody, drums};
    content.endTick = 4 * 192;
    return smfBytes(content);
}

std::vector<std::string> SortedEvents(const TSong& song) {
    // Sorting makes the comparison ignore the order of events that fall at the same time.
    std::vector<std::string> lines = eventLines(buildSongEvents(song, 0));
    std::sort(lines.begin(), lines.end());
    return lines;
}

class SmfImportTest : public testing::Test {
protected:
    void SetUp() override {
        TFrmSongEditor::Options options;
        options.tonesFolder = std::string(QV_SOURCE_DIR) + "/Tones/";
        options.startupWaitMs = 0;
        options.showSplash = false;
        editor = std::make_unique<TFrmSongEditor>(session, dialogs, options);
        editor->show();
        editor->resize(900, 560);
        QCoreApplication::processEvents();
        // The process id keeps parallel runs from sharing the folder. remove_all first clears
        // anything left by an earlier run.
        folder = fs::temp_directory_path() / ("qvsmfimport-" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
        smfPath = Write("small.mid", SmallSmf());
    }
    void TearDown() override {
        editor.reset();
        fs::remove_all(folder);
    }

    TSong& Song() { return editor->Session().Song(); }
    std::string Caption() const { return editor->windowTitle().toStdString(); }
    std::string Write(const char* name, const std::string& bytes) {
        const fs::path path = folder / name;
        // Written in binary so that the SMF bytes reach the file unchanged.
        std::ofstream(path, std::ios::binary) << bytes;
        return path.string();
    }
    // An undoable edit, so that the song is modified.
    void PutPhrase(const std::string& name) {
        TPhrase phrase(&Song(), TPhrase::TypePhrase);
        phrase.SetName(name);
        // Recording through the editor puts one command in the history and marks the song
        // modified, so the import must ask the save question.
        editor->RecordSongCommand(std::make_unique<TCmdSngCngPhr>(&Song(), 5, &phrase, kDescPhraseUpdate));
    }
    // The song the core builds from the file with these options.
    std::unique_ptr<TSong> CoreImport(bool harmony, TChordResolution chords) {
        TSmfImportOptions options;
        options.harmony = harmony;
        options.chords = chords;
        // Uses the session's tones, as the editor's import does, so the two songs can be compared
        // text for text.
        TSmfImportResult result = ImportSmfFile(smfPath, options, &editor->Session().Tones());
        EXPECT_TRUE(result.song);
        return std::move(result.song);
    }
    // Answers the analysis dialog: the harmony check, the chord resolution's row, the tracks to
    // convert (rows) and the mode, then OK.
    void ScriptDialog(bool harmony, int chordsRow, std::vector<int> convert = {}, bool scaleTone = false) {
        // The handler is queued to run on the next modal window. The chords combo must follow the
        // harmony check. Row 2 gives the same song as Measure and row 0 the same as Beat in the
        // tests below.
        dialogs.RunWindow([=](QDialog& window) {
            auto& form = dynamic_cast<TFrmSmfImport&>(window);
            form.ChkHarmony->setChecked(harmony);
            EXPECT_EQ(form.CmbChords->isEnabled(), harmony);
            form.CmbChords->setCurrentIndex(chordsRow);
            for (int row : convert) form.LstTracks->item(row)->setCheckState(Qt::Checked);
            (scaleTone ? form.RbnScaleTone : form.RbnChordTone)->setChecked(true);
            QTest::mouseClick(form.BtnOK, Qt::LeftButton);
        });
    }
    QMenu* RightClickTitle(int kind, int index) {
        const TSELine* line = editor->Grid().FindLine(kind, index);
        EXPECT_NE(line, nullptr);
        if (!line) return nullptr;
        // The title area sits at the left, so x=10 at the vertical middle of the line's rectangle
        // falls on that track's title.
        const QPoint at(10, (line->rect.top + line->rect.bottom) / 2);
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, editor->PbxSongEditor->mapToGlobal(at));
        QApplication::sendEvent(editor->PbxSongEditor, &event);
        // The event is delivered synchronously, so the popup exists once sendEvent returns.
        return editor->StructMenu().Popup();
    }

    ScriptedDialogs dialogs;
    TMidiOut midiOut{"none"};
    TSongSession session{midiOut};
    std::unique_ptr<TFrmSongEditor> editor;
    fs::path folder;
    std::string smfPath;
};

}  // namespace

TEST_F(SmfImportTest, TheImportedSongReplacesTheSongUnsavedWithAFreshHistory) {
    // With the harmony read per measure, and without it: the window builds what the core builds
    // with the same options.
    const struct {
        bool harmony;
        int chordsRow;
        TChordResolution chords;
    } cases[] = {{true, 2, TChordResolution::Measure}, {false, 0, TChordResolution::Beat}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.harmony ? "harmony" : "no harmony");
        // Each round makes the song modified again, so the save question is asked in both rounds.
        PutPhrase("未保存");
        TSong* const same = &Song();
        const size_t asked = dialogs.Requests().size();
        // No to saving, then the file, the analysis dialog, and Ok for the report: four requests.
        dialogs.Answer(TModalResult::No).AnswerFile(smfPath);
        ScriptDialog(c.harmony, c.chordsRow);
        dialogs.Answer(TModalResult::Ok);
        editor->MitSmfImport->trigger();

        // Only the requests made by this trigger, since the first round's requests are still
        // recorded.
        const std::vector<ScriptedRequest> requests(dialogs.Requests().begin() + static_cast<long>(asked),
                                                    dialogs.Requests().end());
        ASSERT_EQ(requests.size(), 4u);
        EXPECT_EQ(requests[0].text, kQuestion);
        EXPECT_EQ(requests[1].kind, ScriptedRequest::Kind::OpenFile);
        EXPECT_EQ(requests[1].file.filter, "SMFファイル (*.mid *.midi)|*.mid;*.midi");
        EXPECT_EQ(requests[2].windowName, "FrmSmfImport");
        // One message after the import: what was read and what was dropped.
        EXPECT_EQ(requests[3].caption, "クインタバード");
        EXPECT_NE(requests[3].text.find("音符32個"), std::string::npos) << requests[3].text;
        EXPECT_NE(requests[3].text.find("アフタータッチ: 1"), std::string::npos) << requests[3].text;

        // The same TSong object is refilled and not replaced, so references held by the session
        // stay valid.
        EXPECT_EQ(&Song(), same);
        EXPECT_EQ(Song2Text(Song()), Song2Text(*CoreImport(c.harmony, c.chords)));
        // The imported song has no file, stays modified, starts an empty history and leaves Undo
        // off.
        EXPECT_EQ(editor->Session().Path(), "");
        EXPECT_TRUE(editor->Session().Modified());
        EXPECT_EQ(Caption(), kUnsavedCaption);
        EXPECT_EQ(editor->Session().History().Count(), 0);
        editor->MitEditClick();
        EXPECT_FALSE(editor->MitUndo->isEnabled());
    }
    // The last import read no harmony; the first read C F G C, one chord a measure.
    EXPECT_NE(Song2Text(*CoreImport(true, TChordResolution::Measure)), Song2Text(*CoreImport(false, TChordResolution::Beat)));
    // Chord roots 0, 5, 7, 0 are C, F, G, C, one a measure. Step m*192/kTicksPerStep is the first
    // step of measure m.
    const std::unique_ptr<TSong> analysed = CoreImport(true, TChordResolution::Measure);
    const int roots[] = {0, 5, 7, 0};
    for (int m = 0; m < 4; ++m)
        EXPECT_EQ(analysed->getChordInForce(m * 192 / kTicksPerStep).getRootID(), roots[m]) << "measure " << m;

    // Saving gives the song its file.
    dialogs.AnswerFile((folder / "imported.QVSong").string());
    // Save As gives the song a file, which drops the asterisk and shows the file name.
    ASSERT_TRUE(editor->MitSaveAsClick());
    EXPECT_EQ(Caption(), "クインタバード ソングエディタ - imported.QVSong");
}

TEST_F(SmfImportTest, TheDialogListsTheTracksAndConvertsTheChosenOnes) {
    const std::vector<std::string> expected = SortedEvents(*CoreImport(true, TChordResolution::Measure));
    dialogs.AnswerFile(smfPath);
    dialogs.RunWindow([](QDialog& window) {
        auto& form = dynamic_cast<TFrmSmfImport&>(window);
        // The melody row shows its name, channel 00 and 16 notes. The drum row is not enabled, so
        // checking it converts nothing.
        ASSERT_EQ(form.LstTracks->count(), 2);
        EXPECT_TRUE(form.LstTracks->item(0)->text().startsWith(QStringLiteral("メロディ  ch00  (16音)")));
        // Drums cannot be chosen.
        EXPECT_FALSE(form.LstTracks->item(1)->flags() & Qt::ItemIsEnabled);
        form.LstTracks->item(1)->setCheckState(Qt::Checked);
        form.LstTracks->item(0)->setCheckState(Qt::Checked);
        form.CmbChords->setCurrentIndex(2);
        QTest::mouseClick(form.BtnOK, Qt::LeftButton);
    });
    dialogs.Answer(TModalResult::Ok);
    editor->MitSmfImport->trigger();

    const std::string report = dialogs.Messages().back().first;
    EXPECT_NE(report.find("トラック「メロディ」: 4小節を度数に変換しました。"), std::string::npos) << report;
    // In chord tones the four broken chords are one library phrase placed four times; the song
    // plays what the file plays.
    EXPECT_EQ(Song().getArrangerTrackCount(), 1);
    EXPECT_EQ(Song().getSequencerTrack(0)->GetPhrase()->GetNoteTrack().Count(), 0);
    EXPECT_EQ(Song().getSequencerTrack(1)->GetPhrase()->GetNoteTrack().Count(), 16);
    int library = 0;
    // Counts the filled phrase slots 0–98: one phrase serves all four measures.
    for (int n = 0; n < 99; ++n) library += Song().GetPhrase(n) != nullptr;
    EXPECT_EQ(library, 1);
    EXPECT_EQ(SortedEvents(Song()), expected);
    // The conversion is the history's one command: undone, the track holds its notes again.
    EXPECT_EQ(editor->Session().History().Count(), 1);
    EXPECT_EQ(Caption(), kUnsavedCaption);
    // Undo removes the arranger track and gives the notes back. The song remains unsaved, so the
    // caption keeps its asterisk.
    editor->MitUndo->trigger();
    EXPECT_EQ(Song().getArrangerTrackCount(), 0);
    EXPECT_EQ(Song().getSequencerTrack(0)->GetPhrase()->GetNoteTrack().Count(), 16);
    EXPECT_EQ(SortedEvents(Song()), expected);
    EXPECT_EQ(Caption(), kUnsavedCaption);
}

TEST_F(SmfImportTest, CancelAnywhereAndADamagedFileKeepTheSong) {
    PutPhrase("残す");
    const std::string before = Song2Text(Song());
    const std::string caption = Caption();
    // The first 40 bytes of a valid file, cut off mid-stream.
    const std::string cut = SmallSmf().substr(0, 40);
    const struct {
        const char* name;
        std::function<void()> script;
        int requests;
    } cases[] = {
        {"Cancel at the song question", [&] { dialogs.Answer(TModalResult::Cancel); }, 1},
        {"no file chosen", [&] { dialogs.Answer(TModalResult::No).AnswerFile(std::nullopt); }, 2},
        {"Cancel in the dialog",
         [&] { dialogs.Answer(TModalResult::No).AnswerFile(smfPath).AnswerWindow(TModalResult::Cancel); }, 3},
        {"a cut file", [&] { dialogs.Answer(TModalResult::No).AnswerFile(Write("cut.mid", cut)).Answer(TModalResult::Ok); }, 3},
        {"a text file",
         [&] { dialogs.Answer(TModalResult::No).AnswerFile(Write("text.mid", "hello\n")).Answer(TModalResult::Ok); }, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t asked = dialogs.Requests().size();
        c.script();
        editor->MitSmfImport->trigger();
        ASSERT_EQ(dialogs.Requests().size() - asked, static_cast<size_t>(c.requests));
        const ScriptedRequest& last = dialogs.Requests().back();
        // Tells an error message apart from the save question, which is also a message.
        if (last.kind == ScriptedRequest::Kind::Message && last.text != kQuestion) {
            // A damaged file: its message, before any dialog.
            EXPECT_EQ(last.caption, "エラー");
            EXPECT_FALSE(last.text.empty());
        }
        // Every failure leaves the song, its caption and the one recorded command as they were.
        EXPECT_EQ(Song2Text(Song()), before);
        EXPECT_EQ(Caption(), caption);
        EXPECT_EQ(editor->Session().History().Count(), 1);
    }
}

TEST_F(SmfImportTest, TheDegreeConversionFromTheTrackMenuIsUndoable) {
    dialogs.AnswerFile(smfPath);
    // Harmony is read at the combo's row 0, with chord tones as the mode.
    ScriptDialog(true, 0);
    dialogs.Answer(TModalResult::Ok);
    editor->MitSmfImport->trigger();
    const std::string imported = Song2Text(Song());
    const std::vector<std::string> events = SortedEvents(Song());

    // The drums' menu offers no conversion.
    QMenu* menu = RightClickTitle(kSEKindSequencer, 1);
    ASSERT_NE(menu, nullptr);
    QMenu* degree = menu->findChild<QMenu*>(QStringLiteral("MitTrkDegree"));
    ASSERT_NE(degree, nullptr);
    EXPECT_FALSE(degree->isEnabled());
    menu->close();

    // The melody in scale tones: every note is in C major.
    menu = RightClickTitle(kSEKindSequencer, 0);
    ASSERT_NE(menu, nullptr);
    degree = menu->findChild<QMenu*>(QStringLiteral("MitTrkDegree"));
    ASSERT_NE(degree, nullptr);
    EXPECT_TRUE(degree->isEnabled());
    QAction* scale = degree->findChild<QAction*>(QStringLiteral("MitTrkDegreeScale"));
    ASSERT_NE(scale, nullptr);
    // Scale-tone conversion of track 0 moves its notes to one arranger track as one command, and
    // the song plays the same events.
    scale->trigger();
    menu->close();

    EXPECT_EQ(editor->Session().History().Count(), 1);
    EXPECT_EQ(Song().getArrangerTrackCount(), 1);
    EXPECT_EQ(Song().getSequencerTrack(0)->GetPhrase()->GetNoteTrack().Count(), 0);
    EXPECT_EQ(SortedEvents(Song()), events);
    editor->MitEditClick();
    EXPECT_EQ(editor->MitUndo->text().toStdString(), "度数変換を元に戻す(&U)");

    // The window must be active for Ctrl+Z on the combo to reach the undo shortcut.
    QApplication::setActiveWindow(editor.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(editor.get()));
    editor->CmbSongEditor->setFocus();
    QTest::keyClick(editor->CmbSongEditor, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Song2Text(Song()), imported);
    // After the undo the song text matches the import again, and the history's current position is
    // -1.
    EXPECT_EQ(editor->Session().History().Current(), -1);
    EXPECT_EQ(Caption(), kUnsavedCaption);
}

TEST_F(SmfImportTest, ATrackWithNothingToConvertSaysSo) {
    // Black keys only, read without harmony against the default C major: no note is a scale tone.
    TSmfContent content;
    content.signatures.push_back({0, 4, 4});
    content.tempos.push_back({0, 120});
    TSmfTrack run;
    run.name = "run";
    for (int i = 0; i < 4; ++i) {
        // Keys 61, 63, 66 and 68 for i = 0..3 are all black keys, none of them in C major.
        run.events.push_back({i * 48, PackShortMsg(0x90, static_cast<uint8_t>(61 + 2 * (i % 2) + (i / 2) * 5), 90)});
        run.events.push_back({i * 48 + 48, PackShortMsg(0x80, static_cast<uint8_t>(61 + 2 * (i % 2) + (i / 2) * 5), 0)});
    }
    content.tracks = {run};
    content.endTick = 192;
    dialogs.AnswerFile(Write("run.mid", smfBytes(content)));
    ScriptDialog(false, 0);
    editor->MitSmfImport->trigger();
    const std::string imported = Song2Text(Song());

    QMenu* menu = RightClickTitle(kSEKindSequencer, 0);
    ASSERT_NE(menu, nullptr);
    // Queued for the message that reports nothing to convert.
    dialogs.Answer(TModalResult::Ok);
    menu->findChild<QAction*>(QStringLiteral("MitTrkDegreeScale"))->trigger();
    menu->close();
    EXPECT_EQ(dialogs.Messages().back(), std::make_pair(std::string("度数で表せる小節がありません。"), std::string("クインタバード")));
    EXPECT_EQ(Song2Text(Song()), imported);
    EXPECT_EQ(editor->Session().History().Count(), 0);
}

// A score comes in through the File menu as an SMF does, with its own chords: the dialog offers only
// the conversion, which is one undoable step.
TEST_F(SmfImportTest, AScoreComesInWithItsChordsAndTheConversionUndoes) {
    TSongReadResult read = ReadSongFile(std::string(QV_SOURCE_DIR) + "/examples/Sunset.QVSong", nullptr);
    ASSERT_TRUE(read.song);
    // An empty write only makes the path inside the folder; the export then writes the score
    // there.
    const std::string score = Write("sunset.musicxml", "");
    ASSERT_FALSE(WriteSongMusicXml(score, *read.song));

    dialogs.AnswerFile(score);
    // The window is titled for MusicXML. Harmony and chord resolution are off because the score
    // brings its own chords.
    dialogs.RunWindow([](QDialog& window) {
        auto& form = dynamic_cast<TFrmSmfImport&>(window);
        EXPECT_EQ(form.windowTitle(), QStringLiteral("MusicXMLインポート"));
        EXPECT_FALSE(form.ChkHarmony->isEnabled());
        EXPECT_FALSE(form.CmbChords->isEnabled());
        ASSERT_GE(form.LstTracks->count(), 1);
        form.LstTracks->item(0)->setCheckState(Qt::Checked);
        QTest::mouseClick(form.BtnOK, Qt::LeftButton);
    });
    dialogs.Answer(TModalResult::Ok);  // the report
    editor->MitMusicXmlImport->trigger();
    EXPECT_EQ(Caption(), kUnsavedCaption);
    EXPECT_EQ(editor->Session().Path(), "");
    // The chord row is the score's, step by step.
    for (int step = 0; step < read.song->getTotalEighths(); step += 8) {
        EXPECT_EQ(Song().getChordInForce(step).getDisplayText(), read.song->getChordInForce(step).getDisplayText()) << step;
    }
    ASSERT_EQ(editor->Session().History().Count(), 1);
    const std::string converted = Song2Text(Song());
    // Undo reverts the conversion but keeps the command, so the count stays 1 and it can be
    // redone.
    editor->MitUndo->trigger();
    EXPECT_NE(Song2Text(Song()), converted);
    EXPECT_EQ(editor->Session().History().Count(), 1);  // undone, still there to redo
}
