#pragma once
// Painting of a palette's four paint boxes from plain values, as the chord and the scale palette
// show them: the names row (one column per table entry, the name written downwards), the note
// column (B at the top down to C), the grid with the counts of fitting notes and the mark of the
// scene in force, and the shift column.
#include <QColor>
#include <array>
#include <functional>
#include <utility>
#include <string>
#include <vector>

#include "song/Tpalletfit.h"

class QPainter;

inline constexpr int kPalletCellSize = 16;
inline constexpr int kPalletRows = 12;
inline constexpr int kPalletMinShift = -4;
inline constexpr int kPalletMaxShift = 4;
// The paint boxes' sizes (the names row and the grid are as wide as the palette's columns).
inline constexpr int kPalletNameHeight = 85;
inline constexpr int kPalletGridHeight = 193;
inline constexpr int kPalletNoteWidth = 25;
inline constexpr int kPalletShiftWidth = 58;
inline constexpr int kPalletShiftHeight = 173;

// What a palette shows at its owner's location.
struct TPalletPicture {
    int columns = 0;
    std::vector<std::string> names;  // one per column
    TPalletFit fit;                  // the counts per cell
    bool cursorShown = false;        // the palette has the keys
    bool framesCursor = true;        // the cursor is framed over the counts (else the cells draw it)
    int cursorColumn = 0, cursorRow = 0, cursorShift = 0;
    int inForceColumn = 0, inForceRow = 0, inForceShift = 0;  // the scene in force
    bool stored = false;  // the scene in force is stored exactly at the location
    QColor storedFill;    // the in-force cell's fill when it is
    std::array<std::string, kPalletRows> rootNames;  // the note column, row 0 (B) first
    std::vector<std::pair<int, int>> suggested;       // (column, row) of suggested chords, best first
};

// The marks of suggested cells: a triangle in the cell's top right corner, larger and darker for
// the best one.
inline constexpr int kPalletBestMark = 6;
inline constexpr int kPalletOtherMark = 4;
const QColor kPalletBestMarkColour(0, 0, 224);
const QColor kPalletOtherMarkColour(0, 160, 255);

void PaintPalletNames(QPainter& painter, int width, const TPalletPicture& picture);
void PaintPalletNotes(QPainter& painter, const TPalletPicture& picture);
// `cells` paints the cells' backgrounds after the grid lines and before the counts.
void PaintPalletGrid(QPainter& painter, int width, const TPalletPicture& picture,
                     const std::function<void(QPainter&)>& cells);
void PaintPalletShift(QPainter& painter, const TPalletPicture& picture);
