// Offline render of the example song: speed against real time, and how exactly notes start,
// beside FluidSynth's own MIDI file player (fluidsynth -F) rendering the song's Standard MIDI File
// in the same run.
//
// Onsets are measured, not assumed: for a spread of the song's notes, the song is rendered again
// without that one note; the first sample where the two renders differ is where the note began.
// Its error is that sample less the note's exact sample (its tick through the tempo map, to the
// nearest sample). Both renders are 32-bit float at 44,100 samples a second.
//
// Then the speed of a long render: the song played 20 times over, against fluidsynth -F on the
// same Standard MIDI File (goal: at least 100 times real time and twice fluidsynth -F, CPU time).
//
//   bench_render [SONG] [NOTES]     defaults: examples/Sunset.QVSong, 24 notes
#include <sndfile.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "exchange/Tsmfwriter.h"
#include "platform/Tsynthengine.h"
#include "play/Tplayrequest.h"
#include "play/Trender.h"
#include "play/Tsongevents.h"
#include "play/Ttempomap.h"
#include "song/Tsong.h"
#include "song/Tsongfile.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRate = 44100;
const char* const kSoundFont = "/usr/share/sounds/sf2/default-GM.sf2";

double secondsSince(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// CPU seconds (user and system) of this process or of its ended children: on a shared machine the
// wall time also counts the time other programs ran.
double cpuSeconds(int who) {
    rusage u{};
    getrusage(who, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

std::vector<float> readLeftRight(const std::string& path) {
    SF_INFO info{};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    std::vector<float> v;
    if (!f) return v;
    v.resize(static_cast<std::size_t>(info.frames * info.channels));
    sf_readf_float(f, v.data(), info.frames);
    sf_close(f);
    return v;
}

// The first frame where the two renders differ; -1 when they never do.
int64_t firstDifference(const std::vector<float>& a, const std::vector<float>& b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        if (std::fabs(a[i] - b[i]) > 1e-7f) return static_cast<int64_t>(i / 2);
    }
    return a.size() == b.size() ? -1 : static_cast<int64_t>(n / 2);
}

struct Onsets {
    std::vector<int64_t> errors;
    void print(const char* name) const {
        std::vector<int64_t> e = errors;
        std::sort(e.begin(), e.end());
        if (e.empty()) {
            std::printf("  %-28s no onsets measured\n", name);
            return;
        }
        const std::size_t p99 = std::min(e.size() - 1, static_cast<std::size_t>(std::ceil(0.99 * e.size())) - 1);
        std::printf("  %-28s %zu notes: onset error min %lld, p99 %lld, max %lld samples (max %.2f ms)\n", name,
                    e.size(), static_cast<long long>(e.front()), static_cast<long long>(e[p99]),
                    static_cast<long long>(e.back()), e.back() * 1000.0 / kRate);
    }
};

std::string sh(const std::string& s) { return "'" + s + "'"; }

int run(const std::string& cmd) { return std::system(cmd.c_str()); }

}  // namespace

int main(int argc, char** argv) {
    const std::string songPath = argc > 1 ? argv[1] : std::string(QV_SOURCE_DIR) + "/examples/Sunset.QVSong";
    const int probes = argc > 2 ? std::atoi(argv[2]) : 24;
    TSongReadResult read = ReadSongFile(songPath, nullptr);
    if (!read.song) {
        std::fprintf(stderr, "bench_render: cannot read %s\n", songPath.c_str());
        return 1;
    }
    const TSong& song = *read.song;
    const TPlayList list = songRequestPlayList(song, {});
    const TTempoMap tempoMap(0, list);
    const double music = tempoMap.Seconds(list.events.empty() ? 0 : list.events.back().tick);
    const std::string dir = "/tmp/bench_render_" + std::to_string(::getpid());
    run("mkdir -p " + sh(dir));
    const TRenderFormat floatWav{TRenderFormat::Wav, TRenderFormat::Float, kRate};

    std::printf("song %s: %.2f s of music, %zu events\n", songPath.c_str(), music, list.events.size());

    // Speed. Cold: what qvplay --render costs, the SoundFont loaded first. Warm: the SoundFont's
    // samples already held by FluidSynth's cache, the render alone.
    auto t = Clock::now();
    double cpu = cpuSeconds(RUSAGE_SELF);
    TRenderResult r = RenderAudioFile(list, 0, dir + "/cold.wav", {});
    const double cold = secondsSince(t);
    const double coldCpu = cpuSeconds(RUSAGE_SELF) - cpu;
    const double audio = static_cast<double>(r.frames) / kRate;
    const auto held = TSynthEngine::Create(kRate, nullptr);
    double warm = 1e9;
    for (int i = 0; i < 5; ++i) {
        t = Clock::now();
        r = RenderAudioFile(list, 0, dir + "/warm.wav", {});
        warm = std::min(warm, secondsSince(t));
    }
    double memory = 1e9, memoryCpu = 1e9;
    for (int i = 0; i < 5; ++i) {
        t = Clock::now();
        cpu = cpuSeconds(RUSAGE_SELF);
        RenderPlayList(list, 0, kRate, [](const float*, int64_t, std::string*) { return true; });
        memory = std::min(memory, secondsSince(t));
        memoryCpu = std::min(memoryCpu, cpuSeconds(RUSAGE_SELF) - cpu);
    }
    // The synthesizer's start-up alone (its SoundFont, samples loaded as the render loads them).
    double startup = 1e9;
    for (int i = 0; i < 5; ++i) {
        t = Clock::now();
        TSynthEngine::Create(kRate, nullptr, true);
        startup = std::min(startup, secondsSince(t));
    }
    const std::string smf = dir + "/song.mid";
    if (const auto why = WriteSongSmf(smf, song)) {
        std::fprintf(stderr, "bench_render: %s\n", why->c_str());
        return 1;
    }
    const std::string fluid = "fluidsynth -ni -q -o synth.gain=0.25 -o audio.file.format=float -r 44100 -F ";
    t = Clock::now();
    cpu = cpuSeconds(RUSAGE_CHILDREN);
    run(fluid + sh(dir + "/fs.wav") + " " + kSoundFont + " " + sh(smf) + " >/dev/null 2>&1");
    const double fsTime = secondsSince(t);
    const double fsCpu = cpuSeconds(RUSAGE_CHILDREN) - cpu;
    const double fsAudio = static_cast<double>(readLeftRight(dir + "/fs.wav").size()) / 2 / kRate;

    std::printf("\nspeed (goal: at least 100x real time)\n");
    std::printf("  %-28s %.2f s of audio (%.2f s tail) in %.3f s: %.0fx real time (CPU %.3f s: %.0fx)\n",
                "render, SoundFont loaded", audio, static_cast<double>(r.tailFrames) / kRate, cold, audio / cold,
                coldCpu, audio / coldCpu);
    std::printf("  %-28s %.3f s: %.0fx real time\n", "render to WAV, SoundFont held", warm, audio / warm);
    std::printf("  %-28s %.3f s: %.0fx real time (CPU %.3f s: %.0fx)\n", "render alone (no file)", memory,
                audio / memory, memoryCpu, audio / memoryCpu);
    std::printf("  %-28s %.3f s of it synthesizer start-up; the rest %.0fx real time\n", "", startup,
                audio / std::max(1e-6, memory - startup));
    std::printf("  %-28s %.2f s of audio in %.3f s: %.0fx real time (CPU %.3f s: %.0fx)\n", "fluidsynth -F, loading",
                fsAudio, fsTime, fsAudio / fsTime, fsCpu, fsAudio / fsCpu);

    // Onsets: the note-ons probed, spread over the song.
    std::vector<std::size_t> noteOns;
    for (std::size_t i = 0; i < list.events.size(); ++i) {
        const uint32_t m = list.events[i].msg;
        if ((m & 0xF0) == 0x90 && ((m >> 16) & 0x7F) != 0) noteOns.push_back(i);
    }
    std::vector<std::size_t> probed;
    for (int k = 0; k < probes && !noteOns.empty(); ++k) {
        const std::size_t pick = noteOns[(noteOns.size() * k) / static_cast<std::size_t>(probes)];
        if (probed.empty() || probed.back() != pick) probed.push_back(pick);
    }
    run(fluid + sh(dir + "/fs.wav") + " " + kSoundFont + " " + sh(smf) + " >/dev/null 2>&1");
    RenderAudioFile(list, 0, dir + "/qv.wav", floatWav);
    const std::vector<float> qvFull = readLeftRight(dir + "/qv.wav"), fsFull = readLeftRight(dir + "/fs.wav");
    Onsets qv, fs;
    for (const std::size_t i : probed) {
        const TTimedMsg& e = list.events[i];
        const int64_t exact = tempoMap.Sample(e.tick, kRate);

        TPlayList without = list;
        without.events.erase(without.events.begin() + static_cast<std::ptrdiff_t>(i));
        RenderAudioFile(without, 0, dir + "/qv1.wav", floatWav);
        const int64_t at = firstDifference(qvFull, readLeftRight(dir + "/qv1.wav"));
        if (at >= 0) qv.errors.push_back(at - exact);

        // The same note taken out of the Standard MIDI File (python3-mido).
        const std::string strip =
            "/usr/bin/python3 -c \"import mido,sys\n"
            "m=mido.MidiFile(sys.argv[1])\n"
            "for tr in m.tracks:\n"
            "  t=0\n"
            "  for j,msg in enumerate(tr):\n"
            "    t+=msg.time\n"
            "    if msg.type=='note_on' and msg.velocity>0 and msg.channel==int(sys.argv[3]) and msg.note==int(sys.argv[4]) and t==int(sys.argv[5]):\n"
            "      if j+1<len(tr): tr[j+1].time+=msg.time\n"
            "      del tr[j]; m.save(sys.argv[2]); sys.exit(0)\n"
            "sys.exit(1)\" " +
            sh(smf) + " " + sh(dir + "/fs1.mid") + " " + std::to_string(e.msg & 0x0F) + " " +
            std::to_string((e.msg >> 8) & 0x7F) + " " + std::to_string(e.tick);
        if (run(strip) != 0) continue;
        run(fluid + sh(dir + "/fs1.wav") + " " + kSoundFont + " " + sh(dir + "/fs1.mid") + " >/dev/null 2>&1");
        const int64_t fsAt = firstDifference(fsFull, readLeftRight(dir + "/fs1.wav"));
        if (fsAt >= 0) fs.errors.push_back(fsAt - exact);
    }
    std::printf("\nonset error against exact musical time (goal: 0..63 samples, one synthesizer block)\n");
    qv.print("offline render");
    fs.print("fluidsynth -F");

    // The song 20 times over: its events again after each end, the start tempo again at each start.
    const TSongEvents once = buildSongEvents(song, 0);
    TSongEvents repeated = once;
    repeated.events.clear();
    constexpr int kTimes = 20;
    for (int k = 0; k < kTimes; ++k) {
        const int32_t offset = k * once.songEnd;
        if (k > 0) repeated.events.push_back({offset, TSongEvent::Tempo, 0, 0, static_cast<uint32_t>(once.startTempo)});
        for (TSongEvent e : once.events) {
            e.tick += offset;
            repeated.events.push_back(e);
        }
    }
    repeated.songEnd = kTimes * once.songEnd;
    const TPlayList longList = songPlayList(repeated);
    const std::string longSmf = dir + "/long.mid";
    if (const auto why = WriteSmf(longSmf, smfContentOfSong(song, repeated))) {
        std::fprintf(stderr, "bench_render: %s\n", why->c_str());
        return 1;
    }
    double longCpu = 1e9, longWall = 1e9;
    int64_t longFrames = 0;
    for (int i = 0; i < 3; ++i) {
        t = Clock::now();
        cpu = cpuSeconds(RUSAGE_SELF);
        const TRenderResult lr = RenderAudioFile(longList, 0, dir + "/long.wav", {});
        longWall = std::min(longWall, secondsSince(t));
        longCpu = std::min(longCpu, cpuSeconds(RUSAGE_SELF) - cpu);
        longFrames = lr.frames;
    }
    double fsLongCpu = 1e9, fsLongWall = 1e9;
    for (int i = 0; i < 3; ++i) {
        t = Clock::now();
        cpu = cpuSeconds(RUSAGE_CHILDREN);
        run("fluidsynth -ni -q -o synth.gain=0.25 -r 44100 -F " + sh(dir + "/fsl.wav") + " " + kSoundFont + " " + sh(longSmf) +
            " >/dev/null 2>&1");
        fsLongWall = std::min(fsLongWall, secondsSince(t));
        fsLongCpu = std::min(fsLongCpu, cpuSeconds(RUSAGE_CHILDREN) - cpu);
    }
    const double longAudio = static_cast<double>(longFrames) / kRate;
    const double fsLongAudio = static_cast<double>(readLeftRight(dir + "/fsl.wav").size()) / 2 / kRate;
    std::printf("\nthe song %d times over (goal: at least 100x real time and twice fluidsynth -F)\n", kTimes);
    std::printf("  %-28s %.1f s of audio in %.3f s: %.0fx real time (CPU %.3f s: %.0fx)\n", "render to 16-bit WAV",
                longAudio, longWall, longAudio / longWall, longCpu, longAudio / longCpu);
    std::printf("  %-28s %.1f s of audio in %.3f s: %.0fx real time (CPU %.3f s: %.0fx)\n", "fluidsynth -F, 16-bit",
                fsLongAudio, fsLongWall, fsLongAudio / fsLongWall, fsLongCpu, fsLongAudio / fsLongCpu);
    std::printf("  %-28s %.2fx wall, %.2fx CPU\n", "render against fluidsynth -F", (longAudio / longWall) / (fsLongAudio / fsLongWall),
                (longAudio / longCpu) / (fsLongAudio / fsLongCpu));
    run("rm -rf " + sh(dir));
    return 0;
}
