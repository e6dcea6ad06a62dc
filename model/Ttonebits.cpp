#include "model/Ttonebits.h"

#include <array>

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

void TToneBitsScene::setOctave(int octave) {
    if (octave < kSceneOctaveMin || octave > kSceneOctaveMax) throw TQvErr("TToneBitsScene::setOctave", 1);
    octave_ = static_cast<int8_t>(octave);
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
    // The members at or above the root of `octave` + 1 repeat every octave, so the n-th of them
    // follows from the members' offsets above the root in one octave.
    std::array<int, 12> offsets{};
    int count = 0;
    for (int i = 0; i < 12; ++i) {
        if (getBit(i)) offsets[static_cast<size_t>(count++)] = i;
    }
    // Counting starts one octave below the degree-0 root, so degrees down to -countTones exist.
    const int64_t n = int64_t{count} + degree + shift_;
    if (n < 0 || count == 0) return -1;
    const int64_t k = int64_t{12} * (octave + octave_) + rootID_ + 12 * (n / count) + offsets[static_cast<size_t>(n % count)];
    return k < 0 || k > 127 ? -1 : static_cast<int>(k);
}
