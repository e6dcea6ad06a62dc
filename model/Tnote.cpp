#include "model/Tnote.h"

#include <algorithm>
#include <limits>
#include <vector>

TNote::TNote(int32_t position, int8_t row, int32_t length, uint8_t velocity, bool selected)
    : position(position), row(row), length(length), velocity(velocity), selected(selected) {}

bool TNote::operator==(const TNote& other) const {
    return position == other.position && row == other.row && length == other.length &&
           velocity == other.velocity;
}

bool TNote::Precedes(const TNote& other) const {
    if (position != other.position) return position < other.position;
    if (selected != other.selected) return other.selected;
    return row > other.row;
}

bool TNoteTrack::Remove(const TNote& note) {
    auto it = std::find(items_.begin(), items_.end(), note);
    if (it == items_.end()) return false;
    items_.erase(it);
    return true;
}

void TNoteTrack::MergeOverlaps() {
    // Absorbed notes are only marked while walking and dropped in one pass at the end, so a
    // dense track costs no repeated shifting; a marked note counts as already gone.
    std::vector<bool> absorbed(items_.size(), false);
    for (std::size_t q = 0; q < items_.size(); ++q) {
        if (absorbed[q]) continue;
        TNote& kept = items_[q];
        // 64-bit so that extreme positions and lengths cannot overflow.
        int64_t end = int64_t{kept.position} + kept.length;
        for (std::size_t r = q + 1; r < items_.size(); ++r) {
            if (absorbed[r]) continue;
            const TNote& next = items_[r];
            if (next.position >= end) break;
            if (next.row != kept.row) continue;
            const int64_t nextEnd = int64_t{next.position} + next.length;
            if (nextEnd > end) {
                const int64_t merged = nextEnd - kept.position;
                kept.length = static_cast<int32_t>(
                    std::min<int64_t>(merged, std::numeric_limits<int32_t>::max()));
                end = int64_t{kept.position} + kept.length;
            }
            absorbed[r] = true;
        }
    }
    std::size_t i = 0;
    std::erase_if(items_, [&](const TNote&) { return absorbed[i++]; });
}
