// Importing a Standard MIDI File with harmony analysis, against python3-mido reading the same
// file, measured in the same run. The files are generated: format 1, 480 ticks a quarter note, 16
// tracks of sixteenth-note figures over changing chords, tempo changes and controllers. Goal: one
// million note events (note-ons and note-offs) under one second, linear in the events.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "exchange/Tsmfimport.h"
#include "song/Tsong.h"

namespace {

// Appends the value big-endian, most significant byte first, as the SMF header and track lengths
// require: 6 becomes 00 00 00 06.
void put32(std::string& s, uint32_t v) {
    for (int k = 3; k >= 0; --k) s += static_cast<char>((v >> (8 * k)) & 0xFF);
}

// Builds a MIDI variable-length number: the low seven bits are stored first, each higher group
// gets the 0x80 continuation bit, and the buffer is emitted in reverse. For 1920 that gives 0x8F
// 0x00. Five bytes cover any 32-bit value.
void putVarLen(std::string& s, uint32_t v) {
    char buf[5];
    int n = 0;
    buf[n++] = static_cast<char>(v & 0x7F);
    while ((v >>= 7) != 0) buf[n++] = static_cast<char>(0x80 | (v & 0x7F));
    while (n > 0) s += buf[--n];
}

// `noteEvents` note-ons and note-offs in all.
std::string generate(long noteEvents) {
    const int tracks = 16;
    const long notesPerTrack = noteEvents / 2 / tracks;
    std::string file = "MThd";
    put32(file, 6);
    // Format 1, a two-byte track count of 17 (the conductor track plus the 16 note tracks), and a
    // division of 0x01E0, which is 480 ticks a quarter note.
    file += std::string{0, 1, 0, static_cast<char>(tracks + 1), 0x01, static_cast<char>(0xE0)};
    std::string conductor;
    // Each note takes 10 + 110 = 120 ticks, so 16 notes fill one 1920-tick 4/4 measure. The extra
    // measure makes the tempo track reach past the last note.
    const long measures = notesPerTrack / 16 + 1;
    // A tempo change every 8 measures (8 * 1920 ticks after the previous one), cycling through
    // four values with (m / 8) % 4.
    for (long m = 0; m < measures; m += 8) {
        putVarLen(conductor, m == 0 ? 0 : 8 * 1920);
        conductor += std::string{static_cast<char>(0xFF), 0x51, 3, 0x07, static_cast<char>(0xA1 + (m / 8) % 4), 0x20};
    }
    conductor += std::string{0, static_cast<char>(0xFF), 0x2F, 0};
    file += "MTrk";
    put32(file, static_cast<uint32_t>(conductor.size()));
    file += conductor;
    static const int kChordRoots[] = {0, 5, 7, 9};
    static const int kTriad[] = {0, 4, 7, 12};
    for (int t = 0; t < tracks; ++t) {
        std::string body;
        // Track 15 uses channel 9, the General MIDI drum channel. The other tracks share channels
        // 0 to 8.
        const int channel = t == 15 ? 9 : t % 9;
        // A program change at delta 0. Its program, t * 5, stays at or below 75.
        body += std::string{0, static_cast<char>(0xC0 | channel), static_cast<char>(t * 5)};
        for (long i = 0; i < notesPerTrack; ++i) {
            const int root = kChordRoots[(i / 16) % 4];
            // The chord root changes every 16 notes. The key ranges from 36 (t = 0, i = 0) to 36 +
            // 36 + 9 + 12 = 93.
            const int key = 36 + 12 * (t % 4) + root + kTriad[(i + t) % 4];
            putVarLen(body, i == 0 ? 0 : 10);
            // The velocity stays within 64..123, so it is never 0 and always reads as a note-on.
            body += std::string{static_cast<char>(0x90 | channel), static_cast<char>(key), static_cast<char>(64 + i % 60)};
            if (i % 8 == 0) {
                putVarLen(body, 0);
                body += std::string{static_cast<char>(0xB0 | channel), 11, static_cast<char>(i % 128)};
            }
            // The note sounds for 110 ticks, and the next note-on follows 10 ticks later.
            putVarLen(body, 110);
            body += std::string{static_cast<char>(key), 0};  // running status: velocity 0 ends it
        }
        body += std::string{0, static_cast<char>(0xFF), 0x2F, 0};
        file += "MTrk";
        put32(file, static_cast<uint32_t>(body.size()));
        file += body;
    }
    return file;
}

double seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Returns the fastest of `runs` imports, timing only ImportSmf. It exits the program on any failed
// import. `notes` receives the note count from the last report.
double importSeconds(const std::string& bytes, int runs, int* notes) {
    double best = 1e9;
    for (int r = 0; r < runs; ++r) {
        const auto t0 = std::chrono::steady_clock::now();
        const TSmfImportResult result = ImportSmf(bytes, {}, nullptr);
        const auto t1 = std::chrono::steady_clock::now();
        if (!result.song) {
            std::fprintf(stderr, "import failed: %s\n", result.error->text.c_str());
            std::exit(1);
        }
        *notes = result.report.notes;
        best = std::min(best, seconds(t1 - t0));
    }
    return best;
}

// Times only mido's parse and its note count inside Python, not interpreter start-up. Returns -1
// when the command cannot start or its output does not parse.
double midoSeconds(const std::string& path) {
    const std::string cmd =
        "/usr/bin/python3 -c \"import sys,time,mido\nt=time.perf_counter()\nm=mido.MidiFile(sys.argv[1])\n"
        "n=sum(1 for tr in m.tracks for msg in tr if msg.type in ('note_on','note_off'))\n"
        "print(time.perf_counter()-t, n)\" '" + path + "'";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return -1;
    double s = -1;
    long n = 0;
    if (std::fscanf(p, "%lf %ld", &s, &n) != 2) s = -1;
    pclose(p);
    return s;
}

}  // namespace

int main() {
    std::printf("%-12s %10s %12s %14s %12s\n", "note events", "notes", "import (s)", "per event (ns)", "mido (s)");
    // The sizes double each step, so a linear import doubles its time while the time per event
    // stays flat.
    for (long events : {250'000L, 500'000L, 1'000'000L, 2'000'000L}) {
        const std::string bytes = generate(events);
        int notes = 0;
        const double s = importSeconds(bytes, 3, &notes);
        double mido = -1;
        if (events == 1'000'000L) {
            const std::string path = "/tmp/bench_smfimport_" + std::to_string(::getpid()) + ".mid";
            std::ofstream(path, std::ios::binary) << bytes;
            mido = midoSeconds(path);
            std::remove(path.c_str());
        }
        // Time per event in nanoseconds: 0.5 s for 1,000,000 events prints 500.0.
        std::printf("%-12ld %10d %12.3f %14.1f %12s\n", events, notes, s, 1e9 * s / double(events),
                    mido < 0 ? "-" : std::to_string(mido).c_str());
    }
    return 0;
}
