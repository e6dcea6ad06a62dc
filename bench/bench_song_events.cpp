// Building the events of a large song (24 tracks, 400 measures, looping phrases with chord and
// scale changes every measure, split notes) and its Standard MIDI File. Goals: under 50 ms, and
// under 64 bytes of peak memory per event. Then the cost per event of songs whose held chords
// look up the chord in force at every step, the growth of the most a looping phrase sends
// with the song's length (linear), and many tracks whose notes start and end at the same ticks
// (n log n in the tracks).
#include <benchmark/benchmark.h>

#include <array>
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

// 2,000 measures of 4/4 under 16 arranger tracks, each looping four measures of a four-note chord
// in chord tones held throughout and split where the chord changes. With a chord scene on every
// step (the chord itself changing every measure, as a chord symbol per step from an import) each
// note meets a new scene at every step; with one scene at the start, every note looks back to it.
const TSong& heldChordSong(bool chordEveryStep) {
    static std::array<const TSong*, 2> songs{};
    const TSong*& cached = songs[chordEveryStep ? 1 : 0];
    if (cached) return *cached;
    auto* song = new TSong;
    constexpr int kMeasures = 2000;
    song->clearMeasures();
    for (int m = 0; m < kMeasures; ++m) song->addMeasure(TMeasure(1));
    song->setLength(song->getTotalEighths());
    for (int step = 0; step < (chordEveryStep ? 8 * kMeasures : 1); ++step) {
        const int m = step / 8;
        auto chord = std::make_unique<TChordScene>(song->getChordPallet());
        chord->setID(static_cast<uint8_t>(m % 3 == 2 ? 16 : 12));
        chord->setRootID((m * 5) % 12);
        song->setChordSceneAt(step, std::move(chord));
    }
    for (int n = 0; n < 4; ++n) {
        auto p = std::make_unique<TPhrase>(song, TPhrase::TypePhrase);
        p->SetMode(TPhrase::ModeChordTone);
        p->SetOctave(static_cast<int8_t>(2 + n));
        p->SetMeasureCnt(4, false);
        p->SetLoop(true);
        p->SetChdCngNoteDiv(true);
        for (int row = 0; row < 4; ++row) p->GetNoteTrack().Add(TNote(0, static_cast<int8_t>(row + n), 4 * 192, 100, false));
        song->SetPhrase(n, std::move(p));
    }
    for (int t = 0; t < 16; ++t) {
        auto track = std::make_unique<TArrangerTrack>(song);
        track->SetChannel(static_cast<uint8_t>(t % 16));
        song->addArrangerTrack(std::move(track))->SetScene(0, std::make_unique<TArrangeScene>(static_cast<uint8_t>(t % 4)));
    }
    cached = song;
    return *song;
}

void BM_SongEventsHeldChords(benchmark::State& state) {
    const TSong& song = heldChordSong(state.range(0) != 0);
    std::size_t events = 0;
    for (auto _ : state) {
        const TSongEvents e = buildSongEvents(song, 0);
        events = e.events.size();
        benchmark::DoNotOptimize(e.events.data());
    }
    state.SetLabel(state.range(0) ? "a chord scene on every step" : "one chord scene at the start");
    state.counters["events"] = static_cast<double>(events);
    state.counters["per_event"] =
        benchmark::Counter(static_cast<double>(events), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SongEventsHeldChords)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// The most a looping phrase sends: a measure of 5/8 whose five controllers ramp for ever at every
// tick and whose chord-tone note holds for ever, split by a chord scene on every step, under
// `measures` measures of 6/4. Each instance ends where the next begins, so the events and the time
// grow linearly with the song (one control change per kind and tick, a piece per step).
void BM_SongEventsLoopingRamps(benchmark::State& state) {
    TSong song;
    const int measures = static_cast<int>(state.range(0));
    song.clearMeasures();
    for (int m = 0; m < measures; ++m) song.addMeasure(TMeasure(3));  // 6/4
    song.setLength(song.getTotalEighths());
    for (int step = 0; step < song.getTotalEighths(); ++step) {
        auto chord = std::make_unique<TChordScene>(song.getChordPallet());
        chord->setID(static_cast<uint8_t>(step % 26));
        chord->setRootID(step % 12);
        song.setChordSceneAt(step, std::move(chord));
    }
    auto p = std::make_unique<TPhrase>(&song, TPhrase::TypePhrase);
    p->SetMode(TPhrase::ModeChordTone);
    p->SetTimes(5, 8, false);
    p->SetMeasureCnt(1, false);
    p->SetLoop(true);
    p->SetChdCngNoteDiv(true);
    p->GetNoteTrack().Add(TNote(0, 0, INT32_MAX, 100, false));
    for (int kind = 0; kind < kCCMessageKindCount; ++kind) p->GetCCTrack(kind).Add(TCCMoment(1, 0, 0, false, INT32_MAX, 127, 1));
    song.SetPhrase(0, std::move(p));
    auto track = std::make_unique<TArrangerTrack>(&song);
    song.addArrangerTrack(std::move(track))->SetScene(0, std::make_unique<TArrangeScene>(0));

    std::size_t events = 0;
    for (auto _ : state) {
        const TSongEvents e = buildSongEvents(song, 0);
        events = e.events.size();
        benchmark::DoNotOptimize(e.events.data());
    }
    state.SetComplexityN(measures);
    state.counters["events"] = static_cast<double>(events);
    state.counters["events_per_measure"] = static_cast<double>(events) / measures;
}
BENCHMARK(BM_SongEventsLoopingRamps)->Arg(75)->Arg(150)->Arg(300)->Arg(600)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

// `tracks` sequencer tracks, each a quarter note at tick 0 and another at tick 48: every event of
// a tick from another track, in track order, Releases after the Starts of the tracks before.
void BM_SongEventsManyTracksAtOneTick(benchmark::State& state) {
    TSong song;
    const int tracks = static_cast<int>(state.range(0));
    for (int t = 0; t < tracks; ++t) {
        auto track = std::make_unique<TSequencerTrack>(&song);
        track->SetChannel(static_cast<uint8_t>(t % 16));
        TPhrase* p = song.addSequencerTrack(std::move(track))->GetPhrase();
        p->GetNoteTrack().Add(TNote(0, static_cast<int8_t>(40 + t % 40), 48, 100, false));
        p->GetNoteTrack().Add(TNote(48, static_cast<int8_t>(41 + t % 40), 48, 100, false));
    }
    std::size_t events = 0;
    for (auto _ : state) {
        const TSongEvents e = buildSongEvents(song, 0);
        events = e.events.size();
        benchmark::DoNotOptimize(e.events.data());
    }
    state.SetComplexityN(tracks);
    state.counters["events"] = static_cast<double>(events);
}
BENCHMARK(BM_SongEventsManyTracksAtOneTick)->Arg(1024)->Arg(4096)->Arg(16384)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace

BENCHMARK_MAIN();
