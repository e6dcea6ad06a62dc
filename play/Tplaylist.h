#pragma once
// What a play thread plays: the set-up block's steps, the tempo and its changes, the timed
// messages, the channels to silence at the end, and the loop. Test play, song play, loop play and
// qvplay all hand the thread one of these.
#include <cstdint>
#include <functional>
#include <vector>

class TMidiOut;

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

// Sends one set-up step through the port, sleeping for a pause (or handing it to `pause`).
// Raises what TMidiOut::LongMsg raises.
void sendSetupStep(TMidiOut& midiOut, const TSetupStep& step, const std::function<void(int ms)>& pause = nullptr);

// Sends set-up steps through the port, sleeping for their pauses (or handing them to `pause`).
// Raises what TMidiOut::LongMsg raises.
void sendSetupSteps(TMidiOut& midiOut, const std::vector<TSetupStep>& steps,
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
    // A song's end (the end of its last measure); 0 for a phrase. An offline render lasts until it
    // when the last event comes earlier, as the song's Standard MIDI File does; live play ends with
    // its last event.
    int32_t songEnd = 0;
};
