#pragma once
// Where the song editor, the two palettes and the twelve-key window go at start-up and on
// "ウィンドウ位置リセット", as plain numbers: every window wholly inside the work area, the palettes
// and the twelve-key window in a row along its bottom, none of them under the song editor's frame.
// Sizes are of the frames (a window's size plus its title bar and borders).
#include "ui/song_editor/grid/Tsegridmetrics.h"

struct TSESize {
    int width = 0, height = 0;
};

struct TSEStartLayout {
    TSERect editor, scale, chord, twelveKey;  // frames
};

// The palettes go to the bottom left, the twelve-key window to the bottom right (or, when the row is
// too narrow for all three, to the right above the palettes' row, the song editor then leaving it
// that width); the song editor takes what is left above the row.
TSEStartLayout SEStartLayout(const TSERect& work, TSESize scale, TSESize chord, TSESize twelveKey);
