#pragma once
// The embedded General MIDI synthesizer (FluidSynth) as every sound of the program makes it: the
// General MIDI SoundFont, the gain, the messages. The real-time sink (Tmidisinksynth) and the
// offline render (play/Trender) both drive one of these, so they sound the same.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct _fluid_hashtable_t;
struct _fluid_synth_t;

class TSynthEngine {
public:
    // The synthesizer renders in blocks of this many frames; a message sent between two renders
    // takes effect at the start of the next block not yet rendered.
    static constexpr int kBlockFrames = 64;

    // A synthesizer at sampleRate (44,100 or 48,000) with the SoundFont loaded, or nullptr with the
    // reason in *why. samplesOnUse loads a preset's samples when a channel selects it rather than
    // all of them at once (a fifth of the start-up; the sound is the same), which suits an offline
    // render but not real-time play, where a program change would then wait for the disk.
    // cpuCores above 1 renders the voices on that many threads (FluidSynth's parallel rendering).
    static std::unique_ptr<TSynthEngine> Create(double sampleRate, std::string* why, bool samplesOnUse = false,
                                                int cpuCores = 1);
    // The same synthesizer without its SoundFont yet (nullptr when none is installed): it renders
    // silence until LoadSoundFont, which may run on another thread meanwhile (FluidSynth takes a
    // SoundFont while it renders).
    static std::unique_ptr<TSynthEngine> CreateUnloaded(double sampleRate, std::string* why);
    // Loads the SoundFont (FindSoundFont); false with the reason in *why.
    bool LoadSoundFont(std::string* why);
    ~TSynthEngine();
    TSynthEngine(const TSynthEngine&) = delete;
    TSynthEngine& operator=(const TSynthEngine&) = delete;

    // The SoundFont loaded: the system's General MIDI link, else the first GM SoundFont found.
    static std::string FindSoundFont();

    double SampleRate() const { return sampleRate_; }
    void ShortMsg(uint32_t packed);
    // A system-exclusive message F0 ... F7, acted on before this returns.
    bool SysEx(const uint8_t* data, std::size_t length);
    // The next `frames` frames of output, stereo interleaved, -1..1.
    void Render(float* interleaved, int frames);

    // For an audio driver that pulls from the synthesizer.
    _fluid_hashtable_t* Settings() const { return settings_; }
    _fluid_synth_t* Synth() const { return synth_; }

private:
    TSynthEngine() = default;
    bool Build(double sampleRate, bool samplesOnUse, int cpuCores);
    _fluid_hashtable_t* settings_ = nullptr;
    _fluid_synth_t* synth_ = nullptr;
    double sampleRate_ = 44100.0;
};

// What rings after the last message: the output goes on until it has stayed below -90 dBFS for
// 100 ms (those 100 ms included), or for 10 s at most; a tail cut by that bound fades out over
// its last 10 ms, so that it ends without a click. Stereo interleaved.
std::vector<float> RenderRingOut(TSynthEngine& engine);
inline constexpr int kRingOutMaxSeconds = 10;

// While alive, FluidSynth's and alsa-lib's error messages go into *sink (joined with "; ")
// instead of standard error: they report a missing sound device there. One at a time.
class TSynthQuietLogs {
public:
    explicit TSynthQuietLogs(std::string* sink);
    ~TSynthQuietLogs();
    TSynthQuietLogs(const TSynthQuietLogs&) = delete;
    TSynthQuietLogs& operator=(const TSynthQuietLogs&) = delete;
};
