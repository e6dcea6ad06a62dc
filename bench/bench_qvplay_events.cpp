// qvplay --events on a two-measure phrase whose control-change ramp is as long as a file may state
// it (CC 0,1,0,0,2000000000,127,1): the time to answer and the player's peak resident size.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "model/Tphrase.h"
#include "model/Tphrasefile.h"
#include "song/Tsong.h"

extern char** environ;

namespace {

std::string BesideThisProgram(const std::string& name) {
    return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / name).string();
}

void BM_QvplayEventsOfAnEndlessRamp(benchmark::State& state) {
    const std::string qvplay = BesideThisProgram("qvplay");
    const std::string file = std::filesystem::temp_directory_path() / ("bench_ramp_" + std::to_string(::getpid()) + ".QVPhrase");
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
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        std::vector<std::string> args = {qvplay, file, "--events"};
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
            state.SkipWithError("qvplay --events failed (build the qvplay target)");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        peakKb = std::max(peakKb, usage.ru_maxrss);
    }
    state.counters["peak_rss_MB"] = static_cast<double>(peakKb) / 1024.0;
    std::filesystem::remove(file);
}
BENCHMARK(BM_QvplayEventsOfAnEndlessRamp)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
