#pragma once
// The names of scales, chords and roots as the windows show them. By default the note-name
// table's sharps ("G# MAJOR", "D# 7"); with "調号に合わせた表記" on, spelled in the key in force
// ("Ab MAJOR", "Eb7", "Bb" in F major) with a shifted chord written as a slash chord ("G/B"),
// through the chord symbols' spelling (exchange/Tchordsymbol.h).
#include <string>

class TChordScene;
class TScaleScene;

// A scale scene: its root spelled in its own key.
std::string ScaleSceneText(const TScaleScene& scale, bool inKey);
// A chord scene standing where `key` is the scale in force.
std::string ChordSceneText(const TChordScene& chord, const TScaleScene& key, bool inKey);
// A pitch class where `key` is the scale in force.
std::string RootText(int pitchClass, const TScaleScene& key, bool inKey);
