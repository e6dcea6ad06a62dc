/*
 * Builds the chord table from kChordTable, one owned TChord per id, and answers chord queries for
 * scenes placed over it. A scene keeps only a pallet pointer and looks its chord up by id on every
 * call, so a scene without a pallet reports no bits.
 */
#include "model/Tchord.h"

#include "model/Globalvalue.h"

TChordPallet::TChordPallet() {
    for (size_t i = 0; i < chords_.size(); ++i) {
        chords_[i] = std::make_unique<TChord>(kChordTable[i].bits, kChordTable[i].name);
    }
}

const TChord& TChordPallet::getChord(uint8_t id) const {
    if (id >= kCount) throw TQvErr("TChordPallet::getChord", 1);
    return *chords_[id];
}

TChordScene::TChordScene(const TChordPallet* pallet) : pallet_(pallet) { setID(kDefaultChordID); }

uint16_t TChordScene::getBits() const { return pallet_ ? pallet_->getChord(getID()).getBits() : 0; }

bool TChordScene::getBit(int index) const { return pallet_ ? pallet_->getChord(getID()).getBit(index) : false; }

std::string TChordScene::getDisplayText() const {
    // The id is checked here so that getChord cannot throw; the root name comes from kNoteNames by
    // getRootID.
    if (!pallet_ || getID() >= TChordPallet::kCount) return "Not Found";
    return std::string(kNoteNames[static_cast<size_t>(getRootID())]) + " " + pallet_->getChord(getID()).getName();
}
