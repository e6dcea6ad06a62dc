#include "model/Tccmoment.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

int32_t ClampedPosition(int64_t position) {
    return static_cast<int32_t>(std::clamp<int64_t>(position, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

// Every producer keeps the interval at 1 or more; a smaller one counts as 1 so that nothing
// divides by zero or loops without end.
int64_t StepOf(const TCCMoment& m) { return std::max<int64_t>(m.interval, 1); }

// Later than any position plus length (both 32-bit), and far from overflowing in the sums below.
constexpr int64_t kBeyondEveryTick = int64_t{1} << 40;

TCCMoment SingleAt(int64_t position, int16_t value) {
    TCCMoment m;
    m.position = ClampedPosition(position);
    m.value = value;
    return m;
}

}  // namespace

TCCMoment::TCCMoment(int32_t type, int32_t position, int16_t value, bool selected, int32_t length,
                     int16_t endValue, int8_t interval)
    : type(type), position(position), value(value), selected(selected), length(length),
      endValue(endValue), interval(interval) {}

TCCMoment::TRampValue TCCMoment::ValueAt(int32_t offset) const {
    if (offset < 0 || offset > length) return {0, StepOutside};
    // No producer makes a length of 0; such a moment is a point holding its end value.
    if (length == 0) return {endValue, StepSounded};
    const bool onStep = offset == 0 || offset == length || offset % StepOf(*this) == 0;
    const double exact =
        (double(value) * (double(length) - offset) + double(endValue) * offset) / length;
    // std::lround rounds halves away from zero; the result lies between value and endValue.
    return {static_cast<int16_t>(std::lround(exact)), onStep ? StepSounded : StepBetween};
}

bool TCCMoment::operator==(const TCCMoment& other) const {
    return type == other.type && position == other.position && value == other.value &&
           length == other.length && endValue == other.endValue && interval == other.interval;
}

bool TCCMoment::Precedes(const TCCMoment& other) const {
    if (position != other.position) return position < other.position;
    return value > other.value;
}

std::size_t TCCTrack::ExpandedCount(int64_t lastTick) const {
    lastTick = std::min(lastTick, kBeyondEveryTick);
    std::size_t count = 0;
    for (const TCCMoment& m : items_) {
        if (m.position > lastTick) continue;
        if (m.IsContinuous() && m.length > 0) {
            const int64_t span = std::min<int64_t>(int64_t{m.length} - 1, lastTick - m.position);
            count += static_cast<std::size_t>(span / StepOf(m) + 1);
        }
        ++count;
    }
    return count;
}

TCCTrack TCCTrack::Expand(int64_t lastTick) const {
    lastTick = std::min(lastTick, kBeyondEveryTick);
    // Adding every single moment in turn to an ordered track is the same as a stable sort of
    // them in the order they were made; sorting once keeps long ramps cheap.
    std::vector<TCCMoment> work;
    work.reserve(ExpandedCount(lastTick));
    for (const TCCMoment& m : items_) {
        if (m.position > lastTick) continue;
        if (!m.IsContinuous()) {
            work.push_back(m);
            continue;
        }
        const int64_t steps = std::min<int64_t>(m.length, lastTick - m.position + 1);
        for (int64_t o = 0; o < steps; o += StepOf(m)) {
            const TCCMoment::TRampValue at = m.ValueAt(static_cast<int32_t>(o));
            if (at.status == TCCMoment::StepSounded)
                work.push_back(SingleAt(m.position + o, at.value));
        }
        if (int64_t{m.position} + m.length <= lastTick)
            work.push_back(SingleAt(int64_t{m.position} + m.length, m.endValue));
    }
    std::stable_sort(work.begin(), work.end(),
                     [](const TCCMoment& a, const TCCMoment& b) { return a.Precedes(b); });

    TCCTrack result;
    result.reserve(work.size());
    for (const TCCMoment& m : work) {
        if (!result.empty() && result.back().position == m.position) {
            result.back().value = std::max(result.back().value, m.value);
        } else {
            result.items_.push_back(m);
        }
    }
    return result;
}
