// Accompaniment in the song editor: "伴奏の生成..." generates the chosen style over the whole song
// or the grid's range as one undoable command (another style replaces the generated scenes only),
// the sections start from the text row's marks, the audition plays and stops; and "スタイルとして
// 読み込む..." makes a MIDI file into a style in the user's folder, which the dialog then lists.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

#include "ScriptedDialogs.h"
#include "exchange/Tsmfwriter.h"
#include "model/Globalvalue.h"
#include "platform/Tmidisinkrecorder.h"
#include "play/Tmidiout.h"
#include "play/Tplayrequest.h"
#include "play/Tsongevents.h"
#include "session/Tsongsession.h"
#include "song/Tcmdaccompany.h"
#include "song/Tsong.h"
#include "song/Tsongfile.h"
#include "song/Tstyle.h"
#include "ui/song_editor/Tfrmaccompany.h"
#include "ui/song_editor/Tfrmsongeditor.h"
#include "ui/song_editor/grid/Tsepanebase.h"

namespace {

namespace fs = std::filesystem;

// Four measures of C F G C: a bass note and a chord on every beat, a drum on every beat.
std::string SmallSmf() {
    TSmfContent content;
    content.signatures.push_back({0, 4, 4});
    content.tempos.push_back({0, 100});
    const int roots[4] = {48, 53, 55, 48};
    TSmfTrack bass, keys, drums;
    bass.name = "ベース";
    keys.name = "ピアノ";
    drums.name = "ドラム";
    bass.events.push_back({0, PackShortMsg(0xC1, 33)});
    for (int m = 0; m < 4; ++m)
        for (int b = 0; b < 4; ++b) {
            const int tick = m * 192 + b * 48;
            const auto root = static_cast<uint8_t>(roots[m]);
            bass.events.push_back({tick, PackShortMsg(0x91, root - 12, 100)});
            bass.events.push_back({tick + 40, PackShortMsg(0x81, root - 12, 0)});
            for (int third : {12, 16, 19}) {
                keys.events.push_back({tick, PackShortMsg(0x90, root + third, 90)});
                keys.events.push_back({tick + 40, PackShortMsg(0x80, root + third, 0)});
            }
            drums.events.push_back({tick, PackShortMsg(0x99, b % 2 ? 38 : 36, 100)});
            drums.events.push_back({tick + 24, PackShortMsg(0x89, b % 2 ? 38 : 36, 0)});
        }
    for (TSmfTrack* t : {&bass, &keys, &drums})
        std::stable_sort(t->events.begin(), t->events.end(), [](const TTimedMsg& a, const TTimedMsg& b) { return a.tick < b.tick; });
    content.tracks = {bass, keys, drums};
    content.endTick = 4 * 192;
    return smfBytes(content);
}

// A file of the right form with nothing to play.
std::string EmptySmf() {
    TSmfContent content;
    content.signatures.push_back({0, 4, 4});
    content.tempos.push_back({0, 120});
    content.tracks.push_back({});
    content.endTick = 192;
    return smfBytes(content);
}

int TrackNamed(const TSong& song, TTrackKind kind, const std::string& name) {
    for (int i = 0; i < song.getTrackCount(kind); ++i)
        if (song.getTrack(kind, i)->GetName() == name) return i;
    return -1;
}

class AccompanyTest : public testing::Test {
protected:
    void SetUp() override {
        folder = fs::temp_directory_path() / ("qvaccompany-" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
        // The user's style folder lies in the test's own folder.
        if (const char* old = std::getenv("XDG_DATA_HOME")) oldDataHome = old;
        ::setenv("XDG_DATA_HOME", (folder / "data").c_str(), 1);

        TFrmSongEditor::Options options;
        options.tonesFolder = std::string(QV_SOURCE_DIR) + "/Tones/";
        options.startupWaitMs = 0;
        options.showSplash = false;
        editor = std::make_unique<TFrmSongEditor>(session, dialogs, options);
        editor->show();
        editor->resize(900, 560);
        editor->ShowSongEditor();
        QCoreApplication::processEvents();

        // A new song with a chord on every measure: C Am F G7 twice.
        session.New();
        const int chords[8][2] = {{12, 0}, {15, 9}, {12, 5}, {16, 7}, {12, 0}, {15, 9}, {12, 5}, {16, 7}};
        for (int m = 0; m < 8; ++m) {
            auto c = std::make_unique<TChordScene>(Song().getChordPallet());
            c->setID(static_cast<uint8_t>(chords[m][0]));
            c->setRootID(chords[m][1]);
            Song().setChordSceneAt(Song().getMeasureStartEighth(m), std::move(c));
        }
        Song().Notify();
    }
    void TearDown() override {
        editor.reset();
        if (oldDataHome) ::setenv("XDG_DATA_HOME", oldDataHome->c_str(), 1);
        else ::unsetenv("XDG_DATA_HOME");
        fs::remove_all(folder);
    }

    TSong& Song() { return session.Song(); }

    // What the core makes of the song as it is now with this style over measures first..end-1.
    std::string CoreGenerated(const std::string& styleFile, int first, int end, const std::vector<TAccompanyMark>& marks) {
        TSongReadResult copy = Text2Song(Song2Text(Song()), &session.Tones());
        EXPECT_TRUE(copy.song);
        TStyleReadResult style = FindStyle(styleFile, {DefaultStyleFolder()}, &session.Tones());
        EXPECT_TRUE(style.style) << style.error;
        if (!copy.song || !style.style) return {};
        TCmdAccompany(copy.song.get(), *style.style, first, end, marks).Execute();
        return Song2Text(*copy.song);
    }

    // Opens the dialog and has `act` run in it.
    void RunDialog(std::function<void(TFrmAccompany&)> act) {
        dialogs.RunWindow([act](QDialog& window) { act(dynamic_cast<TFrmAccompany&>(window)); });
        editor->MitEditClick();
        ASSERT_TRUE(editor->MitAccompany->isEnabled());
        editor->MitAccompany->trigger();
    }
    // Chooses a style and presses OK.
    void Generate(const std::string& styleFile) {
        RunDialog([styleFile](TFrmAccompany& form) {
            ASSERT_TRUE(form.SelectStyle(styleFile));
            QTest::mouseClick(form.BtnOK, Qt::LeftButton);
        });
    }
    // An Edit menu item as the menu shows it.
    void Trigger(QAction* item) {
        editor->MitEditClick();
        ASSERT_TRUE(item->isEnabled()) << item->objectName().toStdString();
        item->trigger();
    }
    std::string Write(const char* name, const std::string& bytes) {
        const fs::path path = folder / name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path.string();
    }

    // Note-ons sent through the port so far, as (channel, key).
    std::vector<std::pair<int, int>> NoteOns() const {
        std::vector<std::pair<int, int>> on;
        for (const TRecordedMsg& m : recorder->Messages())
            if (m.bytes.size() == 3 && (m.bytes[0] & 0xF0) == 0x90 && m.bytes[2] > 0) on.emplace_back(m.bytes[0] & 0x0F, m.bytes[1]);
        return on;
    }
    // Lets the event loop run until `done` or about three seconds have passed.
    static bool WaitFor(const std::function<bool()>& done) {
        for (int i = 0; i < 300 && !done(); ++i) QTest::qWait(10);
        return done();
    }

    ScriptedDialogs dialogs;
    TRecorderSink* recorder = nullptr;
    TMidiOut midiOut{[this] {
        auto sink = std::make_unique<TRecorderSink>();
        recorder = sink.get();
        return sink;
    }()};
    TSongSession session{midiOut};
    std::unique_ptr<TFrmSongEditor> editor;
    fs::path folder;
    std::optional<std::string> oldDataHome;
};

}  // namespace

TEST_F(AccompanyTest, GeneratesTheStyleAsOneUndoableCommandAndAnotherStyleReplacesOnlyItsScenes) {
    const std::string empty = Song2Text(Song());
    const std::string pop = CoreGenerated("8BeatPop", 0, 8, {});

    RunDialog([](TFrmAccompany& form) {
        // The library, each with its meter and feel, the range and no sections to start with.
        EXPECT_EQ(form.LstStyles->topLevelItemCount(), static_cast<int>(form.Styles().size()));
        EXPECT_GE(form.Styles().size(), 16u);
        ASSERT_TRUE(form.SelectStyle("Swing"));
        EXPECT_EQ(form.LstStyles->currentItem()->text(1).toStdString().substr(0, 4), "4/4 ");
        EXPECT_NE(form.LstStyles->currentItem()->text(1).toStdString().find("スウィング"), std::string::npos);
        EXPECT_EQ(form.LstStyles->currentItem()->text(3).toStdString(), "ライブラリ");
        EXPECT_EQ(form.LblRange->text().toStdString(), "ソング全体（8小節）に生成します。");
        EXPECT_EQ(form.GrdSections->rowCount(), 0);
        ASSERT_TRUE(form.SelectStyle("8BeatPop"));
        QTest::mouseClick(form.BtnOK, Qt::LeftButton);
    });
    ASSERT_EQ(dialogs.PendingAnswers(), 0u);
    EXPECT_TRUE(dialogs.Messages().empty());
    EXPECT_EQ(Song2Text(Song()), pop);
    // Tracks by role with scenes from the first step, their phrases in the library like any other.
    const int drums = TrackNamed(Song(), TTrackKind::Rhythm, StyleRoleTrackName(TStyleRole::Drums));
    const int bass = TrackNamed(Song(), TTrackKind::Arranger, StyleRoleTrackName(TStyleRole::Bass));
    ASSERT_GE(drums, 0);
    ASSERT_GE(bass, 0);
    ASSERT_NE(Song().getRhythmTrack(drums)->GetScene(0), nullptr);
    ASSERT_NE(Song().getArrangerTrack(bass)->GetScene(0), nullptr);
    EXPECT_NE(Song().GetPhrase(Song().getArrangerTrack(bass)->GetScene(0)->GetPhraseIndex()), nullptr);
    EXPECT_TRUE(session.Modified());
    EXPECT_EQ(editor->windowTitle().toStdString().back(), '*');

    editor->MitEditClick();
    EXPECT_NE(editor->MitUndo->text().toStdString().find("伴奏の生成"), std::string::npos);
    Trigger(editor->MitUndo);
    EXPECT_EQ(Song2Text(Song()), empty);
    Trigger(editor->MitRedo);
    EXPECT_EQ(Song2Text(Song()), pop);

    // Another style: the generated tracks' scenes are replaced, the user's tracks keep theirs.
    const std::string bossa = CoreGenerated("BossaNova", 0, 8, {});
    const int tracksBefore = Song().getArrangerTrackCount() + Song().getRhythmTrackCount();
    Generate("BossaNova");
    EXPECT_EQ(Song2Text(Song()), bossa);
    EXPECT_NE(bossa, pop);
    EXPECT_GE(Song().getArrangerTrackCount() + Song().getRhythmTrackCount(), tracksBefore);
    EXPECT_EQ(TrackNamed(Song(), TTrackKind::Arranger, StyleRoleTrackName(TStyleRole::Bass)), bass);
    for (const char* user : {"伴奏1", "伴奏2"}) {
        const int t = TrackNamed(Song(), TTrackKind::Arranger, user);
        ASSERT_GE(t, 0);
        for (int step = 0; step < Song().getStepCount(); ++step) EXPECT_EQ(Song().getArrangerTrack(t)->GetScene(step), nullptr);
    }
    Trigger(editor->MitUndo);
    EXPECT_EQ(Song2Text(Song()), pop);
}

TEST_F(AccompanyTest, TheRangesMeasuresTakeTheTextRowsSectionsWhichTheListChanges) {
    // Marks at measures 2 (A, before the range), 4 (B) and 7 (ending); the range covers steps
    // 20..43, measures 3 to 6 counted from 1.
    Song().setText(Song().getMeasureStartEighth(1), "A");
    Song().setText(Song().getMeasureStartEighth(3), "B");
    Song().setText(Song().getMeasureStartEighth(6), "ending");
    editor->Grid().PlaceCursor(kSEKindChord, 0, 20);
    for (int i = 0; i < 23; ++i) {
        TVclKey key = VK_RIGHT;
        editor->CmbSongEditorKeyDown(key, TShiftState{ssShift});
    }
    ASSERT_EQ(editor->Grid().SelectedRange().first, 20);
    const std::vector<TAccompanyMark> edited{{2, TStyleSection::MainA}, {3, TStyleSection::MainB}, {5, TStyleSection::Ending}};
    const std::string expected = CoreGenerated("Rock", 2, 6, edited);
    const std::string before = Song2Text(Song());

    RunDialog([&](TFrmAccompany& form) {
        EXPECT_EQ(form.LblRange->text().toStdString(), "範囲の3～6小節に生成します。");
        std::string why;
        const auto marks = form.Marks(&why);
        ASSERT_TRUE(marks);
        // The section in force at the range's start, then the marks inside it.
        EXPECT_EQ(*marks, (std::vector<TAccompanyMark>{{2, TStyleSection::MainA}, {3, TStyleSection::MainB}}));
        // Two sections on one measure are refused with a message, the dialog staying open.
        dialogs.Answer(TModalResult::Ok);
        QTest::mouseClick(form.BtnAddSection, Qt::LeftButton);
        ASSERT_EQ(form.GrdSections->rowCount(), 3);
        static_cast<QSpinBox*>(form.GrdSections->cellWidget(2, 0))->setValue(4);
        QTest::mouseClick(form.BtnOK, Qt::LeftButton);
        EXPECT_TRUE(form.isVisible());
        // Measure 6 becomes the ending.
        static_cast<QSpinBox*>(form.GrdSections->cellWidget(2, 0))->setValue(6);
        static_cast<QComboBox*>(form.GrdSections->cellWidget(2, 1))->setCurrentIndex(3);
        ASSERT_TRUE(form.SelectStyle("Rock"));
        QTest::mouseClick(form.BtnOK, Qt::LeftButton);
    });
    ASSERT_EQ(dialogs.Messages().size(), 1u);
    EXPECT_EQ(dialogs.Messages()[0], std::make_pair(std::string("4小節目に二つのセクションがあります。"), std::string("伴奏の生成")));
    EXPECT_EQ(Song2Text(Song()), expected);
    EXPECT_NE(Song2Text(Song()), before);
    Trigger(editor->MitUndo);
    EXPECT_EQ(Song2Text(Song()), before);
}

TEST_F(AccompanyTest, TheAuditionPlaysTheStyleAloneOverTheFirstMeasuresUntilPressedAgainOrClosed) {
    // What it plays: the generated tracks alone over the first four measures, not the melody.
    Song().getSequencerTrack(0)->GetPhrase()->GetNoteTrack().Add(TNote(0, 72, 96, 100, false));
    // Soloed in the song, even: the audition is the style's alone.
    Song().getSequencerTrack(0)->SetSolo(true);
    ASSERT_FALSE(buildSongEvents(Song(), 0).events.empty());
    TStyleReadResult style = FindStyle("Funk", {DefaultStyleFolder()}, &session.Tones());
    ASSERT_TRUE(style.style);
    int loopEnd = 0;
    std::string why;
    std::unique_ptr<TSong> audition = AccompanyAuditionSong(Song(), *style.style, &session.Tones(), &loopEnd, &why);
    ASSERT_TRUE(audition) << why;
    EXPECT_EQ(loopEnd, Song().getMeasureStartEighth(4) * kTicksPerStep);
    TPlayRequest request;
    request.loopEnd = loopEnd;
    const TSongEvents events = songRequestEvents(*audition, request);
    std::set<std::string> sounding;
    for (const TSongEvent& e : events.events)
        if (e.cls == TSongEvent::Start) sounding.insert(events.tracks[e.track].name);
    std::set<std::string> roles;
    for (const TStylePart& p : style.style->parts) roles.insert(StyleRoleTrackName(p.role));
    EXPECT_EQ(sounding, roles);

    // The channels the generated tracks play on; the melody's (0) is not among them.
    std::set<int> generated;
    for (TTrackKind kind : {TTrackKind::Arranger, TTrackKind::Rhythm})
        for (int i = 0; i < audition->getTrackCount(kind); ++i)
            if (roles.count(audition->getTrack(kind, i)->GetName())) generated.insert(audition->getTrack(kind, i)->GetChannel());
    ASSERT_FALSE(generated.count(0));

    const std::string before = Song2Text(Song());
    RunDialog([&](TFrmAccompany& form) {
        ASSERT_TRUE(form.SelectStyle("Funk"));
        recorder->Clear();
        QTest::mouseClick(form.BtnAudition, Qt::LeftButton);
        EXPECT_TRUE(form.Auditioning());
        EXPECT_EQ(form.BtnAudition->text().toStdString(), "試聴を止める(&P)");
        // It sounds through the session's port, the style's tracks only.
        ASSERT_TRUE(WaitFor([&] { return NoteOns().size() >= 4; }));
        for (const auto& [channel, key] : NoteOns()) EXPECT_TRUE(generated.count(channel)) << channel << " " << key;
        // Another style goes on playing; a second press stops.
        ASSERT_TRUE(form.SelectStyle("Samba"));
        EXPECT_TRUE(form.Auditioning());
        QTest::mouseClick(form.BtnAudition, Qt::LeftButton);
        EXPECT_FALSE(form.Auditioning());
        EXPECT_EQ(form.BtnAudition->text().toStdString(), "試聴(&P)");
        const size_t stopped = NoteOns().size();
        QTest::qWait(300);
        EXPECT_EQ(NoteOns().size(), stopped) << "nothing sounds after the stop";
        // Cancel while it plays stops it too.
        QTest::mouseClick(form.BtnAudition, Qt::LeftButton);
        EXPECT_TRUE(form.Auditioning());
        QTest::mouseClick(form.BtnCancel, Qt::LeftButton);
        EXPECT_FALSE(form.Auditioning());
    });
    EXPECT_TRUE(dialogs.Messages().empty());
    EXPECT_EQ(Song2Text(Song()), before);
    EXPECT_FALSE(session.Modified());
}

TEST_F(AccompanyTest, AMidiFileReadAsAStyleIsSavedInTheUsersFolderAndListed) {
    const std::string smf = Write("Groove.mid", SmallSmf());
    const std::string userFolder = UserStyleFolder();
    EXPECT_EQ(userFolder, (folder / "data" / "quintavard" / "Styles").string() + "/");
    const std::string saved = userFolder + "MyGroove.QVStyle";
    dialogs.AnswerFile(smf).AnswerText("4").AnswerFile(saved).Answer(TModalResult::Ok);
    editor->MitStyleImport->trigger();
    ASSERT_EQ(dialogs.PendingAnswers(), 0u);
    const ScriptedRequest& save = dialogs.Requests()[2];
    EXPECT_EQ(save.kind, ScriptedRequest::Kind::SaveFile);
    EXPECT_EQ(save.file.initialDir, userFolder);
    EXPECT_EQ(save.file.fileName, "Groove.QVStyle");
    ASSERT_EQ(dialogs.Messages().size(), 1u);
    EXPECT_EQ(dialogs.Messages()[0].first.rfind("スタイル「MyGroove」を保存しました。「伴奏の生成...」で選べます。", 0), 0u)
        << dialogs.Messages()[0].first;
    TStyleReadResult read = ReadStyleFile(saved, &session.Tones());
    ASSERT_TRUE(read.style) << read.error;
    EXPECT_EQ(read.style->name, "MyGroove");
    EXPECT_TRUE(read.style->Part(TStyleRole::Drums));
    EXPECT_TRUE(read.style->Part(TStyleRole::Bass));
    EXPECT_FALSE(session.Modified());

    // The dialog lists it among the user's styles, and generates it.
    RunDialog([](TFrmAccompany& form) {
        ASSERT_TRUE(form.SelectStyle("MyGroove"));
        const int row = form.LstStyles->indexOfTopLevelItem(form.LstStyles->currentItem());
        EXPECT_TRUE(form.IsUserStyle(row));
        EXPECT_EQ(form.LstStyles->currentItem()->text(3).toStdString(), "ユーザー");
        QTest::mouseClick(form.BtnOK, Qt::LeftButton);
    });
    EXPECT_GE(TrackNamed(Song(), TTrackKind::Arranger, StyleRoleTrackName(TStyleRole::Bass)), 0);
}

TEST_F(AccompanyTest, AFileThatGivesNoStyleIsSaidAndNothingIsWritten) {
    const struct {
        const char* file;
        std::string bytes;
        const char* reason;
    } cases[] = {{"text.mid", "not a MIDI file", ""}, {"silent.mid", EmptySmf(), "スタイルにできるトラックがありません。"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = Write(c.file, c.bytes);
        const size_t asked = dialogs.Messages().size();
        dialogs.AnswerFile(path).AnswerText("4").Answer(TModalResult::Ok);
        editor->MitStyleImport->trigger();
        ASSERT_EQ(dialogs.PendingAnswers(), 0u);
        ASSERT_EQ(dialogs.Messages().size(), asked + 1);
        const auto [text, caption] = dialogs.Messages().back();
        EXPECT_EQ(caption, "スタイルとして読み込む");
        EXPECT_EQ(text.rfind("[" + path + "]をスタイルにできませんでした。\r\n", 0), 0u) << text;
        EXPECT_NE(text.find(c.reason), std::string::npos) << text;
        EXPECT_GT(text.size(), ("[" + path + "]をスタイルにできませんでした。\r\n").size()) << "a reason follows";
    }
    EXPECT_FALSE(fs::exists(UserStyleFolder()) && !fs::is_empty(UserStyleFolder()));
    // Too many measures: the core's limit is said.
    dialogs.AnswerFile(Write("Groove.mid", SmallSmf())).AnswerText("17").Answer(TModalResult::Ok);
    editor->MitStyleImport->trigger();
    EXPECT_NE(dialogs.Messages().back().first.find("1から16"), std::string::npos);
}
