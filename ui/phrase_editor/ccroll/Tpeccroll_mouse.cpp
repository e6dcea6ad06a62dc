// The control-change roll's mouse: press, move, release and double click, the drags they start
// and end, auto-scroll during a drag, and the popup menu.
#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <QScrollBar>
#include <QWidget>

#include "model/Tphrase.h"
#include "ui/phrase_editor/ccroll/Tpeccroll.h"
#include "ui/phrase_editor/Tpeformat.h"
#include "ui/phrase_editor/Tpeowner.h"
#include "ui/phrase_editor/roll/Tperolltimeaxis.h"

void TPECCRoll::MouseDown(int x, int y, TShiftState shift) {
    // The press that follows a double click is swallowed once.
    if (ignorePress_.Consume()) return;
    TakeKeyboard();
    TPhrase& phrase = Phrase();
    TCCTrack& track = Track();
    const TCCRollView view = View();
    TCCHit hit = HitTestCC(track, view, x, y);
    // Presses left of the roll are ignored; other points outside the hit area count as an empty
    // place.
    if (hit.part == CCPartOutside) {
        if (x < kRollLeft) return;
        hit.part = CCPartEmpty;
    }
    mouseX_ = x;
    mouseY_ = y;
    shift_ = shift;

    // Every press moves the key cursor to the pressed tick, clamped to 0..EndTick and snapped to
    // the grid with FitVL.
    int tick = std::clamp(view.XToTick(x), 0, EndTick());
    if (phrase.GetEDCCRollFitVL()) tick = SnapDown(tick, std::max<int>(1, phrase.GetEDVLineInterval()));
    blink_.Show();
    cursorTick_ = tick;

    const bool withShift = shift.Contains(ssShift), withCtrl = shift.Contains(ssCtrl), right = shift.Contains(ssRight);
    // Resets the drag and its result and copies the track into work_, which later moves refill
    // from the track.
    auto startDrag = [&](int mode) {
        drag_ = TCCDrag();
        drag_.mode = mode;
        drag_.originX = drag_.mouseX = x;
        drag_.originY = drag_.mouseY = y;
        dragResult_ = TCCDragResult();
        work_.Assign(track);
    };
    // On an empty place only a plain left press clears the selection and starts a band. Shift,
    // Ctrl or the right button just move the cursor.
    if (hit.part == CCPartEmpty) {
        if (!withShift && !withCtrl && !right) {
            track.DeselectAll();
            startDrag(CCPartEmpty);
        }
    } else {
        TCCMoment& m = track[static_cast<size_t>(hit.index)];
        // Shift adds and Ctrl toggles. A right press on an unselected one makes it the only
        // selection and leaves a selected one as it is. A plain press does the same, then starts a
        // drag in the pressed part's mode with a copy of that control change as reference.
        if (withShift) {
            m.selected = true;
        } else if (withCtrl) {
            m.selected = !m.selected;
        } else if (right) {
            if (!m.selected) {
                track.DeselectAll();
                m.selected = true;
            }
        } else {
            if (!m.selected) {
                track.DeselectAll();
                m.selected = true;
            }
            startDrag(hit.part);
            drag_.reference = m;
            dragResult_.moved = m;
        }
    }
    // work_ is shown while a drag or keyboard edit is in progress, the track otherwise.
    Paint(drag_.mode != 0 || countdown_.Pending() ? work_ : track);
    ShowKeyCursor();
}

void TPECCRoll::MouseMove(int x, int y, TShiftState shift) {
    mouseX_ = x;
    mouseY_ = y;
    shift_ = shift;
    if (drag_.mode != 0) {
        drag_.mouseX = x;
        drag_.mouseY = y;
        // Each move recomputes the drag from the committed track, the mouse and the keys held now.
        ReapplyDrag();
    }
    UpdateMouseStatus();
}

void TPECCRoll::ReapplyDrag() {
    work_.Assign(Track());
    dragResult_ = ApplyCCDrag(work_, View(), Rules(), drag_, shift_.Contains(ssShift), shift_.Contains(ssCtrl));
    Paint(work_);
}

void TPECCRoll::MouseUp(TShiftState shift) {
    const int mode = drag_.mode;
    if (mode == 0) return;
    TCCTrack& track = Track();
    work_.Assign(track);
    // The final result uses the keys held at release, not those of the last move.
    const TCCDragResult result = ApplyCCDrag(work_, View(), Rules(), drag_, shift.Contains(ssShift), shift.Contains(ssCtrl));
    // The drag ends before any question: Timer1 goes on firing in the message box's loop.
    drag_.mode = 0;
    drag_.reference = TCCMoment();
    // A band changes only the selection, so it is written straight into the track without
    // AskAndRecord. Moves pass whether any control change left the roll; reshapes pass false.
    if (mode == CCPartEmpty) {
        track.Assign(work_);
        Paint(track);
    } else if (mode == CCPartPoint || mode == CCPartBar || mode == CCPartInside) {
        AskAndRecord(result.leftRoll, mode == CCPartPoint ? "コントロールチェンジ移動＆値変更" : "コントロールチェンジ移動");
    } else {
        AskAndRecord(false, "コントロールチェンジ変形");
    }
    UpdateMouseStatus();
}

void TPECCRoll::DblClick() {
    ignorePress_.Set();
    const TPhrase& phrase = Phrase();
    const TCCRollView view = View();
    const TCCHit hit = HitTestCC(Track(), view, mouseX_, mouseY_);
    // On a control change the property dialog opens. On an empty place a new one is added where
    // clicked.
    if (hit.part >= CCPartPoint) {
        CCProperties();
        return;
    }
    if (hit.part != CCPartEmpty) return;
    int x = mouseX_, y = mouseY_;
    if (phrase.GetEDCCRollFitVL())
        x = kRollLeft + RoundToMultiple(x - kRollLeft, std::max<int>(1, phrase.GetEDVLineInterval()) * view.hzoom);
    if (phrase.GetEDCCRollFitHL()) y = axis_.SnapY(y);
    const int tick = view.XToTick(x);
    // Past the phrase's end a control change could not be kept: the phrase text refuses it.
    if (tick > EndTick()) return;
    TCCTrack work = Track();
    // Type 1 when the new-type setting is nonzero, with the value clamped to the axis.
    work.Add(NewCCMoment(phrase.GetEDNewCCType() != 0 ? 1 : 0, tick, axis_.Clamp(axis_.YToValue(y)),
                         phrase.GetEDNewCCLength(), phrase.GetEDNewCCInterval(), false));
    work.Sort();
    RecordTrack(work, "コントロールチェンジ追加");
}

void TPECCRoll::AutoScroll() {
    const int step = autoScroll_.Step(mouseX_, bitmap_.width(), scroll_, editor_.HorizontalScrollMax());
    if (step == 0) return;
    scroll_ += step;
    // The origin moves back by the scrolled pixels, so it stays on the same tick: a step of 1 at
    // hzoom 2 is 48 pixels.
    drag_.originX -= step * 24 * View().hzoom;
    editor_.SetHorizontalScroll(scroll_);
    ReapplyDrag();
    UpdateMouseStatus();
}

void TPECCRoll::PopupOpening() {
    // A pending keyboard edit is committed before the menu opens.
    if (countdown_.Pending()) CommitKeyEdit();
    const int part = HitTestCC(Track(), View(), mouseX_, mouseY_).part;
    const bool onCC = part >= CCPartPoint;
    const bool inRoll = part != CCPartOutside;
    const bool ccText = inRoll && RollClipboardBeginsWith(std::string(kPhraseEditorClipHeader) + "ControlChanges");
    const auto& items = popupItems_;
    // Items 0, 2, 3 and 5 need a control change under the mouse, item 1 any place in the roll,
    // item 4 clipboard text of control changes of any kind, and item 6 an empty place.
    for (int i : {0, 2, 3, 5}) items[static_cast<size_t>(i)]->setEnabled(onCC);
    items[1]->setEnabled(inRoll);
    items[4]->setEnabled(ccText);
    items[6]->setEnabled(part == CCPartEmpty);
}
