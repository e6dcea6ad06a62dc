/*
 * Computes the start-up frames of the song editor, the palettes and the twelve-key window from the
 * work area and the frame sizes, as plain rectangles.
 */
#include "ui/song_editor/Tselayoutgeometry.h"

#include <algorithm>

namespace {
// A frame of the size at (left, top), moved inside the work area.
TSERect Inside(const TSERect& work, int left, int top, TSESize size)
{
    // The size is cut to the work area first, so the clamp's range never inverts. For example,
    // width 300 at left 900 in a work area spanning 0 to 1000 becomes left 700.
    const int w = std::min(size.width, work.Width());
    const int h = std::min(size.height, work.Height());
    left = std::clamp(left, work.left, work.right - w);
    top = std::clamp(top, work.top, work.bottom - h);
    return TSERect{left, top, left + w, top + h};
}
}  // namespace

TSEStartLayout SEStartLayout(const TSERect& work, TSESize scale, TSESize chord, TSESize twelveKey)
{
    TSEStartLayout layout;
    const int rowWidth = scale.width + chord.width + twelveKey.width;
    const bool oneRow = rowWidth <= work.Width();
    // The twelve-key window's height counts only when it shares the row; otherwise it sits above
    // the row.
    const int rowHeight = std::max({scale.height, chord.height, oneRow ? twelveKey.height : 0});
    const int rowTop = work.bottom - rowHeight;
    layout.scale = Inside(work, work.left, rowTop, scale);
    layout.chord = Inside(work, layout.scale.right, rowTop, chord);
    int editorRight = work.right;
    if (oneRow) {
        layout.twelveKey = Inside(work, work.right - twelveKey.width, rowTop, twelveKey);
    } else {
        // Right of the song editor, above the palettes' row.
        layout.twelveKey = Inside(work, work.right - twelveKey.width, rowTop - twelveKey.height, twelveKey);
        editorRight = layout.twelveKey.left;
    }
    // Its bottom is at least one pixel below the top, so the editor stays non-empty when the row
    // fills the work area.
    layout.editor = TSERect{work.left, work.top, editorRight, std::max(work.top + 1, rowTop)};
    return layout;
}
