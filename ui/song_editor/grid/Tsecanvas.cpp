/*
 * Draws the song grid through a QPainter on the grid's bitmap. Rectangles and axis-aligned lines
 * are filled with fillRect so that each covers exactly its pixels, while slanted lines go through
 * drawLine. Texts are drawn from QStaticText objects that are laid out once and kept in the shared
 * cache. Each text written is also appended to the cache's written list; nothing here empties that
 * list.
 */
#include "ui/song_editor/grid/Tsecanvas.h"

#include <QImage>

#include "ui/common/Tfonts.h"

TSECanvas::TSECanvas(QImage& bitmap, TTextCache& cache) : painter_(&bitmap), cache_(cache)
{
    // Antialiasing is off so that one-pixel lines and frames stay on whole pixels, while text is
    // still smoothed.
    painter_.setRenderHint(QPainter::Antialiasing, false);
    painter_.setRenderHint(QPainter::TextAntialiasing, true);
    painter_.setFont(GridFont());
}

QFont TSECanvas::GridFont()
{
    return PixelFont(QStringLiteral("Tahoma"), 11);
}

void TSECanvas::FillRect(const TSERect& r, TColor colour)
{
    // An empty or inverted rectangle draws nothing, for example one with left 10 and right 10.
    if (r.right <= r.left || r.bottom <= r.top) return;
    painter_.fillRect(r.left, r.top, r.Width(), r.Height(), ToQColor(colour));
}

void TSECanvas::FrameRect(const TSERect& r, TColor colour)
{
    if (r.right <= r.left || r.bottom <= r.top) return;
    const QColor c = ToQColor(colour);
    // The frame is four one-pixel strips. The bottom and right strips sit at bottom - 1 and right
    // - 1 because those edges are excluded, so a rectangle one pixel high gets its top and bottom
    // strips on the same row.
    painter_.fillRect(r.left, r.top, r.Width(), 1, c);
    painter_.fillRect(r.left, r.bottom - 1, r.Width(), 1, c);
    painter_.fillRect(r.left, r.top, 1, r.Height(), c);
    painter_.fillRect(r.right - 1, r.top, 1, r.Height(), c);
}

void TSECanvas::Line(int x1, int y1, int x2, int y2, TColor colour)
{
    const QColor c = ToQColor(colour);
    // Horizontal and vertical lines are filled rather than stroked so that both ends are covered:
    // (3,5) to (7,5) fills x 3 through 7, a width of 5.
    if (y1 == y2) {
        painter_.fillRect(std::min(x1, x2), y1, std::abs(x2 - x1) + 1, 1, c);
    } else if (x1 == x2) {
        painter_.fillRect(x1, std::min(y1, y2), 1, std::abs(y2 - y1) + 1, c);
    } else {
        painter_.setPen(c);
        painter_.drawLine(x1, y1, x2, y2);
    }
}

const QStaticText& TSECanvas::Prepared(const QString& text)
{
    auto it = cache_.texts.find(text);
    if (it == cache_.texts.end()) {
        // Texts that are no longer shown are not worth keeping forever.
        if (cache_.texts.size() >= 4096) cache_.texts.clear();
        // Past 4096 entries the whole map is dropped, not only the unused texts, so the next frame
        // lays its labels out again.
        QStaticText prepared(text);
        prepared.setTextFormat(Qt::PlainText);
        prepared.setPerformanceHint(QStaticText::AggressiveCaching);
        // The text is laid out with the painter's current font; the entry, keyed by text alone,
        // keeps that layout even if the font changes later.
        prepared.prepare(QTransform(), painter_.font());
        it = cache_.texts.emplace(text, std::move(prepared)).first;
    }
    return it->second;
}

void TSECanvas::TextOut(int x, int y, const QString& text, TColor colour)
{
    if (text.isEmpty()) return;
    painter_.setPen(ToQColor(colour));
    painter_.drawStaticText(QPoint(x, y), Prepared(text));
    cache_.written.push_back({x, y, text});
}

void TSECanvas::TextOut(int x, int y, const std::string& text, TColor colour)
{
    TextOut(x, y, QString::fromStdString(text), colour);
}

int TSECanvas::TextWidth(const QString& text)
{
    // The laid-out width is rounded to the nearest pixel, so 42.5 gives 43. Measuring a text also
    // adds it to the cache.
    return text.isEmpty() ? 0 : static_cast<int>(Prepared(text).size().width() + 0.5);
}

void TSECanvas::SetClip(const TSERect& r)
{
    // Negative sizes are clamped to zero, so an inverted rectangle clips all drawing away.
    painter_.setClipRect(r.left, r.top, std::max(r.Width(), 0), std::max(r.Height(), 0));
}

void TSECanvas::ResetClip()
{
    painter_.setClipping(false);
}
