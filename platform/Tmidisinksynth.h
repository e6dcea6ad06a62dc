#pragma once
// The embedded General MIDI synthesizer (FluidSynth), playing to the system's audio output or
// rendering in real time into a WAV file.
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "platform/Tmidisink.h"

class TSynthEngine;
struct _fluid_audio_driver_t;
struct sf_private_tag;

class TSynthSink : public TMidiSink {
public:
    // To the system's audio output.
    TSynthSink();
    // Into the WAV file at wavPath, written while the sink is open and complete once it is closed:
    // closing renders what still rings (until silence, 10 s at most) before the file ends.
    explicit TSynthSink(std::string wavPath);
    ~TSynthSink() override;
    TSynthSink(const TSynthSink&) = delete;
    TSynthSink& operator=(const TSynthSink&) = delete;

    // Opens the audio output (or the WAV file) at once and loads the SoundFont on a thread of its
    // own, so that opening the port costs little; the first message waits for the SoundFont. A
    // SoundFont that fails to load is reported by OutputFailure, and messages are dropped.
    bool Open() override;
    void Close() override;
    bool IsOpen() const override { return engine_ != nullptr; }
    void ShortMsg(uint32_t packed) override;
    LongResult LongMsg(const uint8_t* data, std::size_t length, std::chrono::milliseconds timeout) override;
    std::string Name() const override;
    // A WAV file that could not be written (a full disk): from then on messages are dropped.
    std::string OutputFailure() const override;

private:
    void StartLoading();
    // Waits for the SoundFont's load; answers whether messages can be sent.
    bool Ready() const;
    bool OpenWav();
    void Render();
    bool WriteFrames(const float* frames, long count);
    void Fail(const std::string& why);

    std::string wavPath_;
    std::string driverName_;
    std::unique_ptr<TSynthEngine> engine_;
    _fluid_audio_driver_t* driver_ = nullptr;

    // The WAV render: a thread renders a block of the synthesizer's output per block time and
    // writes it, so that every write is checked.
    sf_private_tag* wavFile_ = nullptr;
    std::thread renderer_;
    mutable std::mutex renderMutex_;  // guards stopRender_ for the renderer's sleep, and failure_
    std::condition_variable renderWake_;
    bool stopRender_ = false;
    std::atomic<bool> failed_{false};
    std::string failure_;

    // The SoundFont's load, until the first message (or closing) has waited for it.
    mutable std::thread loader_;
    mutable std::optional<std::once_flag> loaded_;
};
