/*
 * Bounds-checked slot access; the non-const getTone reuses the const one's check by casting
 * constness away.
 */
#include "model/Trhythmtone.h"

#include "model/Tqverr.h"

const TRhythmTone& TRhythmSet::getTone(int slot) const {
    if (slot < 0 || slot >= Count) throw TQvErr("TRhythmSet::getTone", 1);
    return tones_[static_cast<size_t>(slot)];
}

TRhythmTone& TRhythmSet::getTone(int slot) {
    return const_cast<TRhythmTone&>(static_cast<const TRhythmSet&>(*this).getTone(slot));
}
