// Saving and opening a large song: every library slot filled, a long sequencer track and busy
// arranger and rhythm tracks. Song2Text is also what tests use to compare songs.
#include <benchmark/benchmark.h>

#include <sstream>

#include "model/Myrandom.h"
#include "song/Tsong.h"
#include "song/Tsongfile.h"

namespace {

std::unique_ptr<TSong> LargeSong() {
    TMyRandom rnd(11);
    std::unique_ptr<TSong> song = NewSong();
    song->clearMeasures();
    for (int i = 0; i < 128; ++i) song->addMeasure(TMeasure(1));
    song->setLength(song->getTotalEighths());
    for (int slot = 0; slot < 99; ++slot) {
        auto p = std::make_unique<TPhrase>(song.get(), TPhrase::TypePhrase);
        p->SetMeasureCnt(4, false);
        for (int i = 0; i < 64; ++i) p->GetNoteTrack().Add(TNote(rnd.NextInt(768), static_cast<int8_t>(rnd.NextInt(16)), 24, 96, false));
        song->SetPhrase(slot, std::move(p));
    }
    TPhrase* seq = song->getSequencerTrack(0)->GetPhrase();
    for (int i = 0; i < 10000; ++i)
        seq->GetNoteTrack().Add(TNote(rnd.NextInt(128 * 192), static_cast<int8_t>(36 + rnd.NextInt(48)), 24, 96, false));
    for (int step = 0; step < song->getStepCount(); step += 2) {
        song->getArrangerTrack(0)->SetScene(step, std::make_unique<TArrangeScene>(static_cast<uint8_t>(rnd.NextInt(99))));
        song->getRhythmTrack(0)->SetScene(step, std::make_unique<TRhythmScene>(static_cast<uint8_t>(rnd.NextInt(39))));
    }
    return song;
}

void BM_SongFileWrite(benchmark::State& state) {
    const std::unique_ptr<TSong> song = LargeSong();
    size_t bytes = 0;
    for (auto _ : state) {
        const std::string file = SongFileBytes(*song);
        bytes = file.size();
        benchmark::DoNotOptimize(file);
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_SongFileWrite)->Unit(benchmark::kMillisecond);

void BM_SongFileRead(benchmark::State& state) {
    const std::string file = SongFileBytes(*LargeSong());
    for (auto _ : state) {
        std::istringstream in(file);
        TSongReadResult r = ReadSongFile(in, nullptr);
        benchmark::DoNotOptimize(r.song);
    }
}
BENCHMARK(BM_SongFileRead)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
