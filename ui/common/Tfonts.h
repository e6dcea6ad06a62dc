#pragma once
// The windows name their fonts as the original desktop does ("ＭＳ ゴシック", "Tahoma"); start-up
// maps those names once to faces installed here, so that Japanese never shows as boxes.
#include <QFont>
#include <QString>

// "ＭＳ ゴシック" and "ＭＳゴシック" become IPAGothic; "Tahoma" becomes DejaVu Sans, with IPAGothic
// for the characters DejaVu Sans lacks. Call once, after the QApplication exists.
void InstallFontSubstitutes();

// A font whose height is given in pixels, as the windows give it ("Tahoma 11 pixels").
QFont PixelFont(const QString& family, int pixels);
// A font given in points, at the 96 dots per inch the pixel geometry of the windows assumes
// (9 points are 12 pixels), so that it has the same size on every screen.
QFont PointFont(const QString& family, int points);
