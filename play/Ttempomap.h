#pragma once
// Musical time: the seconds from a play list's start tick to a tick, through its tempo and its
// tempo changes (quarter notes per minute, 48 ticks a quarter note), exactly as the tick clock
// counts them.
#include <cstdint>
#include <vector>

struct TTempoChange;
struct TPlayList;

class TTempoMap {
public:
    // Changes at or before the start tick are ignored; of several at one tick the last wins.
    TTempoMap(int startTick, int16_t tempo, const std::vector<TTempoChange>& changes);
    TTempoMap(int startTick, const TPlayList& list);

    // Seconds from the start tick to tick (0 for ticks before it); infinity when a tempo of 0 or
    // less is in force on the way, as the clock never gets there.
    double Seconds(int tick) const;
    // The nearest sample at sampleRate (halves round up); -1 when never reached.
    int64_t Sample(int tick, int sampleRate) const;

private:
    struct Segment {
        int tick;
        long double seconds;  // at tick
        int16_t tempo;
    };
    std::vector<Segment> segments_;
};
