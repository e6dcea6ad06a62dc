#pragma once
// The plumbing the piano roll and the control-change roll share: the paint box, keyboard combo box
// and popup they take over from the editor (TPEOwner), the bitmap they paint into, the key cursor and the
// pending keyboard edit's countdown, the last mouse position, and the toolkit handlers the event
// plumbing calls. `Interface` is what the editor sees of the roll (TPERoll, TPECCRollBase).
#include <QImage>
#include <QObject>
#include <cstdint>
#include <functional>
#include <memory>

#include "ui/phrase_editor/Tpeowner.h"
#include "ui/phrase_editor/roll/Tperoll.h"
#include "ui/phrase_editor/roll/Tperollinputwidget.h"

class QMenu;
class QWidget;
class TCommand;
class TPhrase;

template <class Interface>
class TRollCommon : public QObject, public Interface, private TRollInput {
public:
    static constexpr uint8_t kNoDigit = 255;

    ~TRollCommon() override;

    // ---- what the editor calls, alike for both rolls ----
    void SetScroll(int eighths) override { scroll_ = eighths; }
    void ResizeBitmap(int width, int height) override;
    void DragMove(int x, int y, TShiftState shift) override { MouseMove(x, y, shift); }
    void DragRelease(TShiftState shift) override { MouseUp(shift); }
    void PlayFromCursor() override;

    // ---- the paint box's and the combo box's handlers ----
    virtual void MouseDown(int x, int y, TShiftState shift) = 0;
    virtual void MouseMove(int x, int y, TShiftState shift) = 0;
    virtual void MouseUp(TShiftState shift) = 0;
    virtual void DblClick() = 0;
    // Answers whether the key was the roll's.
    virtual bool KeyDown(TVclKey key, TShiftState shift) = 0;
    virtual void KeyUp(TShiftState shift) = 0;
    virtual void Enter() = 0;
    // The focus left: the key cursor's status panel empties and the cursor is painted away.
    void Exit();

    // ---- state, for the status bar, tests and screenshots ----
    const QImage& Bitmap() const { return bitmap_; }
    int Scroll() const { return scroll_; }
    int CursorTick() const { return cursorTick_; }
    bool CursorEnabled() const { return cursorEnabled_; }
    bool CursorVisible() const { return blink_.Visible(); }
    bool KeyEditPending() const { return countdown_.Pending(); }
    int LastDigit() const { return lastDigit_; }

protected:
    // Takes over the paint box, the keyboard combo box and the popup menu; the object is named
    // `name`.
    TRollCommon(TPEOwner& editor, const TPERollControls& controls, const char* name);

    // The editor's working phrase.
    TPhrase& Phrase();
    // Paints what the roll shows now: the working track during a drag or a pending keyboard edit.
    virtual void PaintShown() = 0;
    // Applies the drag again to the mouse position and the modifier keys in `shift_`.
    virtual void ReapplyDrag() = 0;
    virtual void UpdateMouseStatus() = 0;
    // During a drag, pressing or releasing Shift or Ctrl changes the drag's constraint at once.
    // Answers whether a drag took the keys.
    bool ShiftDuringDrag(TShiftState shift);
    // Records the command `make` builds through the editor; a refused command shows its message.
    void RecordOrShow(const std::function<std::unique_ptr<TCommand>()>& make);
    // Makes the roll's keyboard combo box the window's active control.
    void TakeKeyboard() { editor_.SetActiveControl(&keyControl_); }

    TPEOwner& editor_;
    const std::array<QAction*, 7> popupItems_;
    QWidget& paintBox_;
    QWidget& keyControl_;
    QImage bitmap_;
    int scroll_ = 0;
    int cursorTick_ = 0;
    TRollBlink blink_;
    bool cursorEnabled_ = true;
    int mouseX_ = 0, mouseY_ = 0;
    TShiftState shift_;
    TRollKeyEditCountdown countdown_;
    uint8_t lastDigit_ = kNoDigit;
    TRollIgnorePress ignorePress_;

private:
    // TRollInput
    void RollMouseDown(int x, int y, TShiftState shift) override { MouseDown(x, y, shift); }
    void RollMouseMove(int x, int y, TShiftState shift) override { MouseMove(x, y, shift); }
    void RollMouseUp(TShiftState shift) override { MouseUp(shift); }
    void RollDblClick(int x, int y) override;
    bool RollKeyDown(TVclKey key, TShiftState shift) override { return KeyDown(key, shift); }
    void RollKeyUp(TVclKey, TShiftState shift) override { KeyUp(shift); }
    void RollEnter() override { Enter(); }
    void RollExit() override { Exit(); }
    void RollContextMenu(int x, int y) override;
    const QImage& RollBitmap() const override { return bitmap_; }

    QMenu& popup_;
    std::unique_ptr<TRollEvents> events_;
};

extern template class TRollCommon<TPERoll>;
extern template class TRollCommon<TPECCRollBase>;
