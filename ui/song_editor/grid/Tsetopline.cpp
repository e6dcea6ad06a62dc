#include "ui/song_editor/Tsetopline.h"

#include "ui/song_editor/Tsepanebase.h"

TSETopLine::TSETopLine(std::unique_ptr<TSEPane> title, std::unique_ptr<TSEPane> data)
    : title_(std::move(title)), data_(std::move(data))
{
}

void TSETopLine::Draw(TSECanvas& canvas)
{
    title_->Draw(canvas);
    data_->Draw(canvas);
}

void TSETopLine::PlacePanes()
{
    const TSEPaneBase* base = Base();
    const int w = base != nullptr ? base->GetTitleWidth() : 0;
    title_->rect = TSERect{rect.left, rect.top, rect.left + w, rect.bottom};
    data_->rect = TSERect{rect.left + w + 1, rect.top, rect.right, rect.bottom};
}

TSELineMeasure::TSELineMeasure(TSong* song, TSEPaneBase* base)
    : TSETopLine(std::make_unique<TSEPaneMeasureT>(song, base), std::make_unique<TSEPaneMeasureD>(song, base))
{
    kind = kSEKindMeasure;
    index = 0;
}

int TSELineMeasure::GetHeight() const
{
    return 2 * TSELine::GetHeight();
}

TSELineText::TSELineText(TSong* song, TSEPaneBase* base)
    : TSETopLine(std::make_unique<TSEPaneTextT>(song, base), std::make_unique<TSEPaneTextD>(song, base))
{
    kind = kSEKindText;
    index = 0;
}

TSELineScale::TSELineScale(TSong* song, TSEPaneBase* base)
    : TSETopLine(std::make_unique<TSEPaneScaleT>(song, base), std::make_unique<TSEPaneScaleD>(song, base))
{
    kind = kSEKindScale;
    index = 0;
}

TSELineChord::TSELineChord(TSong* song, TSEPaneBase* base)
    : TSETopLine(std::make_unique<TSEPaneChordT>(song, base), std::make_unique<TSEPaneChordD>(song, base))
{
    kind = kSEKindChord;
    index = 0;
}
