// Timing of the play thread: a dense phrase (test play) and a song with a tempo change every
// measure (song play) played into the recorder by the play thread, which sleeps until each
// event's time; beside them a baseline that emulates the first design (a 1 ms periodic timer
// advancing the tick and a release loop that polls it and sleeps 1 ms) and a probe of the
// machine's own wake-up lateness at the same deadlines (the floor).
//
// Lateness is |sent - exact musical time| per event: the moment the event's tick falls, computed
// here from the tempo map, independently of the clock. Goal: p99 within 0.1 ms of the floor.
//
//   bench_play_timing [--measures N] [--short-measures N] [--song-measures N] [--sequential]
// defaults: 200 measures at tempo 280, then 16 at tempo 120, then a song of 24 measures.
#include <pthread.h>
#include <sched.h>
#include <sys/prctl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "model/Tchord.h"
#include "model/Tmeasure.h"
#include "model/Tphrase.h"
#include "model/Tphraseowner.h"
#include "model/Tscale.h"
#include "platform/Tmidisinkrecorder.h"
#include "play/Tplayrequest.h"
#include "play/Tmidiout.h"
#include "play/Tplayeventtrack.h"
#include "play/Tsongevents.h"
#include "play/Ttrdplayphrase.h"
#include "song/Tsong.h"
#include "BenchSong.h"

namespace {

using Clock = std::chrono::steady_clock;

struct BenchOwner : TPhraseOwner {
    TScalePallet scales;
    TChordPallet chords;
    TMeasureProgress measures;
    const TScalePallet* getScalePallet() const override { return &scales; }
    const TChordPallet* getChordPallet() const override { return &chords; }
    TTimePos songTickToTimePos(int tick) const override { return measures.songTickToTimePos(tick); }
    int getMeasureCount() const override { return measures.getMeasureCount(); }
    int getTotalEighths() const override { return measures.getTotalEighths(); }
    void Notify() override {}
};

// Four voices of sixteenth notes, an expression ramp every tick, a pitch-bend ramp every second
// tick and a modulation ramp every fourth: something is due on nearly every tick.
void fillDense(TPhrase& phrase, int measures, int16_t tempo) {
    phrase.SetMode(TPhrase::ModeChromatic);
    phrase.SetOctave(4);
    phrase.SetMeasureCnt(static_cast<int16_t>(measures), false);
    phrase.SetTempo(tempo);
    for (int m = 0; m < measures; ++m) {
        const int base = m * 192;
        for (int step = 0; step < 16; ++step) {
            for (int voice = 0; voice < 4; ++voice) {
                phrase.GetNoteTrack().Add(
                    TNote(base + 12 * step, static_cast<int8_t>((step + 3 * voice) % 16), 12, 100, false));
            }
        }
        phrase.GetCCTrack(0).Add(TCCMoment(1, base, 0, false, 191, 127, 1));
        phrase.GetCCTrack(4).Add(TCCMoment(1, base, -8192, false, 190, 8191, 2));
        phrase.GetCCTrack(2).Add(TCCMoment(1, base, 0, false, 188, 100, 4));
    }
}

int64_t threadCpuNs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// The exact musical time of a tick from tick 0, in milliseconds, by the tempo map.
struct ExactTime {
    int16_t tempo;
    std::vector<TTempoChange> changes;
    double ms(int tick) const {
        double at = 0;
        int from = 0;
        int16_t t = tempo;
        for (const TTempoChange& c : changes) {
            if (c.tick > tick) break;
            at += (c.tick - from) * 60000.0 / (t * 48.0);
            from = c.tick;
            t = c.tempo;
        }
        return at + (tick - from) * 60000.0 / (t * 48.0);
    }
};

struct Result {
    std::string name;
    std::vector<double> lateMs;   // sent - exact musical time, per event
    double seconds = 0;           // music played
    double cpuMsPerSecond = 0;
    double extraCpuMsPerSecond = 0;  // the baseline's timer thread
    double wakeupsPerSecond = 0;
    long events = 0;
    bool realtime = false;  // the timing thread (play thread; the baseline's timer) ran real-time
};

// Matches the recorded messages from firstEvent on with the events that send something.
void measure(Result& r, const std::vector<TRecordedMsg>& msgs, std::size_t firstEvent,
             const std::vector<TTimedMsg>& events, Clock::time_point start, const ExactTime& exact) {
    std::size_t i = firstEvent;
    for (const TTimedMsg& e : events) {
        if (e.msg == 0) continue;
        if (i >= msgs.size()) break;
        const double sent = std::chrono::duration<double, std::milli>(msgs[i].time - start).count();
        r.lateMs.push_back(sent - exact.ms(e.tick));
        ++i;
    }
    r.events = static_cast<long>(r.lateMs.size());
    r.seconds = events.empty() ? 0 : exact.ms(events.back().tick) / 1000.0;
}

ExactTime exactTimeOf(const TPlayList& list) { return {list.tempo, list.tempoChanges}; }

// The play thread on a play list.
Result runSleeping(const std::string& name, const TPlayList& list) {
    Result r;
    r.name = name;
    auto recorder = std::make_unique<TRecorderSink>();
    TRecorderSink& rec = *recorder;
    TMidiOut out(std::move(recorder));
    TTrdPlayPhrase::TStats stats;
    {
        TTrdPlayPhrase play(out, [&list] { return list; }, 0);
        while (!play.finished()) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        stats = play.stats();
    }
    std::size_t setupMessages = 0;
    for (const TSetupStep& s : list.setup) setupMessages += s.kind != TSetupStep::Pause;
    measure(r, rec.Messages(), setupMessages, list.events, *out.TickCountStart(), exactTimeOf(list));
    r.cpuMsPerSecond = stats.cpuNs / 1e6 / r.seconds;
    r.wakeupsPerSecond = stats.wakeups / r.seconds;
    r.realtime = stats.realtime;
    return r;
}

// The first design: a periodic 1 ms timer callback adds the increment to the position, and the
// release loop reads the tick, sends what is due, and otherwise sleeps 1 ms.
Result runBaseline(const TPlayList& list) {
    Result r;
    r.name = "baseline: 1 ms timer + 1 ms poll";
    TRecorderSink rec;
    rec.Open();
    const int tempo = list.tempo;

    std::atomic<int> tick{0};
    std::atomic<bool> done{false};
    std::atomic<int64_t> timerCpu{0};
    bool timerRealtime = false;
    const Clock::time_point start = Clock::now();
    std::thread timer([&] {
        // The multimedia timer's callbacks ran at a high priority; the play thread at a normal one.
        sched_param param{};
        param.sched_priority = sched_get_priority_min(SCHED_FIFO) + 9;
        timerRealtime = pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) == 0;
        prctl(PR_SET_TIMERSLACK, 1000UL, 0, 0, 0);
        const double increment = tempo * 48.0 / 60000.0;
        double position = 0;
        Clock::time_point next = start;
        while (!done.load()) {
            next += std::chrono::milliseconds(1);
            std::this_thread::sleep_until(next);
            position += increment;
            tick.store(static_cast<int>(position));
        }
        timerCpu.store(threadCpuNs());
    });
    long wakeups = 0;
    int64_t pollCpu = 0;
    std::thread poll([&] {
        prctl(PR_SET_TIMERSLACK, 1000UL, 0, 0, 0);
        const std::vector<TTimedMsg>& own = list.events;
        int last = -1;
        auto next = own.begin();
        while (next != own.end()) {
            const int now = tick.load();
            if (now == last) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                ++wakeups;
                continue;
            }
            last = now;
            while (next != own.end() && next->tick <= now) {
                if (next->msg != 0) rec.ShortMsg(next->msg);
                ++next;
            }
        }
        pollCpu = threadCpuNs();
    });
    poll.join();
    done.store(true);
    timer.join();

    measure(r, rec.Messages(), 0, list.events, start, exactTimeOf(list));
    r.cpuMsPerSecond = pollCpu / 1e6 / r.seconds;
    r.extraCpuMsPerSecond = timerCpu.load() / 1e6 / r.seconds;
    r.wakeupsPerSecond = wakeups / r.seconds + 1000.0;  // and the timer's own 1000 a second
    r.realtime = timerRealtime;
    return r;
}

double percentile(std::vector<double> v, double p);

// What the machine allows: a thread like the play thread that only sleeps until the same deadlines
// and notes how late it woke. No design that sleeps can beat this.
Result runFloor(const TPlayList& list) {
    Result r;
    r.name = "floor: bare timed wake-ups";
    const ExactTime exact = exactTimeOf(list);
    std::vector<int64_t> deadlinesNs;  // the events' exact times
    std::vector<int> eventsAt;         // how many events each deadline has
    for (const TTimedMsg& e : list.events) {
        if (e.msg == 0) continue;
        const int64_t ns = static_cast<int64_t>(std::ceil(exact.ms(e.tick) * 1e6));
        if (deadlinesNs.empty() || deadlinesNs.back() != ns) {
            deadlinesNs.push_back(ns);
            eventsAt.push_back(0);
        }
        ++eventsAt.back();
    }
    std::thread probe([&] {
        sched_param param{};
        param.sched_priority = sched_get_priority_min(SCHED_FIFO) + 9;
        r.realtime = pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) == 0;
        prctl(PR_SET_TIMERSLACK, 1000UL, 0, 0, 0);
        std::mutex m;
        std::condition_variable cv;
        const Clock::time_point start = Clock::now();
        for (std::size_t k = 0; k < deadlinesNs.size(); ++k) {
            const auto due = start + std::chrono::nanoseconds(deadlinesNs[k]);
            std::unique_lock<std::mutex> lock(m);
            cv.wait_until(lock, due, [] { return false; });
            // Counted once per event due then, as the players' lateness is, so that a stall
            // weighs alike on both.
            const double late = std::chrono::duration<double, std::milli>(Clock::now() - due).count();
            r.lateMs.insert(r.lateMs.end(), static_cast<std::size_t>(eventsAt[k]), late);
        }
        r.cpuMsPerSecond = threadCpuNs() / 1e6;
    });
    probe.join();
    r.events = static_cast<long>(r.lateMs.size());
    r.seconds = deadlinesNs.empty() ? 0 : deadlinesNs.back() / 1e9;
    if (r.seconds > 0) r.cpuMsPerSecond /= r.seconds;
    r.wakeupsPerSecond = r.seconds > 0 ? deadlinesNs.size() / r.seconds : 0;
    return r;
}

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const std::size_t at = std::min(v.size() - 1, static_cast<std::size_t>(std::ceil(p * v.size())) - (p > 0 ? 1 : 0));
    return v[at];
}

std::vector<double> absolute(std::vector<double> v) {
    for (double& x : v) x = std::fabs(x);
    return v;
}

// Median lateness over the last tenth of the events less that over the first tenth: a clock that
// loses time shows up here; a stall of the machine does not.
double drift(const std::vector<double>& late) {
    const std::size_t n = late.size() / 10;
    if (n == 0) return 0;
    const std::vector<double> first(late.begin(), late.begin() + static_cast<std::ptrdiff_t>(n));
    const std::vector<double> last(late.end() - static_cast<std::ptrdiff_t>(n), late.end());
    return percentile(last, 0.5) - percentile(first, 0.5);
}

void report(const Result& r) {
    const auto late = absolute(r.lateMs);
    std::printf("  %-34s %7ld %8.3f %8.3f %8.3f %8.3f %9.3f %8.1f %10.2f", r.name.c_str(), r.events,
                percentile(late, 0.5), percentile(late, 0.99), percentile(late, 1.0), drift(r.lateMs),
                r.cpuMsPerSecond, r.wakeupsPerSecond, r.seconds);
    if (r.extraCpuMsPerSecond > 0) std::printf("   (+ timer thread %.3f ms/s)", r.extraCpuMsPerSecond);
    std::printf("%s", r.realtime ? "   [real-time priority]" : "   [normal priority]");
    std::printf("\n");
}

void printHeader() {
    std::printf("  %-34s %7s %8s %8s %8s %8s %9s %8s %10s\n", "design", "events", "p50 ms", "p99 ms", "max ms",
                "drift ms", "cpu ms/s", "wake/s", "music s");
    std::fflush(stdout);
}

void printFloorGap(const Result& play, const Result& floor) {
    const double gap = percentile(absolute(play.lateMs), 0.99) - percentile(absolute(floor.lateMs), 0.99);
    std::printf("  p99 over the floor: %.3f ms (goal: 0.1 ms or less)\n", gap);
}

void runPair(const char* title, int measures, int16_t tempo, bool sequential) {
    BenchOwner owner;
    TPhrase phrase(&owner, TPhrase::TypePhrase);
    fillDense(phrase, measures, tempo);
    const TPlayList list = phrasePlayList(phrase, 0);
    std::printf("\n%s: %d measures of 4/4 at tempo %d, %d notes\n", title, measures, tempo,
                phrase.GetNoteTrack().Count());
    printHeader();
    Result sleeping, baseline, floor;
    if (sequential) {
        sleeping = runSleeping("test play (this design)", list);
        baseline = runBaseline(list);
        floor = runFloor(list);
    } else {
        std::thread a([&] { sleeping = runSleeping("test play (this design)", list); });
        std::thread b([&] { baseline = runBaseline(list); });
        std::thread c([&] { floor = runFloor(list); });
        a.join();
        b.join();
        c.join();
    }
    report(sleeping);
    report(baseline);
    report(floor);
    const double ratio = percentile(absolute(baseline.lateMs), 0.99) / std::max(1e-6, percentile(absolute(sleeping.lateMs), 0.99));
    std::printf("  p99 ratio baseline / this design: %.1fx; wake-ups %.1fx fewer\n", ratio,
                baseline.wakeupsPerSecond / std::max(1e-6, sleeping.wakeupsPerSecond));
    printFloorGap(sleeping, floor);
    std::fflush(stdout);
}

void runSong(int measures, bool sequential) {
    TSong song;
    BenchSongShape shape;
    shape.measures = measures;
    shape.arrangerTracks = 4;
    shape.sequencerTracks = 2;
    shape.rhythmTracks = 2;
    fillBenchSong(song, shape);
    const TPlayList list = songRequestPlayList(song, {});
    std::printf("\nsong play: %d measures, 8 tracks, tempo 280 and 240 by turns every measure, %zu tempo changes\n",
                measures, list.tempoChanges.size());
    printHeader();
    Result sleeping, floor;
    if (sequential) {
        sleeping = runSleeping("song play (this design)", list);
        floor = runFloor(list);
    } else {
        std::thread a([&] { sleeping = runSleeping("song play (this design)", list); });
        std::thread c([&] { floor = runFloor(list); });
        a.join();
        c.join();
    }
    report(sleeping);
    report(floor);
    printFloorGap(sleeping, floor);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    int measures = 200;
    int shortMeasures = 16;
    int songMeasures = 24;
    bool sequential = false;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--measures") && i + 1 < argc) {
            measures = std::atoi(argv[++i]);
        } else if (!std::strcmp(argv[i], "--short-measures") && i + 1 < argc) {
            shortMeasures = std::atoi(argv[++i]);
        } else if (!std::strcmp(argv[i], "--song-measures") && i + 1 < argc) {
            songMeasures = std::atoi(argv[++i]);
        } else if (!std::strcmp(argv[i], "--sequential")) {
            sequential = true;
        } else {
            std::fprintf(stderr, "usage: bench_play_timing [--measures N] [--short-measures N] [--song-measures N] [--sequential]\n");
            return 2;
        }
    }
    measures = std::clamp(measures, 1, 200);
    shortMeasures = std::clamp(shortMeasures, 1, 200);
    songMeasures = std::clamp(songMeasures, 1, 400);
    std::printf("Play timing into the recorder (lateness against exact musical time;\n"
                "cpu = play thread CPU per second of music)\n");
    runPair("dense, fast", measures, 280, sequential);
    runPair("dense, moderate", shortMeasures, 120, sequential);
    runSong(songMeasures, sequential);
    return 0;
}
