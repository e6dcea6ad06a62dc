#pragma once
// The fixed rows above the separator: measure, text, scale and chord rows.
#include <memory>

#include "ui/song_editor/grid/Tseline.h"
#include "ui/song_editor/grid/Tsepane.h"

// A row with a title pane and a data pane, both owned.
class TSETopLine : public TSELine {
public:
    TSETopLine(std::unique_ptr<TSEPane> title, std::unique_ptr<TSEPane> data);
    // Title pane, then data pane.
    void Draw(TSECanvas& canvas) override;
    // Title: (left, top, left + titleWidth, bottom); data: (left + titleWidth + 1, top, right, bottom).
    void PlacePanes() override;
    TSEPane* TitlePane() const { return title_.get(); }
    TSEPane* DataPane() const { return data_.get(); }

private:
    std::unique_ptr<TSEPane> title_, data_;
};

class TSELineMeasure : public TSETopLine {
public:
    TSELineMeasure(TSong* song, const TSEGridGeometry* grid);
    int GetHeight() const override;  // 2 x lineHeight
};

class TSELineText : public TSETopLine {
public:
    TSELineText(TSong* song, const TSEGridGeometry* grid);
};

class TSELineScale : public TSETopLine {
public:
    TSELineScale(TSong* song, const TSEGridGeometry* grid);
};

class TSELineChord : public TSETopLine {
public:
    TSELineChord(TSong* song, const TSEGridGeometry* grid);
};
