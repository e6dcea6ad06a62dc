// qvplay playing song files, printing their events and writing Standard MIDI Files, run as a
// program; the example song rendered into a WAV file from the command line.
#include <gtest/gtest.h>

#include "QvplayRun.h"

#include <sys/stat.h>
#include <sys/wait.h>

#include <fstream>

#include "SmfReadBack.h"
#include "WavPitch.h"
#include "play/Tsongevents.h"
#include "song/Tsong.h"
#include "song/Tsongfile.h"

namespace {

const std::string kSong = std::string(QV_SOURCE_DIR) + "/examples/Sunset.QVSong";
const std::string kPhrase = std::string(QV_SOURCE_DIR) + "/examples/ChordArpeggio.QVPhrase";

// temp records each path so that TearDown removes it even when an assertion ends the test early.
struct QvplaySongPlay : testing::Test {
    std::vector<std::string> files;
    void SetUp() override {
        struct stat st;
        ASSERT_EQ(::stat("qvplay", &st), 0) << "build the qvplay target before these tests";
    }
    void TearDown() override {
        for (const std::string& f : files) std::remove(f.c_str());
    }
    std::string temp(const std::string& name) {
        files.push_back(tempPath(name));
        return files.back();
    }
};

}  // namespace

// The same song is printed with --events and written with --smf; the file read back must hold the
// same channel messages, along with the conductor items on track 0.
TEST_F(QvplaySongPlay, SmfReadBackHoldsWhatEventsPrints) {
    const RunResult events = RunQvplay(kSong + " --events");
    ASSERT_EQ(events.code, 0) << events.err;
    const std::string mid = temp("song.mid");
    const RunResult written = RunQvplay(kSong + " --smf " + mid);
    ASSERT_EQ(written.code, 0) << written.err;
    const Lines text = split(events.out);
    const Lines smf = readBack(mid);
    ASSERT_FALSE(smf.empty());
    // The last field, 5, matches track 0 plus the four named tracks checked below; the phrase
    // gives 2.
    EXPECT_EQ(smf[0], "header 1 48 5");
    // Only channel messages are compared, sorted, so how the file spreads them over tracks does
    // not matter.
    EXPECT_EQ(sortedChannelMessages(smf), channelMessagesOfEventsText(text));
    EXPECT_NE(std::find(text.begin(), text.end(), "0 tempo 120"), text.end());
    // Tempo, time signature and markers each appear only on track 0.
    EXPECT_EQ(items(smf, 0, "tempo"), (Lines{"0 tempo 120"}));
    EXPECT_EQ(items(smf, 0, "time_signature"), (Lines{"0 time_signature 4/4"}));
    EXPECT_EQ(items(smf, 0, "marker"), (Lines{"0 marker Aメロ", "768 marker Bメロ", "1344 marker ターンアラウンド"}));
    for (const char* name : {"track 1 ストリングス", "track 2 メロディ", "track 3 ベース", "track 4 ドラム"}) {
        EXPECT_NE(std::find(smf.begin(), smf.end(), name), smf.end()) << name;
    }

    // The phrase: test play's events.
    const RunResult phraseEvents = RunQvplay(kPhrase + " --events");
    ASSERT_EQ(phraseEvents.code, 0) << phraseEvents.err;
    const std::string phraseMid = temp("phrase.mid");
    ASSERT_EQ(RunQvplay(kPhrase + " --smf " + phraseMid).code, 0);
    const Lines phraseSmf = readBack(phraseMid);
    EXPECT_EQ(phraseSmf.at(0), "header 1 48 2");
    EXPECT_EQ(sortedChannelMessages(phraseSmf), channelMessagesOfEventsText(split(phraseEvents.out)));
}

TEST_F(QvplaySongPlay, EventsFromATickAndUsageErrors) {
    const TSongReadResult read = ReadSongFile(kSong, nullptr);
    ASSERT_TRUE(read.song);
    const RunResult r = RunQvplay(kSong + " --events --from 1000");
    EXPECT_EQ(r.code, 0) << r.err;
    // The output must equal events built in-process from tick 1000 and formatted by the same
    // songEventsText, and the tempo is restated at the starting tick.
    EXPECT_EQ(r.out, songEventsText(buildSongEvents(*read.song, 1000)));
    EXPECT_NE(r.out.find("\n1000 tempo 120\n"), std::string::npos);

    struct Case {
        std::string args;
        int code;
        std::string err;
    };
    // Option misuse exits 2, while an unwritable target exits 1 with its path in the message.
    const Case cases[] = {
        {kSong + " --smf " + temp("x.mid") + " --events", 2, "--smf goes alone"},
        {kPhrase + " --smf", 2, "--smf needs a file name"},
        {kSong + " --smf /nonexistent/folder/x.mid", 1, "/nonexistent/folder/x.mid"},
        {kPhrase + " --summary", 2, "--summary takes a song file"},
    };
    for (const Case& c : cases) {
        const RunResult e = RunQvplay(c.args);
        EXPECT_EQ(e.code, c.code) << c.args << "\n" << e.err;
        EXPECT_NE(e.err.find(c.err), std::string::npos) << c.args << "\n" << e.err;
    }
}

// The example song's first four measures with the melody alone (the other tracks emptied), played from the command line
// into the WAV render: its chord tones follow the progression C, Am7, FM7, G7.
TEST_F(QvplaySongPlay, ExampleMelodyIsHeardAtThePitchesOfTheProgression) {
    TSongReadResult read = ReadSongFile(kSong, nullptr);
    ASSERT_TRUE(read.song);
    TSong& song = *read.song;
    // Only arranger track 0 keeps its scenes: sequencer track 0's notes are cleared, and arranger
    // track 1 and rhythm track 0 are emptied at every step.
    song.getSequencerTrack(0)->GetPhrase()->GetNoteTrack().Clear();
    for (int step = 0; step < song.getStepCount(); ++step) {
        song.getArrangerTrack(1)->SetScene(step, nullptr);
        song.getRhythmTrack(0)->SetScene(step, nullptr);
    }
    song.clearMeasures();  // the song ends after the first melody's four measures
    for (int m = 0; m < 4; ++m) song.addMeasure(TMeasure(1));
    const std::string file = temp("melody.QVSong");
    // An empty optional means the write succeeded.
    ASSERT_FALSE(WriteSongFile(file, song).has_value());

    const std::string wav = temp("melody.wav");
    const RunResult r = RunQvplay(file + " --out wav:" + wav);
    ASSERT_EQ(r.code, 0) << r.err;
    WavAudio audio;
    ASSERT_TRUE(ReadWav(wav, &audio));
    const auto heard = HeardNotes(audio);
    // Rows 2 1 2 4 3 over C, 2 1 0 over Am7, 1 2 3 4 over FM7, 3 2 1 over G7 (repeated pitches
    // run together).
    const std::vector<int> expected = {67, 64, 67, 76, 72, 76, 72, 69, 72, 76, 77, 74, 71};
    std::vector<int> notes;
    for (const HeardNote& h : heard) notes.push_back(h.note);
    // Comparing the whole vector checks the order of the notes as well as their pitches.
    EXPECT_EQ(notes, expected);
}
