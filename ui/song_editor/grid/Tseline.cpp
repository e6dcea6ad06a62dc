#include "ui/song_editor/Tseline.h"

#include "ui/song_editor/Tsepanebase.h"

TSELine::~TSELine()
{
    if (owner_ != nullptr) owner_->Remove(this);
}

int TSELine::GetHeight() const
{
    const TSEPaneBase* base = Base();
    return base != nullptr ? base->GetLineHeight() : 10;
}

TSEPaneBase* TSELine::Base() const
{
    return owner_ != nullptr ? owner_->Base() : nullptr;
}

TSELine* TSELines::Append(TSELine* line)
{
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
    for (; l != nullptr && position > 0; l = l->next_) --position;
    return l;
}

int TSELines::Layout(int y, int firstNumber)
{
    firstNumber_ = firstNumber;
    int n = firstNumber;
    const int hidden = scrolling_ && base_ != nullptr ? base_->GetFirstLine() : 0;
    const TSERect area = base_ != nullptr ? base_->GetArea() : TSERect{};
    int bottom = y - 1;
    int position = 0;
    for (TSELine* l = first_; l != nullptr; l = l->next_, ++position) {
        if (l->IsCounted()) {
            l->number = n++;
        } else {
            l->number = -1;
        }
        if (position < hidden) {
            l->rect = TSERect{area.left, -1, area.right, -1};
        } else {
            l->rect = TSERect{area.left, y, area.right, y + l->GetHeight()};
            bottom = l->rect.bottom;
            y = bottom + 1;
        }
        l->PlacePanes();
    }
    nextNumber_ = n;
    return bottom;
}

void TSELines::Draw(TSECanvas& canvas)
{
    const int hidden = scrolling_ && base_ != nullptr ? base_->GetFirstLine() : 0;
    int position = 0;
    const int bottom = base_ != nullptr ? base_->GetArea().bottom : 0;
    for (TSELine* l = first_; l != nullptr; l = l->next_, ++position) {
        if (base_ != nullptr && l->rect.top > bottom) break;  // the rest lies below the area
        if (position >= hidden) l->Draw(canvas);
    }
}

TSELineTrkTtl::TSELineTrkTtl(int groupType) : groupType_(groupType)
{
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
