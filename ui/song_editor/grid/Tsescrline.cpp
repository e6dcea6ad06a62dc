/*
 * Builds and lays out the scrolling track rows. Each kind's constructor fetches one track of that
 * kind from the song by index and gives it to both a title pane and a data pane. It then stamps
 * the row's kind and index, which the grid uses to find the row again. PlacePanes splits the row's
 * rect at the title width, and Draw paints the title pane, then the data pane.
 */
#include "ui/song_editor/grid/Tsescrline.h"

#include "song/Tsong.h"

TSEScrLine::TSEScrLine(std::unique_ptr<TSEPaneTrk> title, std::unique_ptr<TSEPaneTrk> data)
    : title_(std::move(title)), data_(std::move(data))
{
}

void TSEScrLine::Draw(TSECanvas& canvas)
{
    title_->Draw(canvas);
    data_->Draw(canvas);
}

void TSEScrLine::PlacePanes()
{
    const TSEGridMetrics* metrics = Metrics();
    // Without metrics the title gets zero width and the data pane starts one pixel right of the
    // row's left.
    const int w = metrics != nullptr ? metrics->titleWidth : 0;
    title_->rect = TSERect{rect.left, rect.top, rect.left + w, rect.bottom};
    // One pixel is left between the panes: with left 0 and titleWidth 80, the title spans 0..80
    // and the data 81..right.
    data_->rect = TSERect{rect.left + w + 1, rect.top, rect.right, rect.bottom};
}

// The same track index is looked up once for each pane, so both panes show one track.
TSELineSequence::TSELineSequence(TSong* song, const TSEGridGeometry* grid, int trackIndex)
    : TSEScrLine(std::make_unique<TSEPaneSequenceT>(song, grid, song->getSequencerTrack(trackIndex)),
                 std::make_unique<TSEPaneSequenceD>(song, grid, song->getSequencerTrack(trackIndex)))
{
    kind = kSEKindSequencer;
    // The index is narrowed to int16_t; it is the same number the song was asked for.
    index = static_cast<int16_t>(trackIndex);
}

TSELineArrange::TSELineArrange(TSong* song, const TSEGridGeometry* grid, int trackIndex)
    : TSEScrLine(std::make_unique<TSEPaneArrangeT>(song, grid, song->getArrangerTrack(trackIndex)),
                 std::make_unique<TSEPaneArrangeD>(song, grid, song->getArrangerTrack(trackIndex)))
{
    kind = kSEKindArranger;
    index = static_cast<int16_t>(trackIndex);
}

TSELineRhythm::TSELineRhythm(TSong* song, const TSEGridGeometry* grid, int trackIndex)
    : TSEScrLine(std::make_unique<TSEPaneRhythmT>(song, grid, song->getRhythmTrack(trackIndex)),
                 std::make_unique<TSEPaneRhythmD>(song, grid, song->getRhythmTrack(trackIndex)))
{
    kind = kSEKindRhythm;
    index = static_cast<int16_t>(trackIndex);
}
