// The track operations a piano-roll drag and a test-play start repeat on large phrases.
#include <benchmark/benchmark.h>

#include "model/Myrandom.h"
#include "model/Tccmoment.h"
#include "model/Tnote.h"
#include "model/Tphrase.h"
#include "model/Tphrasefile.h"
#include "model/Tphrasetext.h"
#include "song/Tsong.h"

#include <sstream>
#include <string>

namespace {

TNoteTrack DenseTrack(int count) {
    TMyRandom rnd(7);
    TNoteTrack t;
    for (int i = 0; i < count; ++i) {
        t.Add(TNote(rnd.NextInt(count * 12), static_cast<int8_t>(rnd.NextInt(48)),
                    1 + rnd.NextInt(96), 96, rnd.NextInt(10) == 0));
    }
    return t;
}

void BM_NoteTrackCopy(benchmark::State& state) {
    const TNoteTrack source = DenseTrack(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        TNoteTrack copy(source);
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(BM_NoteTrackCopy)->Arg(10000);

// One drag step: copy the track, move the selected notes, restore the order.
void BM_NoteTrackDragStep(benchmark::State& state) {
    const TNoteTrack source = DenseTrack(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        TNoteTrack work(source);
        for (TNote& n : work)
            if (n.selected) n.position += 12;
        work.Sort();
        benchmark::DoNotOptimize(work);
    }
}
BENCHMARK(BM_NoteTrackDragStep)->Arg(10000);

void BM_NoteTrackHitTestFromLast(benchmark::State& state) {
    const TNoteTrack t = DenseTrack(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        int found = -1;
        for (int i = t.Count() - 1; i >= 0; --i) {
            const TNote& n = t[static_cast<std::size_t>(i)];
            if (n.row == 100 && n.position <= 0 && 0 < n.position + n.length) { found = i; break; }
        }
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_NoteTrackHitTestFromLast)->Arg(10000);

void BM_NoteTrackAdd(benchmark::State& state) {
    TNoteTrack t = DenseTrack(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        const std::size_t at = t.Add(TNote(60000, 10, 24, 96, false));
        t.Erase(t.begin() + static_cast<std::ptrdiff_t>(at));
    }
}
BENCHMARK(BM_NoteTrackAdd)->Arg(10000);

void BM_NoteTrackMergeOverlaps(benchmark::State& state) {
    const TNoteTrack source = DenseTrack(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        TNoteTrack work(source);
        work.MergeOverlaps();
        benchmark::DoNotOptimize(work);
    }
}
BENCHMARK(BM_NoteTrackMergeOverlaps)->Arg(10000);

void BM_CCTrackExpand(benchmark::State& state) {
    TCCTrack t;
    for (int i = 0; i < 100; ++i) t.Add(TCCMoment(1, i * 192, 0, false, 192, 127, 1));
    for (auto _ : state) {
        TCCTrack expanded = t.Expand(100 * 192);
        benchmark::DoNotOptimize(expanded);
    }
}
BENCHMARK(BM_CCTrackExpand);

// Reading a phrase file of four notes on every tick, in the order of `NoteOrder`: the writer's own
// (higher pitch first at one tick), lower pitch first at one tick (as other programs write chords),
// and the whole file backwards. Every order reads in O(n log n). When each note was inserted by a
// walk from the first one, 200,000 notes took 37 s lower pitch first and 8.5 s backwards (0.15 s in
// the writer's order); read at once they take 0.15 s and 0.2 s.
enum NoteOrder { kWritersOrder, kLowerPitchFirst, kBackwards };

void BM_ReadPhraseFile(benchmark::State& state, NoteOrder order) {
    TSong song;
    TPhrase source(&song, TPhrase::TypePhrase);
    source.SetMeasureCnt(200, false);
    source.SetTimes(6, 4, false);
    source.SetRollHeight(128);
    // Up to 230,400 notes fit 200 measures of 6/4.
    const int count = static_cast<int>(state.range(0));
    std::string notes;
    for (int k = 0; k < count; ++k) {
        const int i = order == kBackwards ? count - 1 - k : k;
        const int row = order == kLowerPitchFirst ? 40 + i % 4 * 20 : 100 - i % 4 * 20;
        notes += Note2Line(TNote(i / 4, static_cast<int8_t>(row), 12, 96, false)) + "\r\n";
    }
    // The writer's own lines, with the notes in the chosen order in place of its note lines.
    const std::string bytes = PhraseFileBytes(source);
    const std::string end = "EndPhrase\r\n";
    const std::string file = bytes.substr(0, bytes.size() - end.size()) + notes + end;
    for (auto _ : state) {
        TPhrase read(&song, TPhrase::TypePhrase);
        std::istringstream in(file);
        const TPhraseFileResult r = ReadPhraseFile(in, read, nullptr);
        if (r.status != TPhraseFileStatus::Read || read.GetNoteTrack().Count() != count)
            state.SkipWithError("the file did not read back");
        benchmark::DoNotOptimize(read);
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK_CAPTURE(BM_ReadPhraseFile, WritersOrder, kWritersOrder)->Arg(50000)->Arg(200000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReadPhraseFile, LowerPitchFirst, kLowerPitchFirst)->Arg(50000)->Arg(200000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReadPhraseFile, Backwards, kBackwards)->Arg(50000)->Arg(200000)->Unit(benchmark::kMillisecond);

// Adding notes one by one as the piano roll's paste does, four at a tick with the lower pitch first.
void BM_NoteTrackAddLowerPitchFirst(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    for (auto _ : state) {
        TNoteTrack t;
        for (int i = 0; i < count; ++i) t.Add(TNote(i / 4, static_cast<int8_t>(40 + i % 4 * 20), 12, 96, false));
        benchmark::DoNotOptimize(t);
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_NoteTrackAddLowerPitchFirst)->Arg(50000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
