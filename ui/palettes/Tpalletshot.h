#pragma once
// Pictures of the chord palette, the scale palette and the twelve-key window for the screenshot
// tool: C, E and G held, the location at the song's start, and the palettes' cursor on A m (the
// chord palette) and A N MINOR (the scale palette) with the keys' focus.
#include <QImage>
#include <QString>
#include <utility>
#include <vector>

class TSong;

// (file name without extension, picture) for each window; no sound is made.
std::vector<std::pair<QString, QImage>> PalletScreenshots(TSong& song);
