#pragma once
// A note of a phrase and the ordered track that holds a phrase's notes.
#include <cstdint>

#include "model/Torderedtrack.h"

class TNote {
public:
    int32_t position = 0;   // ticks from the phrase's start (the song's, for a sequence phrase)
    int8_t row = 60;        // pitch row; its meaning depends on the phrase type and tone mode
    int32_t length = 24;    // ticks, 1 or more
    uint8_t velocity = 96;  // 1..127
    bool selected = false;  // piano-roll selection; never saved, never compared

    // The default is the note a text line starts from before its fields are read.
    TNote() = default;
    TNote(int32_t position, int8_t row, int32_t length, uint8_t velocity, bool selected);

    // Compares position, row, length and velocity; `selected` is ignored.
    bool operator==(const TNote& other) const;

    // The note order: earlier position first; at one position unselected before selected;
    // then the higher row (signed) first.
    bool Precedes(const TNote& other) const;
};

class TNoteTrack : public TOrderedTrack<TNote> {
public:
    bool operator==(const TNoteTrack&) const = default;

    // Removes the first note, in sequence order, equal to `note` (selection ignored).
    // Returns false, changing nothing, when there is none.
    bool Remove(const TNote& note);

    // Folds overlapping notes of one row into the earlier note, which is lengthened to the
    // later end and may then absorb further notes. Notes that only touch stay separate.
    void MergeOverlaps();
};
