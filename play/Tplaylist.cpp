/*
 * Sends set-up steps through a MIDI port in list order: system-exclusive bytes through LongMsg,
 * packed short messages through ShortMsg, and pauses by sleeping or through the caller's pause
 * function.
 */
#include "play/Tplaylist.h"

#include <chrono>
#include <thread>

#include "play/Tmidiout.h"

void sendSetupStep(TMidiOut& midiOut, const TSetupStep& step, const std::function<void(int ms)>& pause) {
    switch (step.kind) {
    case TSetupStep::Long:
        midiOut.LongMsg(step.bytes.data(), static_cast<uint16_t>(step.bytes.size()));
        break;
    case TSetupStep::Short:
        midiOut.ShortMsg(step.packed);
        break;
    case TSetupStep::Pause:
        // Given a pause function, this thread does not sleep at all; the function alone decides
        // the wait.
        if (pause) pause(step.pauseMs); else std::this_thread::sleep_for(std::chrono::milliseconds(step.pauseMs));
        break;
    }
}

void sendSetupSteps(TMidiOut& midiOut, const std::vector<TSetupStep>& steps, const std::function<void(int ms)>& pause) {
    for (const TSetupStep& step : steps) sendSetupStep(midiOut, step, pause);
}
