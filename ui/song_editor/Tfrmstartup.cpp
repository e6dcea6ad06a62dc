/*
 * Builds and shows the start-up splash window and paints its picture. The constructor centres a
 * fixed-size frameless-style dialog, puts the SplashPicture image in a label, and starts a
 * 1.5-second timer. ShowAndPaint forces the window onto the screen before the application's event
 * loop runs. When the timer fires, TimWaitTimer hides the splash and the song editor.
 * SplashPicture draws a 601 x 401 image: a gradient sky and glow, a wavy staff with a phrase, a
 * circle of fifths coloured as chord, scale and outside tones, and the title texts.
 */
#include "ui/song_editor/Tfrmstartup.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QRadialGradient>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <cmath>
#include <numbers>

#include "ui/common/Tcolors.h"
#include "ui/common/Tfonts.h"

TFrmStartup::TFrmStartup(QWidget* songEditor)
    : QWidget(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), songEditor_(songEditor) {
    setObjectName(QStringLiteral("FrmStartup"));
    setWindowTitle(QStringLiteral("クインタバード起動中"));
    setFont(PixelFont(QStringLiteral("Tahoma"), 11));
    setFixedSize(616, 417);
    // primaryScreen can be null with no screen; the window is then left where the system puts it.
    if (const QScreen* desktop = QGuiApplication::primaryScreen()) {
        move(desktop->geometry().center() - QPoint(width() / 2, height() / 2));
    }

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    // The 601 x 401 picture sits inside the 616 x 417 window with 8 px above, below and on the
    // left, and 7 px on the right.
    Image1->setGeometry(8, 8, 601, 401);
    Image1->setPixmap(QPixmap::fromImage(SplashPicture()));

    TimWait = new QTimer(this);
    TimWait->setObjectName(QStringLiteral("TimWait"));
    TimWait->setInterval(1500);
    connect(TimWait, &QTimer::timeout, this, &TFrmStartup::TimWaitTimer);
    TimWait->start();
}

void TFrmStartup::ShowAndPaint() {
    show();
    // The window system maps the window through events; take those (not the timer's, which is not
    // due yet, nor user input) until the window is on screen, then paint it.
    const QDeadlineTimer deadline(1000);
    // Runs the queued window-system events for at most 20 ms at a time, stopping once the window
    // is exposed or after 1000 ms in all, so a window that never shows cannot hang start-up.
    while (!(windowHandle() != nullptr && windowHandle()->isExposed()) && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 20);
    }
    // repaint paints at once rather than queueing; the following processEvents delivers anything
    // the paint left pending.
    repaint();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TFrmStartup::TimWaitTimer() {
    hide();
    TimWait->stop();  // the toolkit's Interval = 0: it never fires again
    if (songEditor_ != nullptr) songEditor_->hide();
}

namespace {
// Fifths from C, as they go round the circle.
constexpr const char* kFifths[12] = {"C", "G", "D", "A", "E", "B", "F#", "C#", "G#", "D#", "A#", "F"};

// Step 0 is at the top, because of the -90° shift, and each step adds 30°. As y grows downward,
// the steps run clockwise. For example, step 3 gives angle 0, the point right of the centre.
QPointF OnCircle(QPointF centre, double radius, int step) {
    const double angle = step * std::numbers::pi / 6.0 - std::numbers::pi / 2.0;
    return centre + QPointF(radius * std::cos(angle), radius * std::sin(angle));
}

void DrawStaff(QPainter& p) {
    p.setPen(QPen(QColor(255, 255, 255, 70), 1.2));
    for (int line = 0; line < 5; ++line) {
        QPainterPath path;
        // Points every 6 px from 0 to 600, so 101 points per line. The lines are 11 px apart from
        // y = 300, bent by a sine of amplitude 16 px and a period of about 597 px.
        for (int x = 0; x <= 601; x += 6) {
            const double y = 300 + line * 11 + 16 * std::sin(x / 95.0);
            x == 0 ? path.moveTo(x, y) : path.lineTo(x, y);
        }
        p.drawPath(path);
    }
    // A rising phrase on the staff.
    const int steps[] = {4, 2, 5, 3, 6, 4, 7, 8};
    p.setPen(QPen(QColor(255, 255, 255, 150), 1.5));
    p.setBrush(QColor(255, 255, 255, 150));
    for (int i = 0; i < 8; ++i) {
        const double x = 40 + i * 34;
        // 344 is the bottom staff line (300 + 4 × 11), and each step is 5.5 px, half a line gap,
        // so steps alternate between lines and spaces. The same sine as the staff keeps the heads
        // on the curve; for example, i = 0 with step 4 sits at 322 plus the wave.
        const double y = 300 + 44 - steps[i] * 5.5 + 16 * std::sin(x / 95.0);
        p.save();
        p.translate(x, y);
        p.rotate(-20);
        p.drawEllipse(QPointF(0, 0), 6.5, 4.5);
        p.restore();
        // The stem rises 29 px from the head's right edge.
        p.drawLine(QPointF(x + 6, y - 1), QPointF(x + 6, y - 30));
    }
}

void DrawCircleOfFifths(QPainter& p, QPointF centre, double radius) {
    // Lines join the notes a semitone apart: five places round the circle.
    p.setPen(QPen(QColor(255, 255, 255, 45), 1.0));
    // i + 5 reaches 16 for i = 11; OnCircle's sine and cosine wrap it, so no modulo is needed.
    for (int i = 0; i < 12; ++i) p.drawLine(OnCircle(centre, radius, i), OnCircle(centre, radius, i + 5));
    p.setPen(QPen(QColor(255, 255, 255, 110), 2.0));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(centre, radius, radius);

    // The C major chord and scale in the harmony colours: chord tones, scale tones, the rest.
    const TColor chord = 11206570, scale = 11206655, outside = 11184895;
    // Indexed by circle position as kFifths is, so C, G and E (0, 1, 4) take the chord colour, and
    // D, A, B and F (2, 3, 5, 11) take the scale colour.
    const TColor tones[12] = {chord, chord, scale, scale, chord, scale, outside, outside, outside, outside, outside, scale};
    p.setFont(PixelFont(QStringLiteral("Tahoma"), 15));
    for (int i = 0; i < 12; ++i) {
        const QPointF at = OnCircle(centre, radius, i);
        p.setPen(QPen(QColor(20, 20, 50), 1.5));
        p.setBrush(ToQColor(tones[i]));
        p.drawEllipse(at, 19, 19);
        // The 38 x 38 square is the bounding box of the 19 px circle, so each name is centred on
        // its note.
        p.drawText(QRectF(at.x() - 19, at.y() - 19, 38, 38), Qt::AlignCenter, QString::fromLatin1(kFifths[i]));
    }
}
}  // namespace

QImage SplashPicture() {
    // The RGB32 image has no alpha, and the sky gradient covers every pixel before anything else
    // is drawn.
    QImage image(601, 401, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);

    QLinearGradient sky(0, 0, 0, 401);
    sky.setColorAt(0.0, QColor(14, 24, 64));
    sky.setColorAt(1.0, QColor(62, 30, 96));
    p.fillRect(image.rect(), sky);
    // Centred on the same point as the circle of fifths, so the glow lies behind it.
    QRadialGradient glow(QPointF(456, 158), 230);
    glow.setColorAt(0.0, QColor(120, 140, 255, 90));
    glow.setColorAt(1.0, QColor(120, 140, 255, 0));
    p.fillRect(image.rect(), glow);

    DrawStaff(p);
    DrawCircleOfFifths(p, QPointF(456, 158), 118);

    p.setPen(Qt::white);
    QFont title = PixelFont(QStringLiteral("Tahoma"), 42);
    title.setBold(true);
    p.setFont(title);
    p.drawText(QPointF(28, 96), QStringLiteral("Quintavard"));
    p.setFont(PixelFont(QStringLiteral("ＭＳ ゴシック"), 26));
    p.drawText(QPointF(32, 138), QStringLiteral("クインタバード"));
    p.setPen(QColor(255, 255, 255, 170));
    p.setFont(PixelFont(QStringLiteral("ＭＳ ゴシック"), 14));
    p.drawText(QPointF(34, 168), QStringLiteral("フレーズで作る MIDI 作曲ツール"));
    p.setFont(PixelFont(QStringLiteral("Tahoma"), 12));
    p.drawText(QPointF(34, 386), QStringLiteral("起動中…"));
    return image;
}
