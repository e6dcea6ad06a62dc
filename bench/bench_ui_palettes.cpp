// Palette speed, offscreen: a full repaint of the chord palette (names, roots, 312 cells with fit
// colours and counts, shift column, location, analysis lists) analysing a sequencer track of
// 10,000 notes at the end of a 200-measure song, and one twelve-key toggle, which repaints the key
// window and both palettes. Goal: each well inside one frame (a few milliseconds).
#include <benchmark/benchmark.h>

#include "BenchQtMain.h"

#include <QApplication>
#include <QComboBox>

#include "model/Myrandom.h"
#include "tests/ui/RecordingPalletOwner.h"
#include "ui/common/Tfonts.h"

namespace {

constexpr int kMeasures = 200;
constexpr int kNotes = 10000;

// A song of 200 measures whose first sequencer track holds 10,000 notes, with the palettes and
// the twelve-key window; the location is near the end, so the analysis walks the whole track.
struct BusySong {
    RecordingPalletOwner owner;

    BusySong() {
        TSong& song = *owner.song;
        song.clearMeasures();
        for (int i = 0; i < kMeasures; ++i) song.addMeasure(TMeasure());
        song.setLength(song.getTotalEighths());
        TSequencerTrack* track = song.addSequencerTrack(std::make_unique<TSequencerTrack>(&song));
        TNoteTrack& notes = track->GetPhrase()->GetNoteTrack();
        TMyRandom random(4711);
        const int end = song.getTotalEighths() * 24;
        for (int i = 0; i < kNotes; ++i) {
            notes.Add(TNote(static_cast<int>(random.Next() * end), static_cast<int8_t>(36 + random.Next() * 48), 24,
                            100, false));
        }
        notes.Sort();
        owner.CreateWindows();
        owner.step = song.getTotalEighths() - 4;
        owner.chord->CmbAnaTrk->setCurrentIndex(1);
        owner.chord->CmbAnaTrkChange();
        owner.chord->CmbAnaLen->setCurrentIndex(2);
        owner.chord->CmbAnaLenChange();
    }
};

void BM_ChordPalletRepaint(benchmark::State& state) {
    BusySong busy;
    for (auto _ : state) {
        busy.owner.chord->Repaint();
        benchmark::DoNotOptimize(busy.owner.chord->ShownFit().maximum);
    }
}
BENCHMARK(BM_ChordPalletRepaint)->Unit(benchmark::kMicrosecond)->Repetitions(10)->ReportAggregatesOnly(true);

void BM_TwelveKeyToggle(benchmark::State& state) {
    BusySong busy;
    int key = 0;
    for (auto _ : state) {
        busy.owner.twelveKey->PnlKeyMouseDown(key);
        key = (key + 5) % 12;
        benchmark::DoNotOptimize(busy.owner.twelveKey->KeyMask());
    }
}
BENCHMARK(BM_TwelveKeyToggle)->Unit(benchmark::kMicrosecond)->Repetitions(10)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) { return RunOffscreenBenchmarks(argc, argv); }
