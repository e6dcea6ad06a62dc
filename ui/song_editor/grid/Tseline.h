#pragma once
// The rows of the song grid ("lines"): each has a rectangle in the grid's bitmap, a row kind and an
// index, and draws itself. A TSELines list owns its lines and lays them out from top to bottom;
// the scrolling list hides its first lines (the metrics' firstLine).
#include <cstdint>

#include "ui/song_editor/grid/Tsegridmetrics.h"

class TSECanvas;

class TSELines;

class TSELine {
public:
    TSELine() = default;
    // Takes itself out of its list.
    virtual ~TSELine();
    TSELine(const TSELine&) = delete;
    TSELine& operator=(const TSELine&) = delete;

    // lineHeight of the grid's metrics, 10 outside a list.
    virtual int GetHeight() const;
    virtual void Draw(TSECanvas& canvas) {}
    // Gives the panes their rectangles inside the line's.
    virtual void PlacePanes() {}
    // Counted lines take a number; separators and group titles do not.
    virtual bool IsCounted() const { return true; }

    TSELine* Next() const { return next_; }
    TSELine* Prev() const { return prev_; }
    TSELines* Owner() const { return owner_; }
    const TSEGridMetrics* Metrics() const;

    int number = -1;  // position among the counted lines of the grid, -1 when not counted
    TSERect rect;     // (-1, -1) top and bottom while hidden by scrolling
    int16_t kind = 0;
    int16_t index = -1;

private:
    friend class TSELines;
    TSELine* next_ = nullptr;
    TSELine* prev_ = nullptr;
    TSELines* owner_ = nullptr;
};

// A doubly linked list that owns its lines.
class TSELines {
public:
    TSELines(const TSEGridMetrics* metrics, bool scrolling) : metrics_(metrics), scrolling_(scrolling) {}
    ~TSELines() { Clear(); }
    TSELines(const TSELines&) = delete;
    TSELines& operator=(const TSELines&) = delete;

    // Appends the line, taking it out of any other list first; the list owns it from then on.
    TSELine* Append(TSELine* line);
    // Takes the line out without deleting it.
    void Remove(TSELine* line);
    void Clear();
    int Count() const;
    TSELine* First() const { return first_; }
    TSELine* Last() const { return last_; }
    // The line at a position from the top, or none.
    TSELine* At(int position) const;

    // Lays the lines out from y down, numbering counted lines from `firstNumber`; a scrolling list
    // hides its first `firstLine` lines (top and bottom -1, no room). Returns the bottom of the
    // last line laid out (y - 1 when none takes room).
    int Layout(int y, int firstNumber);
    // Draws every line that is neither hidden nor below the area.
    void Draw(TSECanvas& canvas);

    const TSEGridMetrics* Metrics() const { return metrics_; }
    bool IsScrolling() const { return scrolling_; }
    int FirstNumber() const { return firstNumber_; }
    int NextNumber() const { return nextNumber_; }

private:
    const TSEGridMetrics* metrics_;
    bool scrolling_;
    TSELine* first_ = nullptr;
    TSELine* last_ = nullptr;
    int firstNumber_ = 0, nextNumber_ = 0;
};

// The 2-pixel separator below the chord row.
class TSELineSep : public TSELine {
public:
    TSELineSep() { kind = kSEKindSeparator; }
    int GetHeight() const override { return 2; }
    void Draw(TSECanvas& canvas) override;
    bool IsCounted() const override { return false; }
};

// The title of a group of track rows with the "Ch", "Ac" and "Sl" column headings. Group types
// 0, 1, 2 are the sequencer, arranger and rhythm tracks (kinds 5, 6, 7); 3 ("▼Other Tracks") is
// never laid out.
class TSELineTrkTtl : public TSELine {
public:
    explicit TSELineTrkTtl(int groupType);
    int GetHeight() const override { return 32; }
    void Draw(TSECanvas& canvas) override;
    bool IsCounted() const override { return false; }
    int GroupType() const { return groupType_; }
    // "▼Sequencer Tracks", "▼Arranger Tracks", "▼Rhythm Tracks", "▼Other Tracks".
    static const char* Title(int groupType);

private:
    int groupType_;
};
