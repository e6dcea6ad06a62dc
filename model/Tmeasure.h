#pragma once
// Measures and the song's measure list: the song's time is its measures one after another.
#include <cstdint>
#include <vector>

#include "model/Globalvalue.h"
#include "model/Ttimepos.h"

class TMeasure {
public:
    // Raises kind 1 "TMeasure::TMeasure" for an id outside 0..8.
    explicit TMeasure(int timesID = kDefaultTimesID);
    virtual ~TMeasure() = default;
    TMeasure(const TMeasure&) = default;
    TMeasure& operator=(const TMeasure&) = default;

    int getTimesID() const { return timesID_; }
    // Raises kind 1 "TMeasure::setTimesID" for an id outside 0..8 and keeps the old one.
    void setTimesID(int timesID);

    // The signature as a 16-bit value (low byte numerator, high byte denominator).
    uint16_t getTimes() const { return kTimesTable[static_cast<size_t>(timesID_)]; }
    int getNumerator() const { return timesNumerator(getTimes()); }
    int getDenominator() const { return timesDenominator(getTimes()); }
    // Length in eighth notes (steps): n in n/8, 2n in n/4.
    int getEighths() const { return timesEighths(timesNumerator(getTimes()), timesDenominator(getTimes())); }
    int getTicksPerBeat() const { return timesTicksPerBeat(timesDenominator(getTimes())); }
    int getTicks() const { return getEighths() * kTicksPerStep; }

private:
    int timesID_;
};

// The song's measures in order, addressed from 0. A new list holds 8 measures of 4/4.
class TMeasureProgress {
public:
    TMeasureProgress();

    int getMeasureCount() const { return static_cast<int>(measures_.size()); }
    // A copy of measure `index`; 4/4 for an index outside the list.
    TMeasure getMeasure(int index) const;
    void addMeasure(const TMeasure& measure) { measures_.push_back(measure); }
    void clearMeasures() { measures_.clear(); }
    // Inserts before measure `index` (0..count; count appends). Raises kind 1
    // "TMeasureProgress::insertMeasure" for another index.
    void insertMeasure(int index, const TMeasure& measure);
    // Raises kind 1 "TMeasureProgress::removeMeasure" / "TMeasureProgress::setMeasure" for an index
    // outside the list.
    void removeMeasure(int index);
    void setMeasure(int index, const TMeasure& measure);
    // The song's length in steps.
    int getTotalEighths() const;
    // The eighth at which measure `index` begins (the total for an index at or past the end).
    int getMeasureStartEighth(int index) const;

    // Measure, beat and tick within the beat of a song tick; (0, 0, 0) for a tick at or beyond the
    // end of the last measure, and for a negative tick.
    TTimePos songTickToTimePos(int tick) const;

private:
    std::vector<TMeasure> measures_;
};
