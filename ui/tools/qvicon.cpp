// qvicon: draws the program's icon from the splash picture (its circle of fifths) into PNG files:
//   qvicon SIZE:FILE...
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <cstdio>
#include <cstdlib>

#include "ui/common/Tfonts.h"
#include "ui/song_editor/Tfrmstartup.h"

namespace {

// The circle of fifths of the splash picture: centre (456, 158), radius 118 plus the note discs.
const QRect kCircle(456 - 145, 158 - 145, 290, 290);

// Scales the splash picture's circle region to size by size pixels, clipped to a rounded square
// whose corner radius is 18% of the size (46.08 pixels for size 256); the transparent fill keeps
// the clipped-off corners see-through.
QImage Icon(const QImage& splash, int size) {
    QImage icon(size, size, QImage::Format_ARGB32_Premultiplied);
    icon.fill(Qt::transparent);
    QPainter p(&icon);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath rounded;
    rounded.addRoundedRect(QRectF(0, 0, size, size), size * 0.18, size * 0.18);
    p.setClipPath(rounded);
    p.drawImage(QRectF(0, 0, size, size), splash, kCircle);
    return icon;
}

}  // namespace

int main(int argc, char** argv) {
    // Chooses the offscreen platform only when none is set, and must run before the application
    // object is built so that no display is needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fputs("usage: qvicon SIZE:FILE...\n", stderr);
        return 2;
    }
    InstallFontSubstitutes();
    const QImage splash = SplashPicture();
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        const qsizetype colon = arg.indexOf(':');
        bool ok = false;
        // Requires a colon after at least one character: "256:out.png" gives size 256 and file
        // "out.png", while an argument with no colon leaves ok false.
        const int size = colon > 0 ? arg.left(colon).toInt(&ok) : 0;
        if (!ok || size < 16 || size > 1024) {
            std::fprintf(stderr, "qvicon: %s: expected SIZE:FILE with a size of 16 to 1024\n", argv[i]);
            return 2;
        }
        // Stops at the first file that cannot be written, exiting with 1 rather than the 2 used
        // for bad arguments; icons already saved stay on disk.
        if (!Icon(splash, size).save(arg.mid(colon + 1), "PNG")) {
            std::fprintf(stderr, "qvicon: cannot write %s\n", qPrintable(arg.mid(colon + 1)));
            return 1;
        }
    }
    return 0;
}
