#pragma once
// What a score names and draws for General MIDI sounds: the program names (a part's name when
// its track has none) and the drum-set staff (position and notehead of each drum key).
#include <cstdint>

// The General MIDI name of a program 0..127 ("Acoustic Grand Piano").
const char* mxProgramName(int program);

// Where a drum key sits on a five-line percussion staff read like the treble staff: display step
// 0..6 (C..B) and octave, the notehead ("normal", "x", "circle-x", "diamond", "triangle"), and the
// instrument's name. The drum set follows common drum notation: bass drums on the bottom space,
// snares on the third space, toms on their lines and spaces from the floor tom up, the hi-hats and
// cymbals on and above the top line with x noteheads (the open hi-hat circled), the pedal hi-hat
// below the staff. Keys outside the drum set sit on the staff by their letter.
struct TMxDrum {
    int step;
    int octave;
    const char* notehead;
    const char* name;
};
TMxDrum mxDrum(int key);

// The keys a drummer plays with the feet (the bass drums, the pedal hi-hat): written in a voice of
// their own with stems down.
bool mxDrumIsFoot(int key);
