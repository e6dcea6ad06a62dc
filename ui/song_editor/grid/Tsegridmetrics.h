#pragma once
// The song grid's measures as plain numbers: the row kinds, the toolkit rectangle, and where the
// grid lies and how far it is scrolled. The lines, the geometry and the cursor read these; only
// the grid (TSEPaneBase) changes them.

// Row kinds of lines, of the cursor and of hit results.
enum : int {
    kSEKindSeparator = 0,
    kSEKindMeasure = 1,
    kSEKindText = 2,
    kSEKindScale = 3,
    kSEKindChord = 4,
    kSEKindSequencer = 5,
    kSEKindArranger = 6,
    kSEKindRhythm = 7,
    kSEKindTempo = 8,  // laid out under the measure row
};

// A rectangle as the toolkit gives it: right and bottom are the first pixels outside.
struct TSERect {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool Contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool operator==(const TSERect&) const = default;
};

struct TSEGridMetrics {
    TSERect area;          // the grid's bitmap
    int titleWidth = 160;  // the title column
    int lineHeight = 16;
    int stepWidth = 16;
    int firstLine = 0;  // track rows hidden above the scrolling part
    int firstStep = 0;  // the step at the data area's left edge
    bool spellInKey = false;  // scale and chord names spelled in the key in force (Tscenetext.h)
};
