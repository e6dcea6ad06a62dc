#pragma once
// The song grid: the measure, text, scale and chord rows, a separator and the three groups of track
// rows, drawn into the song editor's off-screen bitmap, with a keyboard cursor (a row and a step)
// that the arrow keys and the mouse move and on which typed digits place arranger and rhythm scenes.
//
// How the window uses it:
//  - construct it on the owner (TSEGridOwner, usually the window) and the song;
//  - on resize: SetArea(0, 0, bitmap width, bitmap height), then BuildLines;
//  - on paint: BuildLines, Draw(bitmap), copy the bitmap to the paint box at (1, 1);
//  - every 100 ms: BlinkTick(bitmap);
//  - keys: CursorUp/Down/Left/Right, TypeDigit, CommitDigits (Enter), DeleteAtCursor,
//    BackspaceAtCursor; mouse: ClickAt, DoubleClickAt (paint-box coordinates);
//  - scroll bars: SetFirstStep(MeasureToStep(position, 0)), SetFirstLine(position); the ranges are
//    the song's measure count and ScrollLineCount() - 1.
// Everything except Draw and BlinkTick is plain arithmetic on the song and needs no widget.
#include <QImage>
#include <memory>
#include <string>
#include <vector>

#include "ui/song_editor/Tsecanvas.h"
#include "ui/song_editor/Tseline.h"

class TArrangerTrack;
class TRhythmTrack;
class TSEGridOwner;
class TSong;

// A step as measure and offset inside it.
struct TSEMeasurePos {
    int measure = 0;
    int offset = 0;
    bool operator==(const TSEMeasurePos&) const = default;
};

// What lies under a point of the paint box.
enum class TSEHitResult : int {
    Nothing = 1,       // no line, or the separator
    MeasureBox = 2,    // the box of the measure that holds the step
    GroupTitle = 3,    // a group title line
    Title = 4,         // the title column (a track's name)
    ChannelBox = 5,    // a track's "Ch" box
    FirstMark = 6,     // a track's "Ac" box
    SecondMark = 7,    // a track's "Sl" box
    Data = 8,          // a step cell of the data area
    Beyond = 9,        // the data area right of the song's end
};

struct TSEHit {
    TSEHitResult result = TSEHitResult::Nothing;
    int kind = 0;     // of the line hit
    int index = -1;   // of the line hit (-1 for a group title)
    int step = 0;     // (x - titleWidth) / stepWidth + firstStep
};

// Text and fill colour of a scene block.
struct TSEBlockStyle {
    std::string text;
    TColor colour = clWhite;
};

// A run of steps [start, end) that shows one scene's phrase index.
struct TSEBlock {
    int start = 0, end = 0;
    int phraseIndex = 0;
    bool operator==(const TSEBlock&) const = default;
};

class TSEPaneBase {
public:
    static constexpr int kDigitTimeoutTicks = 20;  // 2 seconds of 100 ms ticks
    static constexpr int kBlinkTicks = 10;

    TSEPaneBase(TSEGridOwner* window, TSong* song);
    ~TSEPaneBase();
    TSEPaneBase(const TSEPaneBase&) = delete;
    TSEPaneBase& operator=(const TSEPaneBase&) = delete;

    // Rebuilds the fixed and the scrolling lines from the song and lays them out in `area`.
    void BuildLines();
    // Paints the whole grid into the bitmap (sized to the area), then the pending digits and the
    // caret, saving the pixels under the caret first.
    void Draw(QImage& bitmap);

    // Cursor and input.
    // Every 100 ms: the caret's blink phase (drawn into the bitmap, or its saved background put back,
    // then the owner repaints that rectangle) and the digit timeout.
    void BlinkTick(QImage& bitmap);
    void CursorUp();
    void CursorDown();
    void CursorLeft();
    void CursorRight();
    // Digits 0..9: remembered on arranger and rhythm rows (the last two count); every row restarts
    // the 2-second timeout.
    void TypeDigit(int digit);
    // Places the pending number on the cursor's arranger or rhythm row and forgets the digits.
    void CommitDigits();
    void DeleteAtCursor();
    void BackspaceAtCursor();
    TSEHit HitTest(int x, int y) const;
    void ClickAt(int x, int y);
    void DoubleClickAt(int x, int y);
    void SetCursorRow(int kind);
    // Puts the cursor on a row, a track index and a step, then keeps it valid as below.
    void PlaceCursor(int kind, int index, int step);
    // After the song's shape changed: the cursor's step at most the song's length, its track one
    // that exists (the group's last, else the chord row), the first step a measure's start (or the
    // song's end, as far as the wheel scrolls) and the first line one that exists. Rebuilds the lines.
    void KeepCursorValid();

    TSEMeasurePos StepToMeasure(int step) const;
    int MeasureToStep(int measure, int offset) const;
    int StepX(int measure, int offset) const;
    // The x of a step: (step - firstStep) x stepWidth + titleWidth + 1.
    int XOfStep(int step) const;
    int ScrollLineCount() const;

    // The song's length in steps (its measures').
    int SongLength() const;

    // The line the cursor is on, or none (a row that no line shows, or one hidden by scrolling).
    TSELine* CursorLine() const;
    // The line of a kind and index among the fixed lines and the visible scroll lines, or none.
    TSELine* FindLine(int kind, int index) const;
    // The caret rectangle of the last Draw, in bitmap coordinates.
    TSERect CaretRect() const { return caretRect_; }

    // Blocks of an arranger or rhythm track from step s0 = max(firstStep - 16, 0) to the end of
    // the song: each from its scene to the next. The first one starts at s0 - 1 with the last scene
    // placed before s0, or with the end marker (drawn white) when there is none; a track without
    // any scene up to the song's end has no blocks.
    std::vector<TSEBlock> ArrangeBlocks(const TArrangerTrack& track) const;
    std::vector<TSEBlock> RhythmBlocks(const TRhythmTrack& track) const;
    TSEBlockStyle ArrangeBlockStyle(int phraseIndex) const;
    TSEBlockStyle RhythmBlockStyle(int phraseIndex) const;

    TSong* Song() const { return song_; }
    TSEGridOwner* Window() const { return window_; }
    TSELines& TopLines() { return topLines_; }
    TSELines& ScrollLines() { return scrollLines_; }
    const TSELines& TopLines() const { return topLines_; }
    const TSELines& ScrollLines() const { return scrollLines_; }

    TSERect GetArea() const { return area_; }
    void SetArea(const TSERect& area) { area_ = area; }
    int GetTitleWidth() const { return titleWidth_; }
    int GetLineHeight() const { return lineHeight_; }
    int GetStepWidth() const { return stepWidth_; }
    int GetFirstStep() const { return firstStep_; }
    void SetFirstStep(int step) { firstStep_ = step < 0 ? 0 : step; }
    int GetFirstLine() const { return firstLine_; }
    void SetFirstLine(int line) { firstLine_ = line < 0 ? 0 : line; }
    int GetScrollTop() const { return scrollTop_; }
    int GetCursorStep() const { return cursorStep_; }
    int GetCursorKind() const { return cursorKind_; }
    int GetCursorIndex() const { return cursorIndex_; }
    bool GetCaretHidden() const { return caretHidden_; }
    int GetBlinkCountdown() const { return blinkCountdown_; }
    bool GetCaretEnabled() const { return caretEnabled_; }
    void SetCaretEnabled(bool enabled) { caretEnabled_ = enabled; }
    int GetDigitTimeout() const { return digitTimeout_; }
    const std::string& GetDigits() const { return digits_; }

private:
    void ResetBlink();
    bool IsTrackKind(int kind) const { return kind >= kSEKindSequencer && kind <= kSEKindRhythm; }
    int TrackCount(int kind) const;
    void ActivatePaletteForRow();
    void RepaintAfterHorizontalMove();
    void RemoveArrangeSceneAtCursor();

    TSEGridOwner* window_;  // not owned
    TSong* song_;           // not owned
    TSELines topLines_;
    TSELines scrollLines_;
    TSERect area_;
    int titleWidth_ = 160;
    int lineHeight_ = 16;
    int stepWidth_ = 16;
    int firstStep_ = 0;
    int firstLine_ = 0;
    int scrollTop_ = 0;
    int cursorStep_ = 0;
    int cursorKind_ = kSEKindMeasure;
    int cursorIndex_ = 0;
    bool caretHidden_ = false;
    int blinkCountdown_ = kBlinkTicks;
    bool caretEnabled_ = true;
    int digitTimeout_ = 0;
    std::string digits_;
    QImage caretBackground_;
    TSERect caretRect_;
    TSECanvas::TTextCache textCache_;
};
