#include "model/Ttonebits.h"

#include "model/Globalvalue.h"

TToneBits::TToneBits(uint16_t bits, std::string name) : bits_(bits), name_(std::move(name)) {}

bool TToneBits::getBit(int index) const {
    if (index < 0 || index > 11) throw TQvErr("TToneBits::setBit", 1);
    return (bits_ & kBitTable[static_cast<size_t>(index)]) != 0;
}

uint16_t TToneBitsScene::getBits() const { return 0; }

bool TToneBitsScene::getBit(int) const {
    throw TQvErr("TToneBits::getBit", 3, "呼ばれるはずの無い基底クラスのgetBitが呼ばれた");
}

void TToneBitsScene::setRootID(int rootID) {
    if (rootID < 0 || rootID > 11) throw TQvErr("TToneBitsScene::setRootID", 1);
    rootID_ = static_cast<uint8_t>(rootID);
}

void TToneBitsScene::setShift(int shift) {
    if (shift < -4 || shift > 4) throw TQvErr("TToneBitsScene::setShift", 1);
    shift_ = static_cast<int8_t>(shift);
}

bool TToneBitsScene::hasNote(int n) const {
    if (getBits() == 0) return false;
    // Pitch class relative to the root; floored, so notes below 0 keep their pitch class.
    int relative = (n - rootID_) % 12;
    if (relative < 0) relative += 12;
    return getBit(relative);
}

int TToneBitsScene::countTones() const {
    int count = 0;
    for (int i = 0; i < 12; ++i) {
        if (hasNote(i)) ++count;
    }
    return count;
}

bool TToneBitsScene::isIncludedIn(const TToneBitsScene& other) const {
    for (int i = 0; i < 12; ++i) {
        if (hasNote(i) && !other.hasNote(i)) return false;
    }
    return true;
}

int TToneBitsScene::countTonesIn(uint16_t mask) const {
    int count = 0;
    for (int i = 0; i < 12; ++i) {
        if ((mask & kBitTable[static_cast<size_t>(i)]) != 0 && hasNote(i)) ++count;
    }
    return count;
}

int TToneBitsScene::getNoteNumber(int degree, int octave) const {
    if (getBits() == 0) return -1;
    // Counting starts one octave below the degree-0 root, so degrees down to -countTones exist.
    int n = countTones() + degree + shift_;
    if (n < 0) return -1;
    for (int k = 12 * octave + rootID_; k < 128; ++k) {
        if (!hasNote(k)) continue;
        if (n == 0) return k < 0 ? -1 : k;
        --n;
    }
    return -1;
}
