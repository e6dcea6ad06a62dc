#include "platform/Tmidisinksynth.h"

#include <alsa/asoundlib.h>
#include <fluidsynth.h>
#include <sndfile.h>

#include <chrono>
#include <mutex>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace {

// FluidSynth and alsa-lib report a missing sound device on stderr; while the sink opens, their
// messages are collected into the sink's error text instead.
std::mutex gOpenMutex;
std::string* gCollected = nullptr;

void collectFluidLog(int level, const char* message, void*) {
    if (gCollected && message && (level == FLUID_PANIC || level == FLUID_ERR)) {
        if (!gCollected->empty()) *gCollected += "; ";
        *gCollected += message;
    }
}

void quietAlsa(const char*, int, const char*, int, const char*, ...) {}

class QuietLogs {
public:
    explicit QuietLogs(std::string* sink) : lock_(gOpenMutex) {
        gCollected = sink;
        for (int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO}) {
            fluid_set_log_function(level, collectFluidLog, nullptr);
        }
        snd_lib_error_set_handler(quietAlsa);
    }
    ~QuietLogs() {
        for (int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO}) {
            fluid_set_log_function(level, fluid_default_log_function, nullptr);
        }
        snd_lib_error_set_handler(nullptr);
        gCollected = nullptr;
    }

private:
    std::lock_guard<std::mutex> lock_;
};

bool fileExists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The quiet default of 0.2 is meant for mixing many voices; one phrase at a time can be louder.
constexpr double kGain = 0.8;

// The WAV render: 16-bit stereo at the synthesizer's rate, in blocks of 64 frames (1.45 ms), the
// block size of the synthesizer's own audio drivers.
constexpr int kRenderFrames = 64;

}  // namespace

TSynthSink::TSynthSink() = default;

TSynthSink::TSynthSink(std::string wavPath) : wavPath_(std::move(wavPath)) {}

TSynthSink::~TSynthSink() { Close(); }

std::string TSynthSink::FindSoundFont() {
    for (const char* path : {"/usr/share/sounds/sf2/default-GM.sf2", "/usr/share/sounds/sf2/FluidR3_GM.sf2",
                             "/usr/share/sounds/sf2/TimGM6mb.sf2"}) {
        if (fileExists(path)) return path;
    }
    return {};
}

bool TSynthSink::Open() {
    if (IsOpen()) return true;
    lastError_.clear();
    std::string collected;
    QuietLogs quiet(&collected);

    const std::string soundFont = FindSoundFont();
    if (soundFont.empty()) {
        lastError_ = "no General MIDI SoundFont in /usr/share/sounds/sf2";
        return false;
    }
    settings_ = new_fluid_settings();
    fluid_settings_setnum(settings_, "synth.gain", kGain);
    synth_ = new_fluid_synth(settings_);
    if (!synth_ || fluid_synth_sfload(synth_, soundFont.c_str(), 1) == FLUID_FAILED) {
        lastError_ = "cannot load the SoundFont " + soundFont;
        if (!collected.empty()) lastError_ += " (" + collected + ")";
        Close();
        return false;
    }

    if (!wavPath_.empty()) {
        if (!OpenWav()) {
            Close();
            return false;
        }
        return true;
    } else {
        // PulseAudio first: on current desktops it is also how PipeWire is reached.
        for (const char* name : {"pulseaudio", "alsa", "sdl2"}) {
            fluid_settings_setstr(settings_, "audio.driver", name);
            driver_ = new_fluid_audio_driver(settings_, synth_);
            if (driver_) {
                driverName_ = name;
                break;
            }
        }
        if (!driver_) lastError_ = "no audio output device (tried PulseAudio, ALSA and SDL)";
    }
    if (!driver_) {
        if (!collected.empty()) lastError_ += ": " + collected;
        Close();
        return false;
    }
    return true;
}

bool TSynthSink::OpenWav() {
    double rate = 44100.0;
    fluid_settings_getnum(settings_, "synth.sample-rate", &rate);
    SF_INFO info{};
    info.samplerate = static_cast<int>(rate);
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    wavFile_ = sf_open(wavPath_.c_str(), SFM_WRITE, &info);
    if (!wavFile_) {
        lastError_ = "cannot write the WAV file " + wavPath_ + ": " + sf_strerror(nullptr);
        return false;
    }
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
    double rate = 44100.0;
    fluid_settings_getnum(settings_, "synth.sample-rate", &rate);
    const auto block = std::chrono::duration<double>(kRenderFrames / rate);
    std::vector<short> frames(2 * kRenderFrames);
    const auto start = std::chrono::steady_clock::now();
    for (int64_t n = 0;; ++n) {
        // Block n is due when its time has passed since the start: in real time and without drift.
        const auto due = start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(block * n);
        {
            std::unique_lock<std::mutex> lock(renderMutex_);
            if (renderWake_.wait_until(lock, due, [this] { return stopRender_; })) return;
        }
        fluid_synth_write_s16(synth_, kRenderFrames, frames.data(), 0, 2, frames.data(), 1, 2);
        if (sf_writef_short(wavFile_, frames.data(), kRenderFrames) != kRenderFrames) {
            Fail(sf_strerror(wavFile_));
            return;
        }
    }
}

void TSynthSink::Fail(const std::string& why) {
    std::lock_guard<std::mutex> lock(renderMutex_);
    if (!failed_) failure_ = "cannot write the WAV file " + wavPath_ + ": " + why;
    failed_ = true;
}

std::string TSynthSink::OutputFailure() const {
    if (!failed_) return {};
    std::lock_guard<std::mutex> lock(renderMutex_);
    return failure_;
}

void TSynthSink::Close() {
    if (renderer_.joinable()) {
        {
            std::lock_guard<std::mutex> lock(renderMutex_);
            stopRender_ = true;
        }
        renderWake_.notify_all();
        renderer_.join();
    }
    // The header's sizes are written on closing; a failure there loses the file too.
    if (wavFile_ && sf_close(wavFile_) != 0) Fail("the file could not be completed");
    wavFile_ = nullptr;
    // The driver goes first: it renders from the synthesizer until it is deleted.
    if (driver_) delete_fluid_audio_driver(driver_);
    if (synth_) delete_fluid_synth(synth_);
    if (settings_) delete_fluid_settings(settings_);
    driver_ = nullptr;
    synth_ = nullptr;
    settings_ = nullptr;
}

void TSynthSink::ShortMsg(uint32_t packed) {
    // Nothing renders after a failed write: queued messages would only fill the synthesizer's
    // queue and its warnings.
    if (!synth_ || failed_) return;
    uint8_t b[3];
    ShortMsgBytes(packed, b);
    const int ch = b[0] & 0x0F;
    switch (b[0] & 0xF0) {
    case 0x80: fluid_synth_noteoff(synth_, ch, b[1]); break;
    case 0x90: fluid_synth_noteon(synth_, ch, b[1], b[2]); break;  // velocity 0 releases
    case 0xA0: fluid_synth_key_pressure(synth_, ch, b[1], b[2]); break;
    case 0xB0: fluid_synth_cc(synth_, ch, b[1], b[2]); break;
    case 0xC0: fluid_synth_program_change(synth_, ch, b[1]); break;
    case 0xD0: fluid_synth_channel_pressure(synth_, ch, b[1]); break;
    case 0xE0: fluid_synth_pitch_bend(synth_, ch, b[1] | (b[2] << 7)); break;
    default:
        if (b[0] == 0xFF) fluid_synth_system_reset(synth_);
        break;
    }
}

TMidiSink::LongResult TSynthSink::LongMsg(const uint8_t* data, std::size_t length, std::chrono::milliseconds) {
    if (!synth_) return LongResult::NotOpen;
    if (failed_) return LongResult::Failed;
    if (length < 2 || data[0] != 0xF0 || data[length - 1] != 0xF7) return LongResult::Failed;
    // The synthesizer takes the message without its F0 and F7 and acts on it before returning.
    const int rc = fluid_synth_sysex(synth_, reinterpret_cast<const char*>(data + 1), static_cast<int>(length - 2),
                                     nullptr, nullptr, nullptr, 0);
    return rc == FLUID_OK ? LongResult::Sent : LongResult::Failed;
}

std::string TSynthSink::Name() const {
    if (!wavPath_.empty()) return "FluidSynth WAV render " + wavPath_;
    return driverName_.empty() ? std::string("FluidSynth") : "FluidSynth (" + driverName_ + ")";
}
