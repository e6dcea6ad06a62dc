// qvplay --events on a two-measure phrase whose control-change ramp is as long as a file may state
// it (CC 0,1,0,0,2000000000,127,1): the time to answer and the player's peak resident size. And
// --events beside --smf on a large song: printing the events as they are turned into text needs
// no more memory than writing the file does.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "BenchSong.h"
#include "model/Tphrase.h"
#include "model/Tphrasefile.h"
#include "song/Tsong.h"
#include "song/Tsongfile.h"

extern char** environ;

namespace {

std::string BesideThisProgram(const std::string& name) {
    return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / name).string();
}

// Runs qvplay with its output into /dev/null: seconds and peak resident kilobytes, or nothing when
// it failed.
struct TRun {
    double seconds;
    long peakKb;
};
std::optional<TRun> runQvplay(const std::vector<std::string>& qvplayArgs) {
    const std::string qvplay = BesideThisProgram("qvplay");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> args = {qvplay};
    args.insert(args.end(), qvplayArgs.begin(), qvplayArgs.end());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, qvplay.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    struct rusage usage {};
    if (spawned != 0 || ::wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return std::nullopt;
    }
    return TRun{std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), usage.ru_maxrss};
}

std::string tempFile(const std::string& name) {
    return std::filesystem::temp_directory_path() / ("bench_qvplay_" + std::to_string(::getpid()) + "_" + name);
}

void BM_QvplayEventsOfAnEndlessRamp(benchmark::State& state) {
    const std::string file = tempFile("ramp.QVPhrase");
    {
        TSong song;
        TPhrase phrase(&song, TPhrase::TypePhrase);
        phrase.SetMeasureCnt(2, false);
        phrase.GetNoteTrack().Add(TNote(0, 0, 96, 100, false));
        phrase.GetCCTrack(0).Add(TCCMoment(1, 0, 0, false, 2000000000, 127, 1));
        if (WritePhraseFile(file, phrase)) {
            state.SkipWithError("cannot write the phrase file");
            return;
        }
    }
    long peakKb = 0;
    for (auto _ : state) {
        const std::optional<TRun> run = runQvplay({file, "--events"});
        if (!run) {
            state.SkipWithError("qvplay --events failed (build the qvplay target)");
            break;
        }
        state.SetIterationTime(run->seconds);
        peakKb = std::max(peakKb, run->peakKb);
    }
    state.counters["peak_rss_MB"] = static_cast<double>(peakKb) / 1024.0;
    std::filesystem::remove(file);
}
BENCHMARK(BM_QvplayEventsOfAnEndlessRamp)->UseManualTime()->Unit(benchmark::kMillisecond);

// The benchmark song over 9,999 measures (about ten million events, 120 MB of text): the peak
// resident size of --events beside that of --smf, which never holds the text.
void BM_QvplayEventsBesideSmfOfALargeSong(benchmark::State& state) {
    const std::string file = tempFile("large.QVSong");
    const std::string mid = tempFile("large.mid");
    {
        TSong song;
        BenchSongShape shape;
        shape.measures = 9999;
        fillBenchSong(song, shape);
        if (WriteSongFile(file, song)) {
            state.SkipWithError("cannot write the song file");
            return;
        }
    }
    long eventsKb = 0, smfKb = 0;
    for (auto _ : state) {
        const std::optional<TRun> events = runQvplay({file, "--events"});
        const std::optional<TRun> smf = runQvplay({file, "--smf", mid});
        if (!events || !smf) {
            state.SkipWithError("qvplay failed (build the qvplay target)");
            break;
        }
        state.SetIterationTime(events->seconds);
        eventsKb = std::max(eventsKb, events->peakKb);
        smfKb = std::max(smfKb, smf->peakKb);
    }
    state.counters["events_peak_rss_MB"] = static_cast<double>(eventsKb) / 1024.0;
    state.counters["smf_peak_rss_MB"] = static_cast<double>(smfKb) / 1024.0;
    std::filesystem::remove(file);
    std::filesystem::remove(mid);
}
BENCHMARK(BM_QvplayEventsBesideSmfOfALargeSong)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
