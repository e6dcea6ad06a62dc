#pragma once
// The Qt side of what both rolls share: the question about elements that left the roll, the
// clipboard texts, the status panels and mouse pointers, and the event plumbing that turns the
// paint box's and the keyboard combo box's Qt events into the toolkit's handlers (mouse down, move,
// up, double click, key down and up, enter and exit, paint).
#include <QObject>
#include <optional>
#include <string>
#include <vector>

#include "ui/common/Tvclkeys.h"
#include "ui/phrase_editor/roll/Tperollcursor.h"
#include "ui/phrase_editor/roll/Tperolltimeaxis.h"

class QImage;
class QWidget;
class TDialogs;
class TPEOwner;

// Asks whether elements moved out of the roll may be deleted (OK and Cancel); true on OK. The
// pending keyboard edit's countdown stands still while the question is open.
bool ConfirmLeftRoll(TDialogs& dialogs, TRollKeyEditCountdown& countdown, const std::string& text,
                     const std::string& caption);

// Whether an edit of `work`, the working copy of `track`, is to be recorded as one command: not
// when elements left the roll and their deletion is refused, nor when the copy equals the track.
template <class Track>
bool ConfirmChange(TDialogs& dialogs, TRollKeyEditCountdown& countdown, bool leftRoll, const std::string& text,
                   const std::string& caption, const Track& work, const Track& track) {
    if (leftRoll && !ConfirmLeftRoll(dialogs, countdown, text, caption)) return false;
    return !(work == track);
}

// ---- clipboard ----
// The clipboard's text, or nothing when it holds none.
std::optional<std::string> RollClipboardText();
void SetRollClipboardText(const std::string& text);
// The clipboard holds text that begins with `header` (compared over the header's length).
bool RollClipboardBeginsWith(const std::string& header);
// Lines as a string list takes them: CR LF, CR or LF end a line; a break at the very end adds no
// empty line.
std::vector<std::string> SplitClipLines(const std::string& text);
// "クリップボード読み取りエラー" with the caption "フレーズエディタ".
void ShowClipboardReadError(TDialogs& dialogs);

// ---- status panels and pointers ----
enum class TRollPointer { Default, Move, SizeHorizontal, SizeVertical, Cross, Hand };
// Status panel 0 (key cursor) or 1 (mouse) of the editor.
void SetRollStatus(TPEOwner& editor, int panel, const std::string& text);
void SetRollPointer(QWidget& paintBox, TRollPointer pointer);
// "m:b:t" of a position counted from 0, shown from 1 (numbers with "%hd").
std::string RollTimeText(int measure, int beat, int tick);

// ---- event plumbing ----
// The toolkit's handlers of a roll's paint box and keyboard combo box. Coordinates are the paint
// box's; `shift` holds the modifier keys and the mouse buttons (the pressed one for a press).
class TRollInput {
public:
    virtual void RollMouseDown(int x, int y, TShiftState shift) = 0;
    virtual void RollMouseMove(int x, int y, TShiftState shift) = 0;
    virtual void RollMouseUp(TShiftState shift) = 0;
    virtual void RollDblClick(int x, int y) = 0;
    // Answers whether the key was the roll's. Every key but Tab stops at the keyboard combo box,
    // which only stands for the roll and never opens or changes.
    virtual bool RollKeyDown(TVclKey key, TShiftState shift) = 0;
    virtual void RollKeyUp(TVclKey key, TShiftState shift) = 0;
    virtual void RollEnter() = 0;
    virtual void RollExit() = 0;
    // The popup menu is asked for at a point of the paint box (right button or menu key).
    virtual void RollContextMenu(int x, int y) = 0;
    // The roll's bitmap, copied to the paint box at (0, 0) by every paint event.
    virtual const QImage& RollBitmap() const = 0;

protected:
    ~TRollInput() = default;
};

// Watches the paint box and the keyboard combo box and calls the roll's handlers. A double click
// reaches the roll as the toolkit delivers it: the double click, then a press marked ssDouble
// (which the roll's ignore-next-press flag swallows). The paint box tracks the mouse, so moves
// without a button update the status bar; while a button is held it keeps receiving moves and the
// release even outside itself (the window-wide mouse capture of a drag).
class TRollEvents : public QObject {
public:
    TRollEvents(QWidget& paintBox, QWidget& keyControl, TRollInput& input);
    ~TRollEvents() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool PaintBoxEvent(QEvent* event);
    bool KeyControlEvent(QEvent* event);

    QWidget& paintBox_;
    QWidget& keyControl_;
    TRollInput& input_;
};
