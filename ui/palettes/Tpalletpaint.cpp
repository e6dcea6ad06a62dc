/*
 * Renders a TPalletPicture into the palette's four paint boxes: the column names, the twelve root
 * names, the grid with its counts and marks, and the shift column. Each function first fills its
 * whole area, so every call redraws the box from scratch. PaintPalletGrid paints in layers: lines,
 * the caller's cell backgrounds, counts, cursor frame, in-force cell and suggestion marks, each
 * covering the ones before. Only the painter's pen, brush and font carry between steps.
 */
#include "ui/palettes/Tpalletpaint.h"

#include <QFontMetrics>
#include <QPainter>
#include <QString>
#include <algorithm>

#include "model/Globalvalue.h"
#include "ui/common/Tcolors.h"

namespace {

constexpr int kCell = kPalletCellSize;
constexpr int kNameHeight = kPalletNameHeight;
constexpr int kNameLineY = kNameHeight - 1;
constexpr int kGridHeight = kPalletGridHeight;
constexpr int kNoteWidth = kPalletNoteWidth;
constexpr int kShiftWidth = kPalletShiftWidth;
constexpr int kShiftHeight = kPalletShiftHeight;

// The shift column's label of a shift: " 00", "+01", "-04".
QString ShiftLabel(int shift) { return shift == 0 ? QStringLiteral(" 00") : QString::asprintf("%+.2d", shift); }

// Takes the font by value, so the caller's font keeps its weight.
QFont Bolded(QFont font, bool bold) {
    font.setBold(bold);
    return font;
}

// The count of fitting notes in cell (c, r), bold where it is the most of the grid.
void Count(QPainter& painter, const QFont& normal, const TPalletFit& fit, int c, int r, const QColor& colour) {
    const int n = fit.count(c, r);
    // A zero count draws nothing, so cells without fitting notes stay blank.
    if (n == 0) return;
    // Every cell equal to the grid's maximum is bold, so ties are all bold.
    painter.setFont(Bolded(normal, n == fit.maximum));
    painter.setPen(colour);
    painter.drawText(QRect(kCell * c + 5, kCell * r + 2, 11, 14), Qt::AlignLeft | Qt::AlignTop, QString::number(n));
    // Restores the regular font so that the next count or label is not bold.
    painter.setFont(normal);
}

}  // namespace

void PaintPalletNames(QPainter& painter, int width, const TPalletPicture& picture) {
    painter.fillRect(0, 0, width, kNameHeight, Qt::white);
    painter.drawLine(0, 0, width - 1, 0);
    // Runs to columns inclusive so that the last column gets its right edge.
    for (int c = 0; c <= picture.columns; ++c) painter.drawLine(kCell * c, 0, kCell * c, kNameLineY);
    painter.drawLine(0, kNameLineY, width - 1, kNameLineY);
    painter.drawLine(width - 1, 0, width - 1, kNameLineY);
    const QFontMetrics metrics(painter.font());
    // Stops at the shorter of columns and names; columns without a name stay blank.
    for (int c = 0; c < picture.columns && c < static_cast<int>(picture.names.size()); ++c) {
        const QString name = QString::fromStdString(picture.names[static_cast<size_t>(c)]);
        // Writes the name downward, one character per 12-pixel line, each centred on x = 9 in its
        // cell: a two-character name puts its first character at y 2 and its second at y 14.
        for (int k = 0; k < name.size(); ++k) {
            const QString ch = name.mid(k, 1);
            const int w = metrics.horizontalAdvance(ch);
            painter.drawText(QRect(kCell * c + 9 - w / 2, 2 + 12 * k, w + 1, 12),
                             Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, ch);
        }
    }
}

void PaintPalletNotes(QPainter& painter, const TPalletPicture& picture) {
    painter.fillRect(0, 0, kNoteWidth, kGridHeight, Qt::white);
    for (int r = 0; r < kPalletRows; ++r) {
        painter.drawLine(0, kCell * r, kNoteWidth - 1, kCell * r);
        // rootNames needs an entry for each of the kPalletRows rows, in row order.
        painter.drawText(QRect(4, kCell * r + 2, kNoteWidth - 4, 14), Qt::AlignLeft | Qt::AlignTop,
                         QString::fromStdString(picture.rootNames[static_cast<size_t>(r)]));
    }
    painter.drawLine(0, 0, 0, kGridHeight - 1);
    painter.drawLine(kNoteWidth - 1, 0, kNoteWidth - 1, kGridHeight - 1);
    painter.drawLine(0, kGridHeight - 1, kNoteWidth - 1, kGridHeight - 1);
}

void PaintPalletGrid(QPainter& painter, int width, const TPalletPicture& picture,
                     const std::function<void(QPainter&)>& cells) {
    const int right = kCell * picture.columns;
    const int bottom = kCell * kPalletRows;
    painter.fillRect(0, 0, width, kGridHeight, ToQColor(clBtnFace));
    painter.setPen(Qt::black);
    for (int c = 0; c <= picture.columns; ++c) painter.drawLine(kCell * c, 0, kCell * c, bottom);
    for (int r = 0; r <= kPalletRows; ++r) painter.drawLine(0, kCell * r, right, kCell * r);

    // Cell backgrounds go after the lines and before the counts, so the counts stay readable; an
    // empty function is skipped.
    if (cells) cells(painter);

    const QFont normal = painter.font();
    for (int c = 0; c < picture.columns; ++c) {
        for (int r = 0; r < kPalletRows; ++r) Count(painter, normal, picture.fit, c, r, Qt::black);
    }

    // Only the palettes that frame the cursor over the counts draw it here; otherwise the cells
    // callback has drawn it.
    if (picture.cursorShown && picture.framesCursor) {
        painter.setPen(Qt::black);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(kCell * picture.cursorColumn + 1, kCell * picture.cursorRow + 1, 14, 14);
    }

    const int c = picture.inForceColumn;
    const int r = picture.inForceRow;
    // An in-force column of picture.columns or more draws no in-force mark.
    if (c < picture.columns) {
        const QRect inside(kCell * c + 2, kCell * r + 2, 13, 13);
        QColor textColour = Qt::black;
        // A scene stored exactly at the location fills the cell and turns its count white; one
        // only in force gets a frame.
        if (picture.stored) {
            painter.fillRect(inside, picture.storedFill);
            textColour = Qt::white;
        } else {
            painter.setPen(Qt::black);
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(inside.adjusted(0, 0, -1, -1));
        }
        // Redrawn because the fill or frame covered the count drawn earlier.
        Count(painter, normal, picture.fit, c, r, textColour);
    }

    // Over everything else, so that no frame hides them.
    for (size_t k = 0; k < picture.suggested.size(); ++k) {
        const auto [c, r] = picture.suggested[k];
        // The first suggestion is the best and gets the larger, distinct mark.
        const int size = k == 0 ? kPalletBestMark : kPalletOtherMark;
        const int right = kCell * (c + 1) - 1, top = kCell * r + 1;
        // A right triangle in the cell's top-right corner with legs `size` pixels long.
        const QPoint corner[3] = {QPoint(right, top), QPoint(right - size, top), QPoint(right, top + size)};
        const QColor colour = k == 0 ? kPalletBestMarkColour : kPalletOtherMarkColour;
        painter.setPen(colour);
        painter.setBrush(colour);
        painter.drawPolygon(corner, 3);
        // Reset so that later rectangles stay unfilled.
        painter.setBrush(Qt::NoBrush);
    }
}

void PaintPalletShift(QPainter& painter, const TPalletPicture& picture) {
    painter.fillRect(0, 0, kShiftWidth, kShiftHeight, ToQColor(clBtnFace));
    painter.setPen(Qt::black);
    painter.drawText(QRect(2, 2, kShiftWidth - 2, 16), Qt::AlignLeft | Qt::AlignTop, QStringLiteral("▼Shift"));
    painter.setBrush(Qt::white);
    painter.drawRect(0, 20, 47, 143);
    painter.setBrush(Qt::NoBrush);
    // Higher shifts sit higher up: shift 0's band starts at y 84, shift +1's at 84 - kCell.
    auto bandTop = [](int s) { return 84 - kCell * s; };
    auto label = [&](int s, const QColor& colour) {
        painter.setPen(colour);
        // The label sits 3 pixels below its band's top edge.
        painter.drawText(QRect(16, 87 - kCell * s, 32, 14), Qt::AlignLeft | Qt::AlignTop, ShiftLabel(s));
    };
    for (int s = kPalletMinShift; s <= kPalletMaxShift; ++s) {
        painter.setPen(Qt::black);
        painter.drawLine(0, bandTop(s), 47, bandTop(s));
        label(s, Qt::black);
    }

    // Clamped so that a shift beyond the column's range marks the end band, e.g. a larger shift
    // marks the kPalletMaxShift band.
    const int s = std::clamp(picture.inForceShift, kPalletMinShift, kPalletMaxShift);
    if (picture.stored) {
        painter.fillRect(0, bandTop(s), 48, kCell, Qt::black);
        label(s, Qt::white);
    } else {
        painter.setPen(Qt::black);
        painter.drawRect(0, bandTop(s), 47, kCell);
    }
    if (picture.cursorShown) {
        // Inside the band, so that it shows next to the mark of the shift in force.
        painter.setPen(Qt::black);
        // Inset 2 pixels so that it stays visible inside a filled in-force band.
        painter.drawRect(2, bandTop(picture.cursorShift) + 2, 43, kCell - 4);
    }
}
