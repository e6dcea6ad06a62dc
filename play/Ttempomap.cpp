/*
 * Converts ticks to elapsed seconds and to sample positions through a list of tempo segments that
 * is built once from a start tempo and its changes. Each segment keeps its start tick, the seconds
 * accumulated up to that tick and the tempo that holds from it. A lookup therefore binary-searches
 * for the segment in force and adds only the time inside that segment.
 */
#include "play/Ttempomap.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "play/Tplayeventtrack.h"

namespace {

long double secondsFor(long double ticks, int16_t tempo) {
    if (ticks <= 0) return 0;
    if (tempo <= 0) return std::numeric_limits<long double>::infinity();
    // Tempo counts quarter notes of 48 ticks per minute: 96 ticks at tempo 120 give 96 * 60 / 5760
    // = 1 second.
    return ticks * 60.0L / (tempo * 48.0L);
}

}  // namespace

TTempoMap::TTempoMap(int startTick, int16_t tempo, const std::vector<TTempoChange>& changes) {
    segments_.push_back(Segment{startTick, 0, tempo});
    for (const TTempoChange& c : changes) {
        Segment& last = segments_.back();
        if (c.tick <= last.tick) {
            // A change at the current segment's own tick replaces that tempo, so the last of
            // several wins. A change at the start tick is dropped instead.
            if (c.tick == last.tick && c.tick > startTick) last.tempo = c.tempo;
            continue;
        }
        segments_.push_back(Segment{c.tick, last.seconds + secondsFor(c.tick - last.tick, last.tempo), c.tempo});
    }
}

TTempoMap::TTempoMap(int startTick, const TPlayList& list) : TTempoMap(startTick, list.tempo, list.tempoChanges) {}

double TTempoMap::Seconds(int tick) const {
    if (tick <= segments_.front().tick) return 0;
    // upper_bound finds the first segment after tick, so the segment before it is the one in
    // force.
    auto it = std::upper_bound(segments_.begin(), segments_.end(), tick,
                               [](int t, const Segment& s) { return t < s.tick; });
    const Segment& s = *(it - 1);
    return static_cast<double>(s.seconds + secondsFor(tick - s.tick, s.tempo));
}

int64_t TTempoMap::Sample(int tick, int sampleRate) const {
    if (tick <= segments_.front().tick) return 0;
    auto it = std::upper_bound(segments_.begin(), segments_.end(), tick,
                               [](int t, const Segment& s) { return t < s.tick; });
    const Segment& s = *(it - 1);
    const long double seconds = s.seconds + secondsFor(tick - s.tick, s.tempo);
    if (!std::isfinite(seconds)) return -1;
    return static_cast<int64_t>(std::floor(seconds * sampleRate + 0.5L));
}
