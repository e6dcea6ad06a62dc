// The command-line player where its outputs fail or a signal ends it, and with a file whose
// control-change ramp is as long as the format allows.
#include <gtest/gtest.h>

#include "QvplayRun.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include "model/Tphrase.h"
#include "model/Tphrasefile.h"
#include "song/Tsong.h"

extern char** environ;

namespace {

std::string tempPath(const std::string& name) {
    return testing::TempDir() + "qvplay_outputs_" + std::to_string(::getpid()) + "_" + name;
}

int countLines(const std::string& text) {
    int n = 0;
    for (char c : text) n += c == '\n';
    return n;
}

struct QvplayOutputs : testing::Test {
    TSong song;
    TPhrase phrase{&song, TPhrase::TypePhrase};
    std::string file = tempPath("phrase.QVPhrase");

    void SetUp() override {
        struct stat st;
        ASSERT_EQ(::stat("qvplay", &st), 0) << "build the qvplay target before these tests";
        phrase.SetMode(TPhrase::ModeChromatic);
        phrase.SetOctave(4);
        phrase.SetMeasureCnt(2, false);
        phrase.SetTempo(120);
        phrase.GetNoteTrack().Add(TNote(0, 0, 96, 96, false));
        phrase.GetNoteTrack().Add(TNote(96, 4, 96, 96, false));
    }
    void TearDown() override { std::remove(file.c_str()); }
    void write() { ASSERT_FALSE(WritePhraseFile(file, phrase).has_value()); }
};

}  // namespace

TEST_F(QvplayOutputs, AnEndlessRampIsSentOnlyUpToWhereThePhraseCanSound) {
    // The file's own line: a ramp of two thousand million ticks at interval 1.
    phrase.GetCCTrack(0).Add(TCCMoment(1, 0, 0, false, 2000000000, 127, 1));
    write();
    ASSERT_NE(ReadWholeFile(file).find("CC 0,1,0,0,2000000000,127,1\r\n"), std::string::npos);
    const RunResult r = RunShell("QUINTAVARD_MIDI_OUT=none ./qvplay " + file + " --events");
    ASSERT_EQ(r.code, 0) << r.err;
    // The later of the phrase's end (two measures, tick 384) and the last note's end (192).
    std::istringstream lines(r.out);
    std::string line;
    int lastController = -1, controllers = 0;
    while (std::getline(lines, line)) {
        int tick;
        std::string status;
        std::istringstream fields(line);
        if (!(fields >> tick >> status) || status != "B0") continue;
        lastController = tick;
        ++controllers;
    }
    EXPECT_EQ(lastController, 384);
    EXPECT_EQ(controllers, 385);
}

TEST_F(QvplayOutputs, AFullStandardOutputFailsOnce) {
    write();
    struct Case { const char* args; const char* said; };
    const Case cases[] = {
        {" --events", "qvplay: cannot write the events to standard output: No space left on device\n"},
        {" --dump --out none", "qvplay: cannot write the messages to standard output: No space left on device\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const RunResult r = RunShell("QUINTAVARD_MIDI_OUT=none ./qvplay " + file + c.args, "/dev/full");
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(r.err, c.said);
    }
}

TEST_F(QvplayOutputs, AWavRenderThatCannotBeWrittenToItsEndFails) {
    // A file-size limit makes the disk "full" after 64 KiB, about a third of a second of sound.
    write();
    const std::string wav = tempPath("render.wav");
    const RunResult r =
        RunShell("trap '' XFSZ; ulimit -f 64; exec ./qvplay " + file + " --out wav:" + wav);
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(countLines(r.err), 1) << r.err;  // said once, no flood of synthesizer warnings
    EXPECT_EQ(r.err.rfind("qvplay: cannot write the WAV file " + wav + ": ", 0), 0u) << r.err;
    std::remove(wav.c_str());
}

TEST_F(QvplayOutputs, SignalsStopPlayWithAllNotesOff) {
    // Two measures at tempo 30 take 16 seconds: the signal comes while the first note sounds.
    phrase.SetTempo(30);
    write();
    struct Case { int sig; int code; };
    for (const Case c : {Case{SIGTERM, 143}, Case{SIGHUP, 129}, Case{SIGINT, 130}}) {
        SCOPED_TRACE(strsignal(c.sig));
        const std::string out = tempPath("dump");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        std::vector<std::string> args = {"./qvplay", file, "--dump", "--out", "none"};
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_t pid = 0;
        ASSERT_EQ(posix_spawn(&pid, "./qvplay", &actions, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&actions);

        // Waits (at most 30 s) for the first note to go out after the clock started.
        bool sounding = false;
        for (int i = 0; i < 600 && !sounding; ++i) {
            sounding = ReadWholeFile(out).find(" 90 3C 60\n") != std::string::npos;
            if (!sounding) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        EXPECT_TRUE(sounding);
        ::kill(pid, c.sig);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status)) << "ended by the signal instead of stopping play";
        EXPECT_EQ(WEXITSTATUS(status), c.code);
        const std::string dump = ReadWholeFile(out);
        ASSERT_GE(dump.size(), 9u);
        EXPECT_EQ(dump.substr(dump.size() - 9), "B0 7B 00\n") << dump;
        EXPECT_EQ(dump.find("90 40 60"), std::string::npos) << "the second note must not have sounded";
        std::remove(out.c_str());
    }
}
