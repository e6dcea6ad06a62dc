#pragma once
// What the piano roll and the control-change roll have in common: the blinking key cursor, the
// countdown of a pending keyboard edit, horizontal auto-scroll during a drag, keeping the key
// cursor in view, the ignore-next-press flag after a double click, the question about elements
// that left the roll, the clipboard texts, the status panels and mouse pointers, and the event
// plumbing that turns the paint box's and the keyboard combo box's Qt events into the toolkit's
// handlers (mouse down, move, up, double click, key down and up, enter and exit, paint).
#include <QObject>
#include <optional>
#include <string>
#include <vector>

#include "ui/common/Tvclkeys.h"

class QImage;
class QWidget;
class TDialogs;
class TPEOwner;

// Both rolls leave this many pixels for their header column; the first tick shown starts here.
inline constexpr int kRollLeft = 128;
// Pixels between the roll's left edge and where time starts for tick `tick`, scroll in eighths.
constexpr int RollTickToX(long long tick, int scroll, int hzoom) {
    return static_cast<int>(kRollLeft + hzoom * (tick - 24LL * scroll));
}

// The key cursor blinks one second on, one second off at Timer1's 100 ms.
class TRollBlink {
public:
    static constexpr int kSteps = 10;

    bool Visible() const { return visible_; }
    // Visible now, for a full period.
    void Show() {
        visible_ = true;
        countdown_ = kSteps;
    }
    // One timer step. Answers true when the phase flipped (the roll repaints). While the cursor is
    // disabled the phase stays hidden.
    bool Step(bool cursorEnabled);
    int Countdown() const { return countdown_; }

private:
    bool visible_ = true;
    int countdown_ = kSteps;
};

// The countdown of a pending keyboard edit: the edit commits itself 20 timer steps (2 seconds)
// after its last change. It is pending while the countdown runs.
class TRollKeyEditCountdown {
public:
    static constexpr int kSteps = 20;

    bool Pending() const { return countdown_ > 0; }
    void Restart() { countdown_ = kSteps; }
    void Clear() { countdown_ = 0; }
    int Countdown() const { return countdown_; }
    // One timer step: answers true when the edit is due now (the caller commits it, which clears
    // the countdown). Never due while held.
    bool Step();

    // While alive the countdown stands still: the question about elements that left the roll runs
    // a modal loop in which Timer1 goes on firing.
    class THold {
    public:
        explicit THold(TRollKeyEditCountdown& countdown) : countdown_(countdown), was_(countdown.held_) {
            countdown_.held_ = true;
        }
        ~THold() { countdown_.held_ = was_; }
        THold(const THold&) = delete;
        THold& operator=(const THold&) = delete;

    private:
        TRollKeyEditCountdown& countdown_;
        bool was_;
    };

private:
    int countdown_ = 0;
    bool held_ = false;
};

// Horizontal auto-scroll while a drag holds the mouse left of the note area or right of the paint
// box: one eighth every second timer step.
class TRollAutoScroll {
public:
    explicit TRollAutoScroll(int delay = 0) : delay_(delay) {}
    void Reset(int delay) { delay_ = delay; }
    // The eighths to scroll now: -1, 0 or +1. `maxScroll` is the scroll bar's maximum.
    int Step(int mouseX, int paintWidth, int scroll, int maxScroll);
    int Delay() const { return delay_; }

private:
    int delay_;
};

// The scroll position (eighths) that keeps `tick` in view: unchanged when the tick lies within
// the whole columns shown, else the column of the tick becomes the last whole one (or the first,
// for a tick before the scroll position).
int ScrollToShowTick(int tick, int scroll, int paintWidth, int hzoom);

// Set by a double click, so that the press the toolkit sends after it is ignored.
class TRollIgnorePress {
public:
    void Set() { set_ = true; }
    void Clear() { set_ = false; }
    // Answers whether the press is to be ignored, and clears the flag.
    bool Consume() {
        const bool was = set_;
        set_ = false;
        return was;
    }
    bool IsSet() const { return set_; }

private:
    bool set_ = false;
};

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
