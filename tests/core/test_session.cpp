// The song session: one read to open a song, save and new with the modified state following the
// history, an import whose conversions are undoable commands, views that follow the phrase they
// show, and one recipe for what plays: from a tick, in a loop, a phrase heard in its place, mute
// and solo honoured where the user listens (play, --events, --render) and not where the song goes
// to another program (--smf) or when asked (--all-tracks).
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "QvplayRun.h"
#include "ToneFolder.h"
#include "exchange/Tsmfwriter.h"
#include "play/Tmidiout.h"
#include "session/Tsongsession.h"
#include "song/Tcmdsong.h"
#include "song/Tcmdstructure.h"
#include "song/Tsong.h"
#include "song/Tsongfile.h"

namespace {

const std::string kSong = std::string(QV_SOURCE_DIR) + "/examples/Sunset.QVSong";

// Records what the session tells it.
struct RecordingView : TSessionView {
    int shown = -1;
    int replaced = 0, history = 0, left = 0;
    std::vector<int> renumbered;
    void SongReplaced() override { ++replaced; }
    void HistoryChanged() override { ++history; }
    int ShownPhraseNumber() const override { return shown; }
    void PhraseRenumbered(int number) override {
        renumbered.push_back(number);
        shown = number;
    }
    void PhraseLeft() override {
        ++left;
        shown = -1;
    }
};

struct Session : testing::Test {
    TMidiOut idle{"none"};
    TSongSession session{idle};
    RecordingView view;
    void SetUp() override { session.AddView(view); }
    void TearDown() override { session.RemoveView(view); }
};

// How many drum (channel 10) note-ons an --events listing or event list holds.
int drumNotesInText(const std::string& events) {
    int n = 0;
    std::istringstream in(events);
    for (std::string line; std::getline(in, line);)
        if (line.find(" 99 ") != std::string::npos && line.substr(line.size() - 2) != "00") ++n;
    return n;
}

int drumNotes(const TPlayList& list) {
    return int(std::count_if(list.events.begin(), list.events.end(), [](const TTimedMsg& m) {
        return (m.msg & 0xFF) == 0x99 && ((m.msg >> 16) & 0x7F) > 0;
    }));
}

// The example song with its drum track muted, as the file keeps it.
std::string mutedDrumsSong(ToneFolder& dir) {
    std::string bytes = ReadWholeFile(kSong);
    const std::string drums = "RhythmTrack ";
    const size_t at = bytes.find(drums);
    EXPECT_NE(at, std::string::npos);
    const size_t eol = bytes.find("\r\n", at) + 2;
    bytes.insert(eol, "MuteSolo 1,0\r\n");
    return dir.WriteBytes("muted.QVSong", bytes);
}

// Puts an empty library phrase named `name` in slot 5, as a recorded change.
void putPhrase(TSongSession& session, const std::string& name) {
    TPhrase phrase(&session.Song(), TPhrase::TypePhrase);
    phrase.SetName(name);
    session.Record(std::make_unique<TCmdSngCngPhr>(&session.Song(), 5, &phrase, kDescPhraseUpdate));
}

// Note-ons (velocity > 0) of a play list as (channel, key) pairs in sending order.
std::vector<std::pair<int, int>> noteOns(const TPlayList& list) {
    std::vector<std::pair<int, int>> ons;
    for (const TTimedMsg& m : list.events)
        if ((m.msg & 0xF0) == 0x90 && ((m.msg >> 16) & 0x7F) > 0) ons.emplace_back(m.msg & 0x0F, (m.msg >> 8) & 0x7F);
    return ons;
}

// A song of 4/4 measures and no tracks.
void emptySong(TSong& song) {
    for (TTrackKind kind : {TTrackKind::Sequencer, TTrackKind::Arranger, TTrackKind::Rhythm})
        while (song.getTrackCount(kind) > 0) song.removeTrack(kind, 0);
    for (int i = 0; i < song.getMeasureCount(); ++i) song.setMeasure(i, TMeasure(1));
}

TPhrase& addSequencer(TSong& song, int channel) {
    TSequencerTrack* track = song.addSequencerTrack(std::make_unique<TSequencerTrack>(&song));
    track->SetChannel(static_cast<uint8_t>(channel));
    return *track->GetPhrase();
}

}  // namespace

TEST_F(Session, OpenReadsTheFileOnceAndLeavesTheSongAloneWhenItCannot) {
    int reads = 0;
    session.SetFileReader([&](const std::string& path, std::string& bytes) {
        ++reads;
        return ReadSongFileBytes(path, bytes);
    });
    session.Song().setText(0, std::string("keep"));
    const std::string before = Song2Text(session.Song());

    ToneFolder dir;
    const std::string cut = dir.WriteBytes("cut.QVSong", ReadWholeFile(kSong).substr(0, 200));
    for (const std::string& path : {cut, dir.File("missing.QVSong")}) {
        reads = 0;
        const TSessionOpen failed = session.Open(path);
        EXPECT_FALSE(failed.Opened()) << path;
        EXPECT_EQ(reads, 1);
        EXPECT_EQ(Song2Text(session.Song()), before);
        EXPECT_EQ(view.replaced, 0);
        EXPECT_EQ(session.Path(), "");
    }

    reads = 0;
    const TSessionOpen opened = session.Open(kSong);
    EXPECT_TRUE(opened.Opened());
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(SongFileBytes(session.Song()), ReadWholeFile(kSong));
    EXPECT_EQ(session.Path(), kSong);
    EXPECT_FALSE(session.Modified());
    EXPECT_EQ(view.replaced, 1);
    for (int i = 0; i < session.Song().getSequencerTrackCount(); ++i)
        EXPECT_EQ(session.Song().getSequencerTrack(i)->GetSong(), &session.Song());
}

TEST_F(Session, ImportConvertsTracksAsCommandsThatUndo) {
    ToneFolder dir;
    const std::string mid = dir.File("sunset.mid");
    {
        TSongReadResult read = ReadSongFile(kSong, nullptr);
        ASSERT_TRUE(read.song);
        ASSERT_FALSE(WriteSongSmf(mid, *read.song));
    }
    const TSmfPreview preview = session.ReadSmf(mid);
    ASSERT_FALSE(preview.error);
    ASSERT_GE(preview.tracks.size(), 2u);
    EXPECT_GT(preview.tracks[1].notes, 0);

    TSmfImportChoice choice;
    choice.degreeTracks = {1};
    const TSessionImport imported = session.Import(preview, choice);
    ASSERT_TRUE(imported.Imported());
    EXPECT_EQ(view.replaced, 1);
    EXPECT_GT(imported.convertedMeasures, 0);
    EXPECT_NE(imported.report.find("小節を度数に変換しました"), std::string::npos) << imported.report;
    EXPECT_EQ(session.Path(), "");
    EXPECT_TRUE(session.Modified());

    // The conversion is the history's one command; undoing it gives back the imported pitches,
    // and the song stays modified (it came from another program's file).
    TMidiOut idle2{"none"};
    TSongSession plain(idle2);
    ASSERT_TRUE(plain.Import(preview, {}).Imported());
    EXPECT_FALSE(plain.History().CanUndo());
    EXPECT_NE(Song2Text(session.Song()), Song2Text(plain.Song()));
    ASSERT_TRUE(session.History().CanUndo());
    session.Undo();
    EXPECT_EQ(Song2Text(session.Song()), Song2Text(plain.Song()));
    EXPECT_FALSE(session.History().CanUndo());
    EXPECT_TRUE(session.Modified());
    EXPECT_GE(view.history, 2);

    // A file that is not a MIDI file: an error, nothing changed.
    const std::string text = Song2Text(session.Song());
    const TSmfPreview bad = session.ReadSmf(kSong);
    EXPECT_TRUE(bad.error);
    EXPECT_FALSE(session.Import(bad, choice).Imported());
    EXPECT_EQ(Song2Text(session.Song()), text);
}

TEST_F(Session, ViewsFollowTheSequencerPhraseTheyShow) {
    ASSERT_TRUE(session.Open(kSong).Opened());
    ASSERT_EQ(session.Song().getSequencerTrackCount(), 1);
    view.shown = TSong::kSequenceBase;

    session.Record(std::make_unique<TCmdTrkAdd>(&session.Song(), TTrackKind::Sequencer, 0, "new", 3));
    EXPECT_EQ(view.renumbered, (std::vector<int>{TSong::kSequenceBase + 1}));
    session.Undo();
    EXPECT_EQ(view.renumbered, (std::vector<int>{TSong::kSequenceBase + 1, TSong::kSequenceBase}));

    session.Record(std::make_unique<TCmdTrkRemove>(&session.Song(), TTrackKind::Sequencer, 0));
    EXPECT_EQ(view.left, 1);
    EXPECT_EQ(view.shown, -1);
    // A view that shows nothing is not told again.
    session.Undo();
    EXPECT_EQ(view.left, 1);
    EXPECT_EQ(view.renumbered.size(), 2u);
}

TEST_F(Session, WhatPlaysHonoursMuteAndSoloUnlessAskedNotTo) {
    ToneFolder dir;
    const std::string muted = mutedDrumsSong(dir);
    ASSERT_TRUE(session.Open(muted).Opened());
    EXPECT_EQ(drumNotes(session.PlayList({})), 0);
    EXPECT_EQ(drumNotes(session.PlayList({.loopEnd = 384})), 0);
    TPlayRequest all;
    all.honourListening = false;
    EXPECT_GT(drumNotes(session.PlayList(all)), 0);
    // Heard alone, a phrase of a muted track still sounds.
    const TPhrase* drums = session.Song().GetPhrase(TSong::kRhythmBase);
    ASSERT_NE(drums, nullptr);
    EXPECT_GT(drumNotes(session.PlayList({.phraseNumber = TSong::kRhythmBase, .phrase = drums, .accompaniment = false})), 0);

    // qvplay: --events and --render leave the muted drums out, --all-tracks and --smf keep them.
    const RunResult events = RunQvplay(muted + " --events");
    ASSERT_EQ(events.code, 0) << events.err;
    EXPECT_EQ(drumNotesInText(events.out), 0);
    const RunResult allEvents = RunQvplay(muted + " --events --all-tracks");
    ASSERT_EQ(allEvents.code, 0) << allEvents.err;
    EXPECT_GT(drumNotesInText(allEvents.out), 0);
    EXPECT_EQ(drumNotesInText(allEvents.out), drumNotesInText(RunQvplay(kSong + " --events").out));

    const std::string mid = dir.File("muted.mid");
    ASSERT_EQ(RunQvplay(muted + " --smf " + mid).code, 0);
    const RunResult back = RunQvplay(mid + " --no-harmony --events");
    ASSERT_EQ(back.code, 0) << back.err;
    EXPECT_GT(drumNotesInText(back.out), 0);

    // The render of the muted song is quieter than the render of every track.
    const std::string wav = dir.File("muted.wav"), wavAll = dir.File("all.wav");
    ASSERT_EQ(RunQvplay(muted + " --render " + wav).code, 0);
    ASSERT_EQ(RunQvplay(muted + " --render " + wavAll + " --all-tracks").code, 0);
    const std::string wavSong = dir.File("song.wav");
    ASSERT_EQ(RunQvplay(kSong + " --render " + wavSong).code, 0);
    EXPECT_EQ(ReadWholeFile(wavAll), ReadWholeFile(wavSong));
    EXPECT_NE(ReadWholeFile(wav), ReadWholeFile(wavSong));
}

TEST_F(Session, SaveNewAndOpenKeepTheModifiedStateWithTheHistory) {
    ToneFolder dir;
    const std::string path = dir.File("m.QVSong");
    putPhrase(session, "一");
    EXPECT_TRUE(session.Modified());
    ASSERT_FALSE(session.Save(path));
    EXPECT_EQ(session.Path(), path);
    EXPECT_FALSE(session.Modified());
    putPhrase(session, "二");
    ASSERT_FALSE(session.Save(path));
    EXPECT_EQ(ReadWholeFile(path), SongFileBytes(session.Song()));
    const std::string saved = Song2Text(session.Song());

    // Away from the saved point and back.
    const int told = view.history;
    for (const auto& [step, modified] : std::vector<std::pair<void (TSongSession::*)(), bool>>{
             {&TSongSession::Undo, true}, {&TSongSession::Redo, false}, {&TSongSession::Undo, true}, {&TSongSession::Undo, true}}) {
        (session.*step)();
        EXPECT_EQ(session.Modified(), modified);
    }
    EXPECT_EQ(view.history, told + 4);

    // A save that fails keeps the path, the modified state and the old file.
    const std::string oldBytes = ReadWholeFile(path);
    EXPECT_TRUE(session.Save(dir.File("none/x.QVSong")));
    EXPECT_EQ(session.Path(), path);
    EXPECT_TRUE(session.Modified());
    EXPECT_EQ(ReadWholeFile(path), oldBytes);

    // New: no file, no history, unmodified; open brings back what was saved into the same song.
    TSong* const same = &session.Song();
    session.New();
    EXPECT_EQ(session.Path(), "");
    EXPECT_EQ(session.History().Count(), 0);
    EXPECT_FALSE(session.Modified());
    EXPECT_NE(Song2Text(session.Song()), saved);
    ASSERT_TRUE(session.Open(path).Opened());
    EXPECT_EQ(&session.Song(), same);
    EXPECT_EQ(Song2Text(session.Song()), saved);
    EXPECT_EQ(session.History().Count(), 0);
    EXPECT_FALSE(session.Modified());
}

TEST_F(Session, PlayFromATickStartsTheNotesSoundingThere) {
    TSong& song = session.Song();
    emptySong(song);
    TPhrase& lead = addSequencer(song, 3);
    TPhrase& bass = addSequencer(song, 5);
    const auto note = [](TPhrase& p, int at, int row, int length) { p.GetNoteTrack().Add(TNote(at, static_cast<int8_t>(row), length, 100, false)); };
    note(lead, 0, 55, 48);    // over before the third beat
    note(lead, 72, 60, 120);  // sounding at the third beat: starts there
    note(bass, 144, 40, 24);
    song.Notify();
    using Ons = std::vector<std::pair<int, int>>;
    EXPECT_EQ(noteOns(session.PlayList({})), (Ons{{3, 55}, {3, 60}, {5, 40}}));
    const TPlayList third = session.PlayList({.startTick = 96});
    EXPECT_EQ(noteOns(third), (Ons{{3, 60}, {5, 40}}));
    ASSERT_FALSE(third.events.empty());
    EXPECT_EQ(third.events.front().tick, 96);
    EXPECT_EQ(third.endChannels, (std::vector<uint8_t>{3, 5}));
}

TEST_F(Session, LoopPlayRepeatsItsMeasuresAndPhrasesStartingInThem) {
    // An arranger track places a one-note library phrase; drums sound only in the first measure.
    TSong& song = session.Song();
    emptySong(song);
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
    TRhythmTrack* drums = song.addRhythmTrack(std::make_unique<TRhythmTrack>(&song));
    drums->SetChannel(9);
    drums->SetScene(0, std::make_unique<TRhythmScene>(0));
    const int measure = 8 * kTicksPerStep;  // 4/4

    struct TCase {
        const char* what;
        int sceneStep;  // where the arranger scene starts
        int first, last;  // the looped measures
        int arrangerOns;  // per turn
    };
    const TCase cases[] = {
        {"the second measure, the scene starting there", 8, 1, 1, 1},
        {"the second and third measures, the scene starting in the third", 16, 1, 2, 1},
        {"a measure before any scene", 16, 1, 1, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        arranger->SetScene(8, nullptr);
        arranger->SetScene(16, nullptr);
        arranger->SetScene(c.sceneStep, std::make_unique<TArrangeScene>(0));
        song.Notify();
        const TPlayList list = session.PlayList({.startTick = c.first * measure, .loopEnd = (c.last + 1) * measure});
        EXPECT_EQ(list.loopEnd, (c.last + 1) * measure);
        const auto ons = noteOns(list);
        EXPECT_EQ(std::count_if(ons.begin(), ons.end(), [](auto on) { return on.first == 1; }), c.arrangerOns);
        EXPECT_EQ(std::count_if(ons.begin(), ons.end(), [](auto on) { return on.first == 9; }), 0)
            << "the drums' scene lies before the loop";
        for (const TTimedMsg& m : list.events) {
            EXPECT_GE(m.tick, c.first * measure);
            EXPECT_LE(m.tick, (c.last + 1) * measure);
        }
    }
}
