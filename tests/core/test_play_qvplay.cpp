// The command-line player, run as a program.
#include <gtest/gtest.h>

#include "QvplayRun.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "model/Tphrase.h"
#include "model/Tphrasefile.h"
#include "song/Tsong.h"

namespace {

// Puts the process id in the name, so test processes that run at the same time each get their own
// file under the test temp directory.
std::string tempPath(const std::string& name) {
    return testing::TempDir() + "qvplay_" + std::to_string(::getpid()) + "_" + name;
}

// Each test builds one scale-tone phrase: two notes and a ramp on CC track 0. It calls write() to
// store the phrase and then runs the qvplay binary on that file.
struct QvplayFixture : testing::Test {
    TSong song;
    TPhrase phrase{&song, TPhrase::TypePhrase};
    std::string file = tempPath("phrase.QVPhrase");

    void SetUp() override {
        struct stat st;
        // qvplay is looked up in the working directory, the same place RunQvplay starts it from.
        // Without the built binary, every test stops here with the hint.
        ASSERT_EQ(::stat("qvplay", &st), 0) << "build the qvplay target before these tests";
        phrase.SetMode(TPhrase::ModeScaleTone);
        phrase.SetOctave(4);
        phrase.SetTempo(280);
        phrase.SetProgramNumber(73);
        phrase.SetVolume(100);
        // Row 0 at octave 4 plays as key 0x3C and row 2 as 0x40. Velocity 96 shows as 0x60 and
        // velocity 100 as 0x64. Each note-off falls at its position plus its length: 48 and 72.
        phrase.GetNoteTrack().Add(TNote(0, 0, 48, 96, false));
        phrase.GetNoteTrack().Add(TNote(48, 2, 24, 100, false));
        // In the expected listing, this ramp appears as controller 0x0B with values 0x40, 0x60 and
        // 0x7F at ticks 0, 12 and 24.
        phrase.GetCCTrack(0).Add(TCCMoment(1, 0, 64, false, 24, 127, 12));
    }
    // The file is removed even when a test never wrote it. std::remove on a missing file only
    // returns an error.
    void TearDown() override { std::remove(file.c_str()); }
    // WritePhraseFile returns an error only on failure, so an empty optional means the phrase was
    // written.
    void write() { ASSERT_FALSE(WritePhraseFile(file, phrase).has_value()); }
};

// The set-up block that qvplay lists for this phrase. 0x49 is program 73 and 0x64 is volume 100,
// both from SetUp.
const char* const kSetup =
    "setup F0 7E 7F 09 01 F7\n"
    "pause 300\n"
    "setup B0 00 00\n"
    "setup B0 20 00\n"
    "setup C0 49\n"
    "pause 10\n"
    "setup B0 07 64\n";

}  // namespace

TEST_F(QvplayFixture, EventsListTheSetupBlockTheEventsAndTheEnd) {
    write();
    RunResult r = RunQvplay(file + " --events");
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    std::string pauses;
    // Fifteen 10 ms pauses come after the set-up messages, before the first timed event.
    for (int i = 0; i < 15; ++i) pauses += "pause 10\n";
    // Each timed line is the tick followed by the hex bytes. The last line is all notes off
    // (controller 0x7B) on channel 0.
    EXPECT_EQ(r.out, std::string(kSetup) + pauses +
                         "0 B0 0B 40\n"
                         "0 90 3C 60\n"
                         "12 B0 0B 60\n"
                         "24 B0 0B 7F\n"
                         "48 80 3C 00\n"
                         "48 90 40 64\n"
                         "72 80 40 00\n"
                         "end B0 7B 00\n");

    // From tick 30: the ramp's value before it becomes the start value, the first note sounds at 30.
    r = RunQvplay(file + " --events --from 30");
    EXPECT_EQ(r.code, 0) << r.err;
    std::string tail = "pause 10\n";
    for (int i = 0; i < 9; ++i) tail += "pause 10\n";
    // The pause lines total fifteen, as when playing from the start. From tick 30, the ramp's
    // events at 0, 12 and 24 are gone, and its value at tick 30, 0x7F, is sent as one set-up
    // message after the tenth pause.
    EXPECT_EQ(r.out, std::string(kSetup) + tail +
                         "setup B0 0B 7F\n"
                         "pause 10\n"
                         "pause 10\n"
                         "pause 10\n"
                         "pause 10\n"
                         "pause 10\n"
                         "30 90 3C 60\n"
                         "48 80 3C 00\n"
                         "48 90 40 64\n"
                         "72 80 40 00\n"
                         "end B0 7B 00\n");
}

// A dump line reads "tick ms bytes". The ms field is "-" for set-up messages, which carry no time.
TEST_F(QvplayFixture, DumpShowsEachMessageAsItGoesOutNeverEarly) {
    write();
    const RunResult r = RunQvplay(file + " --dump");
    EXPECT_EQ(r.code, 0) << r.err;
    std::istringstream lines(r.out);
    std::string line;
    std::vector<std::string> setup;
    struct Sent { int tick; double ms; std::string bytes; };
    std::vector<Sent> sent;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        int tick;
        std::string ms;
        fields >> tick >> ms;
        std::string bytes;
        std::getline(fields, bytes);
        // Removes the blank that stays in front of the bytes after reading the ms field.
        bytes.erase(0, 1);
        // Untimed set-up lines must all come before the first timed one and carry tick 0.
        if (ms == "-") {
            EXPECT_TRUE(sent.empty()) << line;
            EXPECT_EQ(tick, 0);
            setup.push_back(bytes);
        } else {
            sent.push_back({tick, std::stod(ms), bytes});
        }
    }
    // The dump prints set-up messages without their pauses.
    EXPECT_EQ(setup, (std::vector<std::string>{"F0 7E 7F 09 01 F7", "B0 00 00", "B0 20 00", "C0 49", "B0 07 64"}));
    const std::vector<std::pair<int, std::string>> expected = {
        {0, "B0 0B 40"}, {0, "90 3C 60"}, {12, "B0 0B 60"}, {24, "B0 0B 7F"},
        {48, "80 3C 00"}, {48, "90 40 64"}, {72, "80 40 00"}, {72, "B0 7B 00"}};
    ASSERT_EQ(sent.size(), expected.size()) << r.out;
    for (std::size_t i = 0; i < sent.size(); ++i) {
        EXPECT_EQ(sent[i].bytes, expected[i].second) << i;
        // The printed tick is the clock's tick when the message went out, which can be later than
        // the event's tick but never earlier.
        EXPECT_GE(sent[i].tick, expected[i].first) << i;
        // Tempo 280: a tick lasts 60000 / (280 x 48) ms; the clock reaches a tick at its exact time.
        const double due = expected[i].first * 60000.0 / (280 * 48);
        EXPECT_GE(sent[i].ms, due - 0.001) << i;  // the dump prints whole microseconds
    }
}

// Exit code 1 covers files, formats, outputs and scales that fail at run time. Exit code 2 covers
// wrong command lines.
TEST_F(QvplayFixture, FailuresExitNonZeroWithTheReason) {
    write();
    const std::string wrongHeader = tempPath("wrong.QVPhrase");
    // The second header line says SongEditor, whereas the hand-written phrase in the export test
    // says PhraseEditor, so qvplay rejects this file's format.
    std::ofstream(wrongHeader, std::ios::binary) << "Quintavard 001\r\nSongEditor\r\nBeginPhrase\r\nEndPhrase\r\n";
    TPhrase badScale(&song, TPhrase::TypePhrase);
    badScale.Assign(phrase);
    // Scale ID 12 makes the scale lookup fail. The same error appears with --events and with --out
    // none, so it comes from building the events, whatever the output.
    badScale.GetScaleScene().setID(12);
    const std::string badScaleFile = tempPath("badscale.QVPhrase");
    ASSERT_FALSE(WritePhraseFile(badScaleFile, badScale).has_value());

    struct stat st;
    // The ALSA case is added only when /dev/snd/seq is absent, because the sequencer could open
    // otherwise.
    const bool haveAlsa = ::stat("/dev/snd/seq", &st) == 0;
    struct Case { std::string args; int code; std::string err; };
    std::vector<Case> cases = {
        {tempPath("absent.QVPhrase"), 1, "指定したファイルはありません"},
        {wrongHeader + " --events", 1, "ファイル形式が異なります"},
        {file + " --out speaker", 1, "unknown MIDI output \"speaker\""},
        {badScaleFile + " --events", 1, "qvplay: 引数値が正しくありません in TScalePallet::getScale\n"},
        {badScaleFile + " --out none", 1, "qvplay: 引数値が正しくありません in TScalePallet::getScale\n"},
        {"", 2, "no phrase file given"},
        {file + " --from -3", 2, "--from needs a tick of 0 or more"},
        {file + " --from", 2, "--from needs a tick of 0 or more"},
        {file + " --loud", 2, "unknown option --loud"},
        {file + " --events --dump", 2, "--events neither plays nor dumps"},
        {file + " --export", 2, "--export needs a file name"},
    };
    if (!haveAlsa) {
        cases.push_back({file + " --out alsa", 1, "qvplay: no sound through ALSA sequencer: cannot open the ALSA sequencer"});
    }
    for (const Case& c : cases) {
        const RunResult r = RunQvplay(c.args);
        EXPECT_EQ(r.code, c.code) << c.args;
        // A substring match, so the reason may carry a prefix or more lines.
        EXPECT_NE(r.err.find(c.err), std::string::npos) << c.args << "\n" << r.err;
        // A failed ALSA open also prints the general message about the MIDI output port.
        if (c.args.find("--out alsa") != std::string::npos) {
            EXPECT_NE(r.err.find("qvplay: エラー: MIDI出力ポートを開けません"), std::string::npos);
        }
    }
    std::remove(wrongHeader.c_str());
    std::remove(badScaleFile.c_str());
}

TEST_F(QvplayFixture, ExportWritesThePhraseAsTheProgramWritesPhraseFiles) {
    // A hand-written file: blank-separated items, an unknown key and a line for a row out of range.
    std::ofstream(file, std::ios::binary) << "Quintavard 001\r\nPhraseEditor\r\nBeginPhrase\r\n"
                                             "Name \"hand\"\r\nMode 0\r\nColour 3\r\nNote 0, 5, 48, 90\r\n"
                                             "Note 0,40,48,90\r\nEndPhrase\r\n";
    const std::string out = tempPath("export.QVPhrase");
    // --export reads the phrase and writes it back out instead of playing it.
    const RunResult r = RunQvplay(file + " --export " + out);
    EXPECT_EQ(r.code, 0) << r.err;
    TPhrase read(&song, TPhrase::TypePhrase);
    // The export must equal PhraseFileBytes for the same file read by ReadPhraseFile, so qvplay
    // writes exactly what the library writes.
    ASSERT_EQ(ReadPhraseFile(file, read, nullptr).status, TPhraseFileStatus::Read);
    EXPECT_EQ(ReadWholeFile(out), PhraseFileBytes(read));
    // Blanks after the commas are not kept when the phrase is written.
    EXPECT_NE(ReadWholeFile(out).find("Note 0,5,48,90\r\n"), std::string::npos);
    // The line for the out-of-range row is dropped on reading, so it is never written.
    EXPECT_EQ(ReadWholeFile(out).find("Note 0,40"), std::string::npos);
    std::remove(out.c_str());

    // A target in a missing directory fails with exit code 1 and a message.
    const RunResult bad = RunQvplay(file + " --export /nonexistent-dir/x.QVPhrase");
    EXPECT_EQ(bad.code, 1);
    EXPECT_FALSE(bad.err.empty());
}
