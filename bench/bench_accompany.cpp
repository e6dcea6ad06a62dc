// Generating an accompaniment: a library style over 1,000 measures with sections and fills (the
// command that places it, then the song's events as qvplay --events prints them), against mma
// making the same 1,000 measures of a groove with its intro, fills and ending into a MIDI file, in
// the same run (qvplay SONG --accompany 8BeatPop --sections ... --events does the same). The chords (one or two a measure over a 16-measure progression) are written by the
// benchmark for both. Goal: at least 100 times faster than mma.
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "play/Tsongevents.h"
#include "song/Tcmdaccompany.h"
#include "song/Tsong.h"
#include "song/Tstyle.h"

namespace {

constexpr int kMeasures = 1000;
constexpr int kSection = 16;  // measures a section (A and B by turns)

struct TChordName {
    int id;
    int root;
    const char* text;  // as mma writes it
};

// Per measure of the 16-measure progression: one or two chords.
const std::vector<std::vector<TChordName>> kProgression = {
    {{12, 0, "C"}}, {{16, 9, "Am7"}}, {{13, 2, "Dm"}, {7, 7, "G7"}}, {{3, 0, "CM7"}},
    {{12, 5, "F"}}, {{12, 7, "G"}}, {{16, 4, "Em7"}, {16, 9, "Am7"}}, {{7, 7, "G7"}},
    {{12, 0, "C"}}, {{7, 0, "C7"}}, {{12, 5, "F"}}, {{15, 5, "Fm6"}},
    {{13, 4, "Em"}, {13, 9, "Am"}}, {{16, 2, "Dm7"}}, {{7, 7, "G7"}}, {{12, 0, "C"}}};

void buildSong(TSong& song) {
    song.clearMeasures();
    for (int m = 0; m < kMeasures; ++m) song.addMeasure(TMeasure(1));
    song.setLength(song.getTotalEighths());
    for (int m = 0; m < kMeasures; ++m) {
        const auto& chords = kProgression[static_cast<size_t>(m % 16)];
        for (size_t k = 0; k < chords.size(); ++k) {
            auto c = std::make_unique<TChordScene>(song.getChordPallet());
            c->setID(static_cast<uint8_t>(chords[k].id));
            c->setRootID(chords[k].root);
            song.setChordSceneAt(m * 8 + static_cast<int>(k) * 4, std::move(c));
        }
    }
}

std::vector<TAccompanyMark> marks() {
    std::vector<TAccompanyMark> m = {{0, TStyleSection::Intro}};
    for (int at = 1, k = 0; at < kMeasures - 1; at += kSection, ++k)
        m.push_back({at, k % 2 ? TStyleSection::MainB : TStyleSection::MainA});
    m.push_back({kMeasures - 1, TStyleSection::Ending});
    return m;
}

// The mma file: the same measures, grooves switched as the sections are, a fill before each.
std::string mmaFile() {
    std::string s = "Tempo 120\nRndSeed 1\nGroove 8BeatIntro\n";
    for (int m = 0; m < kMeasures; ++m) {
        if (m == 1) s += "Groove 8Beat\n";
        if (m > 1 && m < kMeasures - 1 && (m - 1) % kSection == 0) s += std::string("Groove ") + ((m - 1) / kSection % 2 ? "8Beat1" : "8Beat") + "\n";
        if (m < kMeasures - 1 && (m % kSection == 0 && m > 0)) s += "Groove 8BeatFill\n";
        if (m == kMeasures - 1) s += "Groove 8BeatEnd\n";
        s += std::to_string(m + 1);
        const auto& chords = kProgression[static_cast<size_t>(m % 16)];
        if (chords.size() == 1) s += std::string(" ") + chords[0].text;
        else s += std::string(" ") + chords[0].text + " / " + chords[1].text + " /";
        s += "\n";
    }
    return s;
}

double seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Processor time: on a machine that others share, wall time says as much about them as about us.
double cpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

double childCpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_CHILDREN, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + 1e-6 * double(u.ru_utime.tv_usec + u.ru_stime.tv_usec);
}

}  // namespace

int main(int argc, char** argv) {
    const std::string folder = std::string(QV_SOURCE_DIR) + "/Styles/";
    const char* styleName = argc > 1 ? argv[1] : "8BeatPop";
    TStyleReadResult read = FindStyle(styleName, {folder}, nullptr);
    if (!read.style) {
        std::fprintf(stderr, "%s\n", read.error.c_str());
        return 1;
    }
    FILE* sink = std::fopen("/dev/null", "w");
    if (!sink) return 1;
    double best = 1e9, bestGen = 0, bestEvents = 0, bestCpu = 1e9;
    size_t bytes = 0, events = 0;
    for (int run = 0; run < 5; ++run) {
        TSong song;
        buildSong(song);
        const double c0 = cpuSeconds();
        const auto t0 = std::chrono::steady_clock::now();
        TCmdAccompany cmd(&song, *read.style, 0, kMeasures, marks());
        cmd.Execute();
        const auto t1 = std::chrono::steady_clock::now();
        const TSongEvents e = buildSongEvents(song, 0);
        const auto te = std::chrono::steady_clock::now();
        // As qvplay --events prints them: a piece at a time to its output (here /dev/null).
        size_t written = 0;
        writeSongEventsText(e, [&](std::string_view piece) {
            written += piece.size();
            return std::fwrite(piece.data(), 1, piece.size(), sink) == piece.size();
        });
        const auto t2 = std::chrono::steady_clock::now();
        bestCpu = std::min(bestCpu, cpuSeconds() - c0);
        if (seconds(t2 - t0) < best) {
            best = seconds(t2 - t0);
            bestGen = seconds(t1 - t0);
            bestEvents = seconds(te - t1);
        }
        bytes = written;
        events = e.events.size();
    }
    std::printf("style %s, %d measures: generate %.2f ms, events %.2f ms, their text %.2f ms; %.2f ms in all, %.2f ms processor time "
                "(%zu events, %zu bytes)\n",
                styleName, kMeasures, 1e3 * bestGen, 1e3 * bestEvents, 1e3 * (best - bestGen - bestEvents), 1e3 * best, 1e3 * bestCpu,
                events, bytes);

    const std::string base = "/tmp/bench_accompany_" + std::to_string(::getpid());
    std::ofstream(base + ".mma") << mmaFile();
    const std::string cmd = "mma -m 2000 " + base + ".mma -f " + base + ".mid >/dev/null 2>&1";
    double mma = 1e9, mmaCpu = 1e9;
    int rc = 0;
    for (int run = 0; run < 2 && rc == 0; ++run) {
        const double c0 = childCpuSeconds();
        const auto m0 = std::chrono::steady_clock::now();
        rc = std::system(cmd.c_str());
        mma = std::min(mma, seconds(std::chrono::steady_clock::now() - m0));
        mmaCpu = std::min(mmaCpu, childCpuSeconds() - c0);
    }
    std::remove((base + ".mma").c_str());
    std::remove((base + ".mid").c_str());
    if (rc != 0) {
        std::printf("mma: not run (exit %d)\n", rc);
        return 0;
    }
    std::printf("mma, the same measures: %.2f s, %.2f s processor time; ratio %.0fx wall, %.0fx processor (goal 100x)\n", mma, mmaCpu,
                mma / best, mmaCpu / bestCpu);
    return 0;
}
