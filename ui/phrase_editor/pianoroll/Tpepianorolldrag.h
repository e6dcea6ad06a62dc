#pragma once
// What a mouse drag or a pending keyboard edit does to the notes of the piano roll, as numbers.
// Each is applied to a working track: a fresh copy of the phrase's note track, which the roll
// shows as the preview and records as one command when the drag or edit ends.
#include "model/Tnote.h"
#include "ui/phrase_editor/pianoroll/Tpepianorollgeometry.h"

class TPhrase;

// The phrase's settings a drag obeys.
struct TPianoRollRules {
    bool fitVL = true;       // EDPianoRollFitVL: a move snaps the pressed note to the grid
    int vlineInterval = 12;  // EDVLineInterval
    int rollHeight = 16;     // RollHeight: rows 0..rollHeight - 1

    static TPianoRollRules Of(const TPhrase& phrase);
};

struct TPianoRollDrag {
    enum Mode : int { None = 0, Band = 1, Move = 2, Stretch = 3 };

    int mode = None;
    int originX = 0, originY = 0;  // where the drag started; moved by auto-scroll
    int mouseX = 0, mouseY = 0;
    TNote reference;  // the note pressed (move and stretch)
    TNote moved;      // the reference as the drag changes it; row -1 once it left the roll
    int tickDelta = 0, rowDelta = 0, lengthDelta = 0;

    bool Active() const { return mode != None; }
    void Start(int dragMode, int x, int y) {
        mode = dragMode;
        originX = mouseX = x;
        originY = mouseY = y;
        tickDelta = rowDelta = lengthDelta = 0;
    }
    // The rectangle between the origin and the mouse.
    TRect BandRect() const;
};

// Applies the drag to `work` with the keys held: Shift keeps rows, Ctrl keeps ticks. Answers
// whether a move removed notes that left the roll (before tick 0, at or past the end, below row 0
// or at RollHeight and above). The band selects every note that meets it, besides those already
// selected; a stretch changes every selected note's length by the mouse's distance (at least 1).
bool ApplyPianoRollDrag(TNoteTrack& work, TPianoRollDrag& drag, const TPianoRollGeometry& geometry,
                        const TPianoRollRules& rules, bool shift, bool ctrl);

// The deltas gathered by Shift and Ctrl arrow keys until the edit is committed.
struct TPianoKeyEdit {
    int tickDelta = 0, rowDelta = 0, lengthDelta = 0, velocityDelta = 0;

    void Clear() { *this = TPianoKeyEdit(); }
};

// Every selected note moves by the tick and row deltas; one that then lies outside the roll is
// removed (the answer is true when any was). The others change their length (at least 1) and
// their velocity (kept within 1..127). The track is re-sorted.
bool ApplyPianoKeyEdit(TNoteTrack& work, const TPianoKeyEdit& edit, int endTick, int rollHeight);

// The velocity of level 0..8: 16 x level, 127 for 8.
int VelocityOfLevel(int level);
