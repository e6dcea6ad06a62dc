/*
 * Keeps the grid's rows in intrusive doubly linked lists: each line carries its own next, prev and
 * owner pointers, so a line can leave its list from its destructor, and TSELines owns and deletes
 * its lines. Layout walks a list once, numbering counted lines and stacking rectangles from a y
 * downwards; a scrolling list parks its first firstLine lines at top and bottom -1. Draw walks the
 * same order, skips those parked lines and stops at the first line whose top is below the area.
 * Separators and group titles draw their own rules and headings.
 */
#include "ui/song_editor/grid/Tseline.h"

#include "ui/song_editor/grid/Tsecanvas.h"


TSELine::~TSELine()
{
    // Unlinking here is what lets TSELines::Clear just keep deleting its first line until the list
    // is empty.
    if (owner_ != nullptr) owner_->Remove(this);
}

int TSELine::GetHeight() const
{
    const TSEGridMetrics* metrics = Metrics();
    return metrics != nullptr ? metrics->lineHeight : 10;
}

const TSEGridMetrics* TSELine::Metrics() const
{
    return owner_ != nullptr ? owner_->Metrics() : nullptr;
}

TSELine* TSELines::Append(TSELine* line)
{
    // Leaving the old list first keeps that list's first and last pointers right; appending a line
    // that is already in this list moves it to the end.
    if (line->owner_ != nullptr) line->owner_->Remove(line);
    line->owner_ = this;
    line->prev_ = last_;
    line->next_ = nullptr;
    if (last_ != nullptr) {
        last_->next_ = line;
    } else {
        first_ = line;
    }
    last_ = line;
    return line;
}

void TSELines::Remove(TSELine* line)
{
    // A line of another list or of none is left alone, so removing a line twice does nothing.
    if (line->owner_ != this) return;
    if (line->prev_ != nullptr) {
        line->prev_->next_ = line->next_;
    } else {
        first_ = line->next_;
    }
    if (line->next_ != nullptr) {
        line->next_->prev_ = line->prev_;
    } else {
        last_ = line->prev_;
    }
    line->next_ = line->prev_ = nullptr;
    line->owner_ = nullptr;
}

void TSELines::Clear()
{
    while (first_ != nullptr) delete first_;  // a line takes itself out of the list
}

int TSELines::Count() const
{
    int n = 0;
    for (const TSELine* l = first_; l != nullptr; l = l->next_) ++n;
    return n;
}

TSELine* TSELines::At(int position) const
{
    if (position < 0) return nullptr;
    TSELine* l = first_;
    // Walks the links `position` times; a position at or past Count() gives null.
    for (; l != nullptr && position > 0; l = l->next_) --position;
    return l;
}

int TSELines::Layout(int y, int firstNumber)
{
    firstNumber_ = firstNumber;
    int n = firstNumber;
    // Only a scrolling list that has metrics hides lines; the top list never does.
    const int hidden = scrolling_ && metrics_ != nullptr ? metrics_->firstLine : 0;
    const TSERect area = metrics_ != nullptr ? metrics_->area : TSERect{};
    // Starting one row above y makes a list with no visible lines return y - 1, so the next list
    // still starts at y.
    int bottom = y - 1;
    int position = 0;
    for (TSELine* l = first_; l != nullptr; l = l->next_, ++position) {
        // Hidden lines still take numbers, so a line's number does not change with scrolling.
        if (l->IsCounted()) {
            l->number = n++;
        } else {
            l->number = -1;
        }
        if (position < hidden) {
            l->rect = TSERect{area.left, -1, area.right, -1};
        } else {
            // Lines follow with no gap: at y 20 with height 10 a line spans 20 to 30 and the next
            // starts at 31.
            l->rect = TSERect{area.left, y, area.right, y + l->GetHeight()};
            bottom = l->rect.bottom;
            y = bottom + 1;
        }
        // Panes are placed for hidden lines too, inside the parked -1 rectangle.
        l->PlacePanes();
    }
    // The scrolling list starts its numbering from here.
    nextNumber_ = n;
    return bottom;
}

void TSELines::Draw(TSECanvas& canvas)
{
    const int hidden = scrolling_ && metrics_ != nullptr ? metrics_->firstLine : 0;
    int position = 0;
    const int bottom = metrics_ != nullptr ? metrics_->area.bottom : 0;
    for (TSELine* l = first_; l != nullptr; l = l->next_, ++position) {
        // This break relies on lines being laid out from top to bottom; parked lines have top -1
        // and never trigger it.
        if (metrics_ != nullptr && l->rect.top > bottom) break;  // the rest lies below the area
        if (position >= hidden) l->Draw(canvas);
    }
}

TSELineTrkTtl::TSELineTrkTtl(int groupType) : groupType_(groupType)
{
    // The title takes its group's row kind with index -1, which keeps it apart from that group's
    // track lines when a search matches kind and index.
    kind = static_cast<int16_t>(kSEKindSequencer + groupType);
    index = -1;
}

const char* TSELineTrkTtl::Title(int groupType)
{
    switch (groupType) {
    case 0: return "▼Sequencer Tracks";
    case 1: return "▼Arranger Tracks";
    case 2: return "▼Rhythm Tracks";
    default: return "▼Other Tracks";
    }
}

void TSELineSep::Draw(TSECanvas& canvas)
{
    canvas.Line(rect.left, rect.bottom, rect.right, rect.bottom);
}

void TSELineTrkTtl::Draw(TSECanvas& canvas)
{
    const TSEGridMetrics* metrics = Metrics();
    const int w = metrics != nullptr ? metrics->titleWidth : 160;
    // The top rule lies at top - 1, which is the bottom row of the line above.
    canvas.Line(rect.left, rect.top - 1, rect.right, rect.top - 1);
    canvas.TextOut(rect.left + 2, rect.top + 2, QString::fromUtf8(Title(groupType_)));
    // The headings sit 52, 34 and 16 pixels left of the title column's right edge, over the boxes
    // that TSEPaneTrkT draws at 54, 36 and 18.
    canvas.TextOut(rect.left + w - 52, rect.top + 18, QStringLiteral("Ch"));
    canvas.TextOut(rect.left + w - 34, rect.top + 18, QStringLiteral("Ac"));
    canvas.TextOut(rect.left + w - 16, rect.top + 18, QStringLiteral("Sl"));
    canvas.Line(rect.left, rect.bottom, rect.right, rect.bottom);
}
