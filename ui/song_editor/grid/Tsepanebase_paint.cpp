// The grid's picture: the lines, then the pending digits and the caret.
#include "ui/song_editor/grid/Tsepanebase.h"

#include <QImage>
#include <QPainter>

#include "ui/song_editor/grid/Tsegridowner.h"

// Clears the record of written texts first, so WrittenTexts holds only this draw's texts. Then it
// paints in a fixed order: white fill, fixed lines, scroll lines, and last the range, so the
// translucent highlight lies over the lines.
void TSEPaneBase::Draw(QImage& bitmap)
{
    textCache_.written.clear();
    TSECanvas canvas(bitmap, textCache_);
    canvas.FillRect(metrics_.area, clWhite);
    topLines_.Draw(canvas);
    scrollLines_.Draw(canvas);
    DrawRange(canvas);

    // The caret and the digits show only while the cursor's cell is in the data area.
    const TSELine* line = CursorLine();
    const int cursorX = XOfStep(cursor_.step);
    // The cursor's x must lie in the data area: with area.left 0 and titleWidth 80, x from 81 up
    // to area.right. Outside it, or with no line, the empty caretRect_ makes BlinkTick skip the
    // caret.
    if (line == nullptr || cursorX < metrics_.area.left + metrics_.titleWidth + 1 || cursorX > metrics_.area.right) {
        caretRect_ = TSERect{};
        return;
    }
    const int x = cursorX;
    const QString digits = QString::fromLatin1(cursor_.Digits().c_str());
    // w is 0 when no digits are pending, so the caret spans x-1..x+1 on the step's left edge.
    // Otherwise the caret moves to the end of the digits.
    const int w = canvas.TextWidth(digits);
    if (!digits.isEmpty()) {
        canvas.FillRect(TSERect{x + 1, line->rect.top + 1, x + 1 + w, line->rect.bottom - 1}, clBlue);
        canvas.TextOut(x + 1, line->rect.top + 2, digits, clWhite);
    }
    caretRect_ = TSERect{x + w - 1, line->rect.top + 2, x + w + 1, line->rect.bottom - 2};
    // Saved after the digits are drawn but before the caret, so BlinkTick can put back the cell
    // with its digits. It is saved even when the caret is not drawn now.
    caretBackground_ = bitmap.copy(caretRect_.left, caretRect_.top, caretRect_.Width(), caretRect_.Height());
    // Uses the same three conditions as BlinkTick, so a redraw and a tick agree on whether the
    // caret shows.
    if (cursor_.caretEnabled && !cursor_.caretHidden && window_->GridHasFocus()) canvas.FillRect(caretRect_, clBlack);
}

void TSEPaneBase::BlinkTick(QImage& bitmap)
{
    // The phase flips once every kBlinkTicks calls; the countdown restarts at each flip.
    if (--cursor_.blinkCountdown <= 0) {
        cursor_.blinkCountdown = kBlinkTicks;
        cursor_.caretHidden = !cursor_.caretHidden;
    }
    if (caretRect_.Width() > 0 && caretRect_.Height() > 0 && !bitmap.isNull()) {
        {
            // The inner block ends the painter before the owner is asked to repaint.
            QPainter p(&bitmap);
            if (!cursor_.caretHidden && cursor_.caretEnabled && window_->GridHasFocus()) {
                p.fillRect(caretRect_.left, caretRect_.top, caretRect_.Width(), caretRect_.Height(), Qt::black);
            } else {
                p.drawImage(caretRect_.left, caretRect_.top, caretBackground_);
            }
        }
        // Shifted by one because the bitmap is copied to the paint box at (1, 1).
        window_->RepaintGridRect(caretRect_.left + 1, caretRect_.top + 1, caretRect_.right + 1, caretRect_.bottom + 1);
    }
    // Checked on every tick, after the blink. When the timeout runs out, the pending digits are
    // placed as if Enter were pressed.
    if (cursor_.DigitTimeoutStep()) CommitDigits();
}

void TSEPaneBase::DrawRange(TSECanvas& canvas) const
{
    const TSongRange range = SelectedRange();
    if (range.Empty()) return;
    // Clamped to the data area, so a range scrolled wholly out of view gives left >= right and
    // nothing is drawn.
    const int left = std::max(XOfStep(range.first), metrics_.area.left + metrics_.titleWidth + 1);
    const int right = std::min(XOfStep(range.End()), metrics_.area.right);
    if (left >= right) return;
    QPainter& painter = canvas.Painter();
    const QColor highlight(51, 153, 255, 80);
    for (const TSELines* lines : {&topLines_, &scrollLines_}) {
        for (const TSELine* line = lines->First(); line; line = line->Next()) {
            // Skips lines whose top lies above the bitmap and rows the range does not cover.
            if (line->rect.top < 0 || !TSEGridRange::Covers(range, line->kind, line->index)) continue;
            painter.fillRect(QRect(left, line->rect.top, right - left, line->rect.Height()), highlight);
        }
    }
}
