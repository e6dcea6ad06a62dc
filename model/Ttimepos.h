#pragma once
// A time position (measure, beat, tick within the beat), all counted from 0, and the conversion of
// a phrase's ticks, whose time signature is one (numerator, denominator) pair throughout.
#include <cstdint>

struct TTimePos {
    int16_t measure = 0;
    int8_t beat = 0;
    int16_t tick = 0;

    TTimePos() = default;
    TTimePos(int16_t measure, int8_t beat, int16_t tick) : measure(measure), beat(beat), tick(tick) {}
    friend bool operator==(const TTimePos&, const TTimePos&) = default;
};

// Position of `tick` in a phrase of numerator/denominator: measures floor toward minus infinity,
// so tick -1 in 4/4 is (-1, 3, 47). Raises kind 1 "phraseTickToTimePos" for a numerator of 0.
TTimePos phraseTickToTimePos(uint8_t numerator, uint8_t denominator, int tick);

// The tick of a position in a phrase of numerator/denominator: (measure x numerator + beat) x
// ticks per beat + tick.
int phraseTimePosToTick(uint8_t numerator, uint8_t denominator, const TTimePos& pos);
