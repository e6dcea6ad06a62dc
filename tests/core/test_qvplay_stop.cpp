// qvplay stopped by a signal at every stage, run as a program: while it builds the events of a
// large song (playing, printing them or writing them as a Standard MIDI File, also when started
// in the background), while it sends the set-up block of a song of a thousand tracks; and its
// printing of events into a pipe that closes or onto a full disk.
#include <gtest/gtest.h>

#include "QvplayRun.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "SongBuilder.h"
#include "song/Tsongfile.h"

extern char** environ;

using namespace std::chrono_literals;

namespace {

// Waits until process `pid` catches signal `sig` (its handlers are installed): a signal sent before
// that meets the start-up disposition (ignored, for SIGINT in a background job) on a loaded machine.
bool waitForHandler(pid_t pid, int sig) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < until) {
        std::istringstream status(ReadWholeFile("/proc/" + std::to_string(pid) + "/status"));
        for (std::string line; std::getline(status, line);) {
            if (line.rfind("SigCgt:", 0) == 0 && (std::stoull(line.substr(7), nullptr, 16) >> (sig - 1) & 1)) return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

const std::string kSystemOnBytes = "F0 7E 7F 09 01 F7";

std::string tempPath(const std::string& name) {
    return testing::TempDir() + "qvplay_stop_" + std::to_string(::getpid()) + "_" + name;
}

// Arranger tracks looping a measure of 32 notes over `measures` measures: at 9,999 measures about
// fifteen million events, seconds to build, from a file of a hundred kilobytes.
void writeLargeSong(const std::string& path, int measures) {
    SongBuilder b;
    b.song.clearMeasures();
    for (int m = 0; m < measures; ++m) b.song.addMeasure(TMeasure(1));
    b.song.setLength(b.song.getTotalEighths());
    TPhrase& p = b.phrase(0, TPhrase::ModeChromatic);
    p.SetLoop(true);
    for (int i = 0; i < 32; ++i) b.note(p, 6 * i, i % 12, 6);
    for (int t = 0; t < 24; ++t) b.arranger(t % 16, {{0, 0}});
    ASSERT_EQ(WriteSongFile(path, b.song), std::nullopt);
}

// A thousand sequencer tracks of one short note: a set-up block of ten seconds (10 ms a track).
void writeManyTracksSong(const std::string& path) {
    SongBuilder b;
    for (int t = 0; t < 1000; ++t) b.note(b.sequencer(t % 16), 0, 60, 24);
    ASSERT_EQ(WriteSongFile(path, b.song), std::nullopt);
}

// Starts qvplay with its standard output going to `out`; with `background`, as a shell starts a
// job in the background: SIGINT ignored from the start.
pid_t startQvplay(const std::vector<std::string>& qvplayArgs, const std::string& out, bool background) {
    std::vector<std::string> args;
    if (background) {
        std::string line = "trap '' INT; exec ./qvplay";
        for (const std::string& a : qvplayArgs) line += " '" + a + "'";
        args = {"/bin/sh", "-c", line};
    } else {
        args = {"./qvplay"};
        args.insert(args.end(), qvplayArgs.begin(), qvplayArgs.end());
    }
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return spawned == 0 ? pid : -1;
}

// The wait status once the process has ended, or nothing when it runs on past `limit` (it is then
// killed).
std::optional<int> waitFor(pid_t pid, std::chrono::seconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > until) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return std::nullopt;
        }
        std::this_thread::sleep_for(5ms);
    }
    return status;
}

// The bytes of each --dump line ("TICK MS BYTES").
std::vector<std::string> dumpedBytes(const std::string& dump) {
    std::vector<std::string> bytes;
    std::istringstream lines(dump);
    for (std::string line; std::getline(lines, line);) {
        const std::size_t first = line.find(' ');
        const std::size_t second = first == std::string::npos ? first : line.find(' ', first + 1);
        if (second != std::string::npos) bytes.push_back(line.substr(second + 1));
    }
    return bytes;
}

bool allNotesOff(const std::string& bytes) {
    return bytes.size() == 8 && bytes[0] == 'B' && bytes.substr(2) == " 7B 00";
}

struct QvplayStop : testing::Test {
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

// The signal comes while the events are being built (reading the file takes a tenth of a second,
// building them seconds): qvplay gives the build up, exits with 128 + the signal's number at once,
// sends no set-up and writes no file.
TEST_F(QvplayStop, ASignalWhileTheEventsAreBuiltStopsAtOnce) {
    const std::string song = temp("large.QVSong");
    ASSERT_NO_FATAL_FAILURE(writeLargeSong(song, 9999));
    const std::string mid = temp("large.mid");
    struct Case {
        const char* what;
        std::vector<std::string> args;
        int sig;
        bool background;
    };
    const Case cases[] = {
        {"play", {"--dump", "--out", "none"}, SIGTERM, false},
        {"--events", {"--events"}, SIGTERM, false},
        {"--smf", {"--smf", mid}, SIGHUP, false},
        {"--events started in the background", {"--events"}, SIGINT, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string out = temp("out");
        std::vector<std::string> args = {song};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const pid_t pid = startQvplay(args, out, c.background);
        ASSERT_GT(pid, 0);
        ASSERT_TRUE(waitForHandler(pid, c.sig));
        std::this_thread::sleep_for(300ms);
        ::kill(pid, c.sig);
        const auto signalled = std::chrono::steady_clock::now();
        const std::optional<int> status = waitFor(pid, 120s);
        const auto took = std::chrono::steady_clock::now() - signalled;
        ASSERT_TRUE(status.has_value()) << "still running two minutes after the signal";
        ASSERT_TRUE(WIFEXITED(*status)) << "ended by the signal instead of stopping";
        EXPECT_EQ(WEXITSTATUS(*status), 128 + c.sig);
        EXPECT_LT(took, 5s) << std::chrono::duration<double>(took).count() << " s after the signal";
        EXPECT_EQ(ReadWholeFile(out).find(kSystemOnBytes), std::string::npos) << "a set-up block went out";
        EXPECT_NE(::access(mid.c_str(), F_OK), 0) << "a file was written";
    }
}

// The signal comes while the set-up block of a thousand tracks goes out: it ends between two
// messages, the stop's all notes off is the last thing sent, and qvplay exits at once.
TEST_F(QvplayStop, ASignalDuringTheSetupBlockSendsNothingMore) {
    const std::string song = temp("tracks.QVSong");
    ASSERT_NO_FATAL_FAILURE(writeManyTracksSong(song));
    const std::string out = temp("dump");
    const pid_t pid = startQvplay({song, "--dump", "--out", "none"}, out, false);
    ASSERT_GT(pid, 0);
    bool setUp = false;
    for (int i = 0; i < 600 && !setUp; ++i) {
        setUp = ReadWholeFile(out).find(kSystemOnBytes) != std::string::npos;
        if (!setUp) std::this_thread::sleep_for(50ms);
    }
    EXPECT_TRUE(setUp);
    std::this_thread::sleep_for(500ms);
    ::kill(pid, SIGTERM);
    const auto signalled = std::chrono::steady_clock::now();
    const std::optional<int> status = waitFor(pid, 120s);
    const auto took = std::chrono::steady_clock::now() - signalled;
    ASSERT_TRUE(status.has_value());
    ASSERT_TRUE(WIFEXITED(*status));
    EXPECT_EQ(WEXITSTATUS(*status), 143);
    EXPECT_LT(took, 5s) << std::chrono::duration<double>(took).count() << " s after the signal";

    const std::vector<std::string> sent = dumpedBytes(ReadWholeFile(out));
    const auto stop = std::find_if(sent.begin(), sent.end(), allNotesOff);
    ASSERT_NE(stop, sent.end());
    EXPECT_TRUE(std::all_of(stop, sent.end(), allNotesOff)) << "a set-up message after the stop";
    const auto programs = std::count_if(sent.begin(), sent.end(), [](const std::string& b) { return b[0] == 'C'; });
    EXPECT_GT(programs, 0);
    EXPECT_LT(programs, 1000) << "the set-up block was not cut short";
}

// --events prints as it goes; where standard output fails it says why once and exits 1, and a
// pipe whose reader has gone ends qvplay as it ends any program (SIGPIPE), unless that signal is
// ignored.
TEST_F(QvplayStop, PrintedEventsThatCannotBeWrittenEndTheProgramAsTheyShould) {
    const std::string song = temp("medium.QVSong");
    ASSERT_NO_FATAL_FAILURE(writeLargeSong(song, 400));  // some ten megabytes of text
    struct Case {
        const char* what;
        std::string commandLine;
        std::string stdoutTo;
        int code;
        std::string said;
    };
    const std::string events = "QUINTAVARD_MIDI_OUT=none ./qvplay " + song + " --events";
    const Case cases[] = {
        {"a full disk", events, "/dev/full", 1, "qvplay: cannot write the events to standard output: No space left on device\n"},
        {"a closed pipe", "bash -c 'set -o pipefail; " + events + " | head -c 100 >/dev/null'", "", 128 + SIGPIPE, ""},
        {"a closed pipe, SIGPIPE ignored", "bash -c 'trap \"\" PIPE; set -o pipefail; " + events + " | head -c 100 >/dev/null'", "",
         1, "qvplay: cannot write the events to standard output: Broken pipe\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RunResult r = RunShell(c.commandLine, c.stdoutTo);
        EXPECT_EQ(r.code, c.code);
        EXPECT_EQ(r.err, c.said);
    }
}

// The signal comes while --export writes the song (its temporary file is there): the save goes
// on to its end, and with the new file in place qvplay answers 0, not 128 + the signal.
TEST_F(QvplayStop, ASignalDuringASaveThatCompletesAnswersZero) {
    const std::string song = temp("notes.QVSong");
    {
        SongBuilder b;  // about a million notes: a file of some twenty megabytes
        for (int slot = 0; slot < 90; ++slot) {
            TPhrase& p = b.phrase(slot, TPhrase::ModeChromatic);
            p.SetMeasureCnt(100, false);
            for (int i = 0; i < 12000; ++i) b.note(p, i * 1, i % 12, 1);
        }
        ASSERT_EQ(WriteSongFile(song, b.song), std::nullopt);
    }
    const std::string target = temp("saved.QVSong");
    const std::string folder = target.substr(0, target.rfind('/'));
    const std::string partial = "." + target.substr(target.rfind('/') + 1) + ".qvpart.";
    const pid_t pid = startQvplay({song, "--export", target}, temp("out"), false);
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(waitForHandler(pid, SIGINT));
    bool sent = false;
    const auto until = std::chrono::steady_clock::now() + 60s;
    while (!sent && std::chrono::steady_clock::now() < until && ::waitpid(pid, nullptr, WNOHANG) == 0) {
        for (const auto& e : std::filesystem::directory_iterator(folder)) {
            if (e.path().filename().string().rfind(partial, 0) == 0) {
                ::kill(pid, SIGINT);
                sent = true;
                break;
            }
        }
    }
    ASSERT_TRUE(sent) << "the save ended before its temporary file was seen";
    const std::optional<int> status = waitFor(pid, 120s);
    ASSERT_TRUE(status.has_value());
    ASSERT_TRUE(WIFEXITED(*status));
    EXPECT_EQ(WEXITSTATUS(*status), 0);
    EXPECT_EQ(ReadWholeFile(target), ReadWholeFile(song));
}
