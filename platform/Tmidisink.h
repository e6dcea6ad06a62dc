#pragma once
// Where MIDI messages leave the program. TMidiOut (play/) sends through one sink: the embedded
// synthesizer, its WAV render, an ALSA sequencer port, a recorder, or nothing. The choice comes
// from QUINTAVARD_MIDI_OUT, the stand-in for the system's MIDI-mapper setting.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

// A short message packed as a 32-bit word: status in bits 0-7, data 1 in 8-15, data 2 in 16-23.
constexpr uint32_t PackShortMsg(uint8_t status, uint8_t data1 = 0, uint8_t data2 = 0) {
    return static_cast<uint32_t>(status) | (static_cast<uint32_t>(data1) << 8) |
           (static_cast<uint32_t>(data2) << 16);
}

// Unpacks a short message into out[0..2] and answers how many bytes the status calls for
// (1, 2 or 3). Data bytes are masked to 7 bits.
std::size_t ShortMsgBytes(uint32_t packed, uint8_t out[3]);

class TMidiSink {
public:
    enum class LongResult { Sent, NotOpen, Failed, TimedOut };

    virtual ~TMidiSink() = default;

    // Opens the device; false with LastError() set when it cannot. Opening an open sink is a no-op.
    virtual bool Open() = 0;
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;

    // Sends one packed short message; dropped when the sink is not open.
    virtual void ShortMsg(uint32_t packed) = 0;

    // Sends one system-exclusive message (F0 ... F7) and returns once the device has taken all of
    // it, or when the timeout has run out.
    virtual LongResult LongMsg(const uint8_t* data, std::size_t length, std::chrono::milliseconds timeout) = 0;

    // How the sink names itself in messages ("FluidSynth", "ALSA sequencer 128:0", ...).
    virtual std::string Name() const = 0;

    // Why the last Open failed, for logs and the command-line player; empty when it did not fail.
    const std::string& LastError() const { return lastError_; }

    // Why output was lost after the sink opened (a WAV file that could not be written to its end),
    // or empty while nothing was lost. Safe to ask from any thread; complete once Close returned.
    virtual std::string OutputFailure() const { return {}; }

protected:
    std::string lastError_;
};

// The "none" sink: opens and swallows everything.
class TNullSink : public TMidiSink {
public:
    bool Open() override { open_ = true; return true; }
    void Close() override { open_ = false; }
    bool IsOpen() const override { return open_; }
    void ShortMsg(uint32_t) override {}
    LongResult LongMsg(const uint8_t*, std::size_t, std::chrono::milliseconds) override {
        return open_ ? LongResult::Sent : LongResult::NotOpen;
    }
    std::string Name() const override { return "none"; }

private:
    bool open_ = false;
};

// Passes every message on to an inner sink and, once it has gone, tells a listener its bytes.
// The command-line player prints what it sends this way.
class TTapSink : public TMidiSink {
public:
    using Listener = std::function<void(const uint8_t* data, std::size_t length)>;
    TTapSink(std::unique_ptr<TMidiSink> inner, Listener listener);

    bool Open() override;
    void Close() override;
    bool IsOpen() const override;
    void ShortMsg(uint32_t packed) override;
    LongResult LongMsg(const uint8_t* data, std::size_t length, std::chrono::milliseconds timeout) override;
    std::string Name() const override;
    std::string OutputFailure() const override;

private:
    std::unique_ptr<TMidiSink> inner_;
    Listener listener_;
};

// Builds the sink that a QUINTAVARD_MIDI_OUT value names, unopened:
//   "" or "synth"      the embedded synthesizer on the system's audio output
//   "wav:PATH"         the embedded synthesizer rendering in real time into the WAV file PATH
//   "alsa"             an ALSA sequencer port connected to the first port that accepts writes
//   "alsa:CLIENT:PORT" an ALSA sequencer port connected to CLIENT:PORT (numbers or a client name)
//   "none"             no sound
// Anything else gives nullptr and sets *error to a sentence saying what is accepted.
std::unique_ptr<TMidiSink> CreateMidiSink(const std::string& choice, std::string* error = nullptr);

// The value of QUINTAVARD_MIDI_OUT, or "synth" when it is not set.
std::string MidiSinkChoiceFromEnvironment();
