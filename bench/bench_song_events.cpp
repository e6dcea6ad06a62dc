// Building the events of a large song (24 tracks, 400 measures, looping phrases with chord and
// scale changes every measure, split notes) and its Standard MIDI File. Goals: under 50 ms, and
// under 64 bytes of peak memory per event.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "BenchSong.h"
#include "exchange/Tsmfwriter.h"
#include "play/Tsongevents.h"

// Peak heap use, counted by the program's own allocation functions.
namespace {
std::atomic<long long> gLive{0};
std::atomic<long long> gPeak{0};

void* counted(std::size_t n) {
    void* p = std::malloc(n + 16);
    if (!p) throw std::bad_alloc();
    *static_cast<std::size_t*>(p) = n;
    const long long live = gLive.fetch_add(static_cast<long long>(n)) + static_cast<long long>(n);
    long long peak = gPeak.load();
    while (live > peak && !gPeak.compare_exchange_weak(peak, live)) {}
    return static_cast<char*>(p) + 16;
}

void release(void* p) {
    if (!p) return;
    void* base = static_cast<char*>(p) - 16;
    gLive.fetch_sub(static_cast<long long>(*static_cast<std::size_t*>(base)));
    std::free(base);
}
}  // namespace

void* operator new(std::size_t n) { return counted(n); }
void* operator new[](std::size_t n) { return counted(n); }
void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
void operator delete(void* p, std::size_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t) noexcept { release(p); }

namespace {

struct LargeSong {
    TSong song;
    LargeSong() { fillBenchSong(song, BenchSongShape{}); }
};

const LargeSong& largeSong() {
    static const LargeSong* s = new LargeSong;
    return *s;
}

void BM_SongEvents(benchmark::State& state) {
    const TSong& song = largeSong().song;
    std::size_t events = 0;
    for (auto _ : state) {
        const TSongEvents e = buildSongEvents(song, 0);
        events = e.events.size();
        benchmark::DoNotOptimize(e.events.data());
    }
    state.counters["events"] = static_cast<double>(events);
}
BENCHMARK(BM_SongEvents)->Unit(benchmark::kMillisecond);

void BM_SongEventsAndSmf(benchmark::State& state) {
    const TSong& song = largeSong().song;
    std::size_t events = 0, bytes = 0;
    long long peakPerEvent = 0;
    for (auto _ : state) {
        const long long before = gLive.load();
        gPeak.store(before);
        const TSongEvents e = buildSongEvents(song, 0);
        const std::string smf = smfBytes(smfContentOfSong(song, e));
        events = e.events.size();
        bytes = smf.size();
        peakPerEvent = (gPeak.load() - before) / static_cast<long long>(events ? events : 1);
        benchmark::DoNotOptimize(smf.data());
    }
    state.counters["events"] = static_cast<double>(events);
    state.counters["smf_bytes"] = static_cast<double>(bytes);
    state.counters["peak_bytes_per_event"] = static_cast<double>(peakPerEvent);
}
BENCHMARK(BM_SongEventsAndSmf)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
