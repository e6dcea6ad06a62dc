/*
 * Keeps each measure's signature as an index into kTimesTable, and the song's measures as a
 * vector. Eighth counts and the tick-to-position mapping come from summing measures from the
 * first. Every constructor and setter checks its index and throws TQvErr kind 1 before changing
 * anything. A read outside the list returns a default-signature measure instead of throwing.
 */
#include "model/Tmeasure.h"

#include "model/Tqverr.h"

namespace {
bool validTimesID(int id) { return id >= 0 && id < static_cast<int>(kTimesTable.size()); }
}  // namespace

TMeasure::TMeasure(int timesID) : timesID_(timesID) {
    if (!validTimesID(timesID)) throw TQvErr("TMeasure::TMeasure", 1);
}

void TMeasure::setTimesID(int timesID) {
    if (!validTimesID(timesID)) throw TQvErr("TMeasure::setTimesID", 1);
    timesID_ = timesID;
}

TMeasureProgress::TMeasureProgress() : measures_(8, TMeasure(kDefaultTimesID)) {}

TMeasure TMeasureProgress::getMeasure(int index) const {
    if (index < 0 || index >= getMeasureCount()) return TMeasure(kDefaultTimesID);
    return measures_[static_cast<size_t>(index)];
}

void TMeasureProgress::insertMeasure(int index, const TMeasure& measure) {
    if (index < 0 || index > getMeasureCount()) throw TQvErr("TMeasureProgress::insertMeasure", 1);
    measures_.insert(measures_.begin() + index, measure);
}

void TMeasureProgress::removeMeasure(int index) {
    if (index < 0 || index >= getMeasureCount()) throw TQvErr("TMeasureProgress::removeMeasure", 1);
    measures_.erase(measures_.begin() + index);
}

void TMeasureProgress::setMeasure(int index, const TMeasure& measure) {
    if (index < 0 || index >= getMeasureCount()) throw TQvErr("TMeasureProgress::setMeasure", 1);
    measures_[static_cast<size_t>(index)] = measure;
}

int TMeasureProgress::getTotalEighths() const { return getMeasureStartEighth(getMeasureCount()); }

int TMeasureProgress::getMeasureStartEighth(int index) const {
    int eighths = 0;
    // A linear sum. An index past the end stops at the count and yields the total, which is how
    // getTotalEighths gets its result.
    for (int i = 0; i < index && i < getMeasureCount(); ++i) eighths += measures_[static_cast<size_t>(i)].getEighths();
    return eighths;
}

TTimePos TMeasureProgress::songTickToTimePos(int tick) const {
    if (tick < 0) return TTimePos(0, 0, 0);
    // Subtracts each measure's ticks until the remainder falls inside one. For example, with
    // measures of m ticks, tick m + 5 lands in measure 1 at its tick 5, which getTicksPerBeat then
    // splits into beat and offset.
    for (int i = 0; i < getMeasureCount(); ++i) {
        const TMeasure& m = measures_[static_cast<size_t>(i)];
        if (tick < m.getTicks()) {
            const int beatTicks = m.getTicksPerBeat();
            return TTimePos(static_cast<int16_t>(i), static_cast<int8_t>(tick / beatTicks),
                            static_cast<int16_t>(tick % beatTicks));
        }
        tick -= m.getTicks();
    }
    return TTimePos(0, 0, 0);
}
