#pragma once
// A label as the windows lay them out: named, at a place, sized to its text or to a width.
#include <QString>

class QLabel;
class QWidget;

// `width` 0 sizes the label to its text; otherwise it is `width` x 16 pixels.
QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, int x, int y, int width = 0);
