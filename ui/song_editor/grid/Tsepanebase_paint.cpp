// Drawing of the grid: the canvas, the lines, the panes, the pending digits and the caret.
#include <QImage>
#include <algorithm>
#include <cstdio>
#include <functional>

#include "song/Tsong.h"
#include "ui/common/Tfonts.h"
#include "ui/song_editor/Tsecanvas.h"
#include "ui/song_editor/Tsegridowner.h"
#include "ui/song_editor/Tsepane.h"
#include "ui/song_editor/Tsepanebase.h"
#include "ui/song_editor/Tsescrline.h"
#include "ui/song_editor/Tsetopline.h"

// ---- canvas ----

TSECanvas::TSECanvas(QImage& bitmap, TTextCache& cache) : painter_(&bitmap), cache_(cache)
{
    painter_.setRenderHint(QPainter::Antialiasing, false);
    painter_.setRenderHint(QPainter::TextAntialiasing, true);
    painter_.setFont(GridFont());
}

QFont TSECanvas::GridFont()
{
    return PixelFont(QStringLiteral("Tahoma"), 11);
}

void TSECanvas::FillRect(const TSERect& r, TColor colour)
{
    if (r.right <= r.left || r.bottom <= r.top) return;
    painter_.fillRect(r.left, r.top, r.Width(), r.Height(), ToQColor(colour));
}

void TSECanvas::FrameRect(const TSERect& r, TColor colour)
{
    if (r.right <= r.left || r.bottom <= r.top) return;
    const QColor c = ToQColor(colour);
    painter_.fillRect(r.left, r.top, r.Width(), 1, c);
    painter_.fillRect(r.left, r.bottom - 1, r.Width(), 1, c);
    painter_.fillRect(r.left, r.top, 1, r.Height(), c);
    painter_.fillRect(r.right - 1, r.top, 1, r.Height(), c);
}

void TSECanvas::Line(int x1, int y1, int x2, int y2, TColor colour)
{
    const QColor c = ToQColor(colour);
    if (y1 == y2) {
        painter_.fillRect(std::min(x1, x2), y1, std::abs(x2 - x1) + 1, 1, c);
    } else if (x1 == x2) {
        painter_.fillRect(x1, std::min(y1, y2), 1, std::abs(y2 - y1) + 1, c);
    } else {
        painter_.setPen(c);
        painter_.drawLine(x1, y1, x2, y2);
    }
}

const QStaticText& TSECanvas::Prepared(const QString& text)
{
    auto it = cache_.texts.find(text);
    if (it == cache_.texts.end()) {
        // Texts that are no longer shown are not worth keeping forever.
        if (cache_.texts.size() >= 4096) cache_.texts.clear();
        QStaticText prepared(text);
        prepared.setTextFormat(Qt::PlainText);
        prepared.setPerformanceHint(QStaticText::AggressiveCaching);
        prepared.prepare(QTransform(), painter_.font());
        it = cache_.texts.emplace(text, std::move(prepared)).first;
    }
    return it->second;
}

void TSECanvas::TextOut(int x, int y, const QString& text, TColor colour)
{
    if (text.isEmpty()) return;
    painter_.setPen(ToQColor(colour));
    painter_.drawStaticText(QPoint(x, y), Prepared(text));
}

void TSECanvas::TextOut(int x, int y, const std::string& text, TColor colour)
{
    TextOut(x, y, QString::fromStdString(text), colour);
}

int TSECanvas::TextWidth(const QString& text)
{
    return text.isEmpty() ? 0 : static_cast<int>(Prepared(text).size().width() + 0.5);
}

void TSECanvas::SetClip(const TSERect& r)
{
    painter_.setClipRect(r.left, r.top, std::max(r.Width(), 0), std::max(r.Height(), 0));
}

void TSECanvas::ResetClip()
{
    painter_.setClipping(false);
}

// ---- lines ----

void TSELineSep::Draw(TSECanvas& canvas)
{
    canvas.Line(rect.left, rect.bottom, rect.right, rect.bottom);
}

void TSELineTrkTtl::Draw(TSECanvas& canvas)
{
    const TSEPaneBase* base = Base();
    const int w = base != nullptr ? base->GetTitleWidth() : 160;
    canvas.Line(rect.left, rect.top - 1, rect.right, rect.top - 1);
    canvas.TextOut(rect.left + 2, rect.top + 2, QString::fromUtf8(Title(groupType_)));
    canvas.TextOut(rect.left + w - 52, rect.top + 18, QStringLiteral("Ch"));
    canvas.TextOut(rect.left + w - 34, rect.top + 18, QStringLiteral("Ac"));
    canvas.TextOut(rect.left + w - 16, rect.top + 18, QStringLiteral("Sl"));
    canvas.Line(rect.left, rect.bottom, rect.right, rect.bottom);
}

// ---- panes ----

namespace {
// The pane's rectangle with the row of its bottom line, where its lines are drawn.
TSERect LineClip(const TSERect& r)
{
    return TSERect{r.left, r.top, r.right, r.bottom + 1};
}

QString Number(const char* format, int value)
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, format, value);
    return QString::fromLatin1(buffer);
}
}  // namespace

void TSEPane::Draw(TSECanvas& canvas)
{
    const TSong& song = *song_;
    const int count = song.getMeasureCount();
    const int stepWidth = base_->GetStepWidth();
    canvas.SetClip(LineClip(rect));
    const TSEMeasurePos first = base_->StepToMeasure(base_->GetFirstStep());
    int start = base_->MeasureToStep(first.measure, 0);
    for (int m = first.measure; m < count; ++m) {
        const int x = base_->XOfStep(start);
        if (x > rect.right) break;
        const TMeasure measure = song.getMeasure(m);
        const int eighths = measure.getEighths();
        const int beat = measure.getDenominator() == 4 ? 2 : 1;
        const int end = x + eighths * stepWidth;
        for (int k = beat; k < eighths; k += beat) {
            const int bx = x + k * stepWidth - 1;
            canvas.Line(bx, rect.top, bx, rect.bottom, kSEGridGrey);
        }
        canvas.Line(x, rect.bottom, end - 1, rect.bottom);
        canvas.Line(end - 1, rect.bottom, end - 1, rect.top);
        start += eighths;
    }
    canvas.ResetClip();
}

void TSEPaneTopTitle::Draw(TSECanvas& canvas)
{
    canvas.SetClip(LineClip(TSERect{rect.left, rect.top, rect.right + 1, rect.bottom}));
    canvas.TextOut(rect.left + 2, rect.top, QString::fromLatin1(title_));
    canvas.Line(rect.right, rect.top, rect.right, rect.bottom);
    canvas.Line(rect.left, rect.bottom, rect.right, rect.bottom);
    canvas.ResetClip();
}

void TSEPaneMeasureD::Draw(TSECanvas& canvas)
{
    const TSong& song = *song_;
    const int count = song.getMeasureCount();
    const int lh = base_->GetLineHeight();
    const int sw = base_->GetStepWidth();
    canvas.SetClip(LineClip(rect));
    const TSEMeasurePos first = base_->StepToMeasure(base_->GetFirstStep());
    int start = base_->MeasureToStep(first.measure, 0);
    int m = first.measure;
    for (; m < count; ++m) {
        const int x = base_->XOfStep(start);
        if (x > rect.right) break;
        const TMeasure measure = song.getMeasure(m);
        const int end = x + measure.getEighths() * sw;
        canvas.TextOut(x + 2, rect.top, Number("%d", m + 1));
        char signature[16];
        std::snprintf(signature, sizeof signature, "%d / %d", measure.getNumerator(), measure.getDenominator());
        canvas.TextOut(x + sw + 4, rect.top + lh + 2, QString::fromLatin1(signature));
        const TSERect box{x + 2, rect.top + lh + 2, x + sw - 2, rect.top + 2 * lh - 2};
        canvas.FillRect(box, clWhite);
        canvas.FrameRect(box);
        const QPoint triangle[3] = {QPoint(box.left + 2, box.top + 2),
                                    QPoint(box.right - 3, (box.top + box.bottom) / 2),
                                    QPoint(box.left + 2, box.bottom - 3)};
        canvas.Painter().setPen(Qt::black);
        canvas.Painter().setBrush(Qt::black);
        canvas.Painter().drawPolygon(triangle, 3);
        canvas.Painter().setBrush(Qt::NoBrush);
        canvas.Line(x, rect.top + lh, end - 1, rect.top + lh);
        canvas.Line(x, rect.bottom, end - 1, rect.bottom);
        canvas.Line(end - 1, rect.bottom, end - 1, rect.top);
        start += measure.getEighths();
    }
    if (m == count) {
        const int x = base_->XOfStep(start);
        if (x <= rect.right) {
            canvas.TextOut(x + 2, rect.top, QStringLiteral("*"));
            canvas.Line(x, rect.bottom, x + sw - 1, rect.bottom);
            canvas.Line(x + sw - 1, rect.bottom, x + sw - 1, rect.top);
        }
    }
    canvas.ResetClip();
}

namespace {
// Calls `draw`(step, x) for every step from 16 before the first shown up to the song's end whose x
// is not right of the pane.
template <class F>
void ForStepsFromEarly(const TSEPaneBase& base, const TSERect& rect, F draw)
{
    const int length = base.SongLength();
    for (int s = std::max(base.GetFirstStep() - 16, 0); s < length; ++s) {
        const int x = base.XOfStep(s);
        if (x > rect.right) break;
        draw(s, x);
    }
}
}  // namespace

void TSEPaneTextD::Draw(TSECanvas& canvas)
{
    TSEPane::Draw(canvas);
    canvas.SetClip(rect);
    ForStepsFromEarly(*base_, rect, [&](int s, int x) {
        if (const auto text = song_->getText(s)) canvas.TextOut(x + 1, rect.top, *text);
    });
    canvas.ResetClip();
}

void TSEPaneScaleD::Draw(TSECanvas& canvas)
{
    TSEPane::Draw(canvas);
    canvas.SetClip(rect);
    const TScaleProgress& progress = song_->getScaleProgress();
    ForStepsFromEarly(*base_, rect, [&](int s, int x) {
        if (const TScaleScene* scene = progress.getSceneAt(s)) canvas.TextOut(x + 2, rect.top, scene->getDisplayText());
    });
    canvas.ResetClip();
}

void TSEPaneChordD::Draw(TSECanvas& canvas)
{
    TSEPane::Draw(canvas);
    canvas.SetClip(rect);
    const TChordProgress& progress = song_->getChordProgress();
    ForStepsFromEarly(*base_, rect, [&](int s, int x) {
        if (const TChordScene* scene = progress.getSceneAt(s)) canvas.TextOut(x + 2, rect.top, scene->getDisplayText());
    });
    canvas.ResetClip();
}

std::string TSEPaneTrk::GetTrackName() const
{
    return track_ != nullptr ? track_->GetName() : std::string();
}

void TSEPaneTrkT::Draw(TSECanvas& canvas)
{
    const int w = base_->GetTitleWidth();
    const int l = rect.left;
    canvas.SetClip(LineClip(TSERect{rect.left, rect.top, rect.right + 1, rect.bottom}));
    const int boxes[3] = {l + w - 54, l + w - 36, l + w - 18};
    for (const int b : boxes) canvas.Line(b, rect.top, b, rect.bottom);
    if (track_ != nullptr) {
        canvas.TextOut(boxes[0] + 2, rect.top + 2, Number("%02d", track_->GetChannel()));
        if (track_->GetFirstMark()) canvas.TextOut(boxes[1] + 4, rect.top + 2, QStringLiteral("v"));
        if (track_->GetSecondMark()) canvas.TextOut(boxes[2] + 4, rect.top + 2, QStringLiteral("v"));
    }
    canvas.Line(rect.right, rect.top, rect.right, rect.bottom);
    canvas.Line(rect.left, rect.bottom, rect.right, rect.bottom);
    canvas.SetClip(TSERect{l, rect.top, l + w - 55, rect.bottom});
    canvas.TextOut(l + 2, rect.top + 2, GetTrackName());
    canvas.ResetClip();
}

void TSEPaneSequenceD::Draw(TSECanvas& canvas)
{
    TSEPane::Draw(canvas);
    const auto* track = dynamic_cast<const TSequencerTrack*>(track_);
    if (track == nullptr || track->GetPhrase() == nullptr) return;
    const int sw = base_->GetStepWidth();
    canvas.SetClip(rect);
    int previous = -1;
    for (const TNote& note : track->GetPhrase()->GetNoteTrack()) {
        const int step = note.position / kTicksPerStep;
        if (step == previous) continue;
        previous = step;
        const int x = base_->XOfStep(step);
        if (x > rect.right) break;
        if (x >= rect.left) canvas.FrameRect(TSERect{x + 2, rect.top + 3, x + sw - 3, rect.bottom - 2});
    }
    canvas.ResetClip();
}

namespace {
void DrawBlocks(TSECanvas& canvas, const TSEPaneBase& base, const TSERect& rect, const std::vector<TSEBlock>& blocks,
                const std::function<TSEBlockStyle(int)>& styleOf)
{
    const int sw = base.GetStepWidth();
    // Steps left of this one are not in the pane at all.
    const int firstShown = base.GetFirstStep() - 1;
    for (const TSEBlock& b : blocks) {
        if (base.XOfStep(b.start) > rect.right) break;
        const TSEBlockStyle style = styleOf(b.phraseIndex);
        for (int s = std::max(b.start, firstShown); s < b.end; ++s) {
            const int x = base.XOfStep(s);
            if (x > rect.right) break;
            canvas.FillRect(TSERect{x, rect.top + 1, x + sw - 1, rect.bottom}, style.colour);
        }
        canvas.TextOut(base.XOfStep(b.start), rect.top + 2, style.text);
    }
}
}  // namespace

void TSEPaneArrangeD::Draw(TSECanvas& canvas)
{
    TSEPane::Draw(canvas);
    const auto* track = dynamic_cast<const TArrangerTrack*>(track_);
    if (track == nullptr) return;
    canvas.SetClip(rect);
    DrawBlocks(canvas, *base_, rect, base_->ArrangeBlocks(*track), [this](int p) { return base_->ArrangeBlockStyle(p); });
    canvas.ResetClip();
}

void TSEPaneRhythmD::Draw(TSECanvas& canvas)
{
    TSEPane::Draw(canvas);
    const auto* track = dynamic_cast<const TRhythmTrack*>(track_);
    if (track == nullptr) return;
    canvas.SetClip(rect);
    DrawBlocks(canvas, *base_, rect, base_->RhythmBlocks(*track), [this](int p) { return base_->RhythmBlockStyle(p); });
    canvas.ResetClip();
}

// ---- the grid ----

void TSEPaneBase::Draw(QImage& bitmap)
{
    TSECanvas canvas(bitmap, textCache_);
    canvas.FillRect(area_, clWhite);
    topLines_.Draw(canvas);
    scrollLines_.Draw(canvas);

    // The caret and the digits show only while the cursor's cell is in the data area.
    const TSELine* line = CursorLine();
    const int cursorX = XOfStep(cursorStep_);
    if (line == nullptr || cursorX < area_.left + titleWidth_ + 1 || cursorX > area_.right) {
        caretRect_ = TSERect{};
        return;
    }
    const int x = cursorX;
    const QString digits = QString::fromLatin1(digits_.c_str());
    const int w = canvas.TextWidth(digits);
    if (!digits_.empty()) {
        canvas.FillRect(TSERect{x + 1, line->rect.top + 1, x + 1 + w, line->rect.bottom - 1}, clBlue);
        canvas.TextOut(x + 1, line->rect.top + 2, digits, clWhite);
    }
    caretRect_ = TSERect{x + w - 1, line->rect.top + 2, x + w + 1, line->rect.bottom - 2};
    caretBackground_ = bitmap.copy(caretRect_.left, caretRect_.top, caretRect_.Width(), caretRect_.Height());
    if (caretEnabled_ && !caretHidden_ && window_->GridHasFocus()) canvas.FillRect(caretRect_, clBlack);
}

void TSEPaneBase::BlinkTick(QImage& bitmap)
{
    if (--blinkCountdown_ <= 0) {
        blinkCountdown_ = kBlinkTicks;
        caretHidden_ = !caretHidden_;
    }
    if (caretRect_.Width() > 0 && caretRect_.Height() > 0 && !bitmap.isNull()) {
        {
            QPainter p(&bitmap);
            if (!caretHidden_ && caretEnabled_ && window_->GridHasFocus()) {
                p.fillRect(caretRect_.left, caretRect_.top, caretRect_.Width(), caretRect_.Height(), Qt::black);
            } else {
                p.drawImage(caretRect_.left, caretRect_.top, caretBackground_);
            }
        }
        window_->RepaintGridRect(caretRect_.left + 1, caretRect_.top + 1, caretRect_.right + 1, caretRect_.bottom + 1);
    }
    if (digitTimeout_ > 0) {
        if (--digitTimeout_ == 0) CommitDigits();
    }
}
