// The piano roll's mouse: press, move, release and double click, the drags they start and end,
// auto-scroll during a drag, and the popup menu.
#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <QScrollBar>
#include <QWidget>

#include "model/Tphrase.h"
#include "ui/phrase_editor/Tpeformat.h"
#include "ui/phrase_editor/Tpeowner.h"
#include "ui/phrase_editor/pianoroll/Tpepianoroll.h"

namespace {

const std::string kNotesLeftText = "ピアノロールの外にはみ出した音符は削除されますが、よろしいですか？";
const std::string kNotesLeftCaption = "はみ出した音符があります";

}  // namespace

// A press that DblClick marked through ignorePress_ is dropped here. A pending key edit is
// committed and the press ends, so the same click never also starts a drag.
void TPEPianoRoll::MouseDown(int x, int y, TShiftState shift) {
    if (ignorePress_.Consume()) return;
    TakeKeyboard();
    if (countdown_.Pending()) {
        CommitKeyEdit();
        return;
    }
    TPhrase& phrase = Phrase();
    TNoteTrack& track = Track();
    const TPianoRollGeometry g = Geometry();
    const std::optional<TNoteHit> hit = g.HitTest(track, x, y);
    // HitTest only needs the point right of kRollLeft and below the header, so a press on the part
    // of a note past the note area's right edge still counts.
    if (!hit && !g.InNoteArea(x, y)) return;

    if (const auto point = g.PointToPosition(x, y)) {
        // With fitting on, the cursor tick is passed through SnapDown with the phrase's
        // vertical-line interval. This is the same rule DblClick uses for a new note.
        cursorTick_ = phrase.GetEDPianoRollFitVL() ? SnapDown(point->tick, phrase.GetEDVLineInterval()) : point->tick;
        cursorRow_ = point->row;
        blink_.Show();
    }
    lastDigit_ = kNoDigit;
    mouseX_ = x;
    mouseY_ = y;
    shift_ = shift;

    if (!hit) {
        // Without Shift or Ctrl, a press on empty space clears the selection; with either held,
        // the band adds to it. The right button starts no drag, so the popup can open over the
        // selection.
        if (!shift.Contains(ssShift) && !shift.Contains(ssCtrl)) track.DeselectAll();
        if (!shift.Contains(ssRight)) {
            drag_.Start(TPianoRollDrag::Band, x, y);
            work_.Assign(track);
        }
    } else {
        TNote& note = track[static_cast<std::size_t>(hit->index)];
        // Shift only adds the note and Ctrl toggles it, and neither starts a drag. A plain press
        // on a note that is already selected keeps the whole selection, so the drag moves or
        // stretches all of it.
        if (shift.Contains(ssShift)) {
            note.selected = true;
        } else if (shift.Contains(ssCtrl)) {
            note.selected = !note.selected;
        } else {
            if (!note.selected) {
                track.DeselectAll();
                note.selected = true;
            }
            if (!shift.Contains(ssRight)) {
                // The zone decides the drag: the body starts a move, and the end zone from HitTest
                // starts a stretch.
                drag_.Start(hit->zone == TNoteZone::Body ? TPianoRollDrag::Move : TPianoRollDrag::Stretch, x, y);
                // The reference stays as pressed; every ApplyPianoRollDrag restarts from it, so
                // deltas never pile up between mouse moves.
                drag_.reference = note;
                drag_.moved = note;
                dragLeftRoll_ = false;
                work_.Assign(track);
            }
        }
    }
    // Selection takes part in the note order: keep the track sorted, so that a drag that moves
    // nothing leaves a track equal to the phrase's.
    track.Sort();
    // While a drag runs, the roll paints work_, the preview that ReapplyDrag rebuilds; otherwise
    // it paints the track itself.
    if (drag_.Active()) work_.Sort();
    Paint(drag_.Active() ? work_ : track);
    ShowKeyCursor(track);
}

// The mouse position and keys are kept even with no drag. DblClick, AutoScroll and PopupOpening
// read them later.
void TPEPianoRoll::MouseMove(int x, int y, TShiftState shift) {
    mouseX_ = x;
    mouseY_ = y;
    shift_ = shift;
    if (drag_.Active()) {
        drag_.mouseX = x;
        drag_.mouseY = y;
        ReapplyDrag();
    }
    UpdateMouseStatus();
}

// Each call takes a fresh copy of the track and applies the whole drag from its origin.
// dragLeftRoll_ holds whether the current preview dropped notes.
void TPEPianoRoll::ReapplyDrag() {
    work_.Assign(Track());
    dragLeftRoll_ = ApplyPianoRollDrag(work_, drag_, Geometry(), Rules(), shift_.Contains(ssShift), shift_.Contains(ssCtrl));
    Paint(work_);
}

void TPEPianoRoll::MouseUp(TShiftState shift) {
    if (!drag_.Active()) return;
    EndDrag(shift);
}

void TPEPianoRoll::EndDrag(TShiftState shift) {
    const int mode = drag_.mode;
    TNoteTrack& track = Track();
    work_.Assign(track);
    // A band only changes the selection, so it is written straight to the track, with no question
    // and no recorded command.
    if (mode == TPianoRollDrag::Band) {
        ApplyPianoRollDrag(work_, drag_, Geometry(), Rules(), false, false);
        drag_.mode = TPianoRollDrag::None;
        work_.Sort();
        track.Assign(work_);
        Paint(track);
        UpdateMouseStatus();
        return;
    }
    // The move or stretch is applied once more using the keys held at release, not those of the
    // last move.
    const bool left = ApplyPianoRollDrag(work_, drag_, Geometry(), Rules(), shift.Contains(ssShift), shift.Contains(ssCtrl));
    // The drag ends before any question: Timer1 goes on firing in the message box's loop.
    drag_.mode = TPianoRollDrag::None;
    AskAndRecord(left, mode == TPianoRollDrag::Move ? "音符移動" : "音符伸縮");
    UpdateMouseStatus();
}

// When ConfirmChange accepts, work_ is recorded as one command. Otherwise the unchanged track is
// painted again, which discards the preview.
void TPEPianoRoll::AskAndRecord(bool leftRoll, const std::string& description) {
    if (ConfirmChange(editor_.Dialogs(), countdown_, leftRoll, kNotesLeftText, kNotesLeftCaption, work_, Track())) {
        RecordTrack(work_, description);
    } else {
        Paint(Track());
    }
}

void TPEPianoRoll::DblClick() {
    TPhrase& phrase = Phrase();
    const TPianoRollGeometry g = Geometry();
    // This uses the point of the last press or move. A note under it opens its properties;
    // otherwise a new selected note is added with the phrase's new-note length and velocity level.
    if (g.HitTest(Track(), mouseX_, mouseY_)) {
        NoteProperties();
    } else if (const auto point = g.PointToPosition(mouseX_, mouseY_)) {
        const int tick = phrase.GetEDPianoRollFitVL() ? SnapDown(point->tick, phrase.GetEDVLineInterval()) : point->tick;
        // PointToPosition can give rows up to TopNote - 1, which may lie at or above RollHeight;
        // no note is added there.
        if (point->row < phrase.GetRollHeight()) {
            RecordAddNote(TNote(tick, static_cast<int8_t>(point->row), phrase.GetEDNewNoteLength(),
                                static_cast<uint8_t>(VelocityOfLevel(phrase.GetEDNewNoteVelosity())), true));
        }
    }
    // MouseDown ignores the next press, so a press arriving after the double click neither moves
    // the cursor nor starts a drag.
    ignorePress_.Set();
}

void TPEPianoRoll::AutoScroll() {
    TPhrase& phrase = Phrase();
    const TPianoRollGeometry g = Geometry();
    bool scrolled = false;

    const int step = autoScroll_.Step(mouseX_, g.Width(), scroll_, editor_.HorizontalScrollMax());
    if (step != 0) {
        scroll_ += step;
        // The origin shifts by the scrolled pixels so it stays on the same tick. For example, a
        // step of 1 eighth at zoom 2 moves it 48 pixels left.
        drag_.originX -= step * g.ColumnWidth();
        editor_.SetHorizontalScroll(scroll_);
        scrolled = true;
    }

    QScrollBar& bar = editor_.PianoRollVScroll();
    int rows = 0;
    // The scroll bar runs opposite to the top note: scrolling up raises TopNote by 1 and lowers
    // the bar value. The origin moves down one row height to follow its row.
    if (mouseY_ < kPianoRollTop && bar.value() > bar.minimum()) {
        rows = 1;
    } else if (mouseY_ >= g.Height() && bar.value() < bar.maximum()) {
        rows = -1;
    }
    if (rows != 0) {
        phrase.SetEDTopNoteNum(static_cast<int16_t>(phrase.GetEDTopNoteNum() + rows));
        // Only a sequence phrase is marked modified by the change of top note.
        if (phrase.GetType() == TPhrase::TypeSequence) phrase.SetModified(true);
        bar.setValue(bar.value() - rows);
        drag_.originY += rows * g.RowHeight();
        scrolled = true;
    }

    // The preview is rebuilt only when something scrolled.
    if (!scrolled) return;
    ReapplyDrag();
    UpdateMouseStatus();
}

void TPEPianoRoll::PopupOpening() {
    // A pending key edit is committed first, so the menu acts on the recorded track.
    if (countdown_.Pending()) CommitKeyEdit();
    const TPianoRollGeometry g = Geometry();
    const bool onNote = g.HitTest(Track(), mouseX_, mouseY_).has_value();
    const bool inArea = onNote || g.InNoteArea(mouseX_, mouseY_);
    const bool noteText = inArea && RollClipboardBeginsWith(std::string(kPhraseEditorClipHeader) + "Notes");
    const auto& items = popupItems_;
    // Items 0, 2, 3 and 5 need a note under the mouse. Item 1 needs the note area, item 4 needs
    // clipboard text starting with the notes header, and item 6 needs empty area.
    for (int i : {0, 2, 3, 5}) items[static_cast<std::size_t>(i)]->setEnabled(onNote);
    items[1]->setEnabled(inArea);
    items[4]->setEnabled(noteText);
    items[6]->setEnabled(inArea && !onNote);
}
