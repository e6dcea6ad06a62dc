/*
 * Turns a phrase into what test play sends. buildPlayEvents expands notes and controller tracks
 * from a start tick into play events and returns each controller's value in force at that tick;
 * toneSetup and setupBlock make the bank, program and settings messages that go before;
 * phrasePlayList joins these with the test tempo, packing each event through playEventMessage on
 * the phrase's channel.
 */
#include "play/Tplayeventtrack.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <thread>

#include "model/Tmidilimits.h"
#include "model/Tphrase.h"
#include "platform/Tmidisink.h"
#include "play/Tmidiout.h"
#include "play/Tpitch.h"

namespace {

// The model stores what it is given; a value outside a controller's range goes out at the nearest
// end of the range, so that a data byte never turns into a status byte.
uint8_t dataByte(int v) { return static_cast<uint8_t>(std::clamp(v, 0, 127)); }

uint32_t controlChange(uint8_t channel, uint8_t controller, int value) {
    // The channel goes into the low four bits of the status by OR, so it must be 0..15.
    return PackShortMsg(static_cast<uint8_t>(0xB0 | channel), controller, dataByte(value));
}

uint32_t pitchBend(uint8_t channel, int value) {
    // The signed bend is centred on 8192 and split into seven-bit halves: 0 gives LSB 0 and MSB
    // 64, 8191 gives 127 and 127, anything beyond is clamped.
    const int w = std::clamp(value + 8192, 0, 16383);
    return PackShortMsg(static_cast<uint8_t>(0xE0 | channel), static_cast<uint8_t>(w & 127),
                        static_cast<uint8_t>((w >> 7) & 127));
}

}  // namespace

uint32_t controllerMessage(int kind, uint8_t channel, int v) {
    switch (kind) {
    case CCKindExpression: return controlChange(channel, 11, v);
    // Pan and brightness are stored signed around 0 and sent offset by 64: pan -64 goes out as 0.
    // Any kind not named here goes out as pitch bend.
    case CCKindPanpot: return controlChange(channel, 10, v + 64);
    case CCKindModulation: return controlChange(channel, 1, v);
    case CCKindBrightness: return controlChange(channel, 74, v + 64);
    default: return pitchBend(channel, v);
    }
}

int16_t phraseInitialValue(const TPhrase& phrase, int kind) {
    switch (kind) {
    case CCKindExpression: return phrase.GetExpression() == TPhrase::NotSet ? kNoStartValue : phrase.GetExpression();
    case CCKindPanpot: return phrase.GetPanpot() == TPhrase::NotSetSigned ? kNoStartValue : phrase.GetPanpot();
    case CCKindModulation: return phrase.GetModuration() == TPhrase::NotSet ? kNoStartValue : phrase.GetModuration();
    case CCKindBrightness: return phrase.GetBrightness() == TPhrase::NotSetSigned ? kNoStartValue : phrase.GetBrightness();
    default: return phrase.GetPitchBend() == TPhrase::PitchBendNotSet ? kNoStartValue : phrase.GetPitchBend();
    }
}

void insertEvent(TPlayEventTrack& track, const TPlayEvent& event) { track.insert(event); }

// Rhythm phrases play on kDrumChannel, all other phrases on channel 0.
uint8_t playChannel(const TPhrase& phrase) { return phrase.GetType() == TPhrase::TypeRhythm ? kDrumChannel : 0; }

std::optional<uint32_t> playEventMessage(const TPlayEvent& event, uint8_t channel) {
    if (event.kind == TPlayEvent::KindNote) {
        const uint8_t note = dataByte(event.value);
        // A velocity of 0 marks a release and goes out as note off.
        if (event.velocity == 0) return PackShortMsg(static_cast<uint8_t>(0x80 | channel), note, 0);
        return PackShortMsg(static_cast<uint8_t>(0x90 | channel), note, dataByte(event.velocity));
    }
    // Kinds past the message kinds yield no message; phrasePlayList then stores 0.
    if (event.kind >= kCCMessageKindCount) return std::nullopt;
    return controllerMessage(event.kind, channel, event.value);
}

TCCStartValues buildPlayEvents(const TPhrase& phrase, int startTick, TPlayEventTrack& events) {
    TNoteTrack notes;
    // Overlaps are merged in a copy, leaving the phrase's own track as it is.
    notes.Assign(phrase.GetNoteTrack());
    notes.MergeOverlaps();
    const TToneBitsScene* scene = phraseTestScene(phrase);
    for (const TNote& note : notes) {
        const int p = realisePitch(phrase, note.row, scene);
        // A length read from a file may reach past the last tick: such a note holds to the end.
        const int end = static_cast<int>(std::min<int64_t>(int64_t{note.position} + note.length, INT32_MAX));
        // A note ending at or before the start is dropped; one started earlier but still held
        // sounds from the start tick.
        if (end <= startTick) continue;
        if (p == -1) continue;
        TPlayEvent release;
        release.tick = end;
        release.value = static_cast<int16_t>(p);
        release.velocity = 0;
        TPlayEvent sounding;
        sounding.tick = std::max(note.position, startTick);
        sounding.value = static_cast<int16_t>(p);
        sounding.velocity = note.velocity;
        insertEvent(events, release);
        insertEvent(events, sounding);
    }

    TCCStartValues start;
    start.fill(kNoStartValue);
    const int64_t lastTick = phrase.SoundingEnd();
    for (int kind = 0; kind < TPhrase::CCKindCount; ++kind) {
        const TCCTrack expanded = phrase.GetCCTrack(kind).Expand(lastTick);
        int16_t startValue = kNoStartValue;
        for (const TCCMoment& m : expanded) {
            // A moment before the start only updates the value to send at the start; the last one
            // met wins.
            if (m.position < startTick) {
                startValue = m.value;
                continue;
            }
            TPlayEvent e;
            e.kind = static_cast<uint8_t>(kind);
            e.tick = m.position;
            e.value = m.value;
            e.velocity = 0;
            insertEvent(events, e);
        }
        // With no moment before the start, the phrase's own initial setting is used; kinds past
        // the message kinds get none.
        if (kind < kCCMessageKindCount) start[static_cast<std::size_t>(kind)] = startValue == kNoStartValue ? phraseInitialValue(phrase, kind) : startValue;
    }
    return start;
}

void toneSetup(const TPhrase& phrase, const TCCStartValues& startValues, uint8_t channel,
               const std::function<void(uint32_t)>& send, const std::function<void()>& stepEnd) {
    auto cc = [&](uint8_t controller, int value) { send(controlChange(channel, controller, value)); };
    auto next = [&] {
        if (stepEnd) stepEnd();
    };

    cc(0, phrase.GetBankMSB());
    cc(32, phrase.GetBankLSB());
    // Program -1 names no tone: the bank goes out, the program change does not.
    if (phrase.GetProgramNumber() >= 0) {
        send(PackShortMsg(static_cast<uint8_t>(0xC0 | channel), dataByte(phrase.GetProgramNumber())));
    }
    next();

    const int8_t notSet = TPhrase::NotSet;
    const int8_t notSetSigned = TPhrase::NotSetSigned;
    if (phrase.GetVolume() != notSet) cc(7, phrase.GetVolume());
    next();
    if (phrase.GetReverb() != notSet) cc(91, phrase.GetReverb());
    next();
    if (phrase.GetChorus() != notSet) cc(93, phrase.GetChorus());
    next();
    if (phrase.GetPitchBendSense() != notSet) {
        // Registered parameter 0,0 is selected with 101 and 100, then set through data entry 6
        // with 38 as zero.
        cc(101, 0);
        cc(100, 0);
        cc(6, phrase.GetPitchBendSense());
        cc(38, 0);
    }
    next();
    if (phrase.GetHarmonicContent() != notSetSigned) cc(71, phrase.GetHarmonicContent() + 64);
    next();
    if (phrase.GetMonophonic() != notSet) {
        // 0 selects poly mode (127), any other value mono mode (126).
        if (phrase.GetMonophonic() == 0) cc(127, 0); else cc(126, 0);
    }
    next();
    // Any nonzero portamento setting turns it fully on.
    if (phrase.GetPortamento() != notSet) cc(65, phrase.GetPortamento() == 0 ? 0 : 127);
    next();
    if (phrase.GetPortamentoTime() != notSet) cc(5, phrase.GetPortamentoTime());
    next();
    if (phrase.GetAttackTime() != notSetSigned) cc(73, phrase.GetAttackTime() + 64);
    next();
    if (phrase.GetReleaseTime() != notSetSigned) cc(72, phrase.GetReleaseTime() + 64);
    next();
    for (int kind = 0; kind < kCCMessageKindCount; ++kind) {
        const int16_t v = startValues[static_cast<std::size_t>(kind)];
        if (v != kNoStartValue) send(controllerMessage(kind, channel, v));
        next();
    }
}

std::vector<TSetupStep> setupBlock(const TPhrase& phrase, const TCCStartValues& startValues) {
    std::vector<TSetupStep> steps;
    // The system message and a 300 ms pause come first; tone setup follows on channel 0 with a 10
    // ms pause at each step end.
    steps.push_back({TSetupStep::Long, kSystemOn, 0, 0});
    steps.push_back({TSetupStep::Pause, {}, 0, 300});
    toneSetup(
        phrase, startValues, 0, [&](uint32_t packed) { steps.push_back({TSetupStep::Short, {}, packed, 0}); },
        [&] { steps.push_back({TSetupStep::Pause, {}, 0, 10}); });
    return steps;
}

TPlayList phrasePlayList(const TPhrase& phrase, int startTick) {
    TPlayEventTrack events;
    const TCCStartValues startValues = buildPlayEvents(phrase, startTick, events);
    TPlayList list;
    list.setup = setupBlock(phrase, startValues);
    list.tempo = phrase.GetTestTempo();
    const uint8_t channel = playChannel(phrase);
    list.events.reserve(events.size());
    for (const TPlayEvent& e : events) list.events.push_back({e.tick, playEventMessage(e, channel).value_or(0)});
    // Only channel 0 is listed, even for rhythm phrases, which play on kDrumChannel.
    list.endChannels = {0};
    return list;
}

void sendSetupBlock(TMidiOut& midiOut, const TPhrase& phrase, const TCCStartValues& startValues,
                    const std::function<void(int ms)>& pause) {
    sendSetupSteps(midiOut, setupBlock(phrase, startValues), pause);
}
