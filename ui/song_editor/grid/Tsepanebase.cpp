#include "ui/song_editor/Tsepanebase.h"

#include <algorithm>
#include <cstdio>

#include "song/Tcmdsong.h"
#include "song/Tsong.h"
#include "ui/song_editor/Tsegridowner.h"
#include "ui/song_editor/Tsescrline.h"
#include "ui/song_editor/Tsetopline.h"

TSEPaneBase::TSEPaneBase(TSEGridOwner* window, TSong* song)
    : window_(window), song_(song), topLines_(this, false), scrollLines_(this, true),
      caretBackground_(2, 1, QImage::Format_RGB32)
{
}

TSEPaneBase::~TSEPaneBase() = default;

// ---- layout ----

void TSEPaneBase::BuildLines()
{
    topLines_.Clear();
    topLines_.Append(new TSELineMeasure(song_, this));
    topLines_.Append(new TSELineText(song_, this));
    topLines_.Append(new TSELineScale(song_, this));
    topLines_.Append(new TSELineChord(song_, this));
    topLines_.Append(new TSELineSep());
    scrollTop_ = topLines_.Layout(area_.top, 0) + 1;

    scrollLines_.Clear();
    scrollLines_.Append(new TSELineTrkTtl(0));
    for (int i = 0; i < song_->getSequencerTrackCount(); ++i) {
        scrollLines_.Append(new TSELineSequence(song_, this, song_->getSequencerTrack(i)));
    }
    scrollLines_.Append(new TSELineTrkTtl(1));
    for (int i = 0; i < song_->getArrangerTrackCount(); ++i) {
        scrollLines_.Append(new TSELineArrange(song_, this, song_->getArrangerTrack(i)));
    }
    scrollLines_.Append(new TSELineTrkTtl(2));
    for (int i = 0; i < song_->getRhythmTrackCount(); ++i) {
        scrollLines_.Append(new TSELineRhythm(song_, this, song_->getRhythmTrack(i)));
    }
    scrollLines_.Layout(scrollTop_, topLines_.NextNumber());
}

int TSEPaneBase::SongLength() const
{
    return song_->getTotalEighths();
}

TSEMeasurePos TSEPaneBase::StepToMeasure(int step) const
{
    const TMeasureProgress& measures = song_->getMeasures();
    const int count = measures.getMeasureCount();
    int rest = step;
    for (int i = 0; i < count; ++i) {
        const int eighths = measures.getMeasure(i).getEighths();
        if (eighths > rest) return TSEMeasurePos{i, rest};
        rest -= eighths;
    }
    return TSEMeasurePos{count, rest};
}

int TSEPaneBase::MeasureToStep(int measure, int offset) const
{
    const TMeasureProgress& measures = song_->getMeasures();
    const int count = std::min(measure, measures.getMeasureCount());
    int step = 0;
    for (int i = 0; i < count; ++i) step += measures.getMeasure(i).getEighths();
    return step + offset;
}

int TSEPaneBase::StepX(int measure, int offset) const
{
    return XOfStep(MeasureToStep(measure, offset));
}

int TSEPaneBase::XOfStep(int step) const
{
    return (step - firstStep_) * stepWidth_ + titleWidth_ + 1;
}

int TSEPaneBase::ScrollLineCount() const
{
    return scrollLines_.Count();
}

TSELine* TSEPaneBase::FindLine(int kind, int index) const
{
    for (TSELine* l = topLines_.First(); l != nullptr; l = l->Next()) {
        if (l->kind == kind && l->index == index) return l;
    }
    int position = 0;
    for (TSELine* l = scrollLines_.First(); l != nullptr; l = l->Next(), ++position) {
        if (position >= firstLine_ && l->kind == kind && l->index == index) return l;
    }
    return nullptr;
}

TSELine* TSEPaneBase::CursorLine() const
{
    return FindLine(cursorKind_, cursorIndex_);
}

// ---- scene blocks ----

namespace {
template <class TTrack>
std::vector<TSEBlock> Blocks(const TTrack& track, int firstStep, int length, int endMarker)
{
    std::vector<TSEBlock> blocks;
    const int s0 = std::max(firstStep - 16, 0);
    // The first block starts just left of s0 with the scene in force there: a phrase placed
    // further left still colours the steps up to the next scene.
    TSEBlock current{s0 - 1, 0, endMarker};
    bool found = false;
    for (int s = s0 - 1; s >= 0; --s) {
        if (const auto* scene = track.GetScene(s)) {
            current.phraseIndex = scene->GetPhraseIndex();
            found = true;
            break;
        }
    }
    for (int s = s0; s < length; ++s) {
        const auto* scene = track.GetScene(s);
        if (scene == nullptr) continue;
        current.end = s;
        blocks.push_back(current);
        current = TSEBlock{s, 0, scene->GetPhraseIndex()};
        found = true;
    }
    if (found) {
        current.end = length;
        blocks.push_back(current);
    }
    return blocks;
}

std::string IndexText(int index, const TPhrase* phrase)
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%02d.", index);
    std::string text = buffer;
    if (phrase != nullptr) text += phrase->GetName();
    return text;
}
}  // namespace

std::vector<TSEBlock> TSEPaneBase::ArrangeBlocks(const TArrangerTrack& track) const
{
    return Blocks(track, firstStep_, SongLength(), TSong::kLibraryEnd);
}

std::vector<TSEBlock> TSEPaneBase::RhythmBlocks(const TRhythmTrack& track) const
{
    return Blocks(track, firstStep_, SongLength(), TSong::kRhythmEnd - TSong::kRhythmBase);
}

TSEBlockStyle TSEPaneBase::ArrangeBlockStyle(int phraseIndex) const
{
    const TPhrase* phrase =
        phraseIndex >= 0 && phraseIndex < TSong::kLibraryEnd ? song_->GetPhrase(phraseIndex) : nullptr;
    TSEBlockStyle style{IndexText(phraseIndex, phrase), clWhite};
    if (phrase != nullptr && phrase->GetMode() <= TPhrase::ModeChordTone) {
        style.colour = kSEArrangeColours[phrase->GetMode()];
    }
    return style;
}

TSEBlockStyle TSEPaneBase::RhythmBlockStyle(int phraseIndex) const
{
    const int number = TSong::kRhythmBase + phraseIndex;
    const TPhrase* phrase =
        phraseIndex >= 0 && number < TSong::kRhythmEnd ? song_->GetPhrase(number) : nullptr;
    return TSEBlockStyle{IndexText(phraseIndex, phrase), phrase != nullptr ? kSERhythmColour : clWhite};
}

// ---- cursor ----

void TSEPaneBase::ResetBlink()
{
    caretHidden_ = false;
    blinkCountdown_ = kBlinkTicks;
}

int TSEPaneBase::TrackCount(int kind) const
{
    switch (kind) {
    case kSEKindSequencer: return song_->getSequencerTrackCount();
    case kSEKindArranger: return song_->getArrangerTrackCount();
    case kSEKindRhythm: return song_->getRhythmTrackCount();
    default: return 0;
    }
}

void TSEPaneBase::ActivatePaletteForRow()
{
    if (cursorKind_ == kSEKindScale) window_->ActivateScalePaletteKeyIn();
    if (cursorKind_ == kSEKindChord) window_->ActivateChordPaletteKeyIn();
}

void TSEPaneBase::SetCursorRow(int kind)
{
    cursorKind_ = kind;
    cursorIndex_ = 0;
}

void TSEPaneBase::PlaceCursor(int kind, int index, int step)
{
    cursorKind_ = kind;
    cursorIndex_ = index;
    cursorStep_ = step;
    KeepCursorValid();
}

void TSEPaneBase::KeepCursorValid()
{
    cursorStep_ = std::clamp(cursorStep_, 0, SongLength());
    if (IsTrackKind(cursorKind_)) {
        const int count = TrackCount(cursorKind_);
        if (count > 0) {
            cursorIndex_ = std::clamp(cursorIndex_, 0, count - 1);
        } else {
            SetCursorRow(kSEKindChord);
        }
    } else if (cursorKind_ < kSEKindMeasure || cursorKind_ > kSEKindChord) {
        SetCursorRow(kSEKindMeasure);
    } else {
        cursorIndex_ = 0;
    }
    const int measures = song_->getMeasureCount();
    const TSEMeasurePos first = StepToMeasure(firstStep_);
    firstStep_ = MeasureToStep(std::min(first.measure, measures), 0);
    BuildLines();
    firstLine_ = std::clamp(firstLine_, 0, std::max(ScrollLineCount() - 1, 0));
    BuildLines();
    if (!digits_.empty() && cursorKind_ != kSEKindArranger && cursorKind_ != kSEKindRhythm) {
        digits_.clear();
        digitTimeout_ = 0;
    }
}

void TSEPaneBase::CursorDown()
{
    // The first track kind from `from` on that has tracks; none keeps the cursor where it is, as a
    // row without lines could not show it.
    const auto firstTrackRow = [this](int from) {
        for (int k = from; k <= kSEKindRhythm; ++k) {
            if (TrackCount(k) > 0) {
                cursorKind_ = k;
                cursorIndex_ = 0;
                return;
            }
        }
    };
    if (cursorKind_ >= kSEKindMeasure && cursorKind_ <= kSEKindScale) {
        ++cursorKind_;
    } else if (cursorKind_ == kSEKindChord) {
        firstTrackRow(kSEKindSequencer);
    } else if (IsTrackKind(cursorKind_)) {
        if (cursorIndex_ + 1 < TrackCount(cursorKind_)) {
            ++cursorIndex_;
        } else {
            firstTrackRow(cursorKind_ + 1);
        }
    }
    ActivatePaletteForRow();

    BuildLines();
    // Scroll the track rows up until the cursor's row is inside the area; a row taller than the
    // area stops as the first row shown. Before the window has given an area nothing scrolls.
    while (area_.bottom > area_.top) {
        const TSELine* line = CursorLine();
        if (line == nullptr || line->Owner() != &scrollLines_ || line->rect.bottom <= area_.bottom) break;
        if (scrollLines_.At(firstLine_) == line) break;
        ++firstLine_;
        BuildLines();
    }
    CommitDigits();
}

void TSEPaneBase::CursorUp()
{
    const auto lastOf = [this](int kind) {
        cursorKind_ = kind;
        cursorIndex_ = TrackCount(kind) - 1;
    };
    switch (cursorKind_) {
    case kSEKindText:
    case kSEKindScale:
    case kSEKindChord:
        --cursorKind_;
        break;
    case kSEKindSequencer:
        if (cursorIndex_ > 0) {
            --cursorIndex_;
        } else {
            SetCursorRow(kSEKindChord);
        }
        break;
    case kSEKindArranger:
        if (cursorIndex_ > 0) {
            --cursorIndex_;
        } else if (TrackCount(kSEKindSequencer) > 0) {
            lastOf(kSEKindSequencer);
        } else {
            SetCursorRow(kSEKindChord);
        }
        break;
    case kSEKindRhythm:
        if (cursorIndex_ > 0) {
            --cursorIndex_;
        } else if (TrackCount(kSEKindArranger) > 0) {
            lastOf(kSEKindArranger);
        } else if (TrackCount(kSEKindSequencer) > 0) {
            lastOf(kSEKindSequencer);
        } else {
            SetCursorRow(kSEKindChord);
        }
        break;
    default:
        break;
    }
    ActivatePaletteForRow();

    if (!IsTrackKind(cursorKind_)) {
        firstLine_ = 0;
        BuildLines();
    } else {
        BuildLines();
        for (;;) {
            // A hidden row has top -1, above scrollTop.
            const TSELine* line = scrollLines_.First();
            while (line != nullptr && !(line->kind == cursorKind_ && line->index == cursorIndex_)) line = line->Next();
            if (line == nullptr || line->rect.top >= scrollTop_ || firstLine_ == 0) break;
            --firstLine_;
            BuildLines();
        }
    }
    CommitDigits();
}

void TSEPaneBase::CursorRight()
{
    cursorStep_ = std::min(cursorStep_ + 1, SongLength());
    while (area_.right > area_.left + titleWidth_ && XOfStep(cursorStep_) > area_.right) {
        const int previous = firstStep_;
        const int next = MeasureToStep(StepToMeasure(firstStep_).measure + 1, 0);
        if (next <= firstStep_) break;  // already at the last measure
        firstStep_ = next;
        if (XOfStep(cursorStep_) < area_.left + titleWidth_) {
            firstStep_ = previous;
            break;
        }
    }
    RepaintAfterHorizontalMove();
}

void TSEPaneBase::CursorLeft()
{
    cursorStep_ = std::max(cursorStep_ - 1, 0);
    while (XOfStep(cursorStep_) < area_.left + titleWidth_ && firstStep_ > 0) {
        const TSEMeasurePos holding = StepToMeasure(firstStep_);
        firstStep_ = MeasureToStep(std::max(holding.measure - 1, 0), 0);
    }
    RepaintAfterHorizontalMove();
}

void TSEPaneBase::RepaintAfterHorizontalMove()
{
    CommitDigits();
    window_->RepaintPalettes();
    window_->RepaintTwelveKey();
}

// ---- digits ----

void TSEPaneBase::TypeDigit(int digit)
{
    if ((cursorKind_ == kSEKindArranger || cursorKind_ == kSEKindRhythm) && digit >= 0 && digit <= 9) {
        const char c = static_cast<char>('0' + digit);
        if (digits_.size() >= 2) digits_.erase(0, 1);
        digits_ += c;
        window_->RepaintGrid();
    }
    digitTimeout_ = kDigitTimeoutTicks;
}

void TSEPaneBase::CommitDigits()
{
    ResetBlink();
    if (digits_.empty()) return;
    const int value = std::stoi(digits_);
    const bool onTrack = cursorIndex_ >= 0 && cursorIndex_ < TrackCount(cursorKind_);
    if (cursorKind_ == kSEKindArranger && onTrack) {
        const TArrangeScene scene(static_cast<uint8_t>(value));
        window_->RecordSongCommand(std::make_unique<TCmdArrCngPhr>(song_, cursorIndex_, cursorStep_, &scene,
                                                                  ArrangePlaceDescription(value)));
    } else if (cursorKind_ == kSEKindRhythm && onTrack) {
        const TRhythmScene scene(static_cast<uint8_t>(value));
        window_->RecordSongCommand(std::make_unique<TCmdRhyCngPhr>(song_, cursorIndex_, cursorStep_, &scene,
                                                                  RhythmPlaceDescription(value)));
    }
    digits_.clear();
    digitTimeout_ = 0;
    window_->RepaintGrid();
    window_->RepaintPalettes();
}

void TSEPaneBase::RemoveArrangeSceneAtCursor()
{
    if (cursorKind_ != kSEKindArranger || cursorIndex_ < 0 || cursorIndex_ >= TrackCount(kSEKindArranger)) return;
    const TArrangeScene* scene = song_->getArrangerTrack(cursorIndex_)->GetScene(cursorStep_);
    if (scene == nullptr) return;
    const int index = scene->GetPhraseIndex();
    window_->RecordSongCommand(std::make_unique<TCmdArrCngPhr>(song_, cursorIndex_, cursorStep_, nullptr,
                                                              ArrangeRemoveDescription(index)));
}

void TSEPaneBase::DeleteAtCursor()
{
    ResetBlink();
    if (!digits_.empty()) {
        digits_.clear();
        digitTimeout_ = 0;
    } else {
        RemoveArrangeSceneAtCursor();
    }
    window_->RepaintGrid();
}

void TSEPaneBase::BackspaceAtCursor()
{
    if (!digits_.empty()) {
        digits_.pop_back();
        if (digits_.empty()) digitTimeout_ = 0;
        window_->RepaintGrid();
        return;
    }
    DeleteAtCursor();
}

// ---- mouse ----

TSEHit TSEPaneBase::HitTest(int x, int y) const
{
    TSEHit hit;
    hit.step = (x - titleWidth_) / stepWidth_ + firstStep_;
    const bool beyond = x > (SongLength() - firstStep_) * stepWidth_ + titleWidth_;
    const TSEHitResult data = beyond ? TSEHitResult::Beyond : TSEHitResult::Data;

    const TSELine* line = nullptr;
    for (const TSELine* l = topLines_.First(); l != nullptr && line == nullptr; l = l->Next()) {
        if (l->rect.Contains(x, y)) line = l;
    }
    const bool fixed = line != nullptr;
    int position = 0;
    for (const TSELine* l = scrollLines_.First(); l != nullptr && line == nullptr; l = l->Next(), ++position) {
        if (position >= firstLine_ && l->rect.Contains(x, y)) line = l;
    }
    if (line == nullptr) return hit;
    hit.kind = line->kind;
    hit.index = line->index;
    if (line->kind == kSEKindSeparator) {
        hit.result = TSEHitResult::Nothing;
    } else if (fixed) {
        if (x < titleWidth_) {
            hit.result = TSEHitResult::Title;
        } else if (line->kind == kSEKindMeasure && [&] {
                       const int measure = StepToMeasure(hit.step).measure;
                       if (measure >= song_->getMeasureCount()) return false;  // the end cell has no box
                       const int left = StepX(measure, 0);
                       const TSERect box{left + 2, line->rect.top + lineHeight_ + 2, left + stepWidth_ - 2,
                                         line->rect.top + 2 * lineHeight_ - 2};
                       return box.Contains(x, y);
                   }()) {
            hit.result = TSEHitResult::MeasureBox;
        } else {
            hit.result = data;
        }
    } else if (line->index == -1) {
        hit.result = TSEHitResult::GroupTitle;
    } else if (x >= titleWidth_) {
        hit.result = data;
    } else if (x > titleWidth_ - 18) {
        hit.result = TSEHitResult::SecondMark;
    } else if (x > titleWidth_ - 36) {
        hit.result = TSEHitResult::FirstMark;
    } else if (x > titleWidth_ - 54) {
        hit.result = TSEHitResult::ChannelBox;
    } else {
        hit.result = TSEHitResult::Title;
    }
    return hit;
}

void TSEPaneBase::ClickAt(int x, int y)
{
    const TSEHit hit = HitTest(x, y);
    if (hit.result == TSEHitResult::Nothing) return;
    CommitDigits();
    cursorKind_ = hit.kind;
    cursorIndex_ = hit.index < 0 ? 0 : hit.index;
    cursorStep_ = hit.step < firstStep_ ? firstStep_ : std::min(hit.step, SongLength());
    ResetBlink();
    window_->RepaintPalettes();
    window_->RepaintTwelveKey();
}

void TSEPaneBase::DoubleClickAt(int x, int y)
{
    const TSEHit hit = HitTest(x, y);
    if (hit.result != TSEHitResult::Data || hit.kind != kSEKindSequencer) return;
    window_->OpenPhraseAtStep(TSong::kSequenceBase + hit.index, hit.step);
}
