/*
 * Maps between pixels of the piano roll and phrase positions, using zoom, top note and length
 * copied from the phrase at construction. A geometry must therefore be rebuilt after those
 * settings or the scroll change; PointToPosition still reads the phrase's type, owner and meter
 * through the kept reference. Rows are laid out downward from TopNote - 1 under the header strips,
 * and ticks rightward from kRollLeft.
 */
#include "ui/phrase_editor/pianoroll/Tpepianorollgeometry.h"

#include <algorithm>

#include "model/Tphrase.h"
#include "ui/phrase_editor/roll/Tperolltimeaxis.h"

int PianoRollFontPoints(int vzoom) {
    static constexpr int points[] = {4, 6, 9, 14};
    // Clamped so the index stays within the four sizes.
    return points[std::clamp(vzoom, 0, 3)];
}

TPianoRollGeometry::TPianoRollGeometry(const TPhrase& phrase, int width, int height, int scroll)
    : phrase_(phrase),
      width_(width),
      height_(height),
      scroll_(scroll),
      hzoom_(std::max<int>(1, phrase.GetEDPianoRollHZoom())),
      rowHeight_(PianoRollRowHeight(phrase.GetEDPianoRollVZoom())),
      topNote_(phrase.GetEDTopNoteNum()),
      totalEighths_(phrase.GetTotalEighths()) {}

int TPianoRollGeometry::TickToX(long long tick) const { return RollTickToX(tick, scroll_, hzoom_); }

// Row TopNote - 1 sits at kPianoRollTop. With TopNote 20 and height 10, row 19 has top 34 and row
// 18 has top 44.
int TPianoRollGeometry::RowTop(int row) const { return rowHeight_ * (topNote_ - row - 1) + kPianoRollTop; }

TRect TPianoRollGeometry::NoteRect(const TNote& note) const {
    TRect r;
    r.left = TickToX(note.position);
    r.top = RowTop(note.row) + 2;
    // The product is taken in long long so a long note at high zoom does not overflow before
    // narrowing.
    r.right = static_cast<int>(r.left + static_cast<long long>(hzoom_) * note.length);
    r.bottom = r.top + rowHeight_ - 4;
    return r;
}

TRect TPianoRollGeometry::NoteArea() const {
    // The area ends where the last eighth ends or where the widget ends. With 32 eighths, scroll 8
    // and zoom 2, the time end is kRollLeft + 24 x 48.
    const long long timeEnd = kRollLeft + static_cast<long long>(totalEighths_ - scroll_) * ColumnWidth();
    return {kRollLeft, kPianoRollTop, static_cast<int>(std::min<long long>(width_, timeEnd)),
            std::min(height_, rowHeight_ * topNote_ + kPianoRollTop)};
}

bool TPianoRollGeometry::InNoteArea(int x, int y) const {
    const TRect a = NoteArea();
    return x >= a.left && x < a.right && y >= a.top && y < a.bottom;
}

std::optional<TNoteHit> TPianoRollGeometry::HitTest(const TNoteTrack& track, int x, int y) const {
    if (x < kRollLeft || y < kPianoRollTop) return std::nullopt;
    // Walks from the last note, the one Notes paints on top, so it wins where rectangles overlap.
    for (int i = track.Count() - 1; i >= 0; --i) {
        const TRect r = NoteRect(track[static_cast<std::size_t>(i)]);
        if (!r.Contains(x, y)) continue;
        const int w = r.right - r.left;
        // For a note from 100 to 120, the body is x 100..115 and the end zone 116..120. For one
        // from 100 to 106, the body is 100..102.
        const bool body = x < r.right - w / 2 || (w > 8 && x < r.right - 4);
        return TNoteHit{i, body ? TNoteZone::Body : TNoteZone::End};
    }
    return std::nullopt;
}

std::optional<TRollPoint> TPianoRollGeometry::PointToPosition(int x, int y) const {
    if (x < kRollLeft || y < kPianoRollTop) return std::nullopt;
    // With TopNote 20 and row height 10, y 34..43 is row 19. Points below row 0 give a negative
    // row and no position.
    const int row = topNote_ - (y - kPianoRollTop) / rowHeight_ - 1;
    if (row < 0) return std::nullopt;
    const int g = (x - kRollLeft) / hzoom_;
    TRollPoint p;
    p.row = row;
    p.tick = 24 * scroll_ + g;
    if (phrase_.GetType() == TPhrase::TypeSequence) {
        const TPhraseOwner* owner = phrase_.GetOwner();
        if (!owner || p.tick >= EndTick()) return std::nullopt;
        p.pos = owner->songTickToTimePos(p.tick);
        if (p.pos.measure >= owner->getMeasureCount()) return std::nullopt;
        return p;
    }
    const int n = phrase_.GetNumerator();
    // Under a denominator of 4, a beat spans two eighths, so the scroll is halved into beats and
    // an odd scroll starts 24 ticks into a beat. For example, scroll 3, g 10 and BeatTicks 48 give
    // beat 1 and tick 34.
    const int perBeat = phrase_.GetDenominator() == 4 ? 2 : 1;
    const int beatTicks = phrase_.BeatTicks();
    const int beats = scroll_ / perBeat + g / beatTicks;
    if (beats / n >= phrase_.GetMeasureCnt()) return std::nullopt;
    int tick = g % beatTicks;
    if (perBeat == 2 && scroll_ % 2 != 0) tick += 24;
    p.pos = TTimePos(static_cast<int16_t>(beats / n), static_cast<int8_t>(beats % n), static_cast<int16_t>(tick));
    return p;
}
