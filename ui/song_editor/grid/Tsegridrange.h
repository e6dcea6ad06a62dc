#pragma once
// The song grid's range as plain numbers: an anchor (a row and a step) and the cursor's cell span
// the steps between them over the rows between them; an anchor on the measure row spans whole
// measures over every row. Shift with the cursor keys and a drag with the mouse make it; Escape
// or a plain cursor move clears it.
#include "song/Tsongrange.h"
#include "ui/song_editor/grid/Tsegridcursor.h"

class TSong;

class TSEGridRange {
public:
    bool Active() const { return active_; }
    void Clear() { active_ = false; }
    // Starts a range at the cursor's cell, unless one is there already.
    void Begin(const TSEGridCursor& cursor);

    // The range between the anchor and the cursor, on the song's rows and steps (empty when none).
    TSongRange ToSongRange(const TSong& song, const TSEGridCursor& cursor) const;
    // The measures a measure-row range covers (first, count); count 0 for another range.
    std::pair<int, int> Measures(const TSong& song, const TSEGridCursor& cursor) const;
    // Whether a grid row (kind and track index) is inside the range, for the highlight.
    static bool Covers(const TSongRange& range, int kind, int index);

    int AnchorKind() const { return kind_; }
    int AnchorStep() const { return step_; }

private:
    bool active_ = false;
    int kind_ = kSEKindMeasure, index_ = 0, step_ = 0;
};

// A grid row kind and index as a song row; none for the measure row and the separator.
std::optional<TRangeRow> SongRowOf(int kind, int index);
