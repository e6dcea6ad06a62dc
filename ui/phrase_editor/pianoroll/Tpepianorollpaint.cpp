/*
 * Renders the piano roll into a QImage. Paint clears the image and draws the header corner, the
 * row labels and one column per eighth from the scroll (with measure and beat strips and coloured
 * row cells). It then draws the scene's notes, the band and the cursor, each layer over the
 * earlier ones. Text goes through caches of prepared QStaticText that the painter keeps across
 * paints, one for the header and one per vertical zoom. Row colours follow the phrase's type and
 * mode, or per row the song's scale and chord for a sequence phrase.
 */
#include "ui/phrase_editor/pianoroll/Tpepianorollpaint.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <algorithm>

#include "model/Globalvalue.h"
#include "model/Tphrase.h"
#include "song/Tsong.h"
#include "ui/common/Tfonts.h"
#include "ui/common/Tformat.h"
#include "ui/phrase_editor/roll/Tperollinputwidget.h"

namespace {

const QString kFontName = QStringLiteral("ＭＳ ゴシック");
constexpr int kHeaderPoints = 9;
// Right edge of the header texts, two pixels inside the header column.
constexpr int kLabelRight = kRollLeft - 2;

const QColor kBlack(0, 0, 0);
const QColor kWhite(255, 255, 255);
const QColor kLabelLine(187, 187, 187);
const QColor kSelectedFill(136, 136, 136);
const QColor kPendingFill(0, 0, 136);
const QColor kPendingText(136, 136, 255);

// The fill is a cell's interior; the grid colour is used for the cell's inner vertical lines and
// row separators.
struct TRowColours {
    QColor fill;
    QColor grid;
};
const TRowColours kChromatic{QColor(255, 170, 170), QColor(170, 0, 0)};
const TRowColours kScaleTone{QColor(255, 255, 170), QColor(170, 170, 0)};
const TRowColours kChordTone{QColor(170, 255, 170), QColor(0, 170, 0)};
const TRowColours kRhythm{QColor(170, 170, 255), QColor(0, 0, 170)};

const TRowColours& ColoursOf(const TPhrase& phrase) {
    // A rhythm phrase takes the rhythm colours whatever its mode.
    if (phrase.GetType() == TPhrase::TypeRhythm) return kRhythm;
    switch (phrase.GetMode()) {
        case TPhrase::ModeScaleTone: return kScaleTone;
        case TPhrase::ModeChordTone: return kChordTone;
        default: return kChromatic;
    }
}

// Lines as the toolkit draws them from one point to the next: the end point is left out.
void HLine(QPainter& p, int x1, int x2, int y, const QColor& c) {
    // Nothing is drawn when x2 <= x1, so callers pass right + 1 to include the end pixel.
    if (x2 > x1) p.fillRect(x1, y, x2 - x1, 1, c);
}
void VLine(QPainter& p, int x, int y1, int y2, const QColor& c) {
    if (y2 > y1) p.fillRect(x, y1, 1, y2 - y1, c);
}

// Where a column of the roll lies in time: its eighth within the measure, the measure's length in
// eighths, its number and its denominator.
struct TColumnTime {
    int eighth = 0;
    int eighths = 8;
    int measure = 0;
    int denominator = 4;
};

// A sequence phrase with a song reads each measure's own meter; without a song, it falls back to
// the phrase's single meter. For example, beat 1, tick 24 and BeatTicks 48 give eighth 3.
TColumnTime ColumnTime(const TPhrase& phrase, const TSong* song, int column) {
    TColumnTime t;
    TTimePos pos;
    int beatTicks;
    if (phrase.GetType() == TPhrase::TypeSequence && song) {
        pos = song->songTickToTimePos(24 * column);
        const TMeasure measure = song->getMeasure(pos.measure);
        beatTicks = measure.getTicksPerBeat();
        t.eighths = measure.getEighths();
        t.denominator = measure.getDenominator();
    } else {
        pos = phrase.phraseTickToTimePos(24 * column);
        beatTicks = phrase.BeatTicks();
        t.eighths = timesEighths(phrase.GetNumerator(), phrase.GetDenominator());
        t.denominator = phrase.GetDenominator();
    }
    t.eighth = (pos.beat * beatTicks + pos.tick) / 24;
    t.measure = pos.measure;
    return t;
}

}  // namespace

std::string PianoRollRowLabel(const TPhrase& phrase, int row) {
    switch (phrase.GetType()) {
        case TPhrase::TypeRhythm:
            // Rows outside the rhythm set get an empty label.
            return row >= 0 && row < TRhythmSet::Count ? phrase.GetRhythmTones().getTone(row).name : std::string();
        case TPhrase::TypeSequence: {
            const int note = row;
            // Rows are note numbers here: row 60 shows octave 4. The modulo is kept non-negative
            // so a negative row still indexes kNoteNames within range.
            return Sprintf("%03d: o% 1d.%-2.2s ", note, note / 12 - 1, kNoteNames[static_cast<std::size_t>(((note % 12) + 12) % 12)]);
        }
        default:
            return Sprintf("%i", row);
    }
}

std::string VelocityLevelText(int velocity) {
    if (velocity == 127) return "8";
    // The level is velocity / 16, with "+" between levels: 100 gives "6+" and 96 gives "6". 127
    // shows 8, not 7.
    return Sprintf("%i", velocity / 16) + (velocity % 16 != 0 ? "+" : "");
}

TPianoRollPainter::TPianoRollPainter() {
    header_.font = PointFont(kFontName, kHeaderPoints);
    header_.ascent = QFontMetrics(header_.font).ascent();
    // One font per vertical zoom, sized by PianoRollFontPoints, so zoomText_ indexes match zoom_.
    for (int zoom = 0; zoom < 4; ++zoom) {
        TTextCache& c = zoomText_[static_cast<std::size_t>(zoom)];
        c.font = PointFont(kFontName, PianoRollFontPoints(zoom));
        c.ascent = QFontMetrics(c.font).ascent();
    }
}

const QStaticText& TPianoRollPainter::Prepared(TTextCache& cache, const QString& text) {
    // A text is prepared once with the cache's font and reused on later paints; each distinct text
    // adds one entry.
    auto it = cache.texts.find(text);
    if (it == cache.texts.end()) {
        QStaticText s(text);
        s.setTextFormat(Qt::PlainText);
        s.setPerformanceHint(QStaticText::AggressiveCaching);
        s.prepare(QTransform(), cache.font);
        it = cache.texts.emplace(text, s).first;
    }
    return it->second;
}

void TPianoRollPainter::Text(QPainter& p, TTextCache& cache, int x, int y, const QString& text) {
    p.setFont(cache.font);
    p.drawStaticText(x, y, Prepared(cache, text));
}

void TPianoRollPainter::TextRight(QPainter& p, TTextCache& cache, int right, int y, const QString& text) {
    const QStaticText& s = Prepared(cache, text);
    p.setFont(cache.font);
    // The text is right-aligned by subtracting its width rounded to whole pixels.
    p.drawStaticText(right - static_cast<int>(s.size().width() + 0.5), y, s);
}

void TPianoRollPainter::Paint(QImage& bitmap, const TPhrase& phrase, const TSong* song, const TPianoRollGeometry& g,
                              const TPianoRollScene& scene) {
    // Clamped like PianoRollFontPoints so zoomText_ is indexed in range.
    zoom_ = std::clamp<int>(phrase.GetEDPianoRollVZoom(), 0, 3);
    QPainter p(&bitmap);
    // The whole image is cleared, so space past the last row or column stays white.
    p.fillRect(bitmap.rect(), kWhite);
    p.setBackgroundMode(Qt::TransparentMode);
    p.setPen(kBlack);
    HeaderCorner(p);
    RowLabels(p, phrase, g);
    Columns(p, phrase, song, g);
    if (scene.notes) Notes(p, g, scene);
    if (scene.band) Band(p, g, scene.bandRect);
    if (scene.cursorShown) Cursor(p, g, scene.cursorTick, scene.cursorRow);
}

void TPianoRollPainter::HeaderCorner(QPainter& p) {
    p.fillRect(0, 0, kRollLeft, kPianoRollTop, kWhite);
    for (int y : {0, kPianoRollStripHeight, kPianoRollTop}) HLine(p, 0, kRollLeft + 1, y, kBlack);
    VLine(p, 0, 0, kPianoRollTop, kBlack);
    VLine(p, kRollLeft, 0, kPianoRollTop, kBlack);
    p.setPen(kBlack);
    TextRight(p, header_, kLabelRight, 2, QStringLiteral("小節"));
    TextRight(p, header_, kLabelRight, kPianoRollStripHeight + 2, QStringLiteral("拍"));
}

void TPianoRollPainter::RowLabels(QPainter& p, const TPhrase& phrase, const TPianoRollGeometry& g) {
    TTextCache& font = zoomText_[static_cast<std::size_t>(zoom_)];
    const int h = g.RowHeight();
    p.setPen(kBlack);
    // Rows are drawn from the top down and stop at the first row whose top is below the image.
    for (int row = g.TopNote() - 1; row >= 0; --row) {
        const int top = g.RowTop(row);
        if (top >= g.Height()) break;
        const int bottom = top + h;
        p.fillRect(1, top + 1, kRollLeft - 1, h - 1, kWhite);
        VLine(p, 0, top, bottom, kBlack);
        VLine(p, kRollLeft, top, bottom, kBlack);
        // Only row 0's bottom line is black, marking the roll's lower edge.
        HLine(p, 0, kRollLeft + 1, bottom, row == 0 ? kBlack : kLabelLine);
        TextRight(p, font, kLabelRight, top + 2, QString::fromStdString(PianoRollRowLabel(phrase, row)));
    }
}

void TPianoRollPainter::Columns(QPainter& p, const TPhrase& phrase, const TSong* song, const TPianoRollGeometry& g) {
    const bool sequence = phrase.GetType() == TPhrase::TypeSequence;
    const TRowColours& plain = ColoursOf(phrase);
    const int h = g.RowHeight();
    const int colWidth = g.ColumnWidth();
    const int gridStep = g.HZoom() * std::max<int>(1, phrase.GetEDVLineInterval());
    const bool scaleBG = phrase.GetEDScaleBG();
    const bool chordBG = phrase.GetEDChordBG();
    // Visible rows, top first.
    int firstRow = g.TopNote() - 1;
    int lastRow = firstRow;
    while (lastRow >= 0 && g.RowTop(lastRow) < g.Height()) --lastRow;
    ++lastRow;

    // Columns start at the scroll and stop at the phrase's end or past the image's right edge.
    for (int j = g.Scroll(); j < g.TotalEighths(); ++j) {
        const int left = g.TickToX(24LL * j);
        if (left >= g.Width()) break;
        const int right = left + colWidth;
        const TColumnTime time = ColumnTime(phrase, song, j);

        // Measure strip.
        p.fillRect(left, 0, colWidth, kPianoRollStripHeight, kWhite);
        HLine(p, left, right, 0, kBlack);
        // The last eighth of a measure closes it with a line in the measure strip.
        if (time.eighth == time.eighths - 1) VLine(p, right, 0, kPianoRollStripHeight, kBlack);
        p.setPen(kBlack);
        if (time.eighth == 0) Text(p, header_, left + 3, 2, QString::number(time.measure + 1));
        // Beat strip.
        p.fillRect(left, kPianoRollStripHeight, colWidth, kPianoRollStripHeight, kWhite);
        // Under a denominator of 4, beat numbers sit on even eighths and the beat line follows odd
        // ones. Otherwise each eighth is numbered and lined.
        if (time.denominator == 4) {
            if (time.eighth % 2 == 0) Text(p, header_, left + 3, kPianoRollStripHeight + 2, QString::number(time.eighth / 2 + 1));
            else VLine(p, right, kPianoRollStripHeight, kPianoRollTop, kBlack);
        } else {
            Text(p, header_, left + 3, kPianoRollStripHeight + 2, QString::number(time.eighth + 1));
            VLine(p, right, kPianoRollStripHeight, kPianoRollTop, kBlack);
        }
        HLine(p, left, right, kPianoRollStripHeight, kBlack);
        HLine(p, left, right, kPianoRollTop, kBlack);

        const TScaleScene* scale = nullptr;
        const TChordScene* chord = nullptr;
        if (sequence && song) {
            // Scale and chord come only for a sequence phrase with a song; otherwise they stay
            // null and rows keep the plain colours.
            scale = &song->getScaleInForce(j);
            chord = &song->getChordInForce(j);
        }
        // A column's right border is black after every column when the denominator is not 4,
        // otherwise after each odd column j.
        const bool beatEdge = time.denominator != 4 || j % 2 != 0;
        for (int row = firstRow; row >= lastRow; --row) {
            const TRowColours* colours = &plain;
            if (sequence) {
                colours = &kChromatic;
                // Rows above 127 take the rhythm colours.
                if (row > 127) {
                    colours = &kRhythm;
                } else {
                    if (scaleBG && scale && scale->hasNote(row)) colours = &kScaleTone;
                    // The chord is checked after the scale, so the chord colour wins where both
                    // hold the note.
                    if (chordBG && chord && chord->hasNote(row)) colours = &kChordTone;
                }
            }
            const int top = g.RowTop(row);
            const int bottom = top + h;
            // The interior leaves one pixel on its top and left for the neighbours' lines.
            p.fillRect(left + 1, top + 1, colWidth - 1, h - 1, colours->fill);
            // For example, zoom 2 with interval 12 gives a step of 24 pixels, so one grid line at
            // left + 24 inside a 48-pixel column.
            for (int x = left + gridStep; x < right; x += gridStep) VLine(p, x, top + 1, bottom, colours->grid);
            HLine(p, left, right, bottom, row == 0 ? kBlack : colours->grid);
            VLine(p, right, top, bottom, beatEdge ? kBlack : colours->grid);
        }
    }
}

void TPianoRollPainter::Notes(QPainter& p, const TPianoRollGeometry& g, const TPianoRollScene& scene) {
    TTextCache& font = zoomText_[static_cast<std::size_t>(zoom_)];
    // Clipped to below and right of the headers so notes scrolled partly out do not cover the
    // labels.
    const QRect clip(kRollLeft, kPianoRollTop, std::max(0, g.Width() - kRollLeft), std::max(0, g.Height() - kPianoRollTop));
    p.save();
    p.setClipRect(clip);
    p.setFont(font.font);
    for (const TNote& note : *scene.notes) {
        const TRect r = g.NoteRect(note);
        // Widened by one pixel to the right and bottom.
        const QRect box(r.left, r.top, r.right - r.left + 1, r.bottom - r.top + 1);
        // Notes entirely outside the clip are skipped.
        if (!box.intersects(clip)) continue;
        QColor fill = kWhite;
        QColor text = kBlack;
        if (note.selected) {
            // While a key edit is pending, selected notes use the pending colours instead of the
            // selected grey.
            fill = scene.keyEditPending ? kPendingFill : kSelectedFill;
            text = scene.keyEditPending ? kPendingText : kWhite;
        }
        p.fillRect(box, fill);
        HLine(p, box.left(), box.right() + 1, box.top(), kBlack);
        HLine(p, box.left(), box.right() + 1, box.bottom(), kBlack);
        VLine(p, box.left(), box.top(), box.bottom() + 1, kBlack);
        VLine(p, box.right(), box.top(), box.bottom() + 1, kBlack);
        p.setPen(text);
        // The velocity level is written at the note's left, inside the border.
        p.drawStaticText(r.left + 2, r.top, Prepared(font, QString::fromStdString(VelocityLevelText(note.velocity))));
    }
    p.restore();
}

void TPianoRollPainter::Band(QPainter& p, const TPianoRollGeometry& g, const TRect& band) {
    const TRect area = g.NoteArea();
    p.save();
    // The band is clipped to the note area, one pixel wider and taller since NoteArea's right and
    // bottom lie outside it.
    p.setClipRect(QRect(area.left, area.top, area.right - area.left + 1, area.bottom - area.top + 1));
    HLine(p, band.left, band.right + 1, band.top, kBlack);
    HLine(p, band.left, band.right + 1, band.bottom, kBlack);
    VLine(p, band.left, band.top, band.bottom + 1, kBlack);
    VLine(p, band.right, band.top, band.bottom + 1, kBlack);
    p.restore();
}

void TPianoRollPainter::Cursor(QPainter& p, const TPianoRollGeometry& g, int tick, int row) {
    const TRect area = g.NoteArea();
    const int x = g.TickToX(tick);
    const int top = g.RowTop(row);
    const int bottom = top + g.RowHeight();
    // The cursor is two pixels wide; it is skipped when either pixel column or the row reaches
    // outside the note area.
    if (x < area.left || x + 1 >= area.right || top < area.top || bottom > area.bottom) return;
    VLine(p, x, top, bottom, kBlack);
    VLine(p, x + 1, top, bottom, kBlack);
}
