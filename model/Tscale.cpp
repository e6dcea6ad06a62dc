/*
 * Fills the scale table from kScaleTable and resolves a scene's bits, membership and display text
 * through its table pointer, giving empty results when that pointer is null.
 */
#include "model/Tscale.h"

#include "model/Globalvalue.h"

TScalePallet::TScalePallet() {
    for (size_t i = 0; i < scales_.size(); ++i) {
        scales_[i] = std::make_unique<TScale>(kScaleTable[i].bits, kScaleTable[i].name);
    }
}

const TScale& TScalePallet::getScale(uint8_t id) const {
    if (id >= kCount) throw TQvErr("TScalePallet::getScale", 1);
    return *scales_[id];
}

TScaleScene::TScaleScene(const TScalePallet* pallet) : pallet_(pallet) { setID(kDefaultScaleID); }

uint16_t TScaleScene::getBits() const { return pallet_ ? pallet_->getScale(getID()).getBits() : 0; }

bool TScaleScene::getBit(int index) const { return pallet_ ? pallet_->getScale(getID()).getBit(index) : false; }

std::string TScaleScene::getDisplayText() const {
    // The id check comes first, so a bad id yields "Not Found" rather than the TQvErr that
    // getScale would raise.
    if (!pallet_ || getID() >= TScalePallet::kCount) return "Not Found";
    return std::string(kNoteNames[static_cast<size_t>(getRootID())]) + " " + pallet_->getScale(getID()).getName();
}
