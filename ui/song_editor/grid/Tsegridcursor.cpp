/*
 * Moves the grid cursor between rows, keeps it on a row that exists, and buffers the digits typed
 * on arranger and rhythm rows. Rows go measure, tempo, text, scale and chord, then the sequencer,
 * arranger and rhythm tracks. Moves skip any track group whose count in TSETrackCounts is zero.
 * The digit buffer holds at most two characters, and its countdown is restarted by TypeDigit, run
 * down once per tick by DigitTimeoutStep, and stopped by TakeDigits, ClearDigits or an emptied
 * buffer.
 */
#include "ui/song_editor/grid/Tsegridcursor.h"

#include <algorithm>

void TSEGridCursor::Down(const TSETrackCounts& counts)
{
    // The first track kind from `from` on that has tracks; none keeps the cursor where it is, as a
    // row without lines could not show it.
    const auto firstTrackRow = [&](int from) {
        for (int k = from; k <= kSEKindRhythm; ++k) {
            if (TrackCount(counts, k) > 0) {
                SetRow(k);
                return;
            }
        }
    };
    // The tempo row sits between the measure and text rows although its kind is 8, so the fixed
    // rows are walked case by case rather than by ++kind.
    if (kind == kSEKindMeasure) {
        kind = kSEKindTempo;
    } else if (kind == kSEKindTempo) {
        kind = kSEKindText;
    } else if (kind >= kSEKindText && kind <= kSEKindScale) {
        ++kind;
    } else if (kind == kSEKindChord) {
        firstTrackRow(kSEKindSequencer);
    } else if (IsTrackKind(kind)) {
        // This moves to the next track of the group, else to the first track of a later group. For
        // example, from the last of 2 sequencer tracks, with no arranger tracks and 1 rhythm
        // track, it goes to rhythm track 0.
        if (index + 1 < TrackCount(counts, kind)) {
            ++index;
        } else {
            firstTrackRow(kind + 1);
        }
    }
}

void TSEGridCursor::Up(const TSETrackCounts& counts)
{
    // Text goes up to tempo and tempo goes up to measure, the reverse of Down's order.
    if (kind == kSEKindText || kind == kSEKindTempo) {
        kind = kind == kSEKindText ? kSEKindTempo : kSEKindMeasure;
        return;
    }
    if (kind > kSEKindText && kind <= kSEKindChord) {
        --kind;
        return;
    }
    if (!IsTrackKind(kind)) return;
    if (index > 0) {
        --index;
        return;
    }
    // Searches the groups above for one that has tracks and lands on its last track; when there is
    // none, the cursor goes to the chord row.
    for (int k = kind - 1; k >= kSEKindSequencer; --k) {
        if (TrackCount(counts, k) > 0) {
            kind = k;
            index = TrackCount(counts, k) - 1;
            return;
        }
    }
    SetRow(kSEKindChord);
}

void TSEGridCursor::KeepValid(const TSETrackCounts& counts, int songLength)
{
    // The step may equal songLength, one past the last step.
    step = std::clamp(step, 0, songLength);
    if (IsTrackKind(kind)) {
        const int count = TrackCount(counts, kind);
        if (count > 0) {
            index = std::clamp(index, 0, count - 1);
        } else {
            // The group lost its last track: the first track of a group below, else the last of a
            // group above, else the chord row.
            int to = kSEKindChord, at = 0;
            // Scanning from rhythm down to kind + 1 leaves the lowest kind found, which is the
            // nearest group below.
            for (int k = kSEKindRhythm; k > kind; --k)
                if (TrackCount(counts, k) > 0) to = k;
            if (to == kSEKindChord) {
                // This scan leaves the last group found before kind, which is the nearest group
                // above, with the cursor on its last track.
                for (int k = kSEKindSequencer; k < kind; ++k)
                    if (TrackCount(counts, k) > 0) to = k, at = TrackCount(counts, k) - 1;
            }
            kind = to;
            index = at;
        }
    } else if ((kind < kSEKindMeasure || kind > kSEKindChord) && kind != kSEKindTempo) {
        SetRow(kSEKindMeasure);
    } else {
        index = 0;
    }
    // Pending digits are dropped once the cursor is off the arranger and rhythm rows, since only
    // those rows take digits.
    if (!digits_.empty() && !DigitsAccepted()) ClearDigits();
}

bool TSEGridCursor::TypeDigit(int digit)
{
    digitTimeout_ = kDigitTimeoutTicks;
    // The timeout restarts even when the digit is refused.
    if (!DigitsAccepted() || digit < 0 || digit > 9) return false;
    // Only the last two digits count: typing 1, 2 and 3 leaves 23.
    if (digits_.size() >= 2) digits_.erase(0, 1);
    digits_ += static_cast<char>('0' + digit);
    return true;
}

std::optional<int> TSEGridCursor::TakeDigits()
{
    if (digits_.empty()) return std::nullopt;
    // Digits come only from TypeDigit, so at most two of them are held and stoi parses them; 07
    // gives 7.
    const int value = std::stoi(digits_);
    ClearDigits();
    return value;
}

bool TSEGridCursor::ClearDigits()
{
    const bool had = !digits_.empty();
    digits_.clear();
    digitTimeout_ = 0;
    return had;
}

bool TSEGridCursor::EraseLastDigit()
{
    if (digits_.empty()) return false;
    digits_.pop_back();
    // Emptying the buffer also stops its timeout, as ClearDigits does.
    if (digits_.empty()) digitTimeout_ = 0;
    return true;
}

bool TSEGridCursor::DigitTimeoutStep()
{
    // Counts down only while the timeout runs, and answers true once, on the tick that reaches
    // zero: after TypeDigit sets 20, the 20th call answers true.
    return digitTimeout_ > 0 && --digitTimeout_ == 0;
}
