#pragma once
// The control-change roll of the phrase editor: one control-change track of the working phrase
// (the kind chosen in CmbCCSelect) under the piano roll, with the same columns and scroll
// position, edited with the mouse and the keyboard. It paints into its own bitmap, which the
// editor's paint box PbxCCRoll shows, takes the keyboard through CmbCCRoll, and records every
// change as one TCmdPhrChangeCCTr of the edited kind; selection flags change in place.
//
// The class is split by concern:
//   Tpeccroll.cpp        state, the editor's operations, painting, timer, status panels
//   Tpeccroll_mouse.cpp   press, move, release, double click, auto-scroll, popup
//   Tpeccroll_keys.cpp    arrows and the pending keyboard edit, digits, Delete
//   Tpeccroll_edit.cpp    cut, copy, paste, delete, select all, new control change, properties,
//                        wheel
// and its plain-number parts live in Tpeccvaluegeometry (the value axis of each kind), Tpeccrollgeometry (geometry
// and the nine-part hit test), Tpeccrolldrag (what a drag or keyboard edit does to a track) and
// Tpeccrollpaint (the picture). What it shares with the piano roll is in roll/: Tperollwidget,
// Tperollinputwidget, Tperollcursor and Tperolltimeaxis.
#include <string>

#include "model/Tccmoment.h"
#include "ui/phrase_editor/ccroll/Tpeccrolldrag.h"
#include "ui/phrase_editor/ccroll/Tpeccrollgeometry.h"
#include "ui/phrase_editor/roll/Tperollwidget.h"

class TPEOwner;
class TPhrase;

class TPECCRoll : public TRollCommon<TPECCRollBase> {
public:
    // Takes over the editor's PbxCCRoll, CmbCCRoll and PomCCRoll.
    explicit TPECCRoll(TPEOwner& editor);
    ~TPECCRoll() override;

    // ---- TPECCRollBase: what the editor calls ----
    void Reset() override;
    // The kind shown and edited (0..5) with its value axis. The phrase's EDCCID is left to the
    // editor's recorded setting, whose undo needs the kind shown before.
    void SetCCKind(int kind) override;
    void Repaint() override;
    void TimerStep() override;
    void Wheel(int delta) override;
    bool IsDragging() const override { return drag_.mode != 0; }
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
    // PomCCRoll opens: commits a pending keyboard edit and enables the items for the place under
    // the last mouse position.
    void PopupOpening();
    // Removes the selected control changes; recorded even when none is selected.
    void DeleteSelected(const std::string& description = "コントロールチェンジ削除");
    // "新規ＣＣ(&N)": a control change at the key cursor with the value of the mouse's y.
    void NewCCAtMouse();
    void CCProperties();

    // ---- state, for the status bar, tests and screenshots ----
    int Kind() const { return kind_; }
    // The value axis of the kind, the phrase's horizontal zoom and the scroll position.
    TCCRollView View() const;
    void SetCursorTick(int tick);
    int DragMode() const { return drag_.mode; }
    const TCCDragResult& DragResult() const { return dragResult_; }
    const TCCKeyEdit& KeyEdit() const { return keyEdit_; }
    const TCCTrack& WorkingTrack() const { return work_; }

private:
    TCCTrack& Track();
    TCCEditRules Rules();
    bool HasKeyboard() const;
    // The last tick of the roll: 24 x the phrase's length in eighths.
    int EndTick();

    // Tpeccroll.cpp
    void Paint(const TCCTrack& track);
    // What the roll shows now: the working track during a drag or a pending keyboard edit.
    const TCCTrack& ShownTrack();
    void PaintShown() override { Paint(ShownTrack()); }
    void ShowKeyCursor();
    void UpdateMouseStatus() override;
    std::string TimeText(int tick);
    // Records a replacement of the edited track; a refused command shows its message.
    void RecordTrack(const TCCTrack& track, const std::string& description);
    // Asks before control changes that left the roll are deleted; records `work_` when it
    // differs from the phrase's track.
    void AskAndRecord(bool leftRoll, const std::string& description);
    void CreateAtCursor(int value);

    // Tpeccroll_mouse.cpp
    void ReapplyDrag() override;
    void AutoScroll();

    // Tpeccroll_keys.cpp
    bool ArrowKey(TVclKey key, TShiftState shift);
    void DigitKey(int index);
    void DeleteKey();
    void CommitKeyEdit();
    void KeepCursorVisible();

    int kind_ = 0;
    TCCValueAxis axis_;
    TCCDrag drag_;
    TCCDragResult dragResult_;
    TRollAutoScroll autoScroll_{1};
    TCCKeyEdit keyEdit_;
    TCCTrack work_;
};
