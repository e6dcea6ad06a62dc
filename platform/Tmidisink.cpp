/*
 * Turns packed short messages into the bytes they are sent as, and wraps a sink so that a listener
 * sees each message that reached it. It also picks the output from a choice string, such as the
 * one MidiSinkChoiceFromEnvironment gives.
 */
#include "platform/Tmidisink.h"

#include <cstdlib>
#include <utility>

#include "platform/Tmidisinkalsa.h"
#include "platform/Tmidisinksynth.h"

// The status is the low byte, and the two data bytes come from bits 8 and 16, each masked to 7
// bits. The count is what the status takes: 0x7F3C90 gives 90 3C 7F and 3 bytes, a 0xC0 program
// change gives 2, 0xF2 gives 3, and 0xF8 gives 1.
std::size_t ShortMsgBytes(uint32_t packed, uint8_t out[3]) {
    out[0] = static_cast<uint8_t>(packed & 0xFF);
    out[1] = static_cast<uint8_t>((packed >> 8) & 0x7F);
    out[2] = static_cast<uint8_t>((packed >> 16) & 0x7F);
    const uint8_t status = out[0];
    switch (status & 0xF0) {
    case 0xC0:
    case 0xD0:
        return 2;
    case 0xF0:
        if (status == 0xF1 || status == 0xF3) return 2;
        if (status == 0xF2) return 3;
        return 1;
    default:
        return 3;
    }
}

TTapSink::TTapSink(std::unique_ptr<TMidiSink> inner, Listener listener)
    : inner_(std::move(inner)), listener_(std::move(listener)) {}

bool TTapSink::Open() {
    const bool ok = inner_->Open();
    lastError_ = inner_->LastError();
    return ok;
}

void TTapSink::Close() { inner_->Close(); }

bool TTapSink::IsOpen() const { return inner_->IsOpen(); }

void TTapSink::ShortMsg(uint32_t packed) {
    inner_->ShortMsg(packed);
    // The listener hears a message only while the inner sink is open; nothing is reported while it
    // is closed.
    if (inner_->IsOpen()) {
        uint8_t bytes[3];
        const std::size_t n = ShortMsgBytes(packed, bytes);
        listener_(bytes, n);
    }
}

TMidiSink::LongResult TTapSink::LongMsg(const uint8_t* data, std::size_t length, std::chrono::milliseconds timeout) {
    const LongResult r = inner_->LongMsg(data, length, timeout);
    // Only a long message whose result is Sent is reported; any other result is not.
    if (r == LongResult::Sent) listener_(data, length);
    return r;
}

std::string TTapSink::Name() const { return inner_->Name(); }

std::string TTapSink::OutputFailure() const { return inner_->OutputFailure(); }

std::unique_ptr<TMidiSink> CreateMidiSink(const std::string& choice, std::string* error) {
    if (choice.empty() || choice == "synth") return std::make_unique<TSynthSink>();
    if (choice == "none") return std::make_unique<TNullSink>();
    // A bare "wav:" or "alsa:" with nothing after it falls through to the error.
    if (choice.rfind("wav:", 0) == 0 && choice.size() > 4) return std::make_unique<TSynthSink>(choice.substr(4));
    if (choice == "alsa") return std::make_unique<TAlsaSink>();
    if (choice.rfind("alsa:", 0) == 0 && choice.size() > 5) return std::make_unique<TAlsaSink>(choice.substr(5));
    if (error) {
        *error = "unknown MIDI output \"" + choice +
                 "\" (use synth, wav:PATH, alsa, alsa:CLIENT:PORT or none)";
    }
    return nullptr;
}

std::string MidiSinkChoiceFromEnvironment() {
    const char* value = std::getenv("QUINTAVARD_MIDI_OUT");
    // An unset variable means the synth. A variable that is set but empty reaches CreateMidiSink
    // as empty, which also picks the synth.
    return value ? std::string(value) : std::string("synth");
}
