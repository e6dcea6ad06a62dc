/*
 * Drives the song grid. It owns the cursor, the range, the metrics and the two line lists, and
 * turns keys, clicks and drags into cursor moves, scrolling and song commands sent through the
 * owner window. BuildLines recreates every line from the song each time: the fixed rows are laid
 * out from the area's top and the track rows below them, numbered on from the fixed rows. Cursor
 * moves clear the range, scroll by whole lines vertically and by whole measures horizontally, and
 * commit any typed digits, which become an arranger or rhythm scene placement. ExtendRange wraps a
 * move so that the anchor survives it.
 */
#include "ui/song_editor/grid/Tsepanebase.h"

#include <algorithm>
#include <optional>

#include "song/Tcmdsong.h"
#include "song/Tsong.h"
#include "ui/song_editor/grid/Tsegridowner.h"
#include "ui/song_editor/grid/Tsescrline.h"
#include "ui/song_editor/grid/Tsetempoline.h"
#include "ui/song_editor/grid/Tsetopline.h"

TSEPaneBase::TSEPaneBase(TSEGridOwner* window, TSong* song)
    : window_(window), song_(song), geometry_(*song, metrics_), topLines_(&metrics_, false), scrollLines_(&metrics_, true),
      caretBackground_(2, 1, QImage::Format_RGB32)
{
}

TSEPaneBase::~TSEPaneBase() = default;

// ---- layout ----

void TSEPaneBase::BuildLines()
{
    // Every line is deleted and rebuilt on each call, so a TSELine pointer taken before the call
    // is no longer valid after it.
    topLines_.Clear();
    topLines_.Append(new TSELineMeasure(song_, &geometry_));
    topLines_.Append(new TSELineTempo(song_, &geometry_));
    topLines_.Append(new TSELineText(song_, &geometry_));
    topLines_.Append(new TSELineScale(song_, &geometry_));
    topLines_.Append(new TSELineChord(song_, &geometry_));
    topLines_.Append(new TSELineSep());
    // The track rows start one row below the separator.
    scrollTop_ = topLines_.Layout(metrics_.area.top, 0) + 1;

    scrollLines_.Clear();
    scrollLines_.Append(new TSELineTrkTtl(0));
    for (int i = 0; i < song_->getSequencerTrackCount(); ++i) {
        scrollLines_.Append(new TSELineSequence(song_, &geometry_, i));
    }
    scrollLines_.Append(new TSELineTrkTtl(1));
    for (int i = 0; i < song_->getArrangerTrackCount(); ++i) {
        scrollLines_.Append(new TSELineArrange(song_, &geometry_, i));
    }
    scrollLines_.Append(new TSELineTrkTtl(2));
    for (int i = 0; i < song_->getRhythmTrackCount(); ++i) {
        scrollLines_.Append(new TSELineRhythm(song_, &geometry_, i));
    }
    // Track lines are numbered on from the last number of the fixed rows.
    scrollLines_.Layout(scrollTop_, topLines_.NextNumber());
}

int TSEPaneBase::ScrollLineCount() const
{
    return scrollLines_.Count();
}

TSELine* TSEPaneBase::FindLine(int kind, int index) const
{
    // The fixed rows are searched first; they are never hidden.
    for (TSELine* l = topLines_.First(); l != nullptr; l = l->Next()) {
        if (l->kind == kind && l->index == index) return l;
    }
    int position = 0;
    for (TSELine* l = scrollLines_.First(); l != nullptr; l = l->Next(), ++position) {
        // Track rows scrolled off the top are not matched, so CursorLine is null while the
        // cursor's row is hidden.
        if (position >= metrics_.firstLine && l->kind == kind && l->index == index) return l;
    }
    return nullptr;
}

TSELine* TSEPaneBase::CursorLine() const
{
    return FindLine(cursor_.kind, cursor_.index);
}

// ---- cursor ----

TSETrackCounts TSEPaneBase::TrackCounts() const
{
    return {song_->getSequencerTrackCount(), song_->getArrangerTrackCount(), song_->getRhythmTrackCount()};
}

void TSEPaneBase::ActivatePaletteForRow()
{
    if (cursor_.kind == kSEKindScale) window_->ActivateScalePaletteKeyIn();
    if (cursor_.kind == kSEKindChord) window_->ActivateChordPaletteKeyIn();
}

void TSEPaneBase::SetCursorRow(int kind)
{
    cursor_.SetRow(kind);
}

void TSEPaneBase::PlaceCursor(int kind, int index, int step)
{
    range_.Clear();
    cursor_.kind = kind;
    cursor_.index = index;
    cursor_.step = step;
    KeepCursorValid();
}

void TSEPaneBase::KeepCursorValid()
{
    cursor_.KeepValid(TrackCounts(), SongLength());
    const int measures = song_->getMeasureCount();
    // The first shown step is moved back to the start of its measure, with the measure capped at
    // the song's measure count.
    const TSEMeasurePos first = StepToMeasure(metrics_.firstStep);
    metrics_.firstStep = MeasureToStep(std::min(first.measure, measures), 0);
    // The lines are built once so ScrollLineCount sees the current track count, and again so the
    // layout uses the clamped firstLine.
    BuildLines();
    metrics_.firstLine = std::clamp(metrics_.firstLine, 0, std::max(ScrollLineCount() - 1, 0));
    BuildLines();
}

void TSEPaneBase::CursorDown()
{
    range_.Clear();
    cursor_.Down(TrackCounts());
    ActivatePaletteForRow();

    BuildLines();
    // Scroll the track rows up until the cursor's row is inside the area; a row taller than the
    // area stops as the first row shown. Before the window has given an area nothing scrolls.
    const TSERect& area = metrics_.area;
    while (area.bottom > area.top) {
        const TSELine* line = CursorLine();
        // Scrolling stops when the cursor is on a fixed row, its row is hidden, or its row already
        // fits above the area's bottom.
        if (line == nullptr || line->Owner() != &scrollLines_ || line->rect.bottom <= area.bottom) break;
        if (scrollLines_.At(metrics_.firstLine) == line) break;
        ++metrics_.firstLine;
        BuildLines();
    }
    CommitDigits();
}

void TSEPaneBase::CursorUp()
{
    range_.Clear();
    cursor_.Up(TrackCounts());
    ActivatePaletteForRow();

    // Moving onto a non-track row scrolls the track rows back to the top.
    if (!TSEGridCursor::IsTrackKind(cursor_.kind)) {
        metrics_.firstLine = 0;
        BuildLines();
    } else {
        BuildLines();
        for (;;) {
            // A hidden row has top -1, above scrollTop.
            const TSELine* line = scrollLines_.First();
            while (line != nullptr && !(line->kind == cursor_.kind && line->index == cursor_.index)) line = line->Next();
            // A hidden row has its top above scrollTop_; scrolling back one line at a time stops
            // once the row is visible, when the row is not found, or when nothing is left to
            // scroll.
            if (line == nullptr || line->rect.top >= scrollTop_ || metrics_.firstLine == 0) break;
            --metrics_.firstLine;
            BuildLines();
        }
    }
    CommitDigits();
}

void TSEPaneBase::CursorRight()
{
    range_.Clear();
    // The cursor can reach SongLength(), the end cell one step past the last step.
    cursor_.step = std::min(cursor_.step + 1, SongLength());
    const TSERect& area = metrics_.area;
    int& firstStep = metrics_.firstStep;
    // The view scrolls a whole measure at a time while the cursor lies right of the area; an area
    // no wider than the title column never scrolls.
    while (area.right > area.left + metrics_.titleWidth && XOfStep(cursor_.step) > area.right) {
        const int previous = firstStep;
        const int next = MeasureToStep(StepToMeasure(firstStep).measure + 1, 0);
        if (next <= firstStep) break;  // already at the last measure
        firstStep = next;
        // If jumping a measure would push the cursor left of the data area, as with a measure
        // wider than the area, the jump is undone and the cursor stays right of the view.
        if (XOfStep(cursor_.step) < area.left + metrics_.titleWidth) {
            firstStep = previous;
            break;
        }
    }
    RepaintAfterHorizontalMove();
}

void TSEPaneBase::CursorLeft()
{
    range_.Clear();
    cursor_.step = std::max(cursor_.step - 1, 0);
    int& firstStep = metrics_.firstStep;
    // The view scrolls back a measure at a time until the cursor is inside the data area or the
    // view reaches step 0.
    while (XOfStep(cursor_.step) < metrics_.area.left + metrics_.titleWidth && firstStep > 0) {
        const TSEMeasurePos holding = StepToMeasure(firstStep);
        firstStep = MeasureToStep(std::max(holding.measure - 1, 0), 0);
    }
    RepaintAfterHorizontalMove();
}

void TSEPaneBase::RepaintAfterHorizontalMove()
{
    CommitDigits();
    window_->RepaintPalettes();
    window_->RepaintTwelveKey();
}

// ---- digits ----

void TSEPaneBase::TypeDigit(int digit)
{
    // Repaints only when the cursor accepted the digit.
    if (cursor_.TypeDigit(digit)) window_->RepaintGrid();
}

void TSEPaneBase::CommitDigits()
{
    cursor_.ResetBlink();
    // TakeDigits empties the pending digits; with none pending, only the blink is reset and
    // nothing is repainted.
    const std::optional<int> value = cursor_.TakeDigits();
    if (!value) return;
    const int index = cursor_.index, step = cursor_.step;
    // Digits are placed only on an existing arranger or rhythm track; on any other row they are
    // dropped.
    const bool onTrack = index >= 0 && index < TrackCount(cursor_.kind);
    if (cursor_.kind == kSEKindArranger && onTrack) {
        const TArrangeScene scene(static_cast<uint8_t>(*value));
        window_->RecordSongCommand(std::make_unique<TCmdArrCngPhr>(song_, index, step, &scene,
                                                                  ArrangePlaceDescription(*value)));
    } else if (cursor_.kind == kSEKindRhythm && onTrack) {
        const TRhythmScene scene(static_cast<uint8_t>(*value));
        window_->RecordSongCommand(std::make_unique<TCmdRhyCngPhr>(song_, index, step, &scene,
                                                                  RhythmPlaceDescription(*value)));
    }
    window_->RepaintGrid();
    window_->RepaintPalettes();
}

void TSEPaneBase::RemoveArrangeSceneAtCursor()
{
    const int index = cursor_.index, step = cursor_.step;
    // Rhythm rows are handled first; a command with a null scene removes the scene at the cursor's
    // step, and an empty step sends no command.
    if (cursor_.kind == kSEKindRhythm && index >= 0 && index < TrackCount(kSEKindRhythm)) {
        if (const TRhythmScene* scene = song_->getRhythmTrack(index)->GetScene(step)) {
            window_->RecordSongCommand(std::make_unique<TCmdRhyCngPhr>(song_, index, step, nullptr,
                                                                      RhythmRemoveDescription(scene->GetPhraseIndex())));
        }
        return;
    }
    if (cursor_.kind != kSEKindArranger || index < 0 || index >= TrackCount(kSEKindArranger)) return;
    const TArrangeScene* scene = song_->getArrangerTrack(index)->GetScene(step);
    if (scene == nullptr) return;
    const int phraseIndex = scene->GetPhraseIndex();
    window_->RecordSongCommand(std::make_unique<TCmdArrCngPhr>(song_, index, step, nullptr,
                                                              ArrangeRemoveDescription(phraseIndex)));
}

void TSEPaneBase::DeleteAtCursor()
{
    cursor_.ResetBlink();
    // Delete first discards pending digits; only when there are none does it remove the scene
    // under the cursor.
    if (!cursor_.ClearDigits()) RemoveArrangeSceneAtCursor();
    window_->RepaintGrid();
}

void TSEPaneBase::BackspaceAtCursor()
{
    // Backspace drops one pending digit; with none pending it acts as Delete.
    if (cursor_.EraseLastDigit()) {
        window_->RepaintGrid();
        return;
    }
    DeleteAtCursor();
}

// ---- mouse ----

void TSEPaneBase::ClickAt(int x, int y)
{
    const TSEHit hit = HitTest(x, y);
    if (hit.result == TSEHitResult::Nothing) return;
    range_.Clear();
    CommitDigits();
    cursor_.kind = hit.kind;
    // Rows that report a negative index are treated as index 0.
    cursor_.index = hit.index < 0 ? 0 : hit.index;
    // A click left of the first shown step puts the cursor on that step; a click past the song's
    // end puts it on the end cell.
    cursor_.step = hit.step < metrics_.firstStep ? metrics_.firstStep : std::min(hit.step, SongLength());
    cursor_.ResetBlink();
    window_->RepaintPalettes();
    window_->RepaintTwelveKey();
}

void TSEPaneBase::DoubleClickAt(int x, int y)
{
    const TSEHit hit = HitTest(x, y);
    if (hit.result != TSEHitResult::Data || hit.kind != kSEKindSequencer) return;
    // Only a sequencer data cell opens a phrase, the one at kSequenceBase plus the track index.
    window_->OpenPhraseAtStep(TSong::kSequenceBase + hit.index, hit.step);
}

// ---- range ----

void TSEPaneBase::ExtendRange(void (TSEPaneBase::*move)())
{
    // A copy is taken because the move clears range_. Begin anchors only when no range is active,
    // so pressing Shift+Right twice keeps the first anchor, and the copy is restored after the
    // move.
    TSEGridRange kept = range_;
    kept.Begin(cursor_);
    (this->*move)();
    range_ = kept;
}

void TSEPaneBase::DragRangeTo(int x, int y)
{
    const TSEHit hit = HitTest(x, y);
    if (hit.result == TSEHitResult::Nothing || hit.result == TSEHitResult::Title) return;
    range_.Begin(cursor_);
    // On the measure row the range takes whole measures over every row; elsewhere the rows it crosses.
    const int kind = range_.AnchorKind() == kSEKindMeasure ? kSEKindMeasure : hit.kind;
    // Rows with no song row, such as the separator, do not take part in a drag.
    if (kind != kSEKindMeasure && !SongRowOf(kind, hit.index)) return;
    if (TSEGridCursor::IsTrackKind(kind) && hit.index < 0) return;
    cursor_.kind = kind;
    cursor_.index = kind == kSEKindMeasure ? 0 : hit.index;
    // Unlike a click, a drag can place the cursor on any step from 0 up to the end cell, including
    // steps left of the view.
    cursor_.step = std::clamp(hit.step, 0, SongLength());
    window_->RepaintGrid();
}

TSongRange TSEPaneBase::SelectedRange() const { return range_.ToSongRange(*song_, cursor_); }

std::pair<int, int> TSEPaneBase::CoveredMeasures() const
{
    const int measures = song_->getMeasureCount();
    const TSongRange range = SelectedRange();
    // Without a range the cursor's step stands for both ends, so the result is the cursor's
    // measure with count 1.
    const int firstStep = range.Empty() ? cursor_.step : range.first;
    const int lastStep = range.Empty() ? cursor_.step : range.End() - 1;
    const int first = StepToMeasure(firstStep).measure;
    // The last measure is capped at the song's last measure, so a range reaching the end cell
    // counts no extra measure.
    const int last = std::min(StepToMeasure(lastStep).measure, measures - 1);
    // A start past the last measure, as with the cursor on the end cell, gives count 0.
    if (first >= measures) return {first, 0};
    return {first, last - first + 1};
}
