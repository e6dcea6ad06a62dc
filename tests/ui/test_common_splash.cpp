// The start-up splash window: its form, its picture and its timer.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QSet>
#include <QTimer>
#include <chrono>
#include <thread>

#include "ui/song_editor/Tfrmstartup.h"

TEST(TFrmStartup, FormAsDesigned) {
    QWidget songEditor;
    TFrmStartup splash(&songEditor);
    EXPECT_EQ(splash.windowTitle(), QStringLiteral("クインタバード起動中"));
    EXPECT_EQ(splash.size(), QSize(616, 417));
    EXPECT_EQ(splash.minimumSize(), splash.maximumSize());
    EXPECT_TRUE(splash.isWindow());
    EXPECT_EQ(splash.parentWidget(), nullptr);
    const Qt::WindowFlags flags = splash.windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::WindowTitleHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowCloseButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_EQ(splash.font().family(), QStringLiteral("Tahoma"));
    EXPECT_EQ(splash.font().pixelSize(), 11);
    // Compares the two centres by Manhattan length; the tolerance of 2 allows for rounding when
    // the odd height of 417 is halved.
    const QPoint offCentre = splash.geometry().center() - QGuiApplication::primaryScreen()->geometry().center();
    EXPECT_LE(offCentre.manhattanLength(), 2);

    // Looking the children up by object name checks that the member pointers refer to the same
    // widgets the form was built with.
    ASSERT_EQ(splash.findChild<QLabel*>(QStringLiteral("Image1")), splash.Image1);
    EXPECT_EQ(splash.Image1->geometry(), QRect(8, 8, 601, 401));
    EXPECT_EQ(splash.Image1->pixmap().size(), QSize(601, 401));
    ASSERT_EQ(splash.findChild<QTimer*>(QStringLiteral("TimWait")), splash.TimWait);
    EXPECT_EQ(splash.TimWait->interval(), 1500);
    // The timer is already running right after construction while the window is still hidden, so
    // its 1500 ms count starts before the splash is shown.
    EXPECT_TRUE(splash.TimWait->isActive());
    EXPECT_FALSE(splash.isVisible());
}

// The picture is drawn in code, so it is checked for being the same image on every call of
// SplashPicture.
TEST(TFrmStartup, PictureIsDrawnAndShown) {
    const QImage picture = SplashPicture();
    ASSERT_EQ(picture.size(), QSize(601, 401));
    QSet<QRgb> colours;
    // Every third pixel is sampled in both directions: 201 × 134 = 26934 samples. More than 200
    // distinct colours among them rules out a plain fill.
    for (int y = 0; y < picture.height(); y += 3) {
        for (int x = 0; x < picture.width(); x += 3) colours.insert(picture.pixel(x, y));
    }
    EXPECT_GT(colours.size(), 200);  // a drawing, not a plain fill
    EXPECT_EQ(SplashPicture(), picture);

    TFrmStartup splash(nullptr);
    splash.ShowAndPaint();
    EXPECT_TRUE(splash.isVisible());
    const QImage shown = splash.grab().toImage().convertToFormat(QImage::Format_RGB32);
    // Image1 sits at (8, 8), so each picture point is looked for at that offset in the grabbed
    // window; (600, 400) is the picture's last pixel.
    for (const QPoint at : {QPoint(0, 0), QPoint(300, 200), QPoint(600, 400), QPoint(440, 40)}) {
        EXPECT_EQ(shown.pixel(at + QPoint(8, 8)), picture.pixel(at)) << at.x() << "," << at.y();
    }
    // The timer handler is called directly here instead of waiting for the timer.
    splash.TimWaitTimer();  // without a song editor it only hides itself
    EXPECT_FALSE(splash.isVisible());
}

// The sleep blocks the event loop past the 1500 ms interval, so nothing is hidden until
// processEvents delivers the overdue timeout. That single delivery hides the splash and the song
// editor and leaves the timer stopped.
TEST(TFrmStartup, FirstTimerEventOnceTheLoopRunsHidesBothForGood) {
    QWidget songEditor;
    songEditor.show();
    TFrmStartup splash(&songEditor);
    splash.ShowAndPaint();
    // Start-up keeps the loop from running for longer than the interval; the timer waits for it.
    std::this_thread::sleep_for(std::chrono::milliseconds(1600));
    EXPECT_TRUE(splash.isVisible());
    EXPECT_TRUE(songEditor.isVisible());
    QCoreApplication::processEvents();
    EXPECT_FALSE(splash.isVisible());
    EXPECT_FALSE(songEditor.isVisible());
    EXPECT_FALSE(splash.TimWait->isActive());  // it never fires again
}
