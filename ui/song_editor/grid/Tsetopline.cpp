/*
 * Fixed rows above the separator. TSETopLine owns a title pane and a data pane and places and
 * paints them just as the scrolling rows do. Each subclass supplies its own pane pair and stamps
 * its kind, with index 0 because there is one row of each kind. The measure row doubles the base
 * height.
 */
#include "ui/song_editor/grid/Tsetopline.h"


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
    const TSEGridMetrics* metrics = Metrics();
    // Without metrics the title gets zero width, and the data pane starts at left + 1.
    const int w = metrics != nullptr ? metrics->titleWidth : 0;
    title_->rect = TSERect{rect.left, rect.top, rect.left + w, rect.bottom};
    data_->rect = TSERect{rect.left + w + 1, rect.top, rect.right, rect.bottom};
}

TSELineMeasure::TSELineMeasure(TSong* song, const TSEGridGeometry* grid)
    : TSETopLine(std::make_unique<TSEPaneMeasureT>(song, grid), std::make_unique<TSEPaneMeasureD>(song, grid))
{
    kind = kSEKindMeasure;
    index = 0;
}

int TSELineMeasure::GetHeight() const
{
    // Derived from the base line height, so the measure row follows any change to lineHeight.
    return 2 * TSELine::GetHeight();
}

TSELineText::TSELineText(TSong* song, const TSEGridGeometry* grid)
    : TSETopLine(std::make_unique<TSEPaneTextT>(song, grid), std::make_unique<TSEPaneTextD>(song, grid))
{
    kind = kSEKindText;
    index = 0;
}

TSELineScale::TSELineScale(TSong* song, const TSEGridGeometry* grid)
    : TSETopLine(std::make_unique<TSEPaneScaleT>(song, grid), std::make_unique<TSEPaneScaleD>(song, grid))
{
    kind = kSEKindScale;
    index = 0;
}

TSELineChord::TSELineChord(TSong* song, const TSEGridGeometry* grid)
    : TSETopLine(std::make_unique<TSEPaneChordT>(song, grid), std::make_unique<TSEPaneChordD>(song, grid))
{
    kind = kSEKindChord;
    index = 0;
}
