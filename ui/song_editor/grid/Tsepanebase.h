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
// Everything except Draw and BlinkTick is plain arithmetic on the song and needs no widget: the
// metrics (Tsegridmetrics.h), the geometry with the hit test (Tsegridgeometry.*) and the cursor with
// digit entry (Tsegridcursor.*) are units of their own; this class holds them and delegates.
#include <QImage>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ui/song_editor/grid/Tsecanvas.h"
#include "ui/song_editor/grid/Tsegridcursor.h"
#include "ui/song_editor/grid/Tsegridgeometry.h"
#include "ui/song_editor/grid/Tsegridmetrics.h"
#include "ui/song_editor/grid/Tsegridrange.h"
#include "ui/song_editor/grid/Tseline.h"

class TArrangerTrack;
class TRhythmTrack;
class TSEGridOwner;
class TSong;

class TSEPaneBase {
public:
    static constexpr int kDigitTimeoutTicks = TSEGridCursor::kDigitTimeoutTicks;
    static constexpr int kBlinkTicks = TSEGridCursor::kBlinkTicks;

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
    TSEHit HitTest(int x, int y) const { return geometry_.HitTest(topLines_, scrollLines_, x, y); }
    void ClickAt(int x, int y);
    void DoubleClickAt(int x, int y);
    void SetCursorRow(int kind);
    // Puts the cursor on a row, a track index and a step, then keeps it valid as below.
    void PlaceCursor(int kind, int index, int step);
    // After the song's shape changed: the cursor's step at most the song's length, its track one
    // that exists (the group's last, else the chord row), the first step a measure's start (or the
    // song's end, as far as the wheel scrolls) and the first line one that exists. Rebuilds the lines.
    void KeepCursorValid();

    TSEMeasurePos StepToMeasure(int step) const { return geometry_.StepToMeasure(step); }
    int MeasureToStep(int measure, int offset) const { return geometry_.MeasureToStep(measure, offset); }
    int StepX(int measure, int offset) const { return geometry_.StepX(measure, offset); }
    // The x of a step: (step - firstStep) x stepWidth + titleWidth + 1.
    int XOfStep(int step) const { return geometry_.XOfStep(step); }
    int ScrollLineCount() const;

    // The song's length in steps (its measures').
    int SongLength() const { return geometry_.SongLength(); }
    const TSEGridGeometry& Geometry() const { return geometry_; }
    const TSEGridMetrics& Metrics() const { return metrics_; }
    const TSEGridCursor& Cursor() const { return cursor_; }

    // The line the cursor is on, or none (a row that no line shows, or one hidden by scrolling).
    TSELine* CursorLine() const;
    // The line of a kind and index among the fixed lines and the visible scroll lines, or none.
    TSELine* FindLine(int kind, int index) const;
    // The texts the last Draw wrote (bitmap coordinates).
    const std::vector<TSECanvas::TWrittenText>& WrittenTexts() const { return textCache_.written; }
    // The caret rectangle of the last Draw, in bitmap coordinates.
    TSERect CaretRect() const { return caretRect_; }

    // The scene blocks of a track and their styles (TSEGridGeometry).
    std::vector<TSEBlock> ArrangeBlocks(const TArrangerTrack& track) const { return geometry_.ArrangeBlocks(track); }
    std::vector<TSEBlock> RhythmBlocks(const TRhythmTrack& track) const { return geometry_.RhythmBlocks(track); }
    TSEBlockStyle ArrangeBlockStyle(int phraseIndex) const { return geometry_.ArrangeBlockStyle(phraseIndex); }
    TSEBlockStyle RhythmBlockStyle(int phraseIndex) const { return geometry_.RhythmBlockStyle(phraseIndex); }

    TSong* Song() const { return song_; }
    TSEGridOwner* Window() const { return window_; }
    TSELines& TopLines() { return topLines_; }
    TSELines& ScrollLines() { return scrollLines_; }
    const TSELines& TopLines() const { return topLines_; }
    const TSELines& ScrollLines() const { return scrollLines_; }

    TSERect GetArea() const { return metrics_.area; }
    void SetArea(const TSERect& area) { metrics_.area = area; }
    int GetTitleWidth() const { return metrics_.titleWidth; }
    int GetLineHeight() const { return metrics_.lineHeight; }
    int GetStepWidth() const { return metrics_.stepWidth; }
    int GetFirstStep() const { return metrics_.firstStep; }
    void SetFirstStep(int step) { metrics_.firstStep = step < 0 ? 0 : step; }
    int GetFirstLine() const { return metrics_.firstLine; }
    void SetFirstLine(int line) { metrics_.firstLine = line < 0 ? 0 : line; }
    bool GetSpellInKey() const { return metrics_.spellInKey; }
    void SetSpellInKey(bool on) { metrics_.spellInKey = on; }
    int GetScrollTop() const { return scrollTop_; }
    int GetCursorStep() const { return cursor_.step; }
    int GetCursorKind() const { return cursor_.kind; }
    int GetCursorIndex() const { return cursor_.index; }
    bool GetCaretHidden() const { return cursor_.caretHidden; }
    int GetBlinkCountdown() const { return cursor_.blinkCountdown; }
    bool GetCaretEnabled() const { return cursor_.caretEnabled; }
    void SetCaretEnabled(bool enabled) { cursor_.caretEnabled = enabled; }
    int GetDigitTimeout() const { return cursor_.DigitTimeout(); }
    const std::string& GetDigits() const { return cursor_.Digits(); }

    // The range (Tsegridrange.h): plain cursor moves and clicks clear it. ExtendRange runs one of
    // the cursor moves keeping the range (started at the cursor when there is none); DragRangeTo
    // moves the cursor to the cell under the mouse, the range's anchor where the drag began.
    const TSEGridRange& Range() const { return range_; }
    void ClearRange() { range_.Clear(); }
    void ExtendRange(void (TSEPaneBase::*move)());
    void DragRangeTo(int x, int y);
    // The range on the song's rows and steps; empty when there is none.
    TSongRange SelectedRange() const;
    // The whole measures covering the range, the cursor's measure when there is none (first,
    // count); count 0 on the end cell.
    std::pair<int, int> CoveredMeasures() const;

private:
    TSETrackCounts TrackCounts() const;
    int TrackCount(int kind) const { return TSEGridCursor::TrackCount(TrackCounts(), kind); }
    void ActivatePaletteForRow();
    void DrawRange(TSECanvas& canvas) const;
    void RepaintAfterHorizontalMove();
    void RemoveArrangeSceneAtCursor();

    TSEGridOwner* window_;  // not owned
    TSong* song_;           // not owned
    TSEGridMetrics metrics_;
    TSEGridGeometry geometry_;
    TSEGridCursor cursor_;
    TSEGridRange range_;
    TSELines topLines_;
    TSELines scrollLines_;
    int scrollTop_ = 0;
    QImage caretBackground_;
    TSERect caretRect_;
    TSECanvas::TTextCache textCache_;
};
