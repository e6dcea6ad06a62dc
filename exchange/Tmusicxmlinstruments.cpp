/*
 * Holds lookup tables for General MIDI instruments and percussion keys. mxProgramName turns a
 * program number into its instrument name. mxDrum turns a percussion key into a staff step,
 * octave, notehead and name, taken from the table for keys 35 to 81 and worked out from the key's
 * letter for any other key. mxDrumIsFoot picks out the keys that the table names as bass drums or
 * the pedal hi-hat.
 */
#include "exchange/Tmusicxmlinstruments.h"

#include <array>

namespace {

// The 128 General MIDI program names, in program order, so that the index is the program number
// from 0 to 127.
constexpr std::array<const char*, 128> kPrograms = {
    "Acoustic Grand Piano", "Bright Acoustic Piano", "Electric Grand Piano", "Honky-tonk Piano", "Electric Piano 1", "Electric Piano 2",
    "Harpsichord", "Clavi", "Celesta", "Glockenspiel", "Music Box", "Vibraphone", "Marimba", "Xylophone", "Tubular Bells", "Dulcimer",
    "Drawbar Organ", "Percussive Organ", "Rock Organ", "Church Organ", "Reed Organ", "Accordion", "Harmonica", "Tango Accordion",
    "Acoustic Guitar (nylon)", "Acoustic Guitar (steel)", "Electric Guitar (jazz)", "Electric Guitar (clean)", "Electric Guitar (muted)",
    "Overdriven Guitar", "Distortion Guitar", "Guitar Harmonics", "Acoustic Bass", "Electric Bass (finger)", "Electric Bass (pick)",
    "Fretless Bass", "Slap Bass 1", "Slap Bass 2", "Synth Bass 1", "Synth Bass 2", "Violin", "Viola", "Cello", "Contrabass",
    "Tremolo Strings", "Pizzicato Strings", "Orchestral Harp", "Timpani", "String Ensemble 1", "String Ensemble 2", "Synth Strings 1",
    "Synth Strings 2", "Choir Aahs", "Voice Oohs", "Synth Voice", "Orchestra Hit", "Trumpet", "Trombone", "Tuba", "Muted Trumpet",
    "French Horn", "Brass Section", "Synth Brass 1", "Synth Brass 2", "Soprano Sax", "Alto Sax", "Tenor Sax", "Baritone Sax", "Oboe",
    "English Horn", "Bassoon", "Clarinet", "Piccolo", "Flute", "Recorder", "Pan Flute", "Blown Bottle", "Shakuhachi", "Whistle", "Ocarina",
    "Lead 1 (square)", "Lead 2 (sawtooth)", "Lead 3 (calliope)", "Lead 4 (chiff)", "Lead 5 (charang)", "Lead 6 (voice)", "Lead 7 (fifths)",
    "Lead 8 (bass + lead)", "Pad 1 (new age)", "Pad 2 (warm)", "Pad 3 (polysynth)", "Pad 4 (choir)", "Pad 5 (bowed)", "Pad 6 (metallic)",
    "Pad 7 (halo)", "Pad 8 (sweep)", "FX 1 (rain)", "FX 2 (soundtrack)", "FX 3 (crystal)", "FX 4 (atmosphere)", "FX 5 (brightness)",
    "FX 6 (goblins)", "FX 7 (echoes)", "FX 8 (sci-fi)", "Sitar", "Banjo", "Shamisen", "Koto", "Kalimba", "Bag pipe", "Fiddle", "Shanai",
    "Tinkle Bell", "Agogo", "Steel Drums", "Woodblock", "Taiko Drum", "Melodic Tom", "Synth Drum", "Reverse Cymbal", "Guitar Fret Noise",
    "Breath Noise", "Seashore", "Bird Tweet", "Telephone Ring", "Helicopter", "Applause", "Gunshot",
};

// Steps: C 0, D 1, E 2, F 3, G 4, A 5, B 6.
constexpr std::array<TMxDrum, 47> kDrums = {{
    {3, 4, "normal", "Acoustic Bass Drum"},  // 35
    {3, 4, "normal", "Bass Drum 1"},
    {0, 5, "x", "Side Stick"},
    {0, 5, "normal", "Acoustic Snare"},
    {0, 5, "diamond", "Hand Clap"},
    {0, 5, "normal", "Electric Snare"},  // 40
    {4, 4, "normal", "Low Floor Tom"},
    {4, 5, "x", "Closed Hi-Hat"},
    {5, 4, "normal", "High Floor Tom"},
    {1, 4, "x", "Pedal Hi-Hat"},
    {6, 4, "normal", "Low Tom"},  // 45
    {4, 5, "circle-x", "Open Hi-Hat"},
    {1, 5, "normal", "Low-Mid Tom"},
    {2, 5, "normal", "Hi-Mid Tom"},
    {5, 5, "x", "Crash Cymbal 1"},
    {3, 5, "normal", "High Tom"},  // 50
    {3, 5, "x", "Ride Cymbal 1"},
    {6, 5, "x", "Chinese Cymbal"},
    {3, 5, "diamond", "Ride Bell"},
    {2, 5, "triangle", "Tambourine"},
    {0, 6, "x", "Splash Cymbal"},  // 55
    {5, 4, "triangle", "Cowbell"},
    {5, 5, "circle-x", "Crash Cymbal 2"},
    {1, 5, "triangle", "Vibraslap"},
    {3, 5, "circle-x", "Ride Cymbal 2"},
    {2, 5, "x", "Hi Bongo"},  // 60
    {6, 4, "x", "Low Bongo"},
    {2, 5, "diamond", "Mute Hi Conga"},
    {2, 5, "normal", "Open Hi Conga"},
    {6, 4, "normal", "Low Conga"},
    {2, 5, "triangle", "High Timbale"},  // 65
    {6, 4, "triangle", "Low Timbale"},
    {2, 5, "diamond", "High Agogo"},
    {6, 4, "diamond", "Low Agogo"},
    {1, 5, "x", "Cabasa"},
    {1, 5, "diamond", "Maracas"},  // 70
    {3, 5, "triangle", "Short Whistle"},
    {3, 5, "diamond", "Long Whistle"},
    {4, 4, "x", "Short Guiro"},
    {4, 4, "diamond", "Long Guiro"},
    {5, 4, "x", "Claves"},  // 75
    {2, 5, "x", "Hi Wood Block"},
    {6, 4, "x", "Low Wood Block"},
    {1, 5, "circle-x", "Mute Cuica"},
    {5, 4, "circle-x", "Open Cuica"},
    {3, 5, "triangle", "Mute Triangle"},  // 80
    {3, 5, "circle-x", "Open Triangle"},
}};

}  // namespace

// Masking with 0x7F keeps any int inside the table's 128 entries, so 129 reads index 1 and 128
// reads index 0 instead of reading past the end.
const char* mxProgramName(int program) { return kPrograms[static_cast<std::size_t>(program & 0x7F)]; }

// Returns where a percussion key is drawn on the staff and with which notehead, plus the
// instrument's name when the key is in the table.
TMxDrum mxDrum(int key) {
    // The 47 table entries cover keys 35 to 81 in order. For example, key 42 reads index 7, which
    // is Closed Hi-Hat, drawn as step 4 (G) in octave 5 with an x notehead.
    if (key >= 35 && key < 35 + static_cast<int>(kDrums.size())) return kDrums[static_cast<std::size_t>(key - 35)];
    // Elsewhere, by the key's letter from E4 to D5.
    static constexpr std::array<int, 12> kLetter = {0, 0, 1, 1, 2, 3, 3, 4, 4, 5, 5, 6};
    // Each sharp shares the letter of the natural just below it: pitch class 1 (C#) maps to C and
    // pitch class 6 (F#) maps to F.
    const int step = kLetter[static_cast<std::size_t>(key % 12)];
    // C and D are placed in octave 5 and E through B in octave 4, so every fallback position lies
    // from E4 to D5. For example, key 84 (pitch class 0) gives C5 and key 30 (pitch class 6) gives
    // F4. A fallback has no name.
    return {step, step >= 2 ? 4 : 5, "normal", nullptr};
}

// Keys 35 and 36 are the two bass drums and key 44 is the pedal hi-hat.
bool mxDrumIsFoot(int key) { return key == 35 || key == 36 || key == 44; }
