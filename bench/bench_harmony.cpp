// Suggesting chords for a melody (the "コード付け" command and qvplay --harmonize): a 200-measure
// melody of eighth notes in 4/4 over a changing harmony, at each chord rate. Goal: under 100 ms,
// and linear in the measures.
#include <benchmark/benchmark.h>

#include <memory>

#include "song/Tharmony.h"
#include "song/Tsong.h"

namespace {

std::unique_ptr<TSong> melodySong(int measures) {
    auto song = std::make_unique<TSong>();
    song->clearMeasures();
    for (int m = 0; m < measures; ++m) song->addMeasure(TMeasure(1));  // 4/4
    song->setLength(song->getTotalEighths());
    auto track = std::make_unique<TSequencerTrack>(song.get());
    TPhrase& p = *track->GetPhrase();
    static const int kRoots[] = {0, 9, 5, 7};
    static const int kTune[] = {0, 2, 4, 5, 7, 5, 4, 2};
    for (int m = 0; m < measures; ++m)
        for (int i = 0; i < 8; ++i)
            p.GetNoteTrack().Add(TNote(m * 192 + i * 24, static_cast<int8_t>(60 + kRoots[m % 4] + kTune[(i + m) % 8]), 24, 90, false));
    song->addSequencerTrack(std::move(track));
    return song;
}

void BM_SuggestChords(benchmark::State& state) {
    const auto song = melodySong(static_cast<int>(state.range(0)));
    const auto resolution = static_cast<TChordResolution>(state.range(1));
    for (auto _ : state) {
        auto s = SuggestChords(*song, 0, -1, resolution, TChordVocabulary::Simple);
        benchmark::DoNotOptimize(s);
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_SuggestChords)
    ->ArgsProduct({{50, 100, 200, 400}, {static_cast<int>(TChordResolution::Beat), static_cast<int>(TChordResolution::Measure)}})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
