// Song play from the song editor: what the two play items send, stopping play however the window
// is closed, the play line on the grid and its scrolling, and SMF export from the song editor and
// from a phrase editor.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ScriptedDialogs.h"
#include "SmfReadBack.h"
#include "QvplayRun.h"
#include "SongGridFixture.h"
#include "model/Tphrase.h"
#include "platform/Tmidisink.h"
#include "platform/Tmidisinkrecorder.h"
#include "play/Tmidiout.h"
#include "play/Tplayeventtrack.h"
#include "play/Tplayrequest.h"
#include "play/Tsongevents.h"
#include "play/Ttrdplayphrase.h"
#include "session/Tsongsession.h"
#include "song/Tsong.h"
#include "ui/common/Tvclkeys.h"
#include "ui/phrase_editor/Tfrmphraseeditor.h"
#include "ui/play/Tfrmaudioexport.h"
#include "ui/play/Tfrmplayphrase.h"
#include "ui/song_editor/Tfrmsongeditor.h"
#include "ui/song_editor/grid/Tsepanebase.h"
#include "ui/song_editor/Tseplaycmd.h"

namespace {

using Bytes = std::vector<uint8_t>;

// ---- where the play line lies ----

class PlayLineTest : public SongGridTest {};

TEST_F(PlayLineTest, TheLineFollowsTheTickAndTheGridScrollsByMeasures) {
    struct TCase {
        const char* what;
        std::vector<int> measures;  // time-signature ids (1 = 4/4, 8 = 9/8)
        int width;                  // of the area; the data area starts at x 161
        int firstStep;
        int tick;
        std::optional<int> x;  // of the tick where the grid stands
        int showingStep;       // the first step that shows the tick
    };
    const TCase cases[] = {
        {"the first tick", {1, 1, 1, 1}, 600, 0, 0, 161, 0},
        {"half a step on", {1, 1, 1, 1}, 600, 0, 36, 185, 0},
        {"the last step in view", {1, 1, 1, 1}, 600, 0, 27 * 24, 593, 0},
        {"beyond the right edge: its measure comes first", {1, 1, 1, 1}, 600, 0, 28 * 24, std::nullopt, 24},
        {"left of the first step", {1, 1, 1, 1}, 600, 24, 5 * 24, std::nullopt, 0},
        {"nothing plays", {1, 1, 1, 1}, 600, 8, -1, std::nullopt, 8},
        {"a measure wider than the area: the tick's own step", {8, 8}, 300, 0, 8 * 24 + 23, std::nullopt, 8},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        song.clearMeasures();
        for (int id : c.measures) song.addMeasure(TMeasure(id));
        Build(c.width, 400);
        grid.SetFirstStep(c.firstStep);
        EXPECT_EQ(SEPlayLineX(grid, c.tick), c.x);
        const int showing = SEFirstStepForPlay(grid, c.tick);
        EXPECT_EQ(showing, c.showingStep);
        if (c.tick >= 0) {
            grid.SetFirstStep(showing);
            EXPECT_TRUE(SEPlayLineX(grid, c.tick).has_value()) << "the tick shows once scrolled";
        }
    }
}

// Loop play and the measure popup's copy take the whole measures covering the range.
TEST_F(PlayLineTest, LoopPlayTakesTheWholeMeasuresOfTheRangeOrTheCursors) {
    struct TCase {
        const char* what;
        std::vector<int> measures;  // time-signature ids (0 = 3/4, 1 = 4/4)
        int from, to;               // the cursor goes to `from`, the range is extended to `to`
        std::pair<int, int> covered;  // first measure, count
    };
    const TCase cases[] = {
        {"the cursor's measure", {1, 1, 1, 1}, 10, 10, {1, 1}},
        {"a range from the third measure back into the second", {1, 1, 1, 1}, 17, 10, {1, 2}},
        {"a range within one measure", {1, 1, 1, 1}, 9, 14, {1, 1}},
        {"3/4 then 4/4", {0, 1, 1}, 7, 7, {1, 1}},
        {"the end cell", {1, 1}, 16, 16, {2, 0}},
        {"a range onto the end cell", {1, 1}, 12, 16, {1, 1}},
    };
    AddTracks(0, 1, 0);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        song.clearMeasures();
        for (int id : c.measures) song.addMeasure(TMeasure(id));
        song.Notify();
        Build();
        grid.PlaceCursor(kSEKindArranger, 0, c.from);
        for (int i = c.from; i < c.to; ++i) grid.ExtendRange(&TSEPaneBase::CursorRight);
        for (int i = c.from; i > c.to; --i) grid.ExtendRange(&TSEPaneBase::CursorLeft);
        ASSERT_EQ(grid.GetCursorStep(), c.to);
        EXPECT_EQ(grid.CoveredMeasures(), c.covered);
    }
}

// ---- the song editor ----

TFrmSongEditor::Options QuickOptions() {
    TFrmSongEditor::Options options;
    options.tonesFolder = std::string(QV_SOURCE_DIR) + "/Tones/";
    options.startupWaitMs = 0;
    options.showSplash = false;
    return options;
}

Bytes AllNotesOff(int channel) { return {static_cast<uint8_t>(0xB0 | channel), 123, 0}; }

class SongPlayTest : public testing::Test {
protected:
    static constexpr int kLead = 3;  // channels of the two sequencer tracks
    static constexpr int kBass = 5;

    SongPlayTest() {
        auto sink = std::make_unique<TRecorderSink>();
        recorder = sink.get();
        midi = std::make_unique<TMidiOut>(std::move(sink));
        editor = std::make_unique<TFrmSongEditor>(*(session = std::make_unique<TSongSession>(*midi)), dialogs, QuickOptions());
        // Two sequencer tracks in 4/4 measures and nothing else.
        TSong& song = Song();
        for (TTrackKind kind : {TTrackKind::Sequencer, TTrackKind::Arranger, TTrackKind::Rhythm}) {
            while (song.getTrackCount(kind) > 0) song.removeTrack(kind, 0);
        }
        for (int i = 0; i < song.getMeasureCount(); ++i) song.setMeasure(i, TMeasure(1));
        lead = &AddSequencer(kLead);
        bass = &AddSequencer(kBass);
        song.Notify();
    }
    ~SongPlayTest() override { editor.reset(); }

    TSong& Song() { return editor->Session().Song(); }
    TPhrase& AddSequencer(int channel) {
        TSequencerTrack* track = Song().addSequencerTrack(std::make_unique<TSequencerTrack>(&Song()));
        track->SetChannel(static_cast<uint8_t>(channel));
        return *track->GetPhrase();
    }
    static void Note(TPhrase& phrase, int position, int row, int length) {
        phrase.GetNoteTrack().Add(TNote(position, static_cast<int8_t>(row), length, 100, false));
    }
    std::size_t Count(const Bytes& bytes) const {
        std::size_t n = 0;
        for (const TRecordedMsg& m : recorder->Messages()) n += m.bytes == bytes;
        return n;
    }
    std::vector<Bytes> Sent() const {
        std::vector<Bytes> sent;
        for (const TRecordedMsg& m : recorder->Messages()) sent.push_back(m.bytes);
        return sent;
    }
    // Every message a whole play from `startTick` sends, by the song's events.
    std::vector<Bytes> Expected(int startTick) {
        const TPlayList list = songRequestPlayList(Song(), {.startTick = startTick});
        std::vector<Bytes> expected;
        const auto shortMsg = [&expected](uint32_t packed) {
            uint8_t b[3];
            expected.emplace_back(b, b + ShortMsgBytes(packed, b));
        };
        for (const TSetupStep& step : list.setup) {
            if (step.kind == TSetupStep::Long) expected.push_back(step.bytes);
            if (step.kind == TSetupStep::Short) shortMsg(step.packed);
        }
        for (const TTimedMsg& m : list.events) {
            if (m.msg != 0) shortMsg(m.msg);
        }
        for (uint8_t ch : list.endChannels) expected.push_back(AllNotesOff(ch));
        return expected;
    }
    // Runs the play item; `act` runs inside the play window once it is up. The texts the window
    // showed are kept in `shown`.
    void Play(QAction* item, std::function<void(TFrmPlayPhrase&)> act = {}) {
        dialogs.RunWindow([this, act](QDialog& window) {
            auto& play = static_cast<TFrmPlayPhrase&>(window);
            shown.push_back(play.LblCaption->text());
            if (act) act(play);
        });
        item->trigger();
    }
    void Key(TVclKey key) {
        TVclKey k = key;
        editor->CmbSongEditorKeyDown(k, {});
    }
    QString PositionText(int tick) {
        const TTimePos pos = Song().songTickToTimePos(tick);
        return QString::asprintf("演奏中 [%3.3d:%2.2d:%2.2d]", pos.measure + 1, pos.beat + 1, pos.tick);
    }

    TRecorderSink* recorder = nullptr;
    std::unique_ptr<TMidiOut> midi;
    std::unique_ptr<TSongSession> session;
    ScriptedDialogs dialogs;
    std::unique_ptr<TFrmSongEditor> editor;
    TPhrase* lead = nullptr;
    TPhrase* bass = nullptr;
    std::vector<QString> shown;
};

}  // namespace

TEST_F(SongPlayTest, PlaysTheSongsEventsFromTheStartOrFromTheCursorsBeat) {
    // Which notes a play from a tick sends is the session's (test_session); here the two items, their
    // keys and the play window, with everything the list holds sent and every channel silenced.
    Note(*lead, 0, 55, 48);
    Note(*lead, 72, 60, 120);
    Note(*bass, 144, 40, 24);
    lead->GetCCTrack(CCKindTempo).Add(TCCMoment(0, 0, 280, false, 12, 0, 1));  // short to play
    struct TCase {
        const char* what;
        QAction* TFrmSongEditor::*item;
        QKeySequence shortcut;
        int cursorSteps;  // right of the first step
        int startTick;    // 4/4: a beat is 48 ticks, a step 24
        const char* firstText;
    };
    const TCase cases[] = {
        {"最初から", &TFrmSongEditor::MitPlayFromStart, QKeySequence(Qt::CTRL | Qt::Key_P), 0, 0, "演奏中 [001:01:00]"},
        {"キーカーソルの拍から", &TFrmSongEditor::MitPlayFromCursor, QKeySequence(Qt::CTRL | Qt::Key_L), 5, 96,
         "演奏中 [001:03:00]"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        recorder->Clear();
        shown.clear();
        for (int i = 0; i < c.cursorSteps; ++i) Key(VK_RIGHT);
        ASSERT_EQ(editor->Grid().GetCursorStep(), c.cursorSteps);
        QAction* item = (*editor).*c.item;
        EXPECT_EQ(item->shortcut(), c.shortcut);
        Play(item);
        ASSERT_EQ(shown.size(), 1u) << "one play window";
        EXPECT_EQ(shown.front(), QString::fromUtf8(c.firstText));
        EXPECT_EQ(Sent(), Expected(c.startTick));
        EXPECT_EQ(Count({0x95, 40, 100}), 1u);
        EXPECT_EQ(Count(AllNotesOff(kLead)), 1u);
        EXPECT_EQ(Count(AllNotesOff(kBass)), 1u);
        EXPECT_FALSE(midi->TickCountRunning());
        EXPECT_EQ(editor->PlayCmd().PlayTick(), -1) << "the play line is gone";
    }
    EXPECT_TRUE(dialogs.Messages().empty());
}

TEST_F(SongPlayTest, EveryWayOfClosingStopsPlayOnEveryUsedChannel) {
    Note(*lead, 0, 60, 768);  // 8 seconds at tempo 120
    Note(*bass, 0, 40, 768);
    struct TCase {
        const char* how;
        std::function<void(TFrmPlayPhrase&)> close;
    };
    const TCase cases[] = {
        {"演奏中止", [](TFrmPlayPhrase& w) { QTest::mouseClick(w.BtnEnd, Qt::LeftButton); }},
        {"Escape", [](TFrmPlayPhrase& w) { QTest::keyClick(&w, Qt::Key_Escape); }},
        {"the close box", [](TFrmPlayPhrase& w) { w.close(); }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.how);
        recorder->Clear();
        bool played = false;
        Play(editor->MitPlayFromStart, [&](TFrmPlayPhrase& window) {
            played = QTest::qWaitFor([&] { return Count({0x95, 40, 100}) == 1; }, 5000);
            c.close(window);
        });
        ASSERT_TRUE(played);
        EXPECT_FALSE(midi->TickCountRunning());
        EXPECT_EQ(Count({0x83, 60, 0}) + Count({0x85, 40, 0}), 0u) << "the long notes never reached their end";
        // All notes off from the stop and again from the play thread's end, on both channels.
        EXPECT_EQ(Count(AllNotesOff(kLead)), 2u);
        EXPECT_EQ(Count(AllNotesOff(kBass)), 2u);
        EXPECT_EQ(recorder->Messages().back().bytes, AllNotesOff(kBass));
        EXPECT_EQ(editor->PlayCmd().PlayTick(), -1);
    }
    EXPECT_TRUE(dialogs.Messages().empty());
}

// "演奏中止" while the song's events are still being built, or while the set-up block of many
// tracks goes out, stops play there: the build gives up (no set-up block at all), the set-up block
// ends between two messages (nothing but all notes off after the stop).
TEST_F(SongPlayTest, StopEndsALongBuildOrSetupBlockWhereItIs) {
    TSong& song = Song();
    const Bytes systemOn(kSystemOn.begin(), kSystemOn.end());
    const auto programChanges = [this] {
        std::size_t n = 0;
        for (const Bytes& b : Sent()) n += (b[0] & 0xF0) == 0xC0;
        return n;
    };
    {
        SCOPED_TRACE("while the events are built");
        // Two dozen tracks looping a measure of 32 notes over 9,999 measures: seconds of building.
        song.clearMeasures();
        for (int m = 0; m < 9999; ++m) song.addMeasure(TMeasure(1));
        song.setLength(song.getTotalEighths());
        auto loop = std::make_unique<TPhrase>(&song, TPhrase::TypePhrase);
        loop->SetMode(TPhrase::ModeChromatic);
        loop->SetLoop(true);
        for (int i = 0; i < 32; ++i) Note(*loop, 6 * i, i % 12, 6);
        song.SetPhrase(0, std::move(loop));
        for (int t = 0; t < 24; ++t) {
            TArrangerTrack* track = song.addArrangerTrack(std::make_unique<TArrangerTrack>(&song));
            track->SetChannel(static_cast<uint8_t>(t % 16));
            track->SetScene(0, std::make_unique<TArrangeScene>(0));
        }
        song.Notify();
        recorder->Clear();
        Play(editor->MitPlayFromStart, [](TFrmPlayPhrase& window) { QTest::mouseClick(window.BtnEnd, Qt::LeftButton); });
        EXPECT_EQ(Count(systemOn), 0u) << "a set-up block went out";
        EXPECT_EQ(Sent(), std::vector<Bytes>{AllNotesOff(0)}) << "the stop's all notes off, on channel 0 while building";
        while (song.getArrangerTrackCount() > 0) song.removeTrack(TTrackKind::Arranger, 0);
        song.clearMeasures();
        for (int m = 0; m < 8; ++m) song.addMeasure(TMeasure(1));
        song.setLength(song.getTotalEighths());
    }
    {
        SCOPED_TRACE("during the set-up block");
        for (int t = 0; t < 300; ++t) Note(AddSequencer(t % 16), 0, 60, 24);  // three seconds of set-up
        song.Notify();
        recorder->Clear();
        bool setUp = false;
        Play(editor->MitPlayFromStart, [&](TFrmPlayPhrase& window) {
            setUp = QTest::qWaitFor([&] { return programChanges() >= 10; }, 10000);
            QTest::mouseClick(window.BtnEnd, Qt::LeftButton);
        });
        ASSERT_TRUE(setUp);
        const std::vector<Bytes> sent = Sent();
        const auto isAllNotesOff = [](const Bytes& b) { return b.size() == 3 && (b[0] & 0xF0) == 0xB0 && b[1] == 123; };
        const auto stop = std::find_if(sent.begin(), sent.end(), isAllNotesOff);
        ASSERT_NE(stop, sent.end());
        EXPECT_TRUE(std::all_of(stop, sent.end(), isAllNotesOff)) << "a set-up message after the stop";
        EXPECT_LT(programChanges(), 300u) << "the set-up block was not cut short";
    }
    EXPECT_TRUE(dialogs.Messages().empty());
}

TEST_F(SongPlayTest, TheGridDrawsThePlayLineAndScrollsToIt) {
    editor->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(editor.get()));
    TSEPaneBase& grid = editor->Grid();
    // The cursor five measures on, then the grid scrolled back to the start.
    for (int i = 0; i < 40; ++i) Key(VK_RIGHT);
    editor->ScbHBar->setValue(0);
    ASSERT_EQ(grid.GetFirstStep(), 0);
    const int start = 5 * 192;
    Note(*lead, start, 60, 960);
    const QColor red(255, 0, 0);
    const auto lineAt = [this](int x) {
        const QImage picture = editor->PbxSongEditor->grab().toImage();
        return picture.pixelColor(x + 1, picture.height() / 2);
    };

    int shownTick = -1;
    std::optional<int> x;
    QColor during, besideDuring;
    // Played by the item's shortcut, Ctrl+L, pressed in the grid.
    editor->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(editor.get()));
    editor->CmbSongEditor->setFocus();
    dialogs.RunWindow([&](QDialog& dialog) {
        auto& window = static_cast<TFrmPlayPhrase&>(dialog);
        EXPECT_TRUE(QTest::qWaitFor([&] { return Count({0x93, 60, 100}) == 1; }, 5000));
        QTest::qWait(3 * TFrmPlayPhrase::kTimerInterval);
        shownTick = editor->PlayCmd().PlayTick();
        x = SEPlayLineX(grid, shownTick);
        if (x) {
            during = lineAt(*x);
            besideDuring = lineAt(*x - 3);
        }
        QTest::mouseClick(window.BtnEnd, Qt::LeftButton);
    });
    QTest::keyClick(editor->CmbSongEditor, Qt::Key_L, Qt::ControlModifier);
    EXPECT_EQ(dialogs.PendingAnswers(), 0u) << "the play window ran";
    EXPECT_GE(shownTick, start);
    EXPECT_EQ(grid.GetFirstStep(), 40) << "the grid moved to the measure being played";
    EXPECT_EQ(editor->ScbHBar->value(), 5);
    ASSERT_TRUE(x.has_value());
    EXPECT_EQ(during, red);
    EXPECT_NE(besideDuring, red);
    EXPECT_EQ(editor->PlayCmd().PlayTick(), -1);
    EXPECT_NE(lineAt(*x), red) << "the line goes when play stops";
}

// ---- SMF export ----

TEST_F(SongPlayTest, SmfExportWritesAFileThatReadsBack) {
    Note(*lead, 0, 60, 48);
    TPhrase& edited = editor->PhraseEditor(0).Phrase();
    edited.SetMode(TPhrase::ModeChromatic);
    edited.SetOctave(4);
    edited.GetNoteTrack().Add(TNote(0, 0, 48, 90, false));
    const std::filesystem::path dir = std::filesystem::path(testing::TempDir()) / ("songplay_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    struct TCase {
        const char* what;
        std::function<QAction*()> item;
        std::string noteOn;  // a message the file holds at tick 0
    };
    const TCase cases[] = {
        {"the song", [this] { return editor->MitSmfExport; }, "0 93 3C 64"},
        // Test play of the phrase: chromatic row 0 at octave 4 on its play channel (0).
        {"a phrase editor's phrase", [this] { return editor->PhraseEditor(0).MitPESmfExport; }, "0 90 3C 5A"},
    };
    // (text, caption) of the message boxes asked since request `from`.
    const auto messagesSince = [this](std::size_t from) {
        std::vector<std::pair<std::string, std::string>> m;
        for (std::size_t i = from; i < dialogs.Requests().size(); ++i) {
            const ScriptedRequest& r = dialogs.Requests()[i];
            if (r.kind == ScriptedRequest::Kind::Message) m.emplace_back(r.text, r.caption);
        }
        return m;
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        QAction* item = c.item();
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->text(), QStringLiteral("SMFエクスポート(&M)..."));
        const std::string path = (dir / "export.mid").string();
        std::filesystem::remove(path);

        // A new file: asked for through the save question, written, read back by mido.
        std::size_t from = dialogs.Requests().size();
        dialogs.AnswerFile(path);
        item->trigger();
        ASSERT_EQ(dialogs.Requests().size(), from + 1);
        const ScriptedRequest& asked = dialogs.Requests()[from];
        EXPECT_EQ(asked.kind, ScriptedRequest::Kind::SaveFile);
        EXPECT_EQ(asked.file.filter, "SMFファイル (*.mid)|*.mid");
        EXPECT_EQ(asked.file.defaultExt, "mid");
        const Lines smf = readBack(path);
        ASSERT_FALSE(smf.empty());
        EXPECT_TRUE(startsWith(smf[0], "header 1 48 ")) << smf[0];
        const Lines messages = items(smf, -1, "channel");
        EXPECT_NE(std::find(messages.begin(), messages.end(), c.noteOn), messages.end()) << c.noteOn;

        // An existing file is replaced only when the person agrees.
        { std::ofstream(path, std::ios::binary) << "old"; }
        from = dialogs.Requests().size();
        dialogs.AnswerFile(path).Answer(TModalResult::Cancel);
        item->trigger();
        const auto question = messagesSince(from);
        ASSERT_EQ(question.size(), 1u);
        EXPECT_EQ(question[0], std::make_pair(std::string("同名のファイルが存在しますが、上書きしてよろしいですか？"),
                                              std::string("上書き確認")));
        EXPECT_EQ(std::filesystem::file_size(path), 3u);
        dialogs.AnswerFile(path).Answer(TModalResult::Ok);
        item->trigger();
        EXPECT_EQ(readBack(path), smf);

        // A file that cannot be written is reported; cancelling the question does nothing.
        const std::string nowhere = (dir / "no" / "such.mid").string();
        from = dialogs.Requests().size();
        dialogs.AnswerFile(nowhere).Answer(TModalResult::Ok).AnswerFile(std::nullopt);
        item->trigger();
        item->trigger();
        const auto failure = messagesSince(from);
        ASSERT_EQ(failure.size(), 1u);
        // The reason follows the message on a line of its own.
        const std::string head = "[" + nowhere + "]に書き込めませんでした。\r\n";
        EXPECT_EQ(failure[0].first.substr(0, head.size()), head);
        EXPECT_GT(failure[0].first.size(), head.size());
        EXPECT_EQ(failure[0].second, "エラー");
        EXPECT_EQ(dialogs.PendingAnswers(), 0u);
        EXPECT_FALSE(std::filesystem::exists(dir / "no"));
    }
    // The song's item sits in its File menu before 終了.
    const QList<QAction*> file = editor->MitFile->actions();
    const auto at = file.indexOf(editor->MitSmfExport);
    ASSERT_GE(at, 0);
    EXPECT_LT(at, file.indexOf(editor->MitExit));
    std::filesystem::remove_all(dir);
}

TEST_F(SongPlayTest, MusicXmlExportWritesTheSongsScoreThroughTheFileQuestion) {
    Note(*lead, 0, 60, 48);
    const std::filesystem::path dir = std::filesystem::path(testing::TempDir()) / ("musicxml_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "song.musicxml").string();
    const std::size_t from = dialogs.Requests().size();
    dialogs.AnswerFile(path);
    editor->MitMusicXmlExport->trigger();
    ASSERT_GT(dialogs.Requests().size(), from);
    EXPECT_EQ(dialogs.Requests()[from].caption, "MusicXMLエクスポート");
    std::ifstream in(path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text.rfind("<?xml", 0), 0u);
    EXPECT_NE(text.find("<score-partwise version=\"3.1\""), std::string::npos);
    EXPECT_NE(text.find("<step>C</step>"), std::string::npos);

    // A folder that does not exist: the message and its reason, no file.
    const std::string nowhere = (dir / "no" / "song.musicxml").string();
    dialogs.AnswerFile(nowhere).Answer(TModalResult::Ok);
    editor->MitMusicXmlExport->trigger();
    ASSERT_FALSE(dialogs.Messages().empty());
    EXPECT_EQ(dialogs.Messages().back().first.rfind("[" + nowhere + "]に書き込めませんでした。\r\n", 0), 0u);
    EXPECT_FALSE(std::filesystem::exists(dir / "no"));
    std::filesystem::remove_all(dir);
}

TEST_F(SongPlayTest, AudioExportRendersWithProgressAndCancelLeavesNothing) {
    Note(*lead, 0, 60, 48);
    const std::filesystem::path dir = std::filesystem::path(testing::TempDir()) / ("audio_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto bytes = [](const std::filesystem::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };

    // Rendered to its end: the window closes itself and the file is a WAV file with sound in it.
    const std::filesystem::path wav = dir / "song.wav";
    dialogs.AnswerFile(wav.string()).RunWindow();
    editor->MitAudioExport->trigger();
    const std::string done = bytes(wav);
    ASSERT_GT(done.size(), 44u + 44100u);
    EXPECT_EQ(done.substr(0, 4), "RIFF");
    EXPECT_EQ(done.substr(8, 4), "WAVE");
    EXPECT_EQ(dialogs.Messages().size(), 0u);

    // "中止" at once: no file, the old one kept, no message.
    const std::filesystem::path flac = dir / "song.flac";
    dialogs.AnswerFile(flac.string()).RunWindow([](QDialog& window) {
        auto& progress = static_cast<TFrmAudioExport&>(window);
        EXPECT_EQ(progress.BtnCancel->text(), QStringLiteral("中止"));
        progress.BtnCancel->click();
    });
    editor->MitAudioExport->trigger();
    EXPECT_FALSE(std::filesystem::exists(flac));
    dialogs.AnswerFile(wav.string()).Answer(TModalResult::Ok).RunWindow([](QDialog& window) {
        static_cast<TFrmAudioExport&>(window).BtnCancel->click();
    });
    editor->MitAudioExport->trigger();
    EXPECT_EQ(bytes(wav), done);
    ASSERT_EQ(dialogs.Messages().size(), 1u);  // only the question about replacing the file

    // A name that is neither .wav nor .flac is refused with the reason.
    dialogs.AnswerFile((dir / "song.mp3").string()).Answer(TModalResult::Ok);
    editor->MitAudioExport->trigger();
    ASSERT_EQ(dialogs.Messages().size(), 2u);
    EXPECT_NE(dialogs.Messages()[1].first.find(".wav"), std::string::npos);
    EXPECT_EQ(dialogs.PendingAnswers(), 0u);
    std::filesystem::remove_all(dir);
}


// What the audio export writes is what song play sends: a song whose drums are muted renders
// without them, byte for byte as qvplay renders it, unlike the render of every track.
TEST_F(SongPlayTest, AudioExportLeavesMutedTracksOut) {
    const std::filesystem::path dir = std::filesystem::path(testing::TempDir()) / ("muted_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::string song = ReadWholeFile(std::string(QV_SOURCE_DIR) + "/examples/Sunset.QVSong");
    const size_t drums = song.find("RhythmTrack ");
    ASSERT_NE(drums, std::string::npos);
    song.insert(song.find("\r\n", drums) + 2, "MuteSolo 1,0\r\n");
    const std::string muted = (dir / "muted.QVSong").string();
    std::ofstream(muted, std::ios::binary) << song;
    ASSERT_TRUE(editor->OpenSongFile(muted));

    const std::string wav = (dir / "window.wav").string();
    dialogs.AnswerFile(wav).RunWindow();
    editor->MitAudioExport->trigger();
    const std::string exported = ReadWholeFile(wav);
    ASSERT_GT(exported.size(), 44u);

    const std::string cli = (dir / "cli.wav").string(), all = (dir / "all.wav").string();
    ASSERT_EQ(RunQvplay(muted + " --render " + cli).code, 0);
    ASSERT_EQ(RunQvplay(muted + " --render " + all + " --all-tracks").code, 0);
    EXPECT_EQ(exported, ReadWholeFile(cli));
    EXPECT_NE(exported, ReadWholeFile(all));
    std::filesystem::remove_all(dir);
}
