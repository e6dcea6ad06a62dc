#pragma once
// The splash window shown while the song editor builds everything else. Its timer hides it and the
// song editor, leaving the first phrase editor as the window the user works in.
#include <QImage>
#include <QWidget>

class QLabel;
class QTimer;

class TFrmStartup : public QWidget {
    Q_OBJECT
public:
    // `songEditor` is the window hidden with the splash (may be null); the splash has no owner
    // window, as it belongs to the application.
    explicit TFrmStartup(QWidget* songEditor);

    // Shows the window and paints it now, before the event loop runs, so that it stays on screen
    // through the rest of start-up.
    void ShowAndPaint();

    // Hides the splash, stops the timer for good, hides the song editor.
    void TimWaitTimer();

    QLabel* Image1;
    QTimer* TimWait;

private:
    QWidget* songEditor_;
};

// The splash picture, 601 x 401: a circle of fifths over a staff, with the program's names.
QImage SplashPicture();
