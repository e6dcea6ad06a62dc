/*
 * Decides the MIDI note each phrase row sounds. toneSource and phraseTestScene pick what chord and
 * scale rows are realised against, and realisePitch dispatches on the phrase type. TSceneNotes
 * caches getNoteNumber per distinct scene value in tables of 8 octaves by 256 rows, filled lazily.
 */
#include "play/Tpitch.h"

#include "model/Tphrase.h"

TToneSource toneSource(const TPhrase& phrase) {
    if (phrase.GetType() != TPhrase::TypePhrase) return TToneSource::None;
    switch (phrase.GetMode()) {
    case TPhrase::ModeChordTone: return TToneSource::Chord;
    case TPhrase::ModeScaleTone: return TToneSource::Scale;
    default: return TToneSource::None;
    }
}

const TToneBitsScene* phraseTestScene(const TPhrase& phrase) {
    switch (toneSource(phrase)) {
    case TToneSource::Chord: return &phrase.GetChordScene();
    case TToneSource::Scale: return &phrase.GetScaleScene();
    default: return nullptr;
    }
}

TSceneNotes::TTable& TSceneNotes::tableOf(const TToneBitsScene& scene) {
    if (&scene == scene_) return *table_;
    // The key is built from the scene's bits, root, shift and octave, so separate scene objects
    // with equal values share one table.
    const uint32_t key = uint32_t{scene.getBits()} << 8 | static_cast<uint32_t>(scene.getRootID()) << 4 |
                         static_cast<uint32_t>(scene.getShift() + 4) |
                         static_cast<uint32_t>(scene.getOctave() - TToneBitsScene::kSceneOctaveMin) << 20;
    // operator[] inserts an empty entry for a new key, so the size test counts it: the 65th table
    // empties the map and the call starts again on an empty map, after forgetting scene_ whose
    // table is gone.
    std::unique_ptr<TTable>& table = tables_[key];
    if (!table) {
        if (tables_.size() > kMostTables) {
            tables_.clear();
            scene_ = nullptr;
            return tableOf(scene);
        }
        table = std::make_unique<TTable>();
        // Every entry starts unknown and is computed on first use.
        table->fill(kUnknown);
    }
    scene_ = &scene;
    table_ = table.get();
    return *table_;
}

int TSceneNotes::noteOf(const TToneBitsScene& scene, int row, int octave) {
    // Row -1 at octave 2 is index 2 * 256 + 127 = 639; the masks keep every index inside the
    // table.
    int16_t& note = tableOf(scene)[static_cast<std::size_t>((octave & 7) * 256 + ((row + 128) & 255))];
    if (note == kUnknown) note = static_cast<int16_t>(scene.getNoteNumber(row, octave));
    return note;
}

namespace {

int inRange(int n) { return n < 0 || n > 127 ? -1 : n; }

}  // namespace

int realisePitch(const TPhrase& phrase, int row, const TToneBitsScene* scene, TSceneNotes* memo) {
    switch (phrase.GetType()) {
    case TPhrase::TypePhrase:
        // Chromatic rows count semitones up from the phrase's octave: octave 4, row 0 gives 60;
        // results outside 0..127 give -1.
        if (toneSource(phrase) == TToneSource::None) return inRange(12 * phrase.GetOctave() + row + 12);
        if (!scene) return -1;
        // A chord or scale phrase without a scene sounds nothing.
        return memo ? memo->noteOf(*scene, row, phrase.GetOctave()) : scene->getNoteNumber(row, phrase.GetOctave());
    case TPhrase::TypeRhythm:
        // Sixteen slots; a row beyond them (a roll taller than 16) sounds nothing.
        if (row < 0 || row >= TRhythmSet::Count) return -1;
        return inRange(phrase.GetRhythmTones().getTone(row).noteNumber);
    case TPhrase::TypeSequence:
        return row < 0 ? -1 : row;
    default:
        return -1;
    }
}
