// Saving and opening a large song: every library slot filled, a long sequencer track and busy
// arranger and rhythm tracks. Song2Text is also what tests use to compare songs. Then one large
// sequencer track read from a song file beside the same notes imported from an SMF: reading is
// n log n in the notes, so the two stay of the same order whatever the number of measures.
#include <benchmark/benchmark.h>

#include <sstream>

#include "exchange/Tsmfimport.h"
#include "exchange/Tsmfwriter.h"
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

// One sequencer track of 152 notes a measure (eight voices of sixteenths and a few longer notes)
// over `measures` 4/4 measures: 304,000 notes at 2,000 measures.
std::unique_ptr<TSong> LargeTrackSong(int measures) {
    TMyRandom rnd(19);
    std::unique_ptr<TSong> song = NewSong();
    song->clearMeasures();
    for (int i = 0; i < measures; ++i) song->addMeasure(TMeasure(1));
    song->setLength(song->getTotalEighths());
    TPhrase* seq = song->getSequencerTrack(0)->GetPhrase();
    std::vector<TNote> notes;
    for (int m = 0; m < measures; ++m) {
        for (int i = 0; i < 152; ++i) {
            const int position = 192 * m + 12 * (i % 16);
            notes.emplace_back(position, static_cast<int8_t>(36 + (i / 16) * 5 + rnd.NextInt(5)), i % 16 == 15 ? 48 : 12,
                               static_cast<uint8_t>(60 + rnd.NextInt(60)), false);
        }
    }
    seq->GetNoteTrack().AddAll(notes);
    return song;
}

void BM_SongFileReadLargeTrack(benchmark::State& state) {
    const std::unique_ptr<TSong> song = LargeTrackSong(static_cast<int>(state.range(0)));
    const std::string file = SongFileBytes(*song);
    size_t notes = 0;
    for (auto _ : state) {
        std::istringstream in(file);
        TSongReadResult r = ReadSongFile(in, nullptr);
        notes = r.song ? r.song->getSequencerTrack(0)->GetPhrase()->GetNoteTrack().size() : 0;
        benchmark::DoNotOptimize(r.song);
    }
    state.counters["notes"] = static_cast<double>(notes);
}
BENCHMARK(BM_SongFileReadLargeTrack)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond);

// The same notes as an SMF, imported without harmony analysis: the floor the song file is held to.
void BM_SmfImportLargeTrack(benchmark::State& state) {
    const std::unique_ptr<TSong> song = LargeTrackSong(static_cast<int>(state.range(0)));
    const std::string bytes = smfBytes(smfContentOfSong(*song));
    TSmfImportOptions options;
    options.harmony = false;
    int notes = 0;
    for (auto _ : state) {
        TSmfImportResult r = ImportSmf(bytes, options, nullptr);
        notes = r.report.notes;
        benchmark::DoNotOptimize(r.song);
    }
    state.counters["notes"] = notes;
}
BENCHMARK(BM_SmfImportLargeTrack)->Arg(2000)->Unit(benchmark::kMillisecond);

// A song file of many sequencer tracks of one note each.
void BM_SongFileReadManyTracks(benchmark::State& state) {
    std::unique_ptr<TSong> song = NewSong();
    for (int t = 1; t < state.range(0); ++t) {
        auto track = std::make_unique<TSequencerTrack>(song.get());
        track->SetChannel(static_cast<uint8_t>(t % 16));
        song->addSequencerTrack(std::move(track))->GetPhrase()->GetNoteTrack().Add(TNote(0, 60, 48, 100, false));
    }
    const std::string file = SongFileBytes(*song);
    for (auto _ : state) {
        std::istringstream in(file);
        TSongReadResult r = ReadSongFile(in, nullptr);
        benchmark::DoNotOptimize(r.song);
    }
    state.counters["bytes"] = static_cast<double>(file.size());
}
BENCHMARK(BM_SongFileReadManyTracks)->Arg(4096)->Arg(16384)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
