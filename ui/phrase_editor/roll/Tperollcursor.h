#pragma once
// The key cursor's state in both rolls, as plain numbers: its blink, the countdown of a pending
// keyboard edit, and the flag that swallows the press after a double click.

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
