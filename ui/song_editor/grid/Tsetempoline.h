#pragma once
// The tempo row under the measure row: "♩=112" at each step where the tempo changes, from the
// song's tempo map as song play uses it, the start tempo at step 0.
#include <string>
#include <vector>

#include "ui/song_editor/grid/Tsepane.h"
#include "ui/song_editor/grid/Tsetopline.h"

// A label of the tempo row: the tempo in force after the last change inside the step.
struct TSETempoLabel {
    int step = 0;
    int tempo = 120;
    bool operator==(const TSETempoLabel&) const = default;
};

std::vector<TSETempoLabel> SETempoLabels(const TSong& song);
// "♩=112".
std::string SETempoText(int tempo);

class TSEPaneTempoT : public TSEPaneTopTitle {
public:
    TSEPaneTempoT(TSong* song, const TSEGridGeometry* grid) : TSEPaneTopTitle(song, grid, "Tempo") {}
};

// The grid and the labels, each clipped where the next one begins.
class TSEPaneTempoD : public TSEPane {
public:
    using TSEPane::TSEPane;
    void Draw(TSECanvas& canvas) override;
};

class TSELineTempo : public TSETopLine {
public:
    TSELineTempo(TSong* song, const TSEGridGeometry* grid);
};
