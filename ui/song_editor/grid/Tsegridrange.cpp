/*
 * Turns a range marked on the song grid into a TSongRange of steps and song rows. Begin stores the
 * cursor's row and step as one corner, once per activation, and each call of Measures or
 * ToSongRange takes the cursor's current position as the other corner. A range started on the
 * measure row spans whole measures and all song rows. A range started on any other row spans the
 * steps between the corners and the rows between them, in SongRows' order.
 */
#include "ui/song_editor/grid/Tsegridrange.h"

#include <algorithm>

#include "song/Tsong.h"

std::optional<TRangeRow> SongRowOf(int kind, int index)
{
    // Only the text through rhythm rows belong to the song. The table is indexed by kind -
    // kSEKindText, and the single text, scale and chord rows get index 0.
    if (kind < kSEKindText || kind > kSEKindRhythm) return std::nullopt;
    static constexpr TRangeRowKind kinds[] = {TRangeRowKind::Text,      TRangeRowKind::Scale,    TRangeRowKind::Chord,
                                              TRangeRowKind::Sequencer, TRangeRowKind::Arranger, TRangeRowKind::Rhythm};
    const TRangeRowKind k = kinds[kind - kSEKindText];
    return TRangeRow{k, k >= TRangeRowKind::Sequencer ? index : 0};
}

void TSEGridRange::Begin(const TSEGridCursor& cursor)
{
    // A second Begin while the range is active keeps the first corner.
    if (active_) return;
    active_ = true;
    kind_ = cursor.kind;
    index_ = cursor.index;
    step_ = cursor.step;
}

std::pair<int, int> TSEGridRange::Measures(const TSong& song, const TSEGridCursor& cursor) const
{
    if (!active_ || kind_ != kSEKindMeasure) return {0, 0};
    const TMeasureProgress& m = song.getMeasures();
    const int last = m.getMeasureCount() - 1;
    const auto measureOf = [&](int step) {
        int i = 0;
        while (i < last && m.getMeasureStartEighth(i + 1) <= step) ++i;
        return i;
    };
    const int a = measureOf(step_), b = measureOf(cursor.step);
    // For example, corners in measures 5 and 2 give {2, 4}.
    return {std::min(a, b), std::abs(a - b) + 1};
}

TSongRange TSEGridRange::ToSongRange(const TSong& song, const TSEGridCursor& cursor) const
{
    TSongRange range;
    if (!active_) return range;
    const int length = song.getStepCount();
    if (kind_ == kSEKindMeasure) {
        const auto [first, count] = Measures(song, cursor);
        range.first = song.getMeasureStartEighth(first);
        // The range's end is clamped to the song's length.
        range.count = std::min(song.getMeasureStartEighth(first + count), length) - range.first;
        range.rows = SongRows(song);
        return range;
    }
    range.first = std::clamp(std::min(step_, cursor.step), 0, length);
    // Both corners' steps are included: steps 3 and 6 give first 3 and count 4.
    range.count = std::min(std::max(step_, cursor.step) + 1, length) - range.first;
    const std::vector<TRangeRow> rows = SongRows(song);
    // The tempo row holds nothing of its own (its changes live on the first sequencer track): a range
    // made from it starts at the row under it.
    const auto rowOf = [](int kind, int index) { return SongRowOf(kind == kSEKindTempo ? kSEKindText : kind, index); };
    const auto a = rowOf(kind_, index_), b = rowOf(cursor.kind, cursor.index);
    if (!a || !b) return range;
    auto ia = std::find(rows.begin(), rows.end(), *a), ib = std::find(rows.begin(), rows.end(), *b);
    if (ia == rows.end() || ib == rows.end()) return range;
    // Rows are taken in SongRows' order, whichever corner comes first there.
    if (ib < ia) std::swap(ia, ib);
    range.rows.assign(ia, ib + 1);
    return range;
}

bool TSEGridRange::Covers(const TSongRange& range, int kind, int index)
{
    const auto row = SongRowOf(kind, index);
    return row && std::find(range.rows.begin(), range.rows.end(), *row) != range.rows.end();
}
