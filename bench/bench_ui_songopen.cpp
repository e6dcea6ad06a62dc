// Opening a song in the program: the song editor reads a song of N sequencer tracks and shows it
// (grid, phrase list, palettes, twelve-key window), beside reading the same file alone, as
// `qvplay --summary` does. The goal: the window's open at most twice the reading, plus a constant.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "BenchQtMain.h"
#include "play/Tmidiout.h"
#include "song/Tsong.h"
#include "song/Tsongfile.h"
#include "ui/common/Tqtdialogs.h"
#include "session/Tsongsession.h"
#include "ui/song_editor/Tfrmsongeditor.h"

namespace {

// A song of `tracks` sequencer tracks, each with one note, over eight measures.
std::string SongWithTracks(int tracks) {
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("bench_songopen_" + std::to_string(tracks) + ".QVSong")).string();
    std::ofstream out(path, std::ios::binary);
    out << "Quintavard 001\r\nSongEditor\r\nBeginSong\r\n";
    for (int m = 0; m < 8; ++m) out << "Measure 4,4\r\n";
    out << "Length 64\r\n";
    for (int i = 0; i < tracks; ++i) {
        out << "SequencerTrack 0,0,0\r\nBeginPhrase\r\nName \"t" << i
            << "\"\r\nType 3\r\nTimes 4,4\r\nMeasureCnt 8\r\nRollHeight 128\r\nNote 0,60,48,100\r\nEndPhrase\r\n";
    }
    out << "EndSong\r\n";
    return path;
}

void BM_ReadSong(benchmark::State& state) {
    const std::string path = SongWithTracks(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        TSongReadResult r = ReadSongFile(path, nullptr);
        benchmark::DoNotOptimize(r.song);
    }
}
BENCHMARK(BM_ReadSong)->Arg(250)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);

void BM_OpenSongInTheProgram(benchmark::State& state) {
    const std::string path = SongWithTracks(static_cast<int>(state.range(0)));
    TMidiOut midiOut("none");
    TSongSession session(midiOut);
    TQtDialogs dialogs;
    TFrmSongEditor::Options options;
    options.tonesFolder = std::string(QV_SOURCE_DIR) + "/Tones/";
    options.startupWaitMs = 0;
    options.showSplash = false;
    TFrmSongEditor editor(session, dialogs, options);
    editor.ShowSongEditor();
    QCoreApplication::processEvents();
    for (auto _ : state) {
        if (!editor.OpenSongFile(path)) state.SkipWithError("the song did not open");
        QCoreApplication::processEvents();  // what the open left to paint
    }
}
BENCHMARK(BM_OpenSongInTheProgram)->Arg(250)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) { return RunOffscreenBenchmarks(argc, argv); }
