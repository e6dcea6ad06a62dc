// Writing the MusicXML score of the large song the song-events benchmark uses (24 tracks, 400
// measures, chord and scale changes every measure): the events, the layout and the text. Goal:
// under 200 ms. The events alone are measured beside it.
#include <benchmark/benchmark.h>

#include "BenchSong.h"
#include "exchange/Tmusicxml.h"
#include "play/Tsongevents.h"

namespace {

const TSong& largeSong() {
    static TSong* s = [] {
        auto* song = new TSong;
        fillBenchSong(*song, BenchSongShape{});
        return song;
    }();
    return *s;
}

void BM_SongEventsOnly(benchmark::State& state) {
    for (auto _ : state) {
        const TSongEvents e = buildSongEvents(largeSong(), 0);
        benchmark::DoNotOptimize(e.events.data());
    }
}
BENCHMARK(BM_SongEventsOnly)->Unit(benchmark::kMillisecond);

void BM_MusicXml(benchmark::State& state) {
    std::size_t bytes = 0, notes = 0;
    for (auto _ : state) {
        const std::string xml = musicXmlOfSong(largeSong());
        bytes = xml.size();
        benchmark::DoNotOptimize(xml.data());
        state.PauseTiming();
        notes = 0;
        for (std::size_t at = 0; (at = xml.find("<pitch>", at)) != std::string::npos; ++at) ++notes;
        state.ResumeTiming();
    }
    state.counters["bytes"] = static_cast<double>(bytes);
    state.counters["pitched_notes"] = static_cast<double>(notes);
}
BENCHMARK(BM_MusicXml)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
