// Start-up, offscreen, without the splash's wait: the MIDI port opens (the embedded synthesizer,
// rendering into a WAV file here as there is no sound device), the song editor builds the splash,
// the tone database, the start-up song and every window, the song editor is shown, the splash's
// timer hides it (as it has long been due once the wait is over) and the first phrase editor is on
// screen and painted. Goal: 0.3 s on the development machine; the parts are timed beside it.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QWindow>
#include <chrono>
#include <filesystem>
#include <string>

#include "BenchQtMain.h"
#include "platform/Tsynthengine.h"
#include "play/Tmidiout.h"
#include "session/Tsongsession.h"
#include "song/Tsong.h"
#include "song/Tstartup.h"
#include "ui/common/Tqtdialogs.h"
#include "ui/phrase_editor/Tfrmphraseeditor.h"
#include "ui/song_editor/Tfrmsongeditor.h"
#include "ui/song_editor/Tfrmstartup.h"

namespace {

TFrmSongEditor::Options StartupOptions() {
    TFrmSongEditor::Options options;
    options.tonesFolder = std::string(QV_SOURCE_DIR) + "/Tones/";
    options.startupWaitMs = 0;
    options.showSplash = true;
    return options;
}

// Takes the events until the window is exposed, then its paint.
void UntilPainted(QWidget& window) {
    for (int i = 0; i < 100 && !(window.windowHandle() && window.windowHandle()->isExposed()); ++i)
        QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

// The program's own port: the embedded synthesizer into a WAV file (no sound device here).
std::string PortChoice() {
    if (TSynthEngine::FindSoundFont().empty()) return "none";
    return "wav:" + (std::filesystem::temp_directory_path() / "bench_ui_startup.wav").string();
}

void BM_StartUpToTheFirstPhraseEditor(benchmark::State& state) {
    TQtDialogs dialogs;
    for (auto _ : state) {
        // Closing the windows and the port is not start-up: only the way to the painted phrase
        // editor is timed.
        const auto start = std::chrono::steady_clock::now();
        std::chrono::steady_clock::time_point shown;
        {
            TMidiOut midiOut(PortChoice());
            TSongSession session(midiOut);
            TFrmSongEditor editor(session, dialogs, StartupOptions());
            editor.show();
            if (TFrmStartup* splash = editor.Splash()) splash->TimWaitTimer();
            TFrmPhraseEditor& first = editor.PhraseEditor(0);
            UntilPainted(first);
            shown = std::chrono::steady_clock::now();
            if (!first.isVisible()) state.SkipWithError("the first phrase editor is not on screen");
        }
        state.SetIterationTime(std::chrono::duration<double>(shown - start).count());
    }
}
BENCHMARK(BM_StartUpToTheFirstPhraseEditor)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

// The parts: the port, the splash picture, the start-up song's content, the tone database.
void BM_OpenThePort(benchmark::State& state) {
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        TMidiOut midiOut(PortChoice());
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}
BENCHMARK(BM_OpenThePort)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

void BM_SplashPicture(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(SplashPicture());
}
BENCHMARK(BM_SplashPicture)->Unit(benchmark::kMillisecond);

void BM_StartupSongContent(benchmark::State& state) {
    for (auto _ : state) {
        TSong song;
        FillStartupContent(song);
        benchmark::DoNotOptimize(song.getStepCount());
    }
}
BENCHMARK(BM_StartupSongContent)->Unit(benchmark::kMillisecond);

void BM_LoadTones(benchmark::State& state) {
    TMidiOut midiOut("none");
    for (auto _ : state) {
        TSongSession session(midiOut);
        benchmark::DoNotOptimize(session.LoadTones(std::string(QV_SOURCE_DIR) + "/Tones/"));
    }
}
BENCHMARK(BM_LoadTones)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return RunOffscreenBenchmarks(argc, argv); }
