#include "ui/song_editor/Tsescrline.h"

#include "song/Tsong.h"
#include "ui/song_editor/Tsepanebase.h"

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
    const TSEPaneBase* base = Base();
    const int w = base != nullptr ? base->GetTitleWidth() : 0;
    title_->rect = TSERect{rect.left, rect.top, rect.left + w, rect.bottom};
    data_->rect = TSERect{rect.left + w + 1, rect.top, rect.right, rect.bottom};
}

TSELineSequence::TSELineSequence(TSong* song, TSEPaneBase* base, TSequencerTrack* track)
    : TSEScrLine(std::make_unique<TSEPaneSequenceT>(song, base, track),
                 std::make_unique<TSEPaneSequenceD>(song, base, track))
{
    kind = kSEKindSequencer;
    index = IndexOrZero(song->indexOfSequencerTrack(track));
}

TSELineArrange::TSELineArrange(TSong* song, TSEPaneBase* base, TArrangerTrack* track)
    : TSEScrLine(std::make_unique<TSEPaneArrangeT>(song, base, track),
                 std::make_unique<TSEPaneArrangeD>(song, base, track))
{
    kind = kSEKindArranger;
    index = IndexOrZero(song->indexOfArrangerTrack(track));
}

TSELineRhythm::TSELineRhythm(TSong* song, TSEPaneBase* base, TRhythmTrack* track)
    : TSEScrLine(std::make_unique<TSEPaneRhythmT>(song, base, track),
                 std::make_unique<TSEPaneRhythmD>(song, base, track))
{
    kind = kSEKindRhythm;
    index = IndexOrZero(song->indexOfRhythmTrack(track));
}
