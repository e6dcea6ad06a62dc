/*
 * Draws the control-change roll into a bitmap from the phrase and a view. PaintCCRoll clears to
 * white and then draws in a fixed order, each layer over the last: the value axis with its grid
 * and labels, the eighth columns with grid, beat and measure lines, the scene's control changes,
 * the band rectangle and the key cursor. TCCRollPainter keeps one QPainter on the bitmap for the
 * whole pass.
 */
#include "ui/phrase_editor/ccroll/Tpeccrollpaint.h"

#include <QImage>
#include <QPainter>
#include <algorithm>

#include "model/Globalvalue.h"
#include "model/Tphrase.h"
#include "ui/common/Tfonts.h"

namespace {

const QColor kBlack(0, 0, 0);
const QColor kGrey(187, 187, 187);
const QColor kCCColour(0, 255, 0);
const QColor kSelectedColour(0, 136, 0);
const QColor kPendingColour(0, 0, 255);
// Selected points are marked by a filled 5-pixel square centred on them.
constexpr int kHandle = 5;
constexpr int kCursorBottom = 190;

class TCCRollPainter {
public:
    TCCRollPainter(QImage& bitmap, const TPhrase& phrase, const TCCRollView& view)
        : p_(&bitmap), phrase_(phrase), view_(view), s_(view.axis), width_(bitmap.width()),
          height_(bitmap.height()), eighths_(phrase.GetTotalEighths()) {
        // The x where the phrase's last eighth ends, capped at the bitmap width: 16 eighths,
        // scroll 4 and hzoom 2 give 128 + 12 x 24 x 2 = 704.
        rollEnd_ = static_cast<int>(std::min<long long>(
            width_, kRollLeft + static_cast<long long>(eighths_ - view.scroll) * 24 * view.hzoom));
    }

    void Axis();
    void Columns();
    void ControlChanges(const TCCRollScene& scene);
    void Band(int x0, int x1);
    void Cursor(int tick);

private:
    void HLine(int x0, int x1, int y, const QColor& c) {
        p_.setPen(c);
        p_.drawLine(x0, y, x1, y);
    }
    void VLine(int x, int y0, int y1, const QColor& c) {
        p_.setPen(c);
        p_.drawLine(x, y0, x, y1);
    }
    void Label(int lineY, const std::string& text) {
        p_.setPen(kBlack);
        p_.drawText(QRect(0, lineY + 2, kRollLeft - 2, 40), Qt::AlignRight | Qt::AlignTop, QString::fromStdString(text));
    }
    void Handle(int x, int y) { p_.fillRect(x - kHandle / 2, y - kHandle / 2, kHandle, kHandle, kBlack); }
    // Whether eighth j + 1 ends a measure, and whether it ends a beat.
    void ColumnEnd(int j, bool& measureEnd, bool& beatEnd) const;

    QPainter p_;
    const TPhrase& phrase_;
    const TCCRollView& view_;
    const TCCValueAxis& s_;
    int width_, height_, eighths_, rollEnd_;
};

void TCCRollPainter::Axis() {
    const int zeroY = s_.ZeroY();
    p_.setFont(PointFont(QStringLiteral("ＭＳ ゴシック"), 9));
    HLine(0, rollEnd_, zeroY, kBlack);
    // Grid lines run every grid pixels above zero, drawn only when the axis has a positive half;
    // the lower half does the same below.
    if (s_.upper != 0) {
        for (int d = s_.grid; d < s_.upper; d += s_.grid) HLine(0, rollEnd_, zeroY - d, kGrey);
        HLine(0, rollEnd_, s_.MaxY(), kBlack);
        Label(s_.MaxY(), s_.maxLabel);
    }
    if (s_.lower != 0) {
        for (int d = s_.grid; d < s_.lower; d += s_.grid) HLine(0, rollEnd_, zeroY + d, kGrey);
        HLine(0, rollEnd_, s_.MinY(), kBlack);
    }
    // The minimum's label stands below its line, which is the zero line when the axis has no
    // negative half; the middle label stands below the middle line, the zero line when M is 0.
    Label(s_.MinY(), s_.minLabel);
    if (s_.middle != 0) HLine(0, rollEnd_, zeroY - s_.middle, kBlack);
    Label(zeroY - s_.middle, s_.middleLabel);
}

void TCCRollPainter::ColumnEnd(int j, bool& measureEnd, bool& beatEnd) const {
    const int next = j + 1;
    // A sequence takes beats and measures from its owner's time position at the eighth's end tick,
    // and draws no such lines without an owner.
    if (phrase_.GetType() == TPhrase::TypeSequence) {
        const TPhraseOwner* owner = phrase_.GetOwner();
        if (!owner) {
            measureEnd = beatEnd = false;
            return;
        }
        const TTimePos pos = owner->songTickToTimePos(24 * next);
        beatEnd = pos.tick == 0;
        measureEnd = beatEnd && pos.beat == 0;
        return;
    }
    const int perMeasure = timesEighths(phrase_.GetNumerator(), phrase_.GetDenominator());
    // Otherwise a beat is 2 eighths in x/4 and 1 eighth otherwise, and measures come from the time
    // signature's eighths.
    const int perBeat = phrase_.GetDenominator() == 4 ? 2 : 1;
    measureEnd = perMeasure > 0 && next % perMeasure == 0;
    beatEnd = next % perBeat == 0;
}

void TCCRollPainter::Columns() {
    VLine(kRollLeft, 0, height_, kBlack);
    const int column = 24 * view_.hzoom;
    // The grid step in pixels: interval 12 at hzoom 2 puts a grey line every 24 pixels inside each
    // column.
    const int grid = std::max(1, static_cast<int>(phrase_.GetEDVLineInterval())) * view_.hzoom;
    const int top = s_.MaxY(), bottom = s_.MinY();
    for (int j = view_.scroll; j < eighths_; ++j) {
        const int left = kRollLeft + (j - view_.scroll) * column;
        // Columns stop at the bitmap's width.
        if (left >= width_) break;
        const int right = left + column;
        for (int x = left + grid; x < right; x += grid) VLine(x, top, bottom, kGrey);
        bool measureEnd = false, beatEnd = false;
        ColumnEnd(j, measureEnd, beatEnd);
        // Measure ends run the full height. Beat ends are black and other ends grey, both only
        // across the value area.
        if (measureEnd)
            VLine(right, 0, height_, kBlack);
        else
            VLine(right, top, bottom, beatEnd ? kBlack : kGrey);
    }
}

void TCCRollPainter::ControlChanges(const TCCRollScene& scene) {
    const int zeroY = s_.ZeroY();
    const long long first = 24LL * view_.scroll;
    // The window in ticks: from the first shown eighth to as many ticks as the width holds.
    const long long last = first + width_ / view_.hzoom;
    const long long lastSounding = phrase_.SoundingEnd();
    for (const TCCMoment& m : *scene.track) {
        // Selected ones take the pending colour while a keyboard edit waits.
        const QColor& colour = !m.selected ? kCCColour : scene.keyEditPending ? kPendingColour : kSelectedColour;
        const TCCRollView::TPoint start = view_.StartPoint(m);
        if (!m.IsContinuous()) {
            // Single ones left of the header or past the width are skipped.
            if (start.x <= kRollLeft - 1 || start.x > width_) continue;
            if (m.selected) Handle(start.x, start.y);
            VLine(start.x, zeroY, start.y, colour);
            continue;
        }
        const long long endTick = static_cast<long long>(m.position) + m.length;
        // A ramp is skipped when its whole span lies outside the window.
        if (endTick < first || m.position > last) continue;
        const TCCRollView::TPoint end = view_.EndPoint(m);
        const bool startShown = m.position >= first;
        // A ramp that began before the window starts at the header with its value there.
        const TCCRollView::TPoint from =
            startShown ? start
                       : TCCRollView::TPoint{kRollLeft, s_.ValueToY(m.ValueAt(static_cast<int32_t>(first - m.position)).value)};
        VLine(from.x, zeroY, from.y, colour);
        p_.setPen(colour);
        p_.drawLine(from.x, from.y, end.x, end.y);
        VLine(end.x, end.y, zeroY, colour);
        // Steps from the first one in the window up to the window's end, and never past the last
        // tick that can sound, however long the ramp says it is.
        const long long step = std::max<int>(1, m.interval);
        // Steps stop at the ramp's length, the window's end or the last sounding tick, whichever
        // comes first: length 200 from tick 0 with sounding end 150 draws steps below 151.
        const long long stepsEnd = std::min<long long>({m.length, last - m.position + 1, lastSounding - m.position + 1});
        // The first multiple of the interval at or after the window's start, and at least one
        // interval, since the start line marks offset 0: position 0, interval 10 and first 96 give
        // 100.
        const long long firstStep = std::max(step, (first - m.position + step - 1) / step * step);
        for (long long o = firstStep; o < stepsEnd; o += step) {
            const int x = view_.TickToX(m.position + o);
            if (x < kRollLeft) continue;
            if (x > width_) break;
            VLine(x, zeroY, s_.ValueToY(m.ValueAt(static_cast<int32_t>(o)).value), colour);
        }
        if (m.selected) {
            Handle(end.x, end.y);
            if (startShown) Handle(start.x, start.y);
        }
    }
}

void TCCRollPainter::Band(int x0, int x1) {
    // The band never starts left of the header and spans the value area with a 2-pixel margin.
    const int left = std::max(kRollLeft, std::min(x0, x1));
    const int right = std::max(x0, x1) + 1;
    p_.setPen(kBlack);
    p_.setBrush(Qt::NoBrush);
    p_.drawRect(left, s_.MaxY() - 2, right - left, s_.MinY() + 3 - (s_.MaxY() - 2));
}

void TCCRollPainter::Cursor(int tick) {
    const int x = view_.TickToX(tick);
    // The cursor is two pixels wide and hidden when its tick lies left of the header.
    if (x <= kRollLeft - 1) return;
    VLine(x, 0, kCursorBottom, kBlack);
    VLine(x + 1, 0, kCursorBottom, kBlack);
}

}  // namespace

void PaintCCRoll(QImage& bitmap, const TPhrase& phrase, const TCCRollView& view, const TCCRollScene& scene) {
    bitmap.fill(Qt::white);
    TCCRollPainter painter(bitmap, phrase, view);
    painter.Axis();
    painter.Columns();
    if (scene.track) painter.ControlChanges(scene);
    if (scene.band) painter.Band(scene.bandX0, scene.bandX1);
    if (scene.cursorShown) painter.Cursor(scene.cursorTick);
}
