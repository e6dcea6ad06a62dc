#pragma once
// The song grid's keyboard cursor as plain numbers: the row (a kind and a track index) and the step
// it stands on, the caret's blink, and the digits typed on an arranger or rhythm row that wait to
// be placed. Moves between rows take the song's track counts; the grid scrolls and repaints.
#include <array>
#include <optional>
#include <string>

#include "ui/song_editor/grid/Tsegridmetrics.h"

// Sequencer, arranger and rhythm track counts, in that order.
using TSETrackCounts = std::array<int, 3>;

class TSEGridCursor {
public:
    static constexpr int kDigitTimeoutTicks = 20;  // 2 seconds of 100 ms ticks
    static constexpr int kBlinkTicks = 10;

    int step = 0;
    int kind = kSEKindMeasure;
    int index = 0;
    bool caretHidden = false;
    int blinkCountdown = kBlinkTicks;
    bool caretEnabled = true;

    static bool IsTrackKind(int kind) { return kind >= kSEKindSequencer && kind <= kSEKindRhythm; }
    static int TrackCount(const TSETrackCounts& counts, int kind) {
        return IsTrackKind(kind) ? counts[static_cast<std::size_t>(kind - kSEKindSequencer)] : 0;
    }

    void ResetBlink() {
        caretHidden = false;
        blinkCountdown = kBlinkTicks;
    }
    void SetRow(int rowKind) {
        kind = rowKind;
        index = 0;
    }
    // One row down: through the fixed rows, then the tracks group by group; from the last row, or
    // towards groups without tracks, it stays where it is.
    void Down(const TSETrackCounts& counts);
    // One row up: from a group's first track to the last track of the nearest group above that has
    // tracks, else to the chord row; from the measure row it stays.
    void Up(const TSETrackCounts& counts);
    // After the song's shape changed: the step at most `songLength`, the track one that exists
    // (the group's last; when the group has none, a track of the nearest group below, else above,
    // else the chord row), the fixed rows' index 0; pending digits are dropped off arranger and
    // rhythm rows.
    void KeepValid(const TSETrackCounts& counts, int songLength);

    // ---- digits ----
    const std::string& Digits() const { return digits_; }
    int DigitTimeout() const { return digitTimeout_; }
    bool DigitsAccepted() const { return kind == kSEKindArranger || kind == kSEKindRhythm; }
    // A digit 0..9 is kept on arranger and rhythm rows (the last two count); any digit restarts
    // the timeout. Answers whether the pending digits changed.
    bool TypeDigit(int digit);
    // The pending number, forgotten with its timeout; none when no digit waits.
    std::optional<int> TakeDigits();
    // Forgets the pending digits; answers whether there were any.
    bool ClearDigits();
    // Forgets the last pending digit; answers whether there was one.
    bool EraseLastDigit();
    // One 100 ms step of the timeout: answers true when it ran out now.
    bool DigitTimeoutStep();

private:
    std::string digits_;
    int digitTimeout_ = 0;
};
