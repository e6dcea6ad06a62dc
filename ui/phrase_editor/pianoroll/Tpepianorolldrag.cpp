/*
 * Turns a drag or a keyboard edit into changes on a working note track. ApplyPianoRollDrag
 * dispatches on the drag mode: a band selects the notes it meets, a move shifts the selected notes
 * through MoveSelected, and a stretch changes their lengths. Move and stretch restart from
 * drag.reference on each call, so the caller hands in a fresh copy of the track each time.
 * ApplyPianoKeyEdit reuses MoveSelected and the same length floor of 1. Both report whether notes
 * were removed for leaving the roll.
 */
#include "ui/phrase_editor/pianoroll/Tpepianorolldrag.h"
#include "ui/phrase_editor/roll/Tperolltimeaxis.h"

#include <algorithm>

#include "model/Globalvalue.h"
#include "model/Tphrase.h"

TPianoRollRules TPianoRollRules::Of(const TPhrase& phrase) {
    TPianoRollRules r;
    r.fitVL = phrase.GetEDPianoRollFitVL();
    r.vlineInterval = phrase.GetEDVLineInterval();
    r.rollHeight = phrase.GetRollHeight();
    return r;
}

TRect TPianoRollDrag::BandRect() const {
    // The rectangle is normalized, so dragging up or left gives the same rectangle as dragging
    // down or right.
    return {std::min(originX, mouseX), std::min(originY, mouseY), std::max(originX, mouseX),
            std::max(originY, mouseY)};
}

namespace {

bool InsideRoll(long long tick, int row, int endTick, int rollHeight) {
    // The tick is taken as long long, so position plus delta is checked before it is narrowed back
    // to int32_t.
    return tick >= 0 && tick < endTick && row >= 0 && row < rollHeight;
}

// Moves every selected note by the deltas and removes those that leave the roll.
bool MoveSelected(TNoteTrack& work, int tickDelta, int rowDelta, int endTick, int rollHeight) {
    bool left = false;
    for (auto it = work.begin(); it != work.end();) {
        if (!it->selected) {
            ++it;
            continue;
        }
        // Computed in long long so a large position plus delta cannot overflow before InsideRoll
        // rejects it.
        const long long tick = static_cast<long long>(it->position) + tickDelta;
        const int row = it->row + rowDelta;
        if (!InsideRoll(tick, row, endTick, rollHeight)) {
            // Erase returns the next note, so the loop goes on without skipping one.
            it = work.Erase(it);
            left = true;
            continue;
        }
        it->position = static_cast<int32_t>(tick);
        it->row = static_cast<int8_t>(row);
        ++it;
    }
    return left;
}

void SelectInBand(TNoteTrack& work, const TRect& band, const TPianoRollGeometry& geometry) {
    for (TNote& note : work) {
        if (geometry.NoteRect(note).Meets(band)) note.selected = true;
    }
}

bool Move(TNoteTrack& work, TPianoRollDrag& drag, const TPianoRollGeometry& geometry, const TPianoRollRules& rules,
          bool shift, bool ctrl) {
    drag.moved = drag.reference;
    drag.tickDelta = drag.rowDelta = 0;
    // Nothing happens when each axis is either unmoved or locked: Ctrl locks ticks and Shift locks
    // rows. For example, Ctrl held with purely horizontal motion leaves the track as it was.
    if ((drag.mouseX == drag.originX || ctrl) && (drag.mouseY == drag.originY || shift)) return false;

    if (!ctrl) {
        // Integer division truncates toward zero: 25 pixels at zoom 2 gives 12 ticks.
        int dt = (drag.mouseX - drag.originX) / geometry.HZoom();
        // The delta is chosen so the pressed note's new position goes through RoundToMultiple with
        // the interval. Every other selected note shifts by the same delta and keeps its offset
        // from it.
        if (rules.fitVL) dt = RoundToMultiple(drag.reference.position + dt, rules.vlineInterval) - drag.reference.position;
        drag.tickDelta = dt;
    }
    // Negated because rows count upward while y grows downward: 25 pixels down at row height 10
    // gives rowDelta -2.
    if (!shift) drag.rowDelta = -((drag.mouseY - drag.originY) / geometry.RowHeight());

    const bool left = MoveSelected(work, drag.tickDelta, drag.rowDelta, geometry.EndTick(), rules.rollHeight);
    const long long tick = static_cast<long long>(drag.reference.position) + drag.tickDelta;
    const int row = drag.reference.row + drag.rowDelta;
    drag.moved.position = static_cast<int32_t>(tick);
    // Row -1 marks that the pressed note itself fell outside the roll.
    drag.moved.row = InsideRoll(tick, row, geometry.EndTick(), rules.rollHeight) ? static_cast<int8_t>(row) : -1;
    work.Sort();
    return left;
}

// The sum is taken in long long and floored at 1, so shrinking a length-3 note by 5 gives 1.
int Lengthened(int length, int delta) { return static_cast<int>(std::max<long long>(1, static_cast<long long>(length) + delta)); }

void Stretch(TNoteTrack& work, TPianoRollDrag& drag, const TPianoRollGeometry& geometry) {
    drag.moved = drag.reference;
    drag.lengthDelta = 0;
    if (drag.mouseX == drag.originX && drag.mouseY == drag.originY) return;
    // Only horizontal distance counts: a stretch ignores the rules and the Shift and Ctrl keys.
    drag.lengthDelta = (drag.mouseX - drag.originX) / geometry.HZoom();
    for (TNote& note : work) {
        if (note.selected) note.length = Lengthened(note.length, drag.lengthDelta);
    }
    drag.moved.length = Lengthened(drag.reference.length, drag.lengthDelta);
}

}  // namespace

bool ApplyPianoRollDrag(TNoteTrack& work, TPianoRollDrag& drag, const TPianoRollGeometry& geometry,
                        const TPianoRollRules& rules, bool shift, bool ctrl) {
    switch (drag.mode) {
        case TPianoRollDrag::Band:
            SelectInBand(work, drag.BandRect(), geometry);
            return false;
        case TPianoRollDrag::Move:
            return Move(work, drag, geometry, rules, shift, ctrl);
        case TPianoRollDrag::Stretch:
            Stretch(work, drag, geometry);
            return false;
        default:
            return false;
    }
}

bool ApplyPianoKeyEdit(TNoteTrack& work, const TPianoKeyEdit& edit, int endTick, int rollHeight) {
    // Notes that leave the roll are erased first, so they take no length or velocity change.
    const bool left = MoveSelected(work, edit.tickDelta, edit.rowDelta, endTick, rollHeight);
    for (TNote& note : work) {
        if (!note.selected) continue;
        note.length = Lengthened(note.length, edit.lengthDelta);
        // A velocity of 0 would be a note-off: the note text readers refuse it, so it could be
        // neither pasted nor read back from a phrase file.
        note.velocity = static_cast<uint8_t>(std::clamp(note.velocity + edit.velocityDelta, 1, 127));
    }
    work.Sort();
    return left;
}

// The level is clamped before indexing: -1 reads level 0 and 12 reads level 8.
int VelocityOfLevel(int level) { return kVelocityLevels[static_cast<std::size_t>(std::clamp(level, 0, 8))]; }
