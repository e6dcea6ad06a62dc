#pragma once
// An ALSA sequencer output port connected to someone else's input: a hardware port or a soft synth.
#include <mutex>
#include <string>

#include "platform/Tmidisink.h"

struct _snd_seq;
struct snd_midi_event;
struct snd_seq_event;

class TAlsaSink : public TMidiSink {
public:
    // Connects to the first port that accepts writes, preferring any other to "Midi Through".
    TAlsaSink();
    // Connects to the port at address, "CLIENT:PORT" in numbers or with a client name ("FLUID Synth:0").
    explicit TAlsaSink(std::string address);
    ~TAlsaSink() override;
    TAlsaSink(const TAlsaSink&) = delete;
    TAlsaSink& operator=(const TAlsaSink&) = delete;

    bool Open() override;
    void Close() override;
    bool IsOpen() const override;
    void ShortMsg(uint32_t packed) override;
    LongResult LongMsg(const uint8_t* data, std::size_t length, std::chrono::milliseconds timeout) override;
    std::string Name() const override;

private:
    bool findWritablePort(int* client, int* port);
    // Sends one event, waiting for room in the kernel's queue until the timeout.
    LongResult output(snd_seq_event* ev, std::chrono::milliseconds timeout);
    void closeLocked();

    mutable std::mutex mutex_;
    std::string address_;
    std::string connectedTo_;
    _snd_seq* seq_ = nullptr;
    snd_midi_event* encoder_ = nullptr;
    int port_ = -1;
};
