/*
 * Wraps one FluidSynth synthesizer and its settings. Create and CreateUnloaded first check that a
 * SoundFont file exists; Build applies gain, sample rate, sample loading and core count. The
 * SoundFont is loaded either at once or later through LoadSoundFont. TSynthQuietLogs holds a
 * global mutex for its lifetime while it redirects FluidSynth and ALSA logging. ShortMsg and SysEx
 * turn MIDI into synthesizer calls, Render writes interleaved stereo, and RenderRingOut renders a
 * tail until it falls silent.
 */
#include "platform/Tsynthengine.h"

#include <alsa/asoundlib.h>
#include <fluidsynth.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <mutex>

#include "platform/Tmidisink.h"

namespace {

// FluidSynth's log functions and ALSA's error handler are process-wide, so this mutex serializes
// every TSynthQuietLogs scope, and gCollected is only set while it is held.
std::mutex gLogMutex;
std::string* gCollected = nullptr;

// Only PANIC and ERR messages are kept, joined by "; ": errors "a" then "b" give "a; b". Warnings
// and info are dropped.
void collectFluidLog(int level, const char* message, void*) {
    if (gCollected && message && (level == FLUID_PANIC || level == FLUID_ERR)) {
        if (!gCollected->empty()) *gCollected += "; ";
        *gCollected += message;
    }
}

void quietAlsa(const char*, int, const char*, int, const char*, ...) {}

bool fileExists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// A fixed gain with headroom: a little above FluidSynth's own 0.2, so that General MIDI music at
// full velocity (a brass quintet, a string orchestra fortissimo) peaks below -1 dBFS without
// limiting; only denser music meets the offline render's limiter.
constexpr double kGain = 0.25;

}  // namespace

// The mutex stays locked until the destructor runs. std::mutex is not recursive, so scopes must
// not nest on one thread.
TSynthQuietLogs::TSynthQuietLogs(std::string* sink) {
    gLogMutex.lock();
    gCollected = sink;
    for (int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO}) fluid_set_log_function(level, collectFluidLog, nullptr);
    snd_lib_error_set_handler(quietAlsa);
}

// Restores FluidSynth's default log function for the four levels and ALSA's default handler, not
// whatever was installed before the scope.
TSynthQuietLogs::~TSynthQuietLogs() {
    for (int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO}) {
        fluid_set_log_function(level, fluid_default_log_function, nullptr);
    }
    snd_lib_error_set_handler(nullptr);
    gCollected = nullptr;
    gLogMutex.unlock();
}

// The first of these paths that is a regular file wins; an empty string means none was found.
std::string TSynthEngine::FindSoundFont() {
    for (const char* path : {"/usr/share/sounds/sf2/default-GM.sf2", "/usr/share/sounds/sf2/FluidR3_GM.sf2",
                             "/usr/share/sounds/sf2/TimGM6mb.sf2"}) {
        if (fileExists(path)) return path;
    }
    return {};
}

namespace {

std::unique_ptr<TSynthEngine> failed(std::string* why, std::string text) {
    if (why) *why = std::move(text);
    return nullptr;
}

}  // namespace

// The existence check runs first so a missing file fails before a synthesizer is built. On a
// failed load, LoadSoundFont has already filled *why.
std::unique_ptr<TSynthEngine> TSynthEngine::Create(double sampleRate, std::string* why, bool samplesOnUse, int cpuCores) {
    if (FindSoundFont().empty()) return failed(why, "no General MIDI SoundFont in /usr/share/sounds/sf2");
    std::unique_ptr<TSynthEngine> engine(new TSynthEngine);
    if (!engine->Build(sampleRate, samplesOnUse, cpuCores)) return failed(why, "cannot start the synthesizer");
    if (!engine->LoadSoundFont(why)) return nullptr;
    return engine;
}

// No SoundFont is loaded yet; the caller must call LoadSoundFont before anything sounds. It uses
// one core and no dynamic sample loading.
std::unique_ptr<TSynthEngine> TSynthEngine::CreateUnloaded(double sampleRate, std::string* why) {
    if (FindSoundFont().empty()) return failed(why, "no General MIDI SoundFont in /usr/share/sounds/sf2");
    std::unique_ptr<TSynthEngine> engine(new TSynthEngine);
    if (!engine->Build(sampleRate, false, 1)) return failed(why, "cannot start the synthesizer");
    return engine;
}

bool TSynthEngine::Build(double sampleRate, bool samplesOnUse, int cpuCores) {
    // A null target discards every log line produced during setup.
    TSynthQuietLogs quiet(nullptr);
    settings_ = new_fluid_settings();
    if (!settings_) return false;
    fluid_settings_setnum(settings_, "synth.gain", kGain);
    fluid_settings_setnum(settings_, "synth.sample-rate", sampleRate);
    fluid_settings_setint(settings_, "synth.dynamic-sample-loading", samplesOnUse ? 1 : 0);
    if (cpuCores > 1) fluid_settings_setint(settings_, "synth.cpu-cores", cpuCores);
    // Reads back the rate the settings hold, which is the value SampleRate reports.
    fluid_settings_getnum(settings_, "synth.sample-rate", &sampleRate_);
    synth_ = new_fluid_synth(settings_);
    return synth_ != nullptr;
}

bool TSynthEngine::LoadSoundFont(std::string* why) {
    const std::string soundFont = FindSoundFont();
    std::string collected;
    {
        TSynthQuietLogs quiet(&collected);
        // The 1 asks FluidSynth to reset presets so that channels take programs from the new font.
        if (!soundFont.empty() && fluid_synth_sfload(synth_, soundFont.c_str(), 1) != FLUID_FAILED) return true;
    }
    // Repeats the "no SoundFont" wording, because the file may have vanished since the check in
    // Create.
    std::string text = soundFont.empty() ? "no General MIDI SoundFont in /usr/share/sounds/sf2" : "cannot load the SoundFont " + soundFont;
    if (!collected.empty()) text += " (" + collected + ")";
    if (why) *why = std::move(text);
    return false;
}

TSynthEngine::~TSynthEngine() {
    if (synth_) delete_fluid_synth(synth_);
    if (settings_) delete_fluid_settings(settings_);
}

void TSynthEngine::ShortMsg(uint32_t packed) {
    uint8_t b[3];
    ShortMsgBytes(packed, b);
    // The channel is the low nibble: 0x93 is a note-on on channel 3.
    const int ch = b[0] & 0x0F;
    switch (b[0] & 0xF0) {
    case 0x80: fluid_synth_noteoff(synth_, ch, b[1]); break;
    case 0x90: fluid_synth_noteon(synth_, ch, b[1], b[2]); break;  // velocity 0 releases
    case 0xA0: fluid_synth_key_pressure(synth_, ch, b[1], b[2]); break;
    case 0xB0: fluid_synth_cc(synth_, ch, b[1], b[2]); break;
    case 0xC0: fluid_synth_program_change(synth_, ch, b[1]); break;
    case 0xD0: fluid_synth_channel_pressure(synth_, ch, b[1]); break;
    // The 14-bit bend is LSB in b[1] and MSB in b[2]: 00 40 gives 8192, the centre.
    case 0xE0: fluid_synth_pitch_bend(synth_, ch, b[1] | (b[2] << 7)); break;
    default:
        // 0xFF resets the synthesizer; other system bytes (F0 to FE) are ignored.
        if (b[0] == 0xFF) fluid_synth_system_reset(synth_);
        break;
    }
}

bool TSynthEngine::SysEx(const uint8_t* data, std::size_t length) {
    if (length < 2 || data[0] != 0xF0 || data[length - 1] != 0xF7) return false;
    // The synthesizer takes the message without its F0 and F7.
    return fluid_synth_sysex(synth_, reinterpret_cast<const char*>(data + 1), static_cast<int>(length - 2), nullptr,
                             nullptr, nullptr, 0) == FLUID_OK;
}

void TSynthEngine::Render(float* interleaved, int frames) {
    // Left goes to offset 0 and right to offset 1, both with step 2, in the same buffer, giving L
    // R L R.
    fluid_synth_write_float(synth_, frames, interleaved, 0, 2, interleaved, 1, 2);
}

// Renders blocks until 0.1 s below -90 dBFS follows the last loud frame, then trims the output to
// that point. Otherwise it stops at kRingOutMaxSeconds and fades the last 10 ms linearly. At 44100
// Hz, quiet is 4410 and fade is 441: if the last loud frame ends at 10000, the result is 14410
// frames.
std::vector<float> RenderRingOut(TSynthEngine& engine) {
    const double rate = engine.SampleRate();
    const int64_t quiet = std::llround(0.1 * rate);
    const int64_t bound = std::llround(kRingOutMaxSeconds * rate);
    const int64_t fade = std::llround(0.01 * rate);
    const float threshold = static_cast<float>(std::pow(10.0, -90.0 / 20.0));
    std::vector<float> out;
    int64_t frames = 0;
    int64_t loudEnd = 0;  // one past the last frame at or above the threshold
    while (frames < bound) {
        const int n = static_cast<int>(std::min<int64_t>(TSynthEngine::kBlockFrames, bound - frames));
        out.resize(static_cast<std::size_t>(2 * (frames + n)));
        float* block = out.data() + 2 * frames;
        engine.Render(block, n);
        for (int i = 0; i < n; ++i) {
            if (std::fabs(block[2 * i]) >= threshold || std::fabs(block[2 * i + 1]) >= threshold) loudEnd = frames + i + 1;
        }
        frames += n;
        // Checked after each whole block, so up to one block too many is rendered and then cut by
        // the resize.
        if (frames - loudEnd >= quiet) {
            out.resize(static_cast<std::size_t>(2 * (loudEnd + quiet)));
            return out;
        }
    }
    // Reached only when the bound was hit before any silence. Gains run from (fade-1)/fade down to
    // 0, so with fade 441 the final frame is zeroed.
    for (int64_t j = 0; j < fade; ++j) {
        const float gain = static_cast<float>(fade - 1 - j) / static_cast<float>(fade);
        const std::size_t at = static_cast<std::size_t>(2 * (bound - fade + j));
        out[at] *= gain;
        out[at + 1] *= gain;
    }
    return out;
}
