#pragma once
// Geometry of the piano roll as plain numbers: rows and columns of every zoom, where a note is
// drawn, which note and which zone of it lies under a point, and the phrase position of a point.
// No window is needed, so all of it is checked with numbers.
#include <optional>

#include "model/Tnote.h"
#include "model/Ttimepos.h"

// Height in pixels of one piano-roll row for EDPianoRollVZoom 0..3 (larger zooms draw as 3).
constexpr int PianoRollRowHeight(int vzoom) {
    return vzoom <= 0 ? 6 : vzoom == 1 ? 10 : vzoom == 2 ? 15 : 24;
}

class TPhrase;

// The two header strips (measure numbers, beat numbers) above the note area.
inline constexpr int kPianoRollStripHeight = 17;
inline constexpr int kPianoRollTop = 2 * kPianoRollStripHeight;

// Label and velocity font size in points for EDPianoRollVZoom 0..3 (larger zooms draw as 3); the
// row height is PianoRollRowHeight.
int PianoRollFontPoints(int vzoom);

struct TRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    // Edges included.
    bool Contains(int x, int y) const { return x >= left && x <= right && y >= top && y <= bottom; }
    bool Meets(const TRect& o) const { return left <= o.right && o.left <= right && top <= o.bottom && o.top <= bottom; }
};

enum class TNoteZone { Body, End };

struct TNoteHit {
    int index = -1;  // in the track's sequence
    TNoteZone zone = TNoteZone::Body;
};

// A point of the note area as a phrase position: its row and tick (24 x scroll + pixels / zoom),
// and the time position the status bar shows.
struct TRollPoint {
    int row = 0;
    int tick = 0;
    TTimePos pos;
};

class TPianoRollGeometry {
public:
    // The view of `phrase` in a paint box of width x height pixels scrolled to `scroll` eighths.
    TPianoRollGeometry(const TPhrase& phrase, int width, int height, int scroll);

    int Width() const { return width_; }
    int Height() const { return height_; }
    int Scroll() const { return scroll_; }
    int HZoom() const { return hzoom_; }
    int RowHeight() const { return rowHeight_; }
    int TopNote() const { return topNote_; }  // T: one more than the row drawn at the top
    // E: the phrase's length in eighths (the song's for a sequence phrase).
    int TotalEighths() const { return totalEighths_; }
    int EndTick() const { return 24 * totalEighths_; }
    int ColumnWidth() const { return 24 * hzoom_; }

    int TickToX(long long tick) const;
    int RowTop(int row) const;
    // The rectangle of a note: left = x(tick), top = row top + 2, right = left + zoom x length,
    // bottom = top + h - 4.
    TRect NoteRect(const TNote& note) const;
    // The note area: right and bottom are the first pixels outside it.
    TRect NoteArea() const;
    bool InNoteArea(int x, int y) const;

    // The last note of the track, walking backwards, whose rectangle holds the point; its end
    // zone is the last 4 pixels of a note wider than 8 pixels and the right half of a narrower one.
    std::optional<TNoteHit> HitTest(const TNoteTrack& track, int x, int y) const;
    // The phrase position of a point, or none left of the note area, above it, below row 0, or in
    // or past the measure after the last.
    std::optional<TRollPoint> PointToPosition(int x, int y) const;

private:
    const TPhrase& phrase_;
    int width_, height_, scroll_;
    int hzoom_, rowHeight_, topNote_, totalEighths_;
};

