#pragma once
// Painting of the control-change roll into its off-screen bitmap, in this order: the zero line,
// the horizontal grid with the axis labels, the columns with their vertical grid lines, the
// control changes of the shown time window, the band of a band selection and the key cursor.
#include "model/Tccmoment.h"
#include "ui/phrase_editor/ccroll/Tpeccrollgeometry.h"

class QImage;
class TPhrase;

// What the roll shows besides the phrase's settings.
struct TCCRollScene {
    const TCCTrack* track = nullptr;  // the phrase's track or the working track
    bool keyEditPending = false;      // selected control changes are drawn blue
    bool band = false;                // a band selection is dragged between these x
    int bandX0 = 0, bandX1 = 0;
    bool cursorShown = false;  // enabled, in its visible phase, and the roll has the keyboard
    int cursorTick = 0;
};

// Paints the whole bitmap. The phrase gives the time signature (a sequence phrase: the song's
// measures), the roll's length and the vertical grid interval.
void PaintCCRoll(QImage& bitmap, const TPhrase& phrase, const TCCRollView& view, const TCCRollScene& scene);
