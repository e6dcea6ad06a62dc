// main() of every UI test program: Qt offscreen, one QApplication for the whole run, the fonts of
// the windows substituted as at start-up, then GoogleTest.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdio>

#include "ui/common/Tfonts.h"

namespace {
QtMessageHandler qtDefaultHandler = nullptr;

// The offscreen platform says this for every dialog it shows; it is not a fault of the program.
void QuietOffscreen(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (message == QLatin1String("This plugin does not support propagateSizeHints()")) return;
    if (qtDefaultHandler != nullptr) {
        qtDefaultHandler(type, context, message);
    } else {
        std::fprintf(stderr, "%s\n", qPrintable(message));
    }
}
}  // namespace

// Fontconfig keeps the font patterns Qt asked for until the process ends; under LeakSanitizer
// they would fail every UI test program.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

int main(int argc, char** argv) {
    // CTest sets this too, but test discovery runs the program at build time without it.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qtDefaultHandler = qInstallMessageHandler(QuietOffscreen);
    testing::InitGoogleTest(&argc, argv);
    // Never destroyed: a QApplication that is destroyed among the static objects at exit crashes.
    new QApplication(argc, argv);
    InstallFontSubstitutes();
    return RUN_ALL_TESTS();
}
