#pragma once
// The embedded General MIDI synthesizer (FluidSynth), playing to the system's audio output or
// rendering in real time into a WAV file.
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "platform/Tmidisink.h"

struct _fluid_hashtable_t;
struct _fluid_synth_t;
struct _fluid_audio_driver_t;
struct sf_private_tag;

class TSynthSink : public TMidiSink {
public:
    // To the system's audio output.
    TSynthSink();
    // Into the WAV file at wavPath, written while the sink is open and complete once it is closed.
    explicit TSynthSink(std::string wavPath);
    ~TSynthSink() override;
    TSynthSink(const TSynthSink&) = delete;
    TSynthSink& operator=(const TSynthSink&) = delete;

    bool Open() override;
    void Close() override;
    bool IsOpen() const override { return synth_ != nullptr; }
    void ShortMsg(uint32_t packed) override;
    LongResult LongMsg(const uint8_t* data, std::size_t length, std::chrono::milliseconds timeout) override;
    std::string Name() const override;
    // A WAV file that could not be written (a full disk): from then on messages are dropped.
    std::string OutputFailure() const override;

    // The SoundFont loaded: the system's General MIDI link, else the first GM SoundFont found.
    static std::string FindSoundFont();

private:
    bool OpenWav();
    void Render();
    void Fail(const std::string& why);

    std::string wavPath_;
    std::string driverName_;
    _fluid_hashtable_t* settings_ = nullptr;
    _fluid_synth_t* synth_ = nullptr;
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
};
