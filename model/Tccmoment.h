#pragma once
// A control-change moment (a single value or a straight ramp) and the ordered track of them.
// The control-change kind is the track's index in the phrase, not a field of the moment.
#include <cstddef>
#include <cstdint>

#include "model/Torderedtrack.h"

// Control-change kinds: the index of a phrase's control-change track.
enum TCCKind : int {
    CCKindExpression = 0,
    CCKindPanpot = 1,
    CCKindModulation = 2,
    CCKindBrightness = 3,
    CCKindPitchBend = 4,
    CCKindTempo = 5,
};
// Kinds before this one go out as MIDI messages (control changes and pitch bend); the tempo kind
// drives the clock instead.
inline constexpr int kCCMessageKindCount = CCKindTempo;

class TCCMoment {
public:
    int32_t type = 0;       // 0 single, anything else continuous (written as 1)
    int32_t position = 0;   // start in ticks
    int16_t value = 0;      // the single value, or the start value of a ramp
    bool selected = false;  // control-change roll selection; never saved, never compared
    int32_t length = 12;    // ramp length in ticks, 1 or more
    int16_t endValue = 0;   // value reached at position + length
    int16_t interval = 1;   // ticks between the sounded steps of a ramp, 1 or more

    // The default is the moment built before its fields are filled in (expansion, line reader).
    TCCMoment() = default;
    TCCMoment(int32_t type, int32_t position, int16_t value, bool selected, int32_t length,
              int16_t endValue, int8_t interval);

    bool IsContinuous() const { return type != 0; }

    enum StepStatus : int {
        StepSounded = 0,  // the offset is a sounded step (start, end or a multiple of the interval)
        StepBetween = 1,  // inside the ramp, between steps
        StepOutside = 2,  // before the start or after the end; the value is 0
    };
    struct TRampValue {
        int16_t value;
        int status;  // a StepStatus
    };
    // The ramp's value at `offset` ticks from `position`, rounded with halves away from zero.
    TRampValue ValueAt(int32_t offset) const;

    // Compares every field but `selected`.
    bool operator==(const TCCMoment& other) const;

    // The moment order: earlier position first; at one position the larger value (signed) first.
    bool Precedes(const TCCMoment& other) const;
};

class TCCTrack : public TOrderedTrack<TCCMoment> {
public:
    bool operator==(const TCCTrack&) const = default;

    // A new track of single moments, one per tick, in moment order: every continuous moment is
    // sounded at its steps and its end, and where several moments meet at one tick the largest
    // value is kept. Only ticks up to lastTick are made (test play passes TPhrase::SoundingEnd,
    // a song span its end), so the result's size is bounded by that tick, whatever the lengths
    // and intervals say; what lies at or before it is the same for any later lastTick. This
    // track is not changed.
    TCCTrack Expand(int64_t lastTick) const;

private:
    // An upper bound of the moments Expand(lastTick) makes before merging ticks.
    std::size_t ExpandedCount(int64_t lastTick) const;
};
