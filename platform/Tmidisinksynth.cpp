#include "platform/Tmidisinksynth.h"

#include <fluidsynth.h>
#include <sndfile.h>

#include <chrono>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/Tsynthengine.h"

namespace {

// The WAV render: stereo at the synthesizer's rate, in blocks of the synthesizer's 64 frames
// (1.45 ms), the block size of its own audio drivers.
constexpr int kRenderFrames = 64;

}  // namespace

TSynthSink::TSynthSink() = default;

TSynthSink::TSynthSink(std::string wavPath) : wavPath_(std::move(wavPath)) {}

TSynthSink::~TSynthSink() { Close(); }

bool TSynthSink::Open() {
    if (IsOpen()) return true;
    lastError_.clear();
    {
        std::lock_guard<std::mutex> lock(renderMutex_);
        failure_.clear();
    }
    failed_ = false;
    engine_ = TSynthEngine::CreateUnloaded(44100.0, &lastError_);
    if (!engine_) return false;
    if (!wavPath_.empty()) {
        if (!OpenWav()) {
            Close();
            return false;
        }
        StartLoading();
        return true;
    }
    std::string collected;
    {
        TSynthQuietLogs quiet(&collected);
        // PulseAudio first: on current desktops it is also how PipeWire is reached.
        for (const char* name : {"pulseaudio", "alsa", "sdl2"}) {
            fluid_settings_setstr(engine_->Settings(), "audio.driver", name);
            driver_ = new_fluid_audio_driver(engine_->Settings(), engine_->Synth());
            if (driver_) {
                driverName_ = name;
                break;
            }
        }
    }
    if (!driver_) {
        lastError_ = "no audio output device (tried PulseAudio, ALSA and SDL)";
        if (!collected.empty()) lastError_ += ": " + collected;
        Close();
        return false;
    }
    StartLoading();
    return true;
}

void TSynthSink::StartLoading() {
    loaded_.emplace();
    loader_ = std::thread([this] {
        std::string why;
        if (!engine_->LoadSoundFont(&why)) Fail(why);
    });
}

bool TSynthSink::Ready() const {
    if (loaded_) std::call_once(*loaded_, [this] { loader_.join(); });
    return !failed_;
}

bool TSynthSink::OpenWav() {
    SF_INFO info{};
    info.samplerate = static_cast<int>(engine_->SampleRate());
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    wavFile_ = sf_open(wavPath_.c_str(), SFM_WRITE, &info);
    if (!wavFile_) {
        lastError_ = "cannot write the WAV file " + wavPath_ + ": " + sf_strerror(nullptr);
        return false;
    }
    // Float frames beyond full scale stay at full scale rather than wrapping round.
    sf_command(wavFile_, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    driverName_ = "file";
    {
        std::lock_guard<std::mutex> lock(renderMutex_);
        stopRender_ = false;
        failure_.clear();
    }
    failed_ = false;
    renderer_ = std::thread(&TSynthSink::Render, this);
    return true;
}

void TSynthSink::Render() {
    const auto block = std::chrono::duration<double>(kRenderFrames / engine_->SampleRate());
    std::vector<float> frames(2 * kRenderFrames);
    const auto start = std::chrono::steady_clock::now();
    for (int64_t n = 0;; ++n) {
        // Block n is due when its time has passed since the start: in real time and without drift.
        const auto due = start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(block * n);
        {
            std::unique_lock<std::mutex> lock(renderMutex_);
            if (renderWake_.wait_until(lock, due, [this] { return stopRender_; })) return;
        }
        engine_->Render(frames.data(), kRenderFrames);
        if (!WriteFrames(frames.data(), kRenderFrames)) return;
    }
}

bool TSynthSink::WriteFrames(const float* frames, long count) {
    if (sf_writef_float(wavFile_, frames, count) == count) return true;
    Fail("cannot write the WAV file " + wavPath_ + ": " + sf_strerror(wavFile_));
    return false;
}

void TSynthSink::Fail(const std::string& why) {
    std::lock_guard<std::mutex> lock(renderMutex_);
    if (!failed_) failure_ = why;
    failed_ = true;
}

std::string TSynthSink::OutputFailure() const {
    Ready();  // a SoundFont still loading has not failed yet
    if (!failed_) return {};
    std::lock_guard<std::mutex> lock(renderMutex_);
    return failure_;
}

void TSynthSink::Close() {
    Ready();  // the loader uses the synthesizer
    loaded_.reset();
    if (renderer_.joinable()) {
        {
            std::lock_guard<std::mutex> lock(renderMutex_);
            stopRender_ = true;
        }
        renderWake_.notify_all();
        renderer_.join();
        // Nothing more is sent: what still rings is rendered at once, not in real time.
        if (!failed_) {
            const std::vector<float> tail = RenderRingOut(*engine_);
            WriteFrames(tail.data(), static_cast<long>(tail.size() / 2));
        }
    }
    // The header's sizes are written on closing; a failure there loses the file too.
    if (wavFile_ && sf_close(wavFile_) != 0) Fail("cannot write the WAV file " + wavPath_ + ": the file could not be completed");
    wavFile_ = nullptr;
    // The driver goes first: it renders from the synthesizer until it is deleted.
    if (driver_) delete_fluid_audio_driver(driver_);
    driver_ = nullptr;
    engine_.reset();
}

void TSynthSink::ShortMsg(uint32_t packed) {
    // Nothing renders after a failed write: queued messages would only fill the synthesizer's
    // queue and its warnings.
    if (!engine_ || !Ready()) return;
    engine_->ShortMsg(packed);
}

TMidiSink::LongResult TSynthSink::LongMsg(const uint8_t* data, std::size_t length, std::chrono::milliseconds) {
    if (!engine_) return LongResult::NotOpen;
    if (!Ready()) return LongResult::Failed;
    return engine_->SysEx(data, length) ? LongResult::Sent : LongResult::Failed;
}

std::string TSynthSink::Name() const {
    if (!wavPath_.empty()) return "FluidSynth WAV render " + wavPath_;
    return driverName_.empty() ? std::string("FluidSynth") : "FluidSynth (" + driverName_ + ")";
}
