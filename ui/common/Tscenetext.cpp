/*
 * Each function falls back to the plain display text, or to the note-name table, when spelling in
 * the key is off or the scene has no usable table entry. Otherwise it spells through
 * PitchNameInKey or ChordSymbolText.
 */
#include "ui/common/Tscenetext.h"

#include "exchange/Tchordsymbol.h"
#include "model/Globalvalue.h"
#include "model/Tchord.h"
#include "model/Tscale.h"

std::string ScaleSceneText(const TScaleScene& scale, bool inKey) {
    if (!inKey || !scale.getPallet() || scale.getID() >= TScalePallet::kCount) return scale.getDisplayText();
    return PitchNameInKey(scale.getRootID(), &scale) + " " + scale.getPallet()->getScale(scale.getID()).getName();
}

std::string ChordSceneText(const TChordScene& chord, const TScaleScene& key, bool inKey) {
    if (!inKey || !chord.getPallet() || chord.getID() >= TChordPallet::kCount) return chord.getDisplayText();
    return ChordSymbolText(chord, &key);
}

std::string RootText(int pitchClass, const TScaleScene& key, bool inKey) {
    // Wraps any int into 0..11 before indexing, so -1 gives 11 and 14 gives 2.
    if (!inKey) return kNoteNames[static_cast<size_t>((pitchClass % 12 + 12) % 12)];
    return PitchNameInKey(pitchClass, &key);
}
