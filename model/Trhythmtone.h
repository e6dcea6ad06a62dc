#pragma once
// Rhythm tones: the key that sounds one instrument of a drum kit, and the sixteen slots that a
// rhythm phrase plays its rows through (row r sounds the note of slot r).
#include <array>
#include <cstdint>
#include <string>

struct TRhythmTone {
    int8_t noteNumber = -1;  // -1 (stored as the byte 255): the slot sounds nothing
    std::string name = "none";

    bool operator==(const TRhythmTone&) const = default;
};

class TRhythmSet {
public:
    static constexpr int Count = 16;

    // Slots 0..15; any other slot raises TQvErr kind 1 at "TRhythmSet::getTone".
    const TRhythmTone& getTone(int slot) const;
    TRhythmTone& getTone(int slot);
    void setTone(int slot, const TRhythmTone& tone) { getTone(slot) = tone; }

    bool operator==(const TRhythmSet&) const = default;

private:
    std::array<TRhythmTone, Count> tones_{};
};
