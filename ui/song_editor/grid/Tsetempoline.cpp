/*
 * Turns the song's tempo map into row labels, one per step, keeping the tempo in force at the
 * step's end. The data pane's Draw paints the base pane, then each label. Each label is clipped to
 * the span from its step up to the next label, or to the song's end for the last one.
 */
#include "ui/song_editor/grid/Tsetempoline.h"

#include <algorithm>

#include "model/Globalvalue.h"
#include "play/Tsongevents.h"
#include "song/Tsong.h"
#include "ui/song_editor/grid/Tsecanvas.h"

std::vector<TSETempoLabel> SETempoLabels(const TSong& song)
{
    std::vector<TSETempoLabel> labels;
    for (const TTempoChange& change : songTempoMap(song)) {
        // Integer division puts every change inside one step on a single label. A later change in
        // the same step overwrites the tempo of the earlier one.
        const int step = change.tick / kTicksPerStep;
        if (!labels.empty() && labels.back().step == step) {
            labels.back().tempo = change.tempo;
        } else {
            labels.push_back({step, change.tempo});
        }
    }
    return labels;
}

std::string SETempoText(int tempo) { return "♩=" + std::to_string(tempo); }

void TSEPaneTempoD::Draw(TSECanvas& canvas)
{
    TSEPane::Draw(canvas);
    const std::vector<TSETempoLabel> labels = SETempoLabels(*song_);
    const int length = grid_->SongLength();
    for (size_t i = 0; i < labels.size(); ++i) {
        const int end = i + 1 < labels.size() ? labels[i + 1].step : length;
        const int left = grid_->XOfStep(labels[i].step);
        // Stops one pixel before the next label's x, and never past the pane's right edge.
        const int right = std::min(grid_->XOfStep(end) - 1, rect.right);
        // A label starting right of the pane ends the loop, since later labels are not drawn.
        if (left > rect.right) break;
        if (right <= rect.left) continue;
        // The clip starts at the pane's left, so a label scrolled partly off has its text cut at
        // the pane edge.
        canvas.SetClip(TSERect{std::max(left, rect.left), rect.top, right, rect.bottom});
        canvas.TextOut(left + 2, rect.top, SETempoText(labels[i].tempo));
    }
    // Resets the clip so that panes drawn afterwards are not clipped.
    canvas.ResetClip();
}

TSELineTempo::TSELineTempo(TSong* song, const TSEGridGeometry* grid)
    : TSETopLine(std::make_unique<TSEPaneTempoT>(song, grid), std::make_unique<TSEPaneTempoD>(song, grid))
{
    kind = kSEKindTempo;
    index = 0;
}
