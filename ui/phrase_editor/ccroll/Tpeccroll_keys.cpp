// The control-change roll's keyboard: arrows that move the key cursor or gather a pending
// keyboard edit, digits for the values of the kind, and Delete.
#include <QComboBox>
#include <algorithm>

#include "model/Tphrase.h"
#include "ui/phrase_editor/ccroll/Tpeccroll.h"
#include "ui/phrase_editor/Tpeowner.h"
#include "ui/phrase_editor/roll/Tperolltimeaxis.h"

// Returns true when the key is handled. Shift changes during a drag are taken first. Delete and
// both zero keys delete, and digits 1..9 pick values 0..8 of the kind's digit values.
bool TPECCRoll::KeyDown(TVclKey key, TShiftState shift) {
    if (ShiftDuringDrag(shift)) return true;
    switch (key) {
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN:
        return ArrowKey(key, shift);
    case VK_DELETE:
    case '0':
    case VK_NUMPAD0:
        DeleteKey();
        return true;
    default:
        break;
    }
    const int digit = editor_.KeyToDigit(key);
    if (digit >= 1 && digit <= 9) {
        DigitKey(digit - 1);
        return true;
    }
    return false;
}

void TPECCRoll::KeyUp(TShiftState shift) { ShiftDuringDrag(shift); }

// Shift arrows gather a tick or value delta; Ctrl arrows without Shift gather a length or
// end-value delta. Each one reapplies the whole pending edit and restarts the countdown. A plain
// arrow commits a pending edit instead of moving; otherwise plain left and right move the cursor
// and plain up and down do nothing.
bool TPECCRoll::ArrowKey(TVclKey key, TShiftState shift) {
    TPhrase& phrase = Phrase();
    const bool withShift = shift.Contains(ssShift);
    const bool withCtrl = shift.Contains(ssCtrl) && !withShift;
    const bool fitVL = phrase.GetEDCCRollFitVL();
    // The grid is at least 1 tick, so a zero setting never becomes the step.
    const int grid = std::max<int>(1, phrase.GetEDVLineInterval());
    const int step = fitVL ? grid : 1;
    const int valueStep = phrase.GetEDCCRollFitHL() ? axis_.keyStep : 1;
    const bool horizontal = key == VK_LEFT || key == VK_RIGHT;
    const int sign = key == VK_LEFT || key == VK_DOWN ? -1 : 1;

    bool adjusted = false;
    int cursorMove = 0;
    if (withShift) {
        if (horizontal) {
            // Shift with left or right moves the cursor with the edit, so it follows the moved
            // control changes.
            keyEdit_.tickDelta += sign * step;
            cursorMove = sign * step;
        } else {
            keyEdit_.valueDelta += sign * valueStep;
        }
        adjusted = true;
    } else if (withCtrl) {
        if (horizontal)
            keyEdit_.lengthDelta += sign;
        else
            keyEdit_.endValueDelta += sign * valueStep;
        adjusted = true;
    } else if (countdown_.Pending()) {
        CommitKeyEdit();
        return true;
    } else if (horizontal) {
        cursorMove = sign * step;
    } else {
        return true;
    }

    if (adjusted) {
        // Deltas add up in keyEdit_ and are always applied to the committed track, never to the
        // last preview. Three Shift+Right presses on a grid of 12 apply a single move of 36.
        work_.Assign(Track());
        ApplyCCKeyEdit(work_, axis_, Rules(), keyEdit_);
        countdown_.Restart();
    }
    if (cursorMove != 0) {
        // The cursor is kept in 0..EndTick, then snapped to the grid with FitVL.
        int tick = std::clamp(cursorTick_ + cursorMove, 0, EndTick());
        if (fitVL) tick = SnapDown(tick, grid);
        cursorTick_ = tick;
        KeepCursorVisible();
        blink_.Show();
        // Without a pending edit, moving the cursor selects only the control change at it, if any.
        // Resetting lastDigit_ lets the next digit apply again.
        if (!countdown_.Pending()) {
            TCCTrack& track = Track();
            track.DeselectAll();
            const int index = CCIndexAtTick(track, cursorTick_);
            if (index >= 0) track[static_cast<size_t>(index)].selected = true;
            lastDigit_ = kNoDigit;
        }
    }
    ShowKeyCursor();
    Paint(ShownTrack());
    return true;
}

void TPECCRoll::KeepCursorVisible() {
    const TCCRollView view = View();
    const int scroll = ScrollToShowTick(cursorTick_, scroll_, bitmap_.width(), view.hzoom);
    if (scroll == scroll_) return;
    scroll_ = scroll;
    editor_.SetHorizontalScroll(scroll_);
    UpdateMouseStatus();
}

void TPECCRoll::CommitKeyEdit() {
    work_.Assign(Track());
    // The deltas are reapplied once more. Whether any control change left the roll goes to
    // AskAndRecord after the pending state is cleared.
    const bool left = ApplyCCKeyEdit(work_, axis_, Rules(), keyEdit_);
    keyEdit_ = TCCKeyEdit();
    countdown_.Clear();
    AskAndRecord(left, "コントロールチェンジ移動＆値変更");
    lastDigit_ = kNoDigit;
    ShowKeyCursor();
}

void TPECCRoll::DeleteKey() {
    // Delete during a pending edit commits it and deletes nothing.
    if (countdown_.Pending()) {
        CommitKeyEdit();
        return;
    }
    DeleteSelected();
    blink_.Show();
    ShowKeyCursor();
    lastDigit_ = kNoDigit;
    Paint(Track());
}

void TPECCRoll::DigitKey(int index) {
    if (countdown_.Pending()) {
        CommitKeyEdit();
        lastDigit_ = kNoDigit;
        return;
    }
    // The same digit twice in a row does nothing the second time, until a cursor move or Delete
    // resets lastDigit_. With no selection a new control change is made at the cursor; otherwise
    // every selected one takes the value and the track is re-sorted.
    if (index != lastDigit_) {
        const int value = CCDigitValues(kind_)[static_cast<size_t>(index)];
        if (Track().CountSelected() == 0) {
            CreateAtCursor(value);
        } else {
            TCCTrack work = Track();
            for (TCCMoment& m : work)
                if (m.selected) m.value = static_cast<int16_t>(value);
            work.Sort();
            RecordTrack(work, "コントロールチェンジ値変更");
        }
    }
    blink_.Show();
    ShowKeyCursor();
    lastDigit_ = static_cast<uint8_t>(index);
    Paint(Track());
}
