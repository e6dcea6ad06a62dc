// Piano roll speed, offscreen: painting a phrase of 10,000 notes into the roll's bitmap, and one
// drag-preview step on it (copy the phrase's track, apply the move, paint the copy), as a mouse
// move during a drag does. Goal: each well inside one frame (2 ms median).
#include <benchmark/benchmark.h>

#include "BenchQtMain.h"

#include <QApplication>
#include <QImage>

#include "model/Myrandom.h"
#include "model/Tphrase.h"
#include "song/Tsong.h"
#include "ui/common/Tfonts.h"
#include "ui/phrase_editor/pianoroll/Tpepianorolldrag.h"
#include "ui/phrase_editor/pianoroll/Tpepianorollgeometry.h"
#include "ui/phrase_editor/pianoroll/Tpepianorollpaint.h"

namespace {

constexpr int kNotes = 10000;
// The paint box of a phrase editor window at its design size, a little enlarged.
constexpr int kWidth = 800;
constexpr int kHeight = 560;

// 200 measures of 4/4 with 10,000 notes over 16 rows, 300 of them selected near the start.
struct DenseRoll {
    TSong song;
    TPhrase phrase{&song, TPhrase::TypePhrase};
    QImage bitmap{kWidth, kHeight, QImage::Format_RGB32};
    TPianoRollPainter painter;

    explicit DenseRoll(int scroll) : scroll(scroll) {
        phrase.SetMeasureCnt(200, false);
        TMyRandom random(12345);
        TNoteTrack& track = phrase.GetNoteTrack();
        track.reserve(kNotes);
        const int end = 200 * 192;
        for (int i = 0; i < kNotes; ++i) {
            const int tick = static_cast<int>(random.Next() * (end - 48));
            const int row = static_cast<int>(random.Next() * 16);
            const int length = 12 + static_cast<int>(random.Next() * 36);
            track.Add(TNote(tick, static_cast<int8_t>(row), length, static_cast<uint8_t>(1 + random.Next() * 126), false));
        }
        const int first = 24 * scroll;
        int selected = 0;
        for (TNote& note : track) {
            if (note.position >= first && selected < 300) {
                note.selected = true;
                ++selected;
            }
        }
        track.Sort();
    }

    TPianoRollGeometry Geometry() const { return TPianoRollGeometry(phrase, kWidth, kHeight, scroll); }

    int scroll;
};

void BM_PaintTenThousandNotes(benchmark::State& state) {
    DenseRoll roll(static_cast<int>(state.range(0)));
    TPianoRollScene scene;
    scene.notes = &roll.phrase.GetNoteTrack();
    scene.cursorShown = true;
    for (auto _ : state) {
        roll.painter.Paint(roll.bitmap, roll.phrase, &roll.song, roll.Geometry(), scene);
        benchmark::DoNotOptimize(roll.bitmap.constBits());
    }
}
BENCHMARK(BM_PaintTenThousandNotes)->Arg(0)->Arg(800)->Unit(benchmark::kMicrosecond)->Repetitions(15)->ReportAggregatesOnly(true);

void BM_DragPreviewStep(benchmark::State& state) {
    DenseRoll roll(static_cast<int>(state.range(0)));
    const TPianoRollGeometry geometry = roll.Geometry();
    const TPianoRollRules rules = TPianoRollRules::Of(roll.phrase);
    const TNoteTrack& track = roll.phrase.GetNoteTrack();
    TPianoRollDrag drag;
    for (const TNote& note : track) {
        if (note.selected) {
            drag.reference = note;
            break;
        }
    }
    const TRect r = geometry.NoteRect(drag.reference);
    drag.Start(TPianoRollDrag::Move, r.left + 2, r.top + 2);
    TNoteTrack work;
    TPianoRollScene scene;
    scene.notes = &work;
    int step = 0;
    for (auto _ : state) {
        // Each step moves the mouse a little further, as a drag does.
        drag.mouseX = drag.originX + 2 * (++step % 40);
        drag.mouseY = drag.originY - 15 * (step % 3);
        work.Assign(track);
        ApplyPianoRollDrag(work, drag, geometry, rules, false, false);
        roll.painter.Paint(roll.bitmap, roll.phrase, &roll.song, geometry, scene);
        benchmark::DoNotOptimize(roll.bitmap.constBits());
    }
}
BENCHMARK(BM_DragPreviewStep)->Arg(0)->Arg(800)->Unit(benchmark::kMicrosecond)->Repetitions(15)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) { return RunOffscreenBenchmarks(argc, argv); }
