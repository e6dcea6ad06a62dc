#pragma once
// The main of the window benchmarks: Qt offscreen with the program's fonts, then every benchmark.
#include <QApplication>
#include <benchmark/benchmark.h>

#include "ui/common/Tfonts.h"

inline int RunOffscreenBenchmarks(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    InstallFontSubstitutes();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
