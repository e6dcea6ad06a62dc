#pragma once
// Pictures of the control-change roll for the screenshot tool: the roll as it draws one kind of a
// phrase, and sample control changes to draw.
#include <QImage>

class TPhrase;

// The paint box's height below the control-change panel's header strip.
inline constexpr int kCCRollPaintHeight = 159;

// The roll's bitmap for the control changes of `kind` in `phrase`: `width` pixels wide, scrolled
// to `scroll` eighths, with the key cursor at `cursorTick` when it is not negative.
QImage RenderCCRoll(const TPhrase& phrase, int kind, int width, int scroll = 0, int cursorTick = -1);

// Adds to `phrase` (two measures or more) single and continuous control changes of expression,
// panpot and pitch bend, one of each kind selected.
void AddSampleControlChanges(TPhrase& phrase);
