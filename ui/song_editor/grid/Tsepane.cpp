/*
 * Draws the grid's panes into a TSECanvas, placing everything through the geometry's step-to-x
 * mapping. The base Draw lays the measure grid from the measure holding the first shown step
 * rightwards. Most data panes call it first, then clip to their rectangle and add their content:
 * texts and scale or chord scenes that each run up to the next entry, sequencer note marks, or
 * arranger and rhythm blocks. Title panes draw fixed headings, or a track's channel, marks and
 * mute and solo boxes. Each Draw resets the canvas clip before it returns.
 */
#include "ui/song_editor/grid/Tsepane.h"

#include <algorithm>
#include <cstdio>
#include <functional>

#include "song/Tsong.h"
#include "ui/common/Tscenetext.h"
#include "ui/song_editor/grid/Tsecanvas.h"

namespace {
// The pane's rectangle with the row of its bottom line, where its lines are drawn.
TSERect LineClip(const TSERect& r)
{
    return TSERect{r.left, r.top, r.right, r.bottom + 1};
}

QString Number(const char* format, int value)
{
    char buffer[16];
    // Sixteen bytes hold any int with its sign and the terminator.
    std::snprintf(buffer, sizeof buffer, format, value);
    return QString::fromLatin1(buffer);
}
}  // namespace

void TSEPane::Draw(TSECanvas& canvas)
{
    const TSong& song = *song_;
    const int count = song.getMeasureCount();
    const int stepWidth = grid_->GetStepWidth();
    canvas.SetClip(LineClip(rect));
    // Starting from the start of the measure that holds the first shown step lets a measure that
    // is partly scrolled off draw from its own left edge, with the clip cutting off what lies left
    // of the pane.
    const TSEMeasurePos first = grid_->StepToMeasure(grid_->GetFirstStep());
    int start = grid_->MeasureToStep(first.measure, 0);
    for (int m = first.measure; m < count; ++m) {
        const int x = grid_->XOfStep(start);
        // Measures are visited in order, so the first one that starts right of the pane ends the
        // loop.
        if (x > rect.right) break;
        const TMeasure measure = song.getMeasure(m);
        const int eighths = measure.getEighths();
        // Quarter-note time puts a beat line every two eighths, any other denominator one every
        // eighth: 3/4 has 6 eighths with lines at 2 and 4, and 6/8 has lines at 1 through 5.
        const int beat = measure.getDenominator() == 4 ? 2 : 1;
        const int end = x + eighths * stepWidth;
        for (int k = beat; k < eighths; k += beat) {
            // The -1 puts the line on the last pixel column of the step before step k.
            const int bx = x + k * stepWidth - 1;
            canvas.Line(bx, rect.top, bx, rect.bottom, kSEGridGrey);
        }
        canvas.Line(x, rect.bottom, end - 1, rect.bottom);
        // The right edge is on end - 1, the last column of the measure's last step.
        canvas.Line(end - 1, rect.bottom, end - 1, rect.top);
        start += eighths;
    }
    canvas.ResetClip();
}

void TSEPaneTopTitle::Draw(TSECanvas& canvas)
{
    // The clip is widened by one column and one row so the edge lines on rect.right and
    // rect.bottom fall inside it.
    canvas.SetClip(LineClip(TSERect{rect.left, rect.top, rect.right + 1, rect.bottom}));
    canvas.TextOut(rect.left + 2, rect.top, QString::fromLatin1(title_));
    canvas.Line(rect.right, rect.top, rect.right, rect.bottom);
    canvas.Line(rect.left, rect.bottom, rect.right, rect.bottom);
    canvas.ResetClip();
}

void TSEPaneMeasureD::Draw(TSECanvas& canvas)
{
    const TSong& song = *song_;
    const int count = song.getMeasureCount();
    // The pane is two line heights tall: the measure number goes in the first row, the signature
    // box and text in the second.
    const int lh = grid_->GetLineHeight();
    const int sw = grid_->GetStepWidth();
    canvas.SetClip(LineClip(rect));
    const TSEMeasurePos first = grid_->StepToMeasure(grid_->GetFirstStep());
    int start = grid_->MeasureToStep(first.measure, 0);
    int m = first.measure;
    // The loop leaves m at count only when every remaining measure was drawn without reaching the
    // pane's right edge.
    for (; m < count; ++m) {
        const int x = grid_->XOfStep(start);
        if (x > rect.right) break;
        const TMeasure measure = song.getMeasure(m);
        const int end = x + measure.getEighths() * sw;
        // Measures are shown counting from 1.
        canvas.TextOut(x + 2, rect.top, Number("%d", m + 1));
        char signature[16];
        std::snprintf(signature, sizeof signature, "%d / %d", measure.getNumerator(), measure.getDenominator());
        canvas.TextOut(x + sw + 4, rect.top + lh + 2, QString::fromLatin1(signature));
        // The box is one step wide, inset by 2 pixels inside the second row.
        const TSERect box{x + 2, rect.top + lh + 2, x + sw - 2, rect.top + 2 * lh - 2};
        canvas.FillRect(box, clWhite);
        canvas.FrameRect(box);
        // A right-pointing triangle inside the box.
        const QPoint triangle[3] = {QPoint(box.left + 2, box.top + 2),
                                    QPoint(box.right - 3, (box.top + box.bottom) / 2),
                                    QPoint(box.left + 2, box.bottom - 3)};
        canvas.Painter().setPen(Qt::black);
        canvas.Painter().setBrush(Qt::black);
        canvas.Painter().drawPolygon(triangle, 3);
        // The brush is cleared again so the black fill does not carry into later drawing through
        // the painter.
        canvas.Painter().setBrush(Qt::NoBrush);
        canvas.Line(x, rect.top + lh, end - 1, rect.top + lh);
        canvas.Line(x, rect.bottom, end - 1, rect.bottom);
        canvas.Line(end - 1, rect.bottom, end - 1, rect.top);
        start += measure.getEighths();
    }
    // The "*" end cell, one step wide, follows the last measure, and only when the loop ran past
    // every measure.
    if (m == count) {
        const int x = grid_->XOfStep(start);
        if (x <= rect.right) {
            canvas.TextOut(x + 2, rect.top, QStringLiteral("*"));
            canvas.Line(x, rect.bottom, x + sw - 1, rect.bottom);
            canvas.Line(x + sw - 1, rect.bottom, x + sw - 1, rect.top);
        }
    }
    canvas.ResetClip();
}

namespace {
// Text from x, cut at `right` (and at the pane's edges); the clip is the pane's afterwards.
void ClippedText(TSECanvas& canvas, const TSERect& rect, int x, int right, int y, const std::string& text)
{
    // The clip is the overlap of x..right with the pane, so text never spills into the next
    // entry's cell or out of the pane.
    canvas.SetClip(TSERect{std::max(x, rect.left), rect.top, std::min(right, rect.right), rect.bottom});
    canvas.TextOut(x, y, text);
    canvas.SetClip(rect);
}

// The step of the next entry after `step` that `has` finds before `length`, else `length`.
template <class Has>
int NextStep(int step, int length, Has has)
{
    // A linear scan forward: with entries at steps 4 and 10, NextStep(4, ...) gives 10, and with
    // no later entry it gives `length`.
    for (int s = step + 1; s < length; ++s) {
        if (has(s)) return s;
    }
    return length;
}

// Calls `draw`(step, x) for every step from 16 before the first shown up to the song's end whose x
// is not right of the pane.
template <class F>
void ForStepsFromEarly(const TSEGridGeometry& base, const TSERect& rect, F draw)
{
    const int length = base.SongLength();
    // Starting 16 steps before the first shown step lets an entry placed just left of the view
    // still draw the part of its text that reaches into it; an entry further left is not drawn.
    for (int s = std::max(base.GetFirstStep() - 16, 0); s < length; ++s) {
        const int x = base.XOfStep(s);
        if (x > rect.right) break;
        draw(s, x);
    }
}
}  // namespace

void TSEPaneTextD::Draw(TSECanvas& canvas)
{
    TSEPane::Draw(canvas);
    canvas.SetClip(rect);
    ForStepsFromEarly(*grid_, rect, [&](int s, int x) {
        const auto text = song_->getText(s);
        if (!text) return;
        const int next = NextStep(s, grid_->SongLength(), [this](int k) { return song_->getText(k).has_value(); });
        // The text starts one pixel into its step and is cut one pixel before the next entry's
        // step, or at the song's end for the last entry.
        ClippedText(canvas, rect, x + 1, grid_->XOfStep(next) - 1, rect.top, *text);
    });
    canvas.ResetClip();
}

void TSEPaneScaleD::Draw(TSECanvas& canvas)
{
    TSEPane::Draw(canvas);
    canvas.SetClip(rect);
    const TScaleProgress& progress = song_->getScaleProgress();
    ForStepsFromEarly(*grid_, rect, [&](int s, int x) {
        const TScaleScene* scene = progress.getSceneAt(s);
        if (scene == nullptr) return;
        const int next = NextStep(s, grid_->SongLength(), [&](int k) { return progress.getSceneAt(k) != nullptr; });
        ClippedText(canvas, rect, x + 2, grid_->XOfStep(next) - 1, rect.top, ScaleSceneText(*scene, grid_->Metrics().spellInKey));
    });
    canvas.ResetClip();
}

void TSEPaneChordD::Draw(TSECanvas& canvas)
{
    TSEPane::Draw(canvas);
    canvas.SetClip(rect);
    const TChordProgress& progress = song_->getChordProgress();
    ForStepsFromEarly(*grid_, rect, [&](int s, int x) {
        const TChordScene* scene = progress.getSceneAt(s);
        if (scene == nullptr) return;
        const int next = NextStep(s, grid_->SongLength(), [&](int k) { return progress.getSceneAt(k) != nullptr; });
        // A chord's text depends on the scale in force at its own step.
        ClippedText(canvas, rect, x + 2, grid_->XOfStep(next) - 1, rect.top,
                    ChordSceneText(*scene, song_->getScaleInForce(s), grid_->Metrics().spellInKey));
    });
    canvas.ResetClip();
}

std::string TSEPaneTrk::GetTrackName() const
{
    return track_ != nullptr ? track_->GetName() : std::string();
}

void TSEPaneTrkT::Draw(TSECanvas& canvas)
{
    const int w = grid_->GetTitleWidth();
    const int l = rect.left;
    canvas.SetClip(LineClip(TSERect{rect.left, rect.top, rect.right + 1, rect.bottom}));
    // The channel box and the two mark boxes, each 18 pixels wide, end at the title column's right
    // edge.
    const int boxes[3] = {l + w - 54, l + w - 36, l + w - 18};
    for (const int b : boxes) canvas.Line(b, rect.top, b, rect.bottom);
    if (track_ != nullptr) {
        // The channel is zero-padded to two digits, so 3 shows as "03".
        canvas.TextOut(boxes[0] + 2, rect.top + 2, Number("%02d", track_->GetChannel()));
        if (track_->GetFirstMark()) canvas.TextOut(boxes[1] + 4, rect.top + 2, QStringLiteral("v"));
        if (track_->GetSecondMark()) canvas.TextOut(boxes[2] + 4, rect.top + 2, QStringLiteral("v"));
        // Drawn only with a track, because the listen boxes read the track's mute and solo.
        DrawListenBoxes(canvas);
    }
    canvas.Line(rect.right, rect.top, rect.right, rect.bottom);
    canvas.Line(rect.left, rect.bottom, rect.right, rect.bottom);
    // The name is clipped one pixel left of where the listen boxes begin, so a long name never
    // covers them.
    canvas.SetClip(TSERect{l, rect.top, l + w - kSEListenBoxes - 1, rect.bottom});
    canvas.TextOut(l + 2, rect.top + 2, GetTrackName());
    canvas.ResetClip();
}

void TSEPaneTrkT::DrawListenBoxes(TSECanvas& canvas)
{
    // Filled while on: mute in grey, solo in yellow.
    const int left = rect.left + grid_->GetTitleWidth() - kSEListenBoxes;
    const struct {
        bool on;
        const char* letter;
        TColor colour;
    } boxes[2] = {{track_->GetMute(), "M", 0x00A0A0A0}, {track_->GetSolo(), "S", 0x0000E0FF}};
    for (int i = 0; i < 2; ++i) {
        // Box i starts one pixel past left + i box widths; the two boxes sit side by side.
        const int x = left + i * kSEListenBoxWidth + 1;
        const TSERect box{x, rect.top + 2, x + kSEListenBoxWidth - 1, rect.bottom - 1};
        canvas.FillRect(box, boxes[i].on ? boxes[i].colour : clWhite);
        canvas.FrameRect(box);
        canvas.TextOut(x + 2, rect.top + 1, QString::fromLatin1(boxes[i].letter));
    }
}

void TSEPaneSequenceD::Draw(TSECanvas& canvas)
{
    TSEPane::Draw(canvas);
    const auto* track = dynamic_cast<const TSequencerTrack*>(track_);
    if (track == nullptr || track->GetPhrase() == nullptr) return;
    const int sw = grid_->GetStepWidth();
    canvas.SetClip(rect);
    int previous = -1;
    for (const TNote& note : track->GetPhrase()->GetNoteTrack()) {
        // Notes map to steps by integer division. Notes on the same step draw a single mark, and
        // both that check and the break at the right edge rely on the notes coming in position
        // order.
        const int step = note.position / kTicksPerStep;
        if (step == previous) continue;
        previous = step;
        const int x = grid_->XOfStep(step);
        if (x > rect.right) break;
        // Notes left of the pane are skipped but the loop goes on.
        if (x >= rect.left) canvas.FrameRect(TSERect{x + 2, rect.top + 3, x + sw - 3, rect.bottom - 2});
    }
    canvas.ResetClip();
}

namespace {
void DrawBlocks(TSECanvas& canvas, const TSEGridGeometry& base, const TSERect& rect, const std::vector<TSEBlock>& blocks,
                const std::function<TSEBlockStyle(int)>& styleOf)
{
    const int sw = base.GetStepWidth();
    // Steps left of this one are not in the pane at all.
    const int firstShown = base.GetFirstStep() - 1;
    for (const TSEBlock& b : blocks) {
        // The break relies on the blocks coming in start order.
        if (base.XOfStep(b.start) > rect.right) break;
        const TSEBlockStyle style = styleOf(b.phraseIndex);
        // The fill runs from the later of the block's start and firstShown up to end, end not
        // included: a block over steps 3 to 7 with the first shown step 5 fills steps 4, 5 and 6.
        for (int s = std::max(b.start, firstShown); s < b.end; ++s) {
            const int x = base.XOfStep(s);
            if (x > rect.right) break;
            canvas.FillRect(TSERect{x, rect.top + 1, x + sw - 1, rect.bottom}, style.colour);
        }
        // The label ends where the next scene's block begins.
        ClippedText(canvas, rect, base.XOfStep(b.start), base.XOfStep(b.end) - 1, rect.top + 2, style.text);
    }
    // The clip is left at the pane's rectangle; the calling Draw then resets it.
    canvas.SetClip(rect);
}
}  // namespace

void TSEPaneArrangeD::Draw(TSECanvas& canvas)
{
    TSEPane::Draw(canvas);
    const auto* track = dynamic_cast<const TArrangerTrack*>(track_);
    if (track == nullptr) return;
    canvas.SetClip(rect);
    // The style is looked up by each block's phrase index.
    DrawBlocks(canvas, *grid_, rect, grid_->ArrangeBlocks(*track), [this](int p) { return grid_->ArrangeBlockStyle(p); });
    canvas.ResetClip();
}

void TSEPaneRhythmD::Draw(TSECanvas& canvas)
{
    TSEPane::Draw(canvas);
    const auto* track = dynamic_cast<const TRhythmTrack*>(track_);
    if (track == nullptr) return;
    canvas.SetClip(rect);
    DrawBlocks(canvas, *grid_, rect, grid_->RhythmBlocks(*track), [this](int p) { return grid_->RhythmBlockStyle(p); });
    canvas.ResetClip();
}
