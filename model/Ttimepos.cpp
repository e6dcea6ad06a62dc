/*
 * Converts a tick count to a measure, beat and tick position and back for a time signature.
 */
#include "model/Ttimepos.h"

#include "model/Globalvalue.h"
#include "model/Tqverr.h"

TTimePos phraseTickToTimePos(uint8_t numerator, uint8_t denominator, int tick) {
    if (numerator == 0) throw TQvErr("phraseTickToTimePos", 1);
    const int beatTicks = timesTicksPerBeat(denominator);
    const int measureTicks = beatTicks * numerator;
    int measure = tick / measureTicks;
    int rest = tick - measureTicks * measure;
    // Division truncates toward zero; for a negative tick this steps back one measure so rest
    // stays in 0..measureTicks-1, e.g. tick -1 becomes measure -1's last tick.
    if (rest < 0) {
        --measure;
        rest += measureTicks;
    }
    const int beat = rest / beatTicks;
    return TTimePos(static_cast<int16_t>(measure), static_cast<int8_t>(beat),
                    static_cast<int16_t>(rest - beatTicks * beat));
}

int phraseTimePosToTick(uint8_t numerator, uint8_t denominator, const TTimePos& pos) {
    return (pos.measure * numerator + pos.beat) * timesTicksPerBeat(denominator) + pos.tick;
}
