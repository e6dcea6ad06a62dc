#pragma once
// The song grid as the screenshot tool shows it.
#include <QImage>

class TSong;

// The grid of `song` in a bitmap of width x height pixels with the keyboard focus, the cursor on
// the first arranger track at its fifth step and the digits 1 and 2 pending there. Nothing is
// placed: the digits are never committed.
QImage SongGridScreenshot(TSong& song, int width, int height);
