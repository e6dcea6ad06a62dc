#pragma once
// What test play sends for a phrase: the set-up block that goes out once before the clock starts,
// and the time-ordered play events of its notes and controller curves.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <vector>

#include "play/Tplaylist.h"

class TMidiOut;
class TNote;
class TPhrase;

struct TPlayEvent {
    static constexpr uint8_t KindNote = 6;

    uint8_t kind = KindNote;  // 0..5 the controller track it comes from, 6 a note message
    int32_t tick = 0;         // from the phrase start
    int16_t value = 64;       // note number (kind 6) or the controller value as stored
    uint8_t velocity = 64;    // kind 6: the sounding velocity, 0 for the release; else 0
    uint8_t order = 0;        // secondary sort key

    // The event order: by tick, then order, then kind.
    bool Precedes(const TPlayEvent& other) const {
        if (tick != other.tick) return tick < other.tick;
        if (order != other.order) return order < other.order;
        return kind < other.kind;
    }
    bool operator==(const TPlayEvent&) const = default;
};

struct TPlayEventOrder {
    bool operator()(const TPlayEvent& a, const TPlayEvent& b) const { return a.Precedes(b); }
};

// Kept in the event order; events that the order does not separate keep their insertion order
// (a multiset inserts at the upper end of its equal range).
using TPlayEventTrack = std::multiset<TPlayEvent, TPlayEventOrder>;

// Inserts the event before the first one it precedes, else at the end.
void insertEvent(TPlayEventTrack& track, const TPlayEvent& event);

// 9 (the tenth channel) for rhythm phrases, 0 for every other phrase.
uint8_t playChannel(const TPhrase& phrase);

// The packed short message an event sends on the channel; nothing for kind 5.
std::optional<uint32_t> playEventMessage(const TPlayEvent& event, uint8_t channel);

// The message of controller `kind` 0..4 with value v as the phrase stores it: control change 11,
// 10 (v + 64), 1, 74 (v + 64), or pitch bend (v + 8192). Out-of-range values go out at the nearest
// end of the data range.
uint32_t controllerMessage(int kind, uint8_t channel, int v);

// Start values of controllers 0..4 (expression, panpot, modulation, brightness, pitch bend);
// kNoStartValue sends nothing.
constexpr int16_t kNoStartValue = static_cast<int16_t>(0x8000);
using TCCStartValues = std::array<int16_t, 5>;

// The phrase's initial value of controller kind 0..4, or kNoStartValue when it is not set.
int16_t phraseInitialValue(const TPhrase& phrase, int kind);

// Fills `events` with what plays from startTick on and answers the controller start values:
// merged notes (release before sounding at one tick), one event per expanded controller moment
// at or after startTick and at or before the phrase's SoundingEnd, and for each controller the
// last value before startTick or else the phrase's initial value.
TCCStartValues buildPlayEvents(const TPhrase& phrase, int startTick, TPlayEventTrack& events);

// The tone and initial values of a phrase on a channel, in set-up order: bank MSB, bank LSB,
// program (none for -1), then fifteen steps: the ten initial values and the five controller start
// values. Unset values send nothing. stepEnd (optional) is called after the program and after
// every step, whether it sent anything or not.
void toneSetup(const TPhrase& phrase, const TCCStartValues& startValues, uint8_t channel,
               const std::function<void(uint32_t)>& send, const std::function<void()>& stepEnd = nullptr);

// The set-up block, in order: General MIDI System On, bank and program, then fifteen steps of
// initial values and controller start values, each followed by a pause of 10 ms. Everything on
// channel 0.
std::vector<TSetupStep> setupBlock(const TPhrase& phrase, const TCCStartValues& startValues);

// Sends the set-up block through the port, sleeping for its pauses (or handing them to `pause`).
// Raises what TMidiOut::LongMsg raises.
void sendSetupBlock(TMidiOut& midiOut, const TPhrase& phrase, const TCCStartValues& startValues,
                    const std::function<void(int ms)>& pause = nullptr);

// Test play of a phrase: its set-up block, its test tempo throughout, its events on its play
// channel; all notes off on channel 0.
TPlayList phrasePlayList(const TPhrase& phrase, int startTick);
