// Working on the song from the song editor: the tempo row, mute and solo, phrase list entries
// dropped on tracks, the scene popup and keys, loop play, a phrase heard in the song, a phrase
// editor's close box, the start-up layout and the full scene names.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QElapsedTimer>
#include <QStatusBar>
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ScriptedDialogs.h"
#include "platform/Tmidisinkrecorder.h"
#include "play/Tmidiout.h"
#include "play/Tsongevents.h"
#include "song/Tsong.h"
#include "song/Tsongfile.h"
#include "ui/palettes/Tfrmchordpallet.h"
#include "ui/phrase_editor/Tfrmphraseeditor.h"
#include "ui/play/Tfrmplayphrase.h"
#include "session/Tsongsession.h"
#include "ui/song_editor/Tfrmsongeditor.h"
#include "ui/song_editor/Tseworkcmd.h"
#include "ui/song_editor/Tselayoutgeometry.h"
#include "ui/song_editor/grid/Tsepanebase.h"
#include "ui/song_editor/grid/Tsetempoline.h"

namespace {

using Bytes = std::vector<uint8_t>;

TFrmSongEditor::Options QuickOptions() {
    TFrmSongEditor::Options options;
    options.tonesFolder = std::string(QV_SOURCE_DIR) + "/Tones/";
    options.startupWaitMs = 0;
    options.showSplash = false;
    return options;
}

// A song of 4/4 measures with one sequencer track (ch 0), one arranger track (ch 1) placing
// chromatic library phrase 0 at step 0, one rhythm track (ch 9) placing rhythm phrase 1000 at 0.
class SongWorkTest : public testing::Test {
protected:
    SongWorkTest() {
        auto sink = std::make_unique<TRecorderSink>();
        recorder = sink.get();
        midi = std::make_unique<TMidiOut>(std::move(sink));
        editor = std::make_unique<TFrmSongEditor>(*(session = std::make_unique<TSongSession>(*midi)), dialogs, QuickOptions());
        TSong& song = Song();
        for (TTrackKind kind : {TTrackKind::Sequencer, TTrackKind::Arranger, TTrackKind::Rhythm}) {
            while (song.getTrackCount(kind) > 0) song.removeTrack(kind, 0);
        }
        for (int i = 0; i < song.getMeasureCount(); ++i) song.setMeasure(i, TMeasure(1));
        song.addSequencerTrack(std::make_unique<TSequencerTrack>(&song))->SetChannel(0);
        auto library = std::make_unique<TPhrase>(&song, TPhrase::TypePhrase);
        library->SetMode(TPhrase::ModeChromatic);
        library->SetOctave(4);
        library->GetNoteTrack().Add(TNote(0, 2, 24, 100, false));
        song.SetPhrase(0, std::move(library));
        auto rhythm = std::make_unique<TPhrase>(&song, TPhrase::TypeRhythm);
        rhythm->GetRhythmTones().getTone(0).noteNumber = 36;
        rhythm->GetNoteTrack().Add(TNote(0, 0, 24, 100, false));
        song.SetPhrase(1000, std::move(rhythm));
        TArrangerTrack* arranger = song.addArrangerTrack(std::make_unique<TArrangerTrack>(&song));
        arranger->SetChannel(1);
        arranger->SetScene(0, std::make_unique<TArrangeScene>(0));
        TRhythmTrack* drums = song.addRhythmTrack(std::make_unique<TRhythmTrack>(&song));
        drums->SetChannel(9);
        drums->SetScene(0, std::make_unique<TRhythmScene>(0));
        editor->resize(900, 600);
        editor->show();  // the grid takes its area from the shown window
        QApplication::processEvents();
        song.Notify();
        editor->Grid().BuildLines();
    }
    ~SongWorkTest() override { editor.reset(); }

    TSong& Song() { return editor->Session().Song(); }
    TSEPaneBase& Grid() { return editor->Grid(); }
    void Key(TVclKey key) {
        TVclKey k = key;
        editor->CmbSongEditorKeyDown(k, {});
    }
    // The middle of a step's cell on a row.
    QPoint Cell(int kind, int index, int step) {
        Grid().BuildLines();
        const TSELine* line = Grid().FindLine(kind, index);
        EXPECT_NE(line, nullptr);
        if (!line) return {};
        return QPoint(Grid().XOfStep(step) + Grid().GetStepWidth() / 2, (line->rect.top + line->rect.bottom) / 2);
    }
    std::string UndoCaption() {
        editor->MitEditClick();
        return editor->MitUndo->text().toStdString();
    }
    std::size_t NoteOnsOn(int channel) const {
        std::size_t n = 0;
        for (const TRecordedMsg& m : recorder->Messages()) n += m.bytes.size() == 3 && m.bytes[0] == (0x90 | channel) && m.bytes[2] > 0;
        return n;
    }
    // Note-ons on the channel in what song play from the start would send (the session's play list).
    std::size_t PlayedNoteOnsOn(int channel) const {
        const TPlayList list = session->PlayList({});
        return std::count_if(list.events.begin(), list.events.end(), [channel](const TTimedMsg& m) {
            return (m.msg & 0xFF) == (0x90u | channel) && ((m.msg >> 16) & 0x7F) > 0;
        });
    }
    // Plays the item, closing the play window once `until` holds (or at once without it).
    void Play(QAction* item, std::function<bool()> until = {}) {
        dialogs.RunWindow([until](QDialog& window) {
            if (!until) return;
            QElapsedTimer clock;
            clock.start();
            while (!until() && clock.elapsed() < 8000) QApplication::processEvents(QEventLoop::AllEvents, 10);
            window.close();
        });
        item->trigger();
    }

    TRecorderSink* recorder = nullptr;
    std::unique_ptr<TMidiOut> midi;
    std::unique_ptr<TSongSession> session;
    ScriptedDialogs dialogs;
    std::unique_ptr<TFrmSongEditor> editor;
};

}  // namespace

TEST_F(SongWorkTest, TheTempoRowShowsSetsAndRemovesTempoChanges) {
    // The row lies under the measure row; the start tempo stands at step 0.
    Grid().PlaceCursor(kSEKindMeasure, 0, 0);
    Grid().CursorDown();
    EXPECT_EQ(Grid().GetCursorKind(), kSEKindTempo);
    Grid().CursorDown();
    EXPECT_EQ(Grid().GetCursorKind(), kSEKindText);
    Grid().CursorUp();
    EXPECT_EQ(Grid().GetCursorKind(), kSEKindTempo);
    EXPECT_EQ(SETempoLabels(Song()), (std::vector<TSETempoLabel>{{0, 120}}));
    EXPECT_EQ(SETempoText(112), "♩=112");

    // Enter asks; a value out of range is refused and asked again with what was typed.
    for (int i = 0; i < 4; ++i) Key(VK_RIGHT);
    dialogs.AnswerText("300").Answer(TModalResult::Ok).AnswerText("112");
    Key(VK_RETURN);
    ASSERT_EQ(dialogs.Requests().size(), 3u);
    EXPECT_EQ(dialogs.Requests()[0].prompt, "テンポ(30～280):");
    EXPECT_EQ(dialogs.Requests()[0].text, "120");
    EXPECT_EQ(dialogs.Requests()[2].text, "300");
    EXPECT_EQ(SETempoLabels(Song()), (std::vector<TSETempoLabel>{{0, 120}, {4, 112}}));
    EXPECT_EQ(UndoCaption(), "テンポ(112)に設定を元に戻す(&U)");
    // Stored as a tempo control change on the sequencer track.
    const TCCTrack& tempo = Song().getSequencerTrack(0)->GetPhrase()->GetCCTrack(CCKindTempo);
    ASSERT_EQ(tempo.size(), 1u);
    EXPECT_EQ(tempo[0].position, 96);
    EXPECT_EQ(tempo[0].value, 112);

    // A double click on step 0 sets the start tempo; song play starts with it.
    dialogs.AnswerText("90");
    editor->PbxSongEditorDblClick(Cell(kSEKindTempo, 0, 0).x(), Cell(kSEKindTempo, 0, 0).y());
    EXPECT_EQ(buildSongEvents(Song(), 0).startTempo, 90);

    // Delete removes the change at the cursor; on a step without one it records nothing.
    Grid().PlaceCursor(kSEKindTempo, 0, 4);
    Key(VK_DELETE);
    EXPECT_EQ(SETempoLabels(Song()), (std::vector<TSETempoLabel>{{0, 90}}));
    const std::string before = UndoCaption();
    Key(VK_DELETE);
    EXPECT_EQ(UndoCaption(), before);
    EXPECT_TRUE(dialogs.Messages().size() == 1u);  // only the range message
}

// The boxes and keys set the switches; what plays is asked of the session, whose play list song
// play sends (played through the window in test_songplay).
TEST_F(SongWorkTest, MuteAndSoloBoxesAndKeysDecideWhatSongPlaySends) {
    // A click on the arranger track's "M" box mutes it.
    Grid().BuildLines();
    const TSELine* line = Grid().FindLine(kSEKindArranger, 0);
    ASSERT_NE(line, nullptr);
    const int y = (line->rect.top + line->rect.bottom) / 2;
    const int mx = Grid().GetTitleWidth() - kSEListenBoxes + 4;
    EXPECT_EQ(Grid().HitTest(mx, y).result, TSEHitResult::MuteBox);
    EXPECT_EQ(Grid().HitTest(mx + kSEListenBoxWidth, y).result, TSEHitResult::SoloBox);
    editor->PbxSongEditorMouseDown(mx, y);
    EXPECT_TRUE(Song().getArrangerTrack(0)->GetMute());
    EXPECT_EQ(UndoCaption(), "ミュートを元に戻す(&U)");

    EXPECT_EQ(PlayedNoteOnsOn(1), 0u);
    EXPECT_EQ(PlayedNoteOnsOn(9), 1u);

    // S on the rhythm track solos it: only it sends.
    Grid().PlaceCursor(kSEKindRhythm, 0, 0);
    Key('S');
    EXPECT_TRUE(Song().getRhythmTrack(0)->GetSolo());
    Song().getArrangerTrack(0)->SetMute(false);
    Song().getSequencerTrack(0)->GetPhrase()->GetNoteTrack().Add(TNote(0, 60, 24, 100, false));
    EXPECT_EQ(PlayedNoteOnsOn(0), 0u);
    EXPECT_EQ(PlayedNoteOnsOn(1), 0u);
    EXPECT_EQ(PlayedNoteOnsOn(9), 1u);
    EXPECT_NE(Song2Text(Song()).find("RhythmTrack \"\",9,0,0\r\nMuteSolo 0,1"), std::string::npos);

    // M with the cursor on the sequencer track; undone through the history.
    Grid().PlaceCursor(kSEKindSequencer, 0, 0);
    Key('M');
    EXPECT_TRUE(Song().getSequencerTrack(0)->GetMute());
    editor->MitUndo->trigger();
    EXPECT_FALSE(Song().getSequencerTrack(0)->GetMute());
}

TEST_F(SongWorkTest, DroppedEntriesArePlacedWhereTheyFit) {
    TSEWorkCmd& work = editor->WorkCmd();
    const QPoint arranger = Cell(kSEKindArranger, 0, 6);
    const QPoint drums = Cell(kSEKindRhythm, 0, 4);
    const QPoint text = Cell(kSEKindText, 0, 4);
    EXPECT_TRUE(work.CanDropAt(arranger.x(), arranger.y(), 5));
    EXPECT_FALSE(work.CanDropAt(arranger.x(), arranger.y(), 1003));  // a rhythm phrase on an arranger track
    EXPECT_TRUE(work.CanDropAt(drums.x(), drums.y(), 1003));
    EXPECT_FALSE(work.CanDropAt(drums.x(), drums.y(), 5));
    EXPECT_FALSE(work.CanDropAt(text.x(), text.y(), 5));

    // What the phrase list's drag carries names the entry's phrase; the drop places it.
    std::unique_ptr<QMimeData> data(editor->EntryDragData(5));
    ASSERT_TRUE(data);
    EXPECT_EQ(TSEWorkCmd::DraggedPhraseNumber(*data), 5);
    EXPECT_TRUE(work.DropAt(arranger.x(), arranger.y(), TSEWorkCmd::DraggedPhraseNumber(*data)));
    ASSERT_NE(Song().getArrangerTrack(0)->GetScene(6), nullptr);
    EXPECT_EQ(Song().getArrangerTrack(0)->GetScene(6)->GetPhraseIndex(), 5);
    EXPECT_EQ(UndoCaption(), "フレーズ(05)の配置を元に戻す(&U)");
    EXPECT_EQ(Grid().GetCursorStep(), 6);

    // Refused where it does not fit: nothing placed.
    EXPECT_FALSE(work.DropAt(drums.x(), drums.y(), 5));
    EXPECT_EQ(Song().getRhythmTrack(0)->GetScene(4), nullptr);
}

TEST_F(SongWorkTest, ScenesAreRemovedByKeysAndTheBlocksPopup) {
    // Delete on a rhythm scene removes it as on an arranger scene.
    Grid().PlaceCursor(kSEKindRhythm, 0, 0);
    Key(VK_DELETE);
    EXPECT_EQ(Song().getRhythmTrack(0)->GetScene(0), nullptr);
    EXPECT_EQ(UndoCaption(), "リズム(00)の除去を元に戻す(&U)");
    editor->MitUndo->trigger();
    Key(VK_BACK);
    EXPECT_EQ(Song().getRhythmTrack(0)->GetScene(0), nullptr);

    // The popup on any step of a block removes the scene that starts it.
    TSEWorkCmd& work = editor->WorkCmd();
    const QPoint inside = Cell(kSEKindArranger, 0, 3);
    ASSERT_TRUE(work.ContextMenuAt(inside.x(), inside.y(), QPoint()));
    ASSERT_NE(work.Popup(), nullptr);
    QAction* remove = work.Popup()->findChild<QAction*>("MitSceneRemove");
    ASSERT_NE(remove, nullptr);
    EXPECT_EQ(remove->text(), "削除(&D)");
    remove->trigger();
    EXPECT_EQ(Song().getArrangerTrack(0)->GetScene(0), nullptr);
    work.Popup()->close();

    // Delete on a chord step with no scene: no box, no command.
    const std::string before = UndoCaption();
    Grid().PlaceCursor(kSEKindChord, 0, 5);
    Key(VK_DELETE);
    EXPECT_TRUE(dialogs.Messages().empty());
    EXPECT_EQ(UndoCaption(), before);
}

// Which measures a range covers is the grid's (test_songplay); what a loop sends is the
// session's (test_session). Here the item plays through the window.
TEST_F(SongWorkTest, LoopPlayRepeatsTheCursorsMeasure) {
    // The arranger phrase sounds once a measure; two turns of the second measure send it twice.
    Song().getArrangerTrack(0)->SetScene(8, std::make_unique<TArrangeScene>(0));
    Song().getSequencerTrack(0)->GetPhrase()->GetCCTrack(CCKindTempo).Add(TCCMoment(0, 0, 280, false, 12, 0, 1));
    Grid().PlaceCursor(kSEKindArranger, 0, 10);
    EXPECT_EQ(editor->MitPlayLoop->text(), "範囲をループ演奏(&R)");
    Play(editor->MitPlayLoop, [this] { return NoteOnsOn(1) >= 2; });
    EXPECT_GE(NoteOnsOn(1), 2u);
    EXPECT_EQ(NoteOnsOn(9), 0u);  // the drums' scene lies before the range
    EXPECT_FALSE(midi->TickCountRunning());
}

TEST_F(SongWorkTest, APhraseEditorHearsItsPhraseInTheSong) {
    // The start-up phrase editor shows the song's old phrase 0: a fresh editor opens the new one.
    ASSERT_TRUE(editor->AskPhraseEditors());
    editor->HidePhraseEditors();
    ASSERT_TRUE(editor->OpenPhraseEditor(0));
    TFrmPhraseEditor* pe = nullptr;
    for (int i = 0; i < editor->PhraseEditorCount(); ++i) {
        if (editor->PhraseEditor(i).isVisible() && editor->PhraseEditor(i).PhraseNumber() == 0) pe = &editor->PhraseEditor(i);
    }
    ASSERT_NE(pe, nullptr);
    EXPECT_EQ(pe->MitPlayInSong->text(), "ソング内で試聴(&C)");
    EXPECT_TRUE(pe->MitAccompany->isChecked());
    // An unwritten edit: a second note, two semitones up, heard alone.
    pe->Phrase().GetNoteTrack().Add(TNote(24, 4, 24, 100, false));
    pe->MitAccompany->setChecked(false);
    recorder->Clear();
    // What the song's events give with the editor's phrase in place of the song's, alone.
    TSongEventOptions alone;
    alone.phraseNumber = 0;
    alone.phrase = &pe->Phrase();
    alone.onlyPhrase = true;
    std::vector<Bytes> expected;
    for (const TSongEvent& e : buildSongEvents(Song(), 0, alone).events) {
        if ((e.msg & 0xF0) == 0x90) expected.push_back({static_cast<uint8_t>(e.msg), static_cast<uint8_t>(e.msg >> 8), static_cast<uint8_t>(e.msg >> 16)});
    }
    ASSERT_EQ(expected.size(), 2u);  // the edit is in it
    Play(pe->MitPlayInSong, [this] { return NoteOnsOn(1) >= 2; });
    std::vector<Bytes> ons;
    for (const TRecordedMsg& m : recorder->Messages()) {
        if (m.bytes.size() == 3 && (m.bytes[0] & 0xF0) == 0x90) ons.push_back(m.bytes);
    }
    EXPECT_EQ(ons, expected);  // the drums and the song's own phrase are silent

    // Its close box closes only it while the song editor is on screen.
    pe->Phrase().GetNoteTrack().Clear();
    pe->Phrase().SetModified(false);
    pe->close();
    QApplication::processEvents();
    EXPECT_FALSE(pe->isVisible());
    EXPECT_TRUE(editor->isVisible());
    EXPECT_FALSE(editor->Closing());
}

TEST(SongStartLayout, EveryWindowIsWhollyOnScreenAndOffTheSongEditor) {
    const TSESize scale{250, 260}, chord{250, 260}, twelve{330, 150};
    for (const TSERect work : {TSERect{0, 0, 1024, 740}, TSERect{0, 24, 1280, 800}, TSERect{0, 0, 1920, 1050},
                               TSERect{100, 0, 700, 560}}) {
        SCOPED_TRACE(work.right);
        const TSEStartLayout l = SEStartLayout(work, scale, chord, twelve);
        for (const TSERect& r : {l.editor, l.scale, l.chord, l.twelveKey}) {
            EXPECT_GE(r.left, work.left);
            EXPECT_GE(r.top, work.top);
            EXPECT_LE(r.right, work.right);
            EXPECT_LE(r.bottom, work.bottom);
        }
        const auto overlaps = [](const TSERect& a, const TSERect& b) {
            return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
        };
        for (const TSERect& r : {l.scale, l.chord, l.twelveKey}) EXPECT_FALSE(overlaps(l.editor, r));
        EXPECT_FALSE(overlaps(l.scale, l.chord));
        EXPECT_EQ(l.scale.Width(), scale.width);
        EXPECT_EQ(l.twelveKey.Height(), twelve.height);
    }
}

TEST_F(SongWorkTest, ScenesShowTheirFullNamesWhereTheirLabelsAreCut) {
    Song().GetPhrase(0)->SetName("とても長い伴奏のフレーズ名");
    Song().getArrangerTrack(0)->SetScene(1, std::make_unique<TArrangeScene>(0));
    const TSEWorkCmd& work = editor->WorkCmd();
    EXPECT_EQ(work.SceneNameAt(kSEKindArranger, 0, 0), "00.とても長い伴奏のフレーズ名");
    EXPECT_EQ(work.SceneNameAt(kSEKindArranger, 0, 5), "00.とても長い伴奏のフレーズ名");
    EXPECT_EQ(work.SceneNameAt(kSEKindMeasure, 0, 5), "");
    // The cursor's scene goes to the status bar as the cursor moves.
    Grid().PlaceCursor(kSEKindArranger, 0, 2);
    Key(VK_RIGHT);
    EXPECT_EQ(editor->StbStatus->currentMessage().toStdString(), "00.とても長い伴奏のフレーズ名");
    // Moving the chord palette's cursor from the grid shows the chord it stands on.
    Grid().PlaceCursor(kSEKindChord, 0, 0);
    const std::string before = editor->ChordPalette().SelectedChord().getDisplayText();
    TVclKey key = VK_RIGHT;
    editor->CmbSongEditorKeyDown(key, {ssCtrl});
    const std::string after = editor->ChordPalette().SelectedChord().getDisplayText();
    EXPECT_NE(after, before);
    EXPECT_EQ(editor->StbStatus->currentMessage().toStdString(), after);
}
