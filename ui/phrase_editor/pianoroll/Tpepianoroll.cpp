// State, the editor's operations, painting, the timer and the status panels of the piano roll.
#include "session/Tsongsession.h"
#include "ui/phrase_editor/pianoroll/Tpepianoroll.h"

#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <QWidget>

#include "model/Tphrase.h"
#include "play/Tmidiout.h"
#include "song/Tcmdphrase.h"
#include "song/Tsong.h"
#include "ui/common/Tdialogs.h"
#include "ui/common/Tformat.h"
#include "ui/phrase_editor/Tpeowner.h"

TPEPianoRoll::TPEPianoRoll(TPEOwner& editor)
    : TRollCommon(editor, editor.PianoRollControls(), "PianoRoll") {
    // The popup's opening handler is connected before the items it enables.
    connect(editor.PianoRollControls().popup, &QMenu::aboutToShow, this, &TPEPianoRoll::PopupOpening);
    const auto& items = popupItems_;
    connect(items[0], &QAction::triggered, this, &TPEPianoRoll::NoteProperties);
    connect(items[1], &QAction::triggered, this, &TPEPianoRoll::PlayFromCursor);
    // A lambda is used because the triggered signal cannot supply DeleteSelected's description; it
    // runs with the default description.
    connect(items[5], &QAction::triggered, this, [this] { DeleteSelected(); });
    connect(items[6], &QAction::triggered, this, &TPEPianoRoll::NewNoteAtCursor);
    // Reset runs last, so the roll starts from the same state that the editor's Reset gives it.
    Reset();
}

TPEPianoRoll::~TPEPianoRoll() = default;

TNoteTrack& TPEPianoRoll::Track() { return editor_.Phrase().GetNoteTrack(); }

TPianoRollRules TPEPianoRoll::Rules() { return TPianoRollRules::Of(Phrase()); }

TPianoRollGeometry TPEPianoRoll::Geometry() const {
    // The geometry is rebuilt on every call from the current bitmap size, scroll and phrase
    // settings, so it never goes stale after a resize or scroll.
    return TPianoRollGeometry(editor_.Phrase(), bitmap_.width(), bitmap_.height(), scroll_);
}

// The roll has the keyboard only while the editor's active control is its own combo box.
bool TPEPianoRoll::HasKeyboard() const { return editor_.ActiveControl() == &keyControl_; }

void TPEPianoRoll::Reset() {
    drag_ = TPianoRollDrag();
    dragLeftRoll_ = false;
    mouseX_ = mouseY_ = 0;
    cursorTick_ = cursorRow_ = 0;
    // Leaves the cursor at tick 0, row 0 in its visible phase, with no drag, pending key edit or
    // audition, and scrolled to the start.
    blink_.Show();
    cursorEnabled_ = true;
    lastDigit_ = kNoDigit;
    keyEdit_.Clear();
    countdown_.Clear();
    auditionCountdown_ = 0;
    auditionNote_ = kNoNote;
    auditionChannel_ = 0;
    scroll_ = 0;
    ignorePress_.Clear();
    autoScroll_.Reset(0);
}

void TPEPianoRoll::SetKeyCursor(int tick, int row) {
    cursorTick_ = tick;
    cursorRow_ = row;
    blink_.Show();
}

// ---- painting ----

const TNoteTrack& TPEPianoRoll::ShownTrack() {
    return drag_.Active() || countdown_.Pending() ? work_ : Track();
}

// Repaint always draws the phrase's own track, even while a drag or key edit keeps `work_`.
void TPEPianoRoll::Repaint() { Paint(Track()); }

void TPEPianoRoll::Paint(const TNoteTrack& notes) {
    TPianoRollScene scene;
    scene.notes = &notes;
    scene.keyEditPending = countdown_.Pending();
    scene.band = drag_.mode == TPianoRollDrag::Band;
    scene.bandRect = drag_.BandRect();
    // The cursor is drawn only while enabled, in its visible blink phase and while the roll holds
    // the keyboard.
    scene.cursorShown = cursorEnabled_ && blink_.Visible() && HasKeyboard();
    scene.cursorTick = cursorTick_;
    scene.cursorRow = cursorRow_;
    painter_.Paint(bitmap_, Phrase(), &editor_.Song(), Geometry(), scene);
    // update() only schedules the paint box to show the new bitmap.
    paintBox_.update();
}

// ---- timer ----

void TPEPianoRoll::TimerStep() {
    // When the countdown runs out, the pending key edit is recorded before anything is painted.
    if (countdown_.Step()) CommitKeyEdit();
    // The audition countdown moves only while the port is open; with two steps, the note stops on
    // the second timer step.
    if (auditionCountdown_ > 0 && editor_.Owner().Session().Port().IsOpen()) {
        if (--auditionCountdown_ == 0) StopAudition();
    }
    // During a drag the timer drives auto-scroll and the blink pauses. Otherwise the roll repaints
    // only when the blink phase changes.
    if (drag_.Active()) {
        AutoScroll();
    } else if (blink_.Step(cursorEnabled_)) {
        Paint(countdown_.Pending() ? work_ : Track());
    }
}

// ---- status panels ----

std::string TPEPianoRoll::NoteDescription(const TNote& note) {
    const TTimePos pos = Phrase().phraseTickToTimePos(note.position);
    // The casts match the %hd and %ld formats.
    return "音符：時間(" + RollTimeText(pos.measure, pos.beat, pos.tick) + Sprintf("),音程(%hd", short{note.row}) +
           Sprintf("),強度(%hd", static_cast<short>(note.velocity)) + Sprintf("),音長(%ld)", long{note.length});
}

std::string TPEPianoRoll::PositionDescription(int tick, int row) {
    const TTimePos pos = Phrase().phraseTickToTimePos(tick);
    return "ピアノロール：時間(" + RollTimeText(pos.measure, pos.beat, pos.tick) +
           Sprintf("),音程(%hd)", static_cast<short>(row));
}

int TPEPianoRoll::NoteIndexAt(const TNoteTrack& track, int tick, int row) {
    // Linear search; the first note in track order that matches wins.
    for (int i = 0; i < track.Count(); ++i) {
        const TNote& n = track[static_cast<std::size_t>(i)];
        if (n.position == tick && n.row == row) return i;
    }
    return -1;
}

void TPEPianoRoll::ShowKeyCursor(const TNoteTrack& notes) {
    const int index = NoteIndexAt(notes, cursorTick_, cursorRow_);
    const std::string what = index >= 0 ? NoteDescription(notes[static_cast<std::size_t>(index)])
                                        : PositionDescription(cursorTick_, cursorRow_);
    // Panel 0 shows the key cursor and panel 1 the mouse.
    SetRollStatus(editor_, 0, "ｷｰｶｰｿﾙ/" + what);
}

void TPEPianoRoll::UpdateMouseStatus() {
    std::string text = "ﾏｳｽｶｰｿﾙ/";
    switch (drag_.mode) {
        case TPianoRollDrag::Band:
            text += Sprintf("音符選択：%d個", work_.CountSelected());
            break;
        case TPianoRollDrag::Move: {
            const bool shift = shift_.Contains(ssShift);
            const bool ctrl = shift_.Contains(ssCtrl);
            // Shift plus Ctrl gives the cross pointer, Shift alone the horizontal-size pointer,
            // and Ctrl alone the vertical-size pointer.
            SetRollPointer(paintBox_, shift && ctrl ? TRollPointer::Cross
                                      : shift       ? TRollPointer::SizeHorizontal
                                      : ctrl        ? TRollPointer::SizeVertical
                                                    : TRollPointer::Move);
            const TTimePos pos = Phrase().phraseTickToTimePos(drag_.moved.position);
            text += "音符移動：時間(" + RollTimeText(pos.measure, pos.beat, pos.tick) +
                    Sprintf(")[%ld],音程(%hd)[%hd]", long{drag_.tickDelta}, short{drag_.moved.row},
                            static_cast<short>(drag_.rowDelta));
            break;
        }
        case TPianoRollDrag::Stretch:
            text += Sprintf("音符伸縮：音長(%ld)[%ld]", long{drag_.moved.length}, long{drag_.lengthDelta});
            break;
        default: {
            // No drag is running here, so the shown track depends only on a pending key edit.
            const TNoteTrack& notes = countdown_.Pending() ? work_ : Track();
            const TPianoRollGeometry g = Geometry();
            // A note under the mouse comes first, then a grid position. Outside the grid the text
            // is "余白".
            if (const auto hit = g.HitTest(notes, mouseX_, mouseY_)) {
                text += NoteDescription(notes[static_cast<std::size_t>(hit->index)]);
                SetRollPointer(paintBox_, hit->zone == TNoteZone::Body ? TRollPointer::Move : TRollPointer::SizeHorizontal);
            } else if (const auto point = g.PointToPosition(mouseX_, mouseY_)) {
                text += PositionDescription(point->tick, point->row);
                SetRollPointer(paintBox_, TRollPointer::Default);
            } else {
                text += "余白";
                SetRollPointer(paintBox_, TRollPointer::Default);
            }
            break;
        }
    }
    SetRollStatus(editor_, 1, text);
}

// ---- commands ----

void TPEPianoRoll::RecordTrack(const TNoteTrack& track, const std::string& description) {
    RecordOrShow([&] { return std::make_unique<TCmdPhrChangeNtr>(&editor_.Song(), &Phrase(), track, description); });
    // Repainted from the phrase's track whether the command ran or was refused.
    Paint(Track());
}

void TPEPianoRoll::RecordAddNote(const TNote& note) {
    RecordOrShow([&] { return std::make_unique<TCmdPhrAddNote>(&editor_.Song(), &Phrase(), note); });
    Paint(Track());
}

// ---- focus ----

void TPEPianoRoll::Enter() {
    // The status line reads the same track that Paint shows.
    ShowKeyCursor(countdown_.Pending() ? work_ : Track());
    Paint(ShownTrack());
}
