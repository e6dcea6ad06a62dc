#pragma once
// The piano roll of the phrase editor: the working phrase's notes on a grid of time against pitch
// rows, edited with the mouse and the keyboard. It paints into its own bitmap, which the editor's
// paint box PbxPianoRoll shows, takes the keyboard through CmbPianoRoll, and records every change
// of the notes as one phrase command through the editor; selection flags change in place.
//
// The class is split by concern:
//   Tpepianoroll.cpp       state, the editor's operations, painting, timer, status panels
//   Tpepianoroll_mouse.cpp  press, move, release, double click, auto-scroll, popup
//   Tpepianoroll_keys.cpp   arrows and the pending keyboard edit, digits, Delete, Space audition
//   Tpepianoroll_edit.cpp   cut, copy, paste, delete, select all, new note, properties, wheel
// and its plain-number parts live in Tpepianorollgeometry (rows, columns, hit test, point to position),
// Tpepianorolldrag (what a drag or keyboard edit does to a track) and Tpepianorollpaint (the picture). What
// it shares with the control-change roll is in roll/: Tperollwidget, Tperollinputwidget,
// Tperollcursor and Tperolltimeaxis.
#include <string>

#include "model/Tnote.h"
#include "ui/phrase_editor/roll/Tperollwidget.h"
#include "ui/phrase_editor/pianoroll/Tpepianorolldrag.h"
#include "ui/phrase_editor/pianoroll/Tpepianorollgeometry.h"
#include "ui/phrase_editor/pianoroll/Tpepianorollpaint.h"

class TPEOwner;
class TPhrase;
class TSong;

class TPEPianoRoll : public TRollCommon<TPERoll> {
public:
    static constexpr uint8_t kNoNote = 255;

    // Takes over the editor's PbxPianoRoll, CmbPianoRoll and PomPianoRoll.
    explicit TPEPianoRoll(TPEOwner& editor);
    ~TPEPianoRoll() override;

    // ---- TPERoll: what the editor calls ----
    void Reset() override;
    void Repaint() override;
    void TimerStep() override;
    void Wheel(int delta) override;
    bool IsDragging() const override { return drag_.Active(); }
    void Cut() override;
    void Copy() override;
    void Paste() override;
    void SelectAll() override;

    // ---- the paint box's and the combo box's handlers ----
    void MouseDown(int x, int y, TShiftState shift) override;
    void MouseMove(int x, int y, TShiftState shift) override;
    void MouseUp(TShiftState shift) override;
    void DblClick() override;
    bool KeyDown(TVclKey key, TShiftState shift) override;
    void KeyUp(TShiftState shift) override;
    void Enter() override;

    // ---- the popup's items ----
    // PomPianoRoll opens: commits a pending keyboard edit and enables the items for the place
    // under the last mouse position.
    void PopupOpening();
    void DeleteSelected(const std::string& description = "選択音符削除");
    void NewNoteAtCursor();
    void NoteProperties();

    // ---- state, for the status bar, tests and screenshots ----
    int CursorRow() const { return cursorRow_; }
    void SetKeyCursor(int tick, int row);
    int DragMode() const { return drag_.mode; }
    const TPianoRollDrag& Drag() const { return drag_; }
    const TPianoKeyEdit& KeyEdit() const { return keyEdit_; }
    const TNoteTrack& WorkingTrack() const { return work_; }
    TPianoRollGeometry Geometry() const;

private:
    TNoteTrack& Track();
    TPianoRollRules Rules();
    bool HasKeyboard() const;

    // Tpepianoroll.cpp
    void Paint(const TNoteTrack& notes);
    // What the roll shows now: the working track during a drag or a pending keyboard edit.
    const TNoteTrack& ShownTrack();
    void PaintShown() override { Paint(ShownTrack()); }
    void ShowKeyCursor(const TNoteTrack& notes);
    void UpdateMouseStatus() override;
    std::string NoteDescription(const TNote& note);
    std::string PositionDescription(int tick, int row);
    // Records a note-track replacement or a note addition; a refused command shows its message.
    void RecordTrack(const TNoteTrack& track, const std::string& description);
    void RecordAddNote(const TNote& note);
    // The note starting exactly at a tick in a row, or -1.
    static int NoteIndexAt(const TNoteTrack& track, int tick, int row);

    // Tpepianoroll_mouse.cpp
    void ReapplyDrag() override;
    void AutoScroll();
    void EndDrag(TShiftState shift);
    // Asks before notes that left the roll are deleted; records `work_` when it differs from the
    // phrase's track.
    void AskAndRecord(bool leftRoll, const std::string& description);

    // Tpepianoroll_keys.cpp
    bool ArrowKey(TVclKey key, TShiftState shift);
    void DigitKey(int level);
    void DeleteKey();
    void Audition();
    void StopAudition();
    void CommitKeyEdit();
    void KeepCursorVisible();

    TPianoRollPainter painter_;
    int cursorRow_ = 0;
    TPianoRollDrag drag_;
    bool dragLeftRoll_ = false;
    TRollAutoScroll autoScroll_;
    TPianoKeyEdit keyEdit_;
    TNoteTrack work_;
    int auditionCountdown_ = 0;
    uint8_t auditionNote_ = kNoNote;
    uint8_t auditionChannel_ = 0;
};
