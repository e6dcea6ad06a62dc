// The piano roll's keyboard: arrows that move the key cursor or gather a pending keyboard edit,
// digits for velocity levels and new notes, Delete, and the Space key's audition.
#include <QComboBox>
#include <QScrollBar>
#include <algorithm>

#include "model/Tmidilimits.h"
#include "model/Tphrase.h"
#include "model/Tqverr.h"
#include "play/Tmidiout.h"
#include "play/Tpitch.h"
#include "session/Tsongsession.h"
#include "ui/phrase_editor/Tpeowner.h"
#include "ui/phrase_editor/pianoroll/Tpepianoroll.h"

namespace {

constexpr uint8_t kAuditionVelocity = 96;
constexpr int kAuditionSteps = 2;

uint32_t NoteOnMessage(uint8_t channel, int note) {
    // Packs a MIDI note-on into one short message: status 0x90 plus the channel, then the note,
    // then the velocity. Channel 0, note 60 gives 0x603C90.
    return (0x90u + channel) | (static_cast<uint32_t>(note) << 8) | (uint32_t{kAuditionVelocity} << 16);
}

}  // namespace

bool TPEPianoRoll::KeyDown(TVclKey key, TShiftState shift) {
    // During a drag, a change in Shift or Ctrl belongs to the drag and the key is consumed.
    if (ShiftDuringDrag(shift)) return true;
    // If the bitmap has no grid area, the key is left unhandled.
    if (bitmap_.width() < kRollLeft + 1 || bitmap_.height() < kPianoRollTop + 1) return false;
    switch (key) {
        case VK_LEFT:
        case VK_RIGHT:
        case VK_UP:
        case VK_DOWN:
            return ArrowKey(key, shift);
        case VK_SPACE:
            Audition();
            return true;
        case VK_DELETE:
        // Keys 0 and numpad 0 act as Delete.
        case '0':
        case VK_NUMPAD0:
            DeleteKey();
            return true;
        default:
            break;
    }
    // Only levels 1 to 8 are handled; any other key returns false.
    const int level = editor_.KeyToDigit(key);
    if (level >= 1 && level <= 8) {
        DigitKey(level);
        return true;
    }
    return false;
}

void TPEPianoRoll::KeyUp(TShiftState shift) { ShiftDuringDrag(shift); }

bool TPEPianoRoll::ArrowKey(TVclKey key, TShiftState shift) {
    TPhrase& phrase = Phrase();
    TNoteTrack& track = Track();
    const bool withShift = shift.Contains(ssShift);
    const bool withCtrl = shift.Contains(ssCtrl);
    const bool fit = phrase.GetEDPianoRollFitVL();
    const int grid = std::max<int>(1, phrase.GetEDVLineInterval());
    const int step = fit ? grid : 1;
    // Taken before the deltas change, so Ctrl on a pending edit adds its step and then commits it
    // below.
    const bool wasPending = countdown_.Pending();

    bool adjusted = false;
    // Shift gathers time and row moves, and Ctrl gathers length and velocity. keyEdit_ holds the
    // totals since the edit began.
    if (withShift) {
        switch (key) {
            case VK_LEFT: keyEdit_.tickDelta -= step; break;
            case VK_RIGHT: keyEdit_.tickDelta += step; break;
            case VK_UP: ++keyEdit_.rowDelta; break;
            default: --keyEdit_.rowDelta; break;
        }
        adjusted = true;
    } else if (withCtrl) {
        switch (key) {
            case VK_LEFT: --keyEdit_.lengthDelta; break;
            case VK_RIGHT: ++keyEdit_.lengthDelta; break;
            case VK_UP: keyEdit_.velocityDelta = std::min(127, keyEdit_.velocityDelta + 1); break;
            default: keyEdit_.velocityDelta = std::max(-127, keyEdit_.velocityDelta - 1); break;
        }
        adjusted = true;
    }
    // A plain or Ctrl arrow ends a pending edit by recording it, and the cursor does not move.
    if (wasPending && !withShift) {
        CommitKeyEdit();
        return true;
    }

    // Ctrl never moves the cursor. Shift moves the cursor together with the selected notes.
    const bool moved = !withCtrl;
    if (moved) {
        const TPianoRollGeometry g = Geometry();
        // The value 24 is ticks per eighth. A sequence phrase lets the cursor sit on the end tick
        // itself, while other phrases stop one tick before it: 16 eighths give 384 or 383.
        const int last = 24 * g.TotalEighths() - (phrase.GetType() == TPhrase::TypeSequence ? 0 : 1);
        switch (key) {
            case VK_LEFT: {
                int tick = cursorTick_ - 1;
                if (fit) tick = tick < 0 ? 0 : SnapDown(tick, grid);
                cursorTick_ = std::max(0, tick);
                break;
            }
            case VK_RIGHT: {
                // The cursor is clamped to the last tick before snapping.
                int tick = std::min(last, cursorTick_ + step);
                if (fit) tick = SnapDown(tick, grid);
                cursorTick_ = std::max(0, tick);
                break;
            }
            // Up raises the row, capped at the roll's top row.
            case VK_UP: cursorRow_ = std::min(phrase.GetRollHeight() - 1, cursorRow_ + 1); break;
            default: cursorRow_ = std::max(0, cursorRow_ - 1); break;
        }
    }

    if (adjusted) {
        // The total deltas are applied to a fresh copy of the track each time, not stacked onto
        // the previous result.
        work_.Assign(track);
        ApplyPianoKeyEdit(work_, keyEdit_, Geometry().EndTick(), phrase.GetRollHeight());
        // Restarting the countdown delays the commit until the keys have been idle.
        countdown_.Restart();
    }
    if (moved) {
        KeepCursorVisible();
        blink_.Show();
        // A plain move selects only the note starting under the cursor; selection flags change in
        // place.
        if (!adjusted) {
            track.DeselectAll();
            const int index = NoteIndexAt(track, cursorTick_, cursorRow_);
            if (index >= 0) track[static_cast<std::size_t>(index)].selected = true;
            track.Sort();
        }
        lastDigit_ = kNoDigit;
    }
    ShowKeyCursor(adjusted ? work_ : track);
    Paint(adjusted ? work_ : track);
    return true;
}

void TPEPianoRoll::KeepCursorVisible() {
    TPhrase& phrase = Phrase();
    const TPianoRollGeometry g = Geometry();
    const int scroll = ScrollToShowTick(cursorTick_, scroll_, g.Width(), g.HZoom());
    const int top = phrase.GetEDTopNoteNum();
    const int rows = std::max(1, (g.Height() - kPianoRollTop) / g.RowHeight());
    int newTop = top;
    // Visible rows run from top - rows to top - 1. With top 60 and 20 rows, the cursor at 60 makes
    // top 61, and the cursor at 39 makes top 59.
    if (cursorRow_ >= top) {
        newTop = cursorRow_ + 1;
    } else if (cursorRow_ < top - rows) {
        newTop = cursorRow_ + rows;
    }
    if (scroll == scroll_ && newTop == top) return;
    if (newTop != top) {
        phrase.SetEDTopNoteNum(static_cast<int16_t>(newTop));
        // Only a sequence phrase is marked modified by a new top row.
        if (phrase.GetType() == TPhrase::TypeSequence) phrase.SetModified(true);
    }
    scroll_ = scroll;
    editor_.SetHorizontalScroll(scroll_);
    // The scroll bar counts from the top of the roll, so its value is the roll height minus the
    // top row.
    editor_.PianoRollVScroll().setValue(phrase.GetRollHeight() - newTop);
    UpdateMouseStatus();
}

void TPEPianoRoll::CommitKeyEdit() {
    TPhrase& phrase = Phrase();
    work_.Assign(Track());
    // The result is rebuilt from the phrase's track rather than reusing `work_`. The flag reports
    // whether notes left the roll.
    const bool left = ApplyPianoKeyEdit(work_, keyEdit_, Geometry().EndTick(), phrase.GetRollHeight());
    // Cleared before recording, so the next arrow starts a new edit.
    keyEdit_.Clear();
    countdown_.Clear();
    AskAndRecord(left, "キーによる音符移動伸縮");
}

void TPEPianoRoll::DeleteKey() {
    // Delete or a digit during a pending edit only records that edit.
    if (countdown_.Pending()) {
        CommitKeyEdit();
        return;
    }
    DeleteSelected();
    lastDigit_ = kNoDigit;
    ShowKeyCursor(Track());
}

void TPEPianoRoll::DigitKey(int level) {
    if (countdown_.Pending()) {
        CommitKeyEdit();
        return;
    }
    // Repeating the last digit does nothing until a cursor move or Delete clears lastDigit_.
    if (level == lastDigit_) return;
    TPhrase& phrase = Phrase();
    const int velocity = VelocityOfLevel(level);
    // With no selection, the digit adds a selected note at the cursor if the cursor is inside the
    // roll; otherwise it sets the velocity of every selected note.
    if (Track().CountSelected() == 0) {
        if (cursorRow_ < phrase.GetRollHeight() && cursorTick_ < Geometry().EndTick()) {
            RecordAddNote(TNote(cursorTick_, static_cast<int8_t>(cursorRow_), phrase.GetEDNewNoteLength(),
                                static_cast<uint8_t>(velocity), true));
        }
    } else {
        TNoteTrack work = Track();
        for (TNote& note : work) {
            if (note.selected) note.velocity = static_cast<uint8_t>(velocity);
        }
        RecordTrack(work, "選択音符強度変更");
    }
    blink_.Show();
    ShowKeyCursor(Track());
    lastDigit_ = static_cast<uint8_t>(level);
    Paint(Track());
}

// ---- audition ----

void TPEPianoRoll::Audition() {
    TMidiOut& midi = editor_.Owner().Session().Port();
    if (!midi.IsOpen()) return;
    const TPhrase& phrase = Phrase();
    // Rhythm phrases sound on the drum channel and all others on channel 0.
    const uint8_t channel = phrase.GetType() == TPhrase::TypeRhythm ? kDrumChannel : 0;
    // The row sounds as test play sounds it. A test scale or chord read from a file may name no
    // table entry; its row then sounds nothing instead of raising out of the key handler.
    int note = -1;
    try {
        note = realisePitch(phrase, cursorRow_, phraseTestScene(phrase));
    } catch (const TQvErr&) {
        note = -1;
    }
    // A row that names no playable note (an empty rhythm slot, a degree beyond 127) stays silent.
    if (note < 0 || note > 127) return;
    // A new note stops the sounding one first. The same note is not sent again; its countdown is
    // only renewed below.
    if (auditionCountdown_ > 0) {
        if (auditionNote_ != note) {
            StopAudition();
            midi.ShortMsg(NoteOnMessage(channel, note));
        }
    } else {
        midi.ShortMsg(NoteOnMessage(channel, note));
    }
    auditionNote_ = static_cast<uint8_t>(note);
    auditionChannel_ = channel;
    auditionCountdown_ = kAuditionSteps;
}

// Stops the last auditioned note on the channel it was sent on.
void TPEPianoRoll::StopAudition() { editor_.Owner().Session().Port().NoteOff(auditionNote_, auditionChannel_); }
