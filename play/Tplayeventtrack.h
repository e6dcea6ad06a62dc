#pragma once
// What test play sends for a phrase: the set-up block that goes out once before the clock starts,
// and the time-ordered play events of its notes and controller curves.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <vector>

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

// One step of the set-up block: a system-exclusive message, a short message, or a pause.
struct TSetupStep {
    enum Kind { Long, Short, Pause };
    Kind kind;
    std::vector<uint8_t> bytes;  // Long
    uint32_t packed = 0;         // Short
    int pauseMs = 0;             // Pause
};

// General MIDI System On.
inline const std::vector<uint8_t> kSystemOn = {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7};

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

// Sends one set-up step through the port, sleeping for a pause (or handing it to `pause`).
// Raises what TMidiOut::LongMsg raises.
void sendSetupStep(TMidiOut& midiOut, const TSetupStep& step, const std::function<void(int ms)>& pause = nullptr);

// Sends set-up steps through the port, sleeping for their pauses (or handing them to `pause`).
// Raises what TMidiOut::LongMsg raises.
void sendSetupSteps(TMidiOut& midiOut, const std::vector<TSetupStep>& steps,
                    const std::function<void(int ms)>& pause = nullptr);

// Sends the set-up block through the port, sleeping for its pauses (or handing them to `pause`).
// Raises what TMidiOut::LongMsg raises.
void sendSetupBlock(TMidiOut& midiOut, const TPhrase& phrase, const TCCStartValues& startValues,
                    const std::function<void(int ms)>& pause = nullptr);

// Everything a play thread needs: the set-up block, the tempo at the start tick and where it
// changes after it, the timed messages, and the channels that get all notes off at the end.
struct TTimedMsg {
    int32_t tick;
    uint32_t msg;  // packed short message; 0 sends nothing (play still lasts until its tick)
    bool operator==(const TTimedMsg&) const = default;
};

struct TTempoChange {
    int32_t tick;
    int16_t tempo;  // quarter notes per minute
    bool operator==(const TTempoChange&) const = default;
};

struct TPlayList {
    std::vector<TSetupStep> setup;
    int16_t tempo = 120;
    std::vector<TTempoChange> tempoChanges;  // ascending ticks, all after the start tick
    std::vector<TTimedMsg> events;           // in sending order
    std::vector<uint8_t> endChannels;        // ascending
    // Loop play: when the clock reaches loopEnd (after the start tick) play goes on from the start
    // tick again, at the start tempo with the same changes and no time lost, loopResend going out
    // first; 0 plays the list once.
    int32_t loopEnd = 0;
    std::vector<uint32_t> loopResend;
};

// Test play of a phrase: its set-up block, its test tempo throughout, its events on its play
// channel; all notes off on channel 0.
TPlayList phrasePlayList(const TPhrase& phrase, int startTick);
