#pragma once
// The canvas the grid's lines and panes draw on: a painter on the grid's bitmap with the window's
// font (Tahoma 11 pixels), a black pen, toolkit rectangles (right and bottom excluded) and a cache
// of laid-out texts, so that a frame does not lay out the same label twice.
#include <QFont>
#include <QPainter>
#include <QStaticText>
#include <QString>
#include <string>
#include <unordered_map>
#include <vector>

#include "ui/common/Tcolors.h"
#include "ui/song_editor/grid/Tsegridmetrics.h"

class QImage;

class TSECanvas {
public:
    // Draws on `bitmap` until destroyed. `cache` keeps laid-out texts between frames (may be shared
    // by successive canvases of one grid).
    // A text written, where its top-left corner is.
    struct TWrittenText {
        int x, y;
        QString text;
    };
    struct TTextCache {
        std::unordered_map<QString, QStaticText> texts;
        std::vector<TWrittenText> written;  // this frame's texts, in the order written
    };
    TSECanvas(QImage& bitmap, TTextCache& cache);

    QPainter& Painter() { return painter_; }
    // The font every grid text is written in.
    static QFont GridFont();

    void FillRect(const TSERect& r, TColor colour);
    // A one-pixel frame just inside the rectangle.
    void FrameRect(const TSERect& r, TColor colour = clBlack);
    // A line from (x1, y1) to (x2, y2), both ends drawn.
    void Line(int x1, int y1, int x2, int y2, TColor colour = clBlack);
    // Text with its top-left corner at (x, y) and a clear background.
    void TextOut(int x, int y, const QString& text, TColor colour = clBlack);
    void TextOut(int x, int y, const std::string& text, TColor colour = clBlack);
    int TextWidth(const QString& text);

    // Drawing is limited to the rectangle until ResetClip.
    void SetClip(const TSERect& r);
    void ResetClip();

private:
    const QStaticText& Prepared(const QString& text);

    QPainter painter_;
    TTextCache& cache_;
};
