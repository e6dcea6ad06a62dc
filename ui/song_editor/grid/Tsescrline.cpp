#include "ui/song_editor/grid/Tsescrline.h"

#include "song/Tsong.h"

namespace {
int16_t IndexOrZero(int index)
{
    return static_cast<int16_t>(index < 0 ? 0 : index);
}
}  // namespace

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
    const int w = metrics != nullptr ? metrics->titleWidth : 0;
    title_->rect = TSERect{rect.left, rect.top, rect.left + w, rect.bottom};
    data_->rect = TSERect{rect.left + w + 1, rect.top, rect.right, rect.bottom};
}

TSELineSequence::TSELineSequence(TSong* song, const TSEGridGeometry* grid, TSequencerTrack* track)
    : TSEScrLine(std::make_unique<TSEPaneSequenceT>(song, grid, track),
                 std::make_unique<TSEPaneSequenceD>(song, grid, track))
{
    kind = kSEKindSequencer;
    index = IndexOrZero(song->indexOfSequencerTrack(track));
}

TSELineArrange::TSELineArrange(TSong* song, const TSEGridGeometry* grid, TArrangerTrack* track)
    : TSEScrLine(std::make_unique<TSEPaneArrangeT>(song, grid, track),
                 std::make_unique<TSEPaneArrangeD>(song, grid, track))
{
    kind = kSEKindArranger;
    index = IndexOrZero(song->indexOfArrangerTrack(track));
}

TSELineRhythm::TSELineRhythm(TSong* song, const TSEGridGeometry* grid, TRhythmTrack* track)
    : TSEScrLine(std::make_unique<TSEPaneRhythmT>(song, grid, track),
                 std::make_unique<TSEPaneRhythmD>(song, grid, track))
{
    kind = kSEKindRhythm;
    index = IndexOrZero(song->indexOfRhythmTrack(track));
}
