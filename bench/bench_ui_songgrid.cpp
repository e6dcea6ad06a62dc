// Song grid speed, offscreen: one paint of the grid (rebuilding the lines and drawing them into the
// bitmap, as the window's paint handler does) for a large song: 400 measures, 24 tracks (2
// sequencer tracks, one with 10,000 notes, 11 arranger and 11 rhythm tracks with a scene every
// other measure), scrolled to the start and to the middle. Goal: well inside one frame (2 ms median).
#include <benchmark/benchmark.h>

#include "BenchQtMain.h"

#include <QApplication>
#include <QImage>
#include <memory>

#include "model/Myrandom.h"
#include "model/Tmeasure.h"
#include "model/Tphrase.h"
#include "song/Tcommand.h"
#include "song/Tsong.h"
#include "ui/common/Tfonts.h"
#include "ui/song_editor/grid/Tsegridowner.h"
#include "ui/song_editor/grid/Tsepanebase.h"

namespace {

constexpr int kMeasures = 400;
constexpr int kNotes = 10000;
// A large song editor window's grid.
constexpr int kWidth = 1000;
constexpr int kHeight = 640;


struct LargeSong {
    TSong song;
    TSEGridDetachedOwner owner;
    TSEPaneBase grid{&owner, &song};
    QImage bitmap{kWidth, kHeight, QImage::Format_RGB32};

    LargeSong() {
        song.clearMeasures();
        const int ids[] = {1, 1, 0, 5, 1, 8, 1, 1};  // mostly 4/4 with 3/4, 6/8 and 9/8
        for (int m = 0; m < kMeasures; ++m) song.addMeasure(TMeasure(ids[m % 8]));
        const int length = song.getTotalEighths();
        song.setLength(length);
        for (int n = 0; n < 30; ++n) {
            auto phrase = std::make_unique<TPhrase>(&song, TPhrase::TypePhrase);
            phrase->SetMode(static_cast<int8_t>(n % 3));
            phrase->SetName("フレーズ" + std::to_string(n));
            song.SetPhrase(n, std::move(phrase));
        }
        for (int n = 0; n < 20; ++n) {
            auto phrase = std::make_unique<TPhrase>(&song, TPhrase::TypeRhythm);
            phrase->SetName("リズム" + std::to_string(n));
            song.SetPhrase(TSong::kRhythmBase + n, std::move(phrase));
        }
        for (int t = 0; t < 2; ++t) {
            auto track = std::make_unique<TSequencerTrack>(&song);
            if (t == 0) {
                TMyRandom random(12345);
                TNoteTrack& notes = track->GetPhrase()->GetNoteTrack();
                for (int i = 0; i < kNotes; ++i) {
                    const int tick = static_cast<int>(random.Next() * (length * 24 - 48));
                    notes.Add(TNote(tick, static_cast<int8_t>(48 + random.Next() * 24), 24, 96, false));
                }
            }
            song.addSequencerTrack(std::move(track));
        }
        for (int t = 0; t < 11; ++t) {
            auto arranger = std::make_unique<TArrangerTrack>(&song);
            auto rhythm = std::make_unique<TRhythmTrack>(&song);
            arranger->SetName("伴奏" + std::to_string(t));
            rhythm->SetName("ドラム" + std::to_string(t));
            for (int m = 0; m < kMeasures; m += 2) {
                const int step = song.getMeasures().getMeasureStartEighth(m);
                arranger->SetScene(step, std::make_unique<TArrangeScene>(static_cast<uint8_t>((m / 2 + t) % 40)));
                rhythm->SetScene(step, std::make_unique<TRhythmScene>(static_cast<uint8_t>((m / 2 + t) % 45)));
            }
            song.addArrangerTrack(std::move(arranger));
            song.addRhythmTrack(std::move(rhythm));
        }
        grid.SetArea(TSERect{0, 0, kWidth, kHeight});
    }
};

// Arg: the measure scrolled to the left edge.
void BM_PaintLargeSong(benchmark::State& state) {
    LargeSong s;
    s.grid.SetFirstStep(s.grid.MeasureToStep(static_cast<int>(state.range(0)), 0));
    s.grid.SetCursorRow(kSEKindArranger);
    for (auto _ : state) {
        s.grid.BuildLines();
        s.grid.Draw(s.bitmap);
        benchmark::DoNotOptimize(s.bitmap.constBits());
    }
}
BENCHMARK(BM_PaintLargeSong)->Arg(0)->Arg(kMeasures / 2)->Unit(benchmark::kMicrosecond)->Repetitions(15)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) { return RunOffscreenBenchmarks(argc, argv); }
