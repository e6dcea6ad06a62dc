/*
 * Maps song ticks to the grid and drives song play from the song editor. Play builds a play
 * request, hooks Follow in as the source's follow callback, and runs the play window. Follow
 * stores each reported tick in playTick_ and then either scrolls the grid or repaints the line.
 * PaintPlayLine draws from playTick_.
 */
#include "ui/song_editor/Tseplaycmd.h"

#include <QPainter>
#include <algorithm>

#include "play/Tplayrequest.h"
#include "play/Tsongevents.h"
#include "session/Tsongsession.h"
#include "song/Tsong.h"
#include "ui/common/Tcolors.h"
#include "ui/play/Tfrmplayphrase.h"
#include "ui/song_editor/Tseplayowner.h"
#include "ui/song_editor/grid/Tsepanebase.h"

namespace {
const QColor kPlayLineColour(255, 0, 0);
}  // namespace

std::optional<int> SEPlayLineX(const TSEPaneBase& grid, int tick) {
    if (tick < 0) return std::nullopt;
    // For example, tick 50 with 24 ticks per step and a step width of 12 is in step 2 with
    // remainder 2, giving XOfStep(2) + 2 × 12 / 24 = XOfStep(2) + 1.
    const int x = grid.XOfStep(tick / kTicksPerStep) + tick % kTicksPerStep * grid.GetStepWidth() / kTicksPerStep;
    const TSERect area = grid.GetArea();
    // Ticks under the title column, or at or past the right edge, are not shown.
    if (x < area.left + grid.GetTitleWidth() + 1 || x >= area.right) return std::nullopt;
    return x;
}

int SEFirstStepForPlay(const TSEPaneBase& grid, int tick) {
    // A tick already in view keeps the grid where it is, so the grid does not jump while play runs
    // across the screen.
    if (tick < 0 || SEPlayLineX(grid, tick)) return grid.GetFirstStep();
    const int step = tick / kTicksPerStep;
    const int measureStart = grid.MeasureToStep(grid.StepToMeasure(step).measure, 0);
    // Where the measure starts the line lies (measure - first step) steps right of the title.
    const int dataWidth = grid.GetArea().right - (grid.GetArea().left + grid.GetTitleWidth() + 1);
    const int offset = (tick - measureStart * kTicksPerStep) * grid.GetStepWidth() / kTicksPerStep;
    // The tick's pixel distance from the measure start decides. If it fits in the data width, the
    // grid starts at the measure; otherwise it starts at the tick's own step.
    return offset < dataWidth ? measureStart : step;
}

TSEPlayCmd::TSEPlayCmd(TSEPlayOwner& window) : window_(window) {}

void TSEPlayCmd::MitPlayFromStartClick() { Play(0); }

void TSEPlayCmd::MitPlayFromCursorClick() { Play(songBeatStartTick(window_.Session().Song(), window_.Grid().GetCursorStep())); }

void TSEPlayCmd::MitPlayLoopClick() {
    const TSEPaneBase& grid = window_.Grid();
    const auto [first, count] = grid.CoveredMeasures();
    if (count == 0) return;  // the end cell
    // The loop ends at the first tick of the measure after the covered ones.
    PlayLoop(grid.MeasureToStep(first, 0) * kTicksPerStep, grid.MeasureToStep(first + count, 0) * kTicksPerStep);
}

void TSEPlayCmd::PlayLoop(int startTick, int endTick) {
    if (endTick <= startTick) return;
    Play(startTick, endTick);
}

void TSEPlayCmd::Play(int startTick, int loopEnd) {
    if (playTick_ >= 0) return;  // already playing
    TPlayRequest request;
    request.loopEnd = loopEnd;
    TPlaySource source = SongPlaySource(window_.Session(), request);
    // The play source calls this with each play position.
    source.follow = [this](int tick) { Follow(tick); };
    RunPlay(&window_.PlayParent(), window_.Session().Port(), window_.Dialogs(), std::move(source), startTick);
}

void TSEPlayCmd::Follow(int tick) {
    const int previous = playTick_;
    playTick_ = tick;
    TSEPaneBase& grid = window_.Grid();
    const int firstStep = SEFirstStepForPlay(grid, tick);
    // The whole view is redrawn only when the grid must scroll; otherwise only the paint box is
    // repainted, and only when the tick moved.
    if (firstStep != grid.GetFirstStep()) {
        grid.SetFirstStep(firstStep);
        window_.UpdateView();  // draws the grid again and moves the scroll bar with it
    } else if (tick != previous) {
        window_.RepaintPlayLine();
    }
}

void TSEPlayCmd::PaintPlayLine(QPainter& painter) const {
    const std::optional<int> x = SEPlayLineX(window_.Grid(), playTick_);
    if (!x) return;
    const TSERect area = window_.Grid().GetArea();
    painter.setPen(kPlayLineColour);
    // +1 because the grid bitmap lies at (1, 1) in the paint box.
    painter.drawLine(*x + 1, area.top + 1, *x + 1, area.bottom);
}
