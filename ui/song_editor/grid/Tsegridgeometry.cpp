/*
 * Converts between steps, measures and pixels for the song grid, finds what lies under a point,
 * and builds the scene blocks of the arranger and rhythm rows. Measure positions are found by
 * summing each measure's eighths from the song's start. HitTest looks through the fixed lines
 * first, then through the scroll lines from metrics.firstLine on, and then sorts the point by
 * column. The block functions walk a track's scenes step by step, and the style functions turn a
 * block's phrase index into its label and fill colour.
 */
#include "ui/song_editor/grid/Tsegridgeometry.h"

#include <algorithm>

#include "song/Tsong.h"
#include "ui/common/Tformat.h"
#include "ui/song_editor/grid/Tseline.h"

int TSEGridGeometry::SongLength() const
{
    return song_.getTotalEighths();
}

TSEMeasurePos TSEGridGeometry::StepToMeasure(int step) const
{
    const TMeasureProgress& measures = song_.getMeasures();
    const int count = measures.getMeasureCount();
    int rest = step;
    // Steps past the song's end land on the measure count with the remaining offset. With measures
    // of 8 and 6 eighths, step 10 gives {1, 2} and step 16 gives {2, 2}.
    for (int i = 0; i < count; ++i) {
        const int eighths = measures.getMeasure(i).getEighths();
        if (eighths > rest) return TSEMeasurePos{i, rest};
        rest -= eighths;
    }
    return TSEMeasurePos{count, rest};
}

int TSEGridGeometry::MeasureToStep(int measure, int offset) const
{
    const TMeasureProgress& measures = song_.getMeasures();
    // Measures beyond the song are not counted, so the offset carries the rest.
    const int count = std::min(measure, measures.getMeasureCount());
    int step = 0;
    for (int i = 0; i < count; ++i) step += measures.getMeasure(i).getEighths();
    return step + offset;
}

int TSEGridGeometry::StepX(int measure, int offset) const
{
    return XOfStep(MeasureToStep(measure, offset));
}

int TSEGridGeometry::XOfStep(int step) const
{
    // The + 1 skips the pixel at the title column's edge. Steps left of firstStep get an x left of
    // the data area.
    return (step - metrics_.firstStep) * metrics_.stepWidth + metrics_.titleWidth + 1;
}

namespace {
template <class TTrack>
std::vector<TSEBlock> Blocks(const TTrack& track, int firstStep, int length, int endMarker)
{
    std::vector<TSEBlock> blocks;
    // Scanning starts up to sixteen steps before the first visible step, so blocks that begin just
    // off screen are still built.
    const int s0 = std::max(firstStep - 16, 0);
    // The first block starts just left of s0 with the scene in force there: a phrase placed
    // further left still colours the steps up to the next scene.
    TSEBlock current{s0 - 1, 0, endMarker};
    bool found = false;
    // Searches backward for the scene in force at s0 - 1.
    for (int s = s0 - 1; s >= 0; --s) {
        if (const auto* scene = track.GetScene(s)) {
            current.phraseIndex = scene->GetPhraseIndex();
            found = true;
            break;
        }
    }
    // Each scene closes the current block at its step. With s0 0 and one scene at step 4, the
    // blocks are {-1, 4, end marker} and {4, length, that scene's phrase}.
    for (int s = s0; s < length; ++s) {
        const auto* scene = track.GetScene(s);
        if (scene == nullptr) continue;
        current.end = s;
        blocks.push_back(current);
        current = TSEBlock{s, 0, scene->GetPhraseIndex()};
        found = true;
    }
    // Without any scene, the marker block is never pushed, so an empty track draws no blocks.
    if (found) {
        current.end = length;
        blocks.push_back(current);
    }
    return blocks;
}

std::string IndexText(int index, const TPhrase* phrase)
{
    // The label is a two-digit index with a dot, followed by the phrase name when a phrase exists:
    // index 7 gives "07." plus the name, or just "07.".
    std::string text = Sprintf("%02d.", index);
    if (phrase != nullptr) text += phrase->GetName();
    return text;
}
}  // namespace

std::vector<TSEBlock> TSEGridGeometry::ArrangeBlocks(const TArrangerTrack& track) const
{
    return Blocks(track, metrics_.firstStep, SongLength(), TSong::kLibraryEnd);
}

std::vector<TSEBlock> TSEGridGeometry::RhythmBlocks(const TRhythmTrack& track) const
{
    // Rhythm scenes hold indexes relative to kRhythmBase, so the end marker is shifted the same
    // way.
    return Blocks(track, metrics_.firstStep, SongLength(), TSong::kRhythmEnd - TSong::kRhythmBase);
}

TSEBlockStyle TSEGridGeometry::ArrangeBlockStyle(int phraseIndex) const
{
    const TPhrase* phrase =
        phraseIndex >= 0 && phraseIndex < TSong::kLibraryEnd ? song_.GetPhrase(phraseIndex) : nullptr;
    TSEBlockStyle style{IndexText(phraseIndex, phrase), clWhite};
    // Phrases whose mode is past ModeChordTone, and missing phrases, keep the white fill.
    if (phrase != nullptr && phrase->GetMode() <= TPhrase::ModeChordTone) {
        style.colour = kSEArrangeColours[phrase->GetMode()];
    }
    return style;
}

TSEBlockStyle TSEGridGeometry::RhythmBlockStyle(int phraseIndex) const
{
    // A rhythm phrase index is an offset from kRhythmBase. Numbers that reach kRhythmEnd, like the
    // end marker, find no phrase and are drawn white.
    const int number = TSong::kRhythmBase + phraseIndex;
    const TPhrase* phrase =
        phraseIndex >= 0 && number < TSong::kRhythmEnd ? song_.GetPhrase(number) : nullptr;
    return TSEBlockStyle{IndexText(phraseIndex, phrase), phrase != nullptr ? kSERhythmColour : clWhite};
}

TSEHit TSEGridGeometry::HitTest(const TSELines& topLines, const TSELines& scrollLines, int x, int y) const
{
    TSEHit hit;
    // Uses integer division: with titleWidth 160, stepWidth 16 and firstStep 0, x 200 gives step
    // 2.
    hit.step = (x - metrics_.titleWidth) / metrics_.stepWidth + metrics_.firstStep;
    // A point right of the song's last step is still matched to a line, but it is reported as
    // Beyond instead of Data.
    const bool beyond = x > (SongLength() - metrics_.firstStep) * metrics_.stepWidth + metrics_.titleWidth;
    const TSEHitResult data = beyond ? TSEHitResult::Beyond : TSEHitResult::Data;

    const TSELine* line = nullptr;
    for (const TSELine* l = topLines.First(); l != nullptr && line == nullptr; l = l->Next()) {
        if (l->rect.Contains(x, y)) line = l;
    }
    const bool fixed = line != nullptr;
    int position = 0;
    // Scroll lines at positions below firstLine are hidden by scrolling and are skipped.
    for (const TSELine* l = scrollLines.First(); l != nullptr && line == nullptr; l = l->Next(), ++position) {
        if (position >= metrics_.firstLine && l->rect.Contains(x, y)) line = l;
    }
    if (line == nullptr) return hit;
    hit.kind = line->kind;
    hit.index = line->index;
    if (line->kind == kSEKindSeparator) {
        hit.result = TSEHitResult::Nothing;
    } else if (fixed) {
        if (x < metrics_.titleWidth) {
            hit.result = TSEHitResult::Title;
        } else if (line->kind == kSEKindMeasure && [&] {
                       const int measure = StepToMeasure(hit.step).measure;
                       if (measure >= song_.getMeasureCount()) return false;  // the end cell has no box
                       const int left = StepX(measure, 0);
                       const TSERect box{left + 2, line->rect.top + metrics_.lineHeight + 2, left + metrics_.stepWidth - 2,
                                         line->rect.top + 2 * metrics_.lineHeight - 2};
                       return box.Contains(x, y);
                   }()) {
            hit.result = TSEHitResult::MeasureBox;
        } else {
            hit.result = data;
        }
    } else if (line->index == -1) {
        hit.result = TSEHitResult::GroupTitle;
    } else if (x >= metrics_.titleWidth) {
        hit.result = data;
    } else if (x > metrics_.titleWidth - 18) {
        hit.result = TSEHitResult::SecondMark;
    } else if (x > metrics_.titleWidth - 36) {
        hit.result = TSEHitResult::FirstMark;
    } else if (x > metrics_.titleWidth - 54) {
        hit.result = TSEHitResult::ChannelBox;
    } else if (x > metrics_.titleWidth - kSEListenBoxes + kSEListenBoxWidth) {
        hit.result = TSEHitResult::SoloBox;
    } else if (x > metrics_.titleWidth - kSEListenBoxes) {
        hit.result = TSEHitResult::MuteBox;
    } else {
        hit.result = TSEHitResult::Title;
    }
    return hit;
}

