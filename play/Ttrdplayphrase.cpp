#include "play/Ttrdplayphrase.h"

#include <pthread.h>
#include <sched.h>
#include <sys/prctl.h>

#include <ctime>
#include <exception>

#include "model/Tphrase.h"
#include "platform/Tmidisink.h"
#include "play/Tmidiout.h"
#include "play/Tplayeventtrack.h"

namespace {

// The default timer slack of 50 us would be most of the lateness of a timed wake-up.
constexpr unsigned long kTimerSlackNs = 1000;

// The release loop keeps time by waking up on schedule, so it asks for the low end of the
// real-time priorities, as the multimedia timer it replaces had. Without the right to them it runs
// at normal priority. Answers whether it got them.
bool raiseToRealtime() {
    sched_param param{};
    param.sched_priority = sched_get_priority_min(SCHED_FIFO) + 9;
    return pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) == 0;
}

int64_t threadCpuNs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}
}  // namespace

TTrdPlayPhrase::TTrdPlayPhrase(TMidiOut& midiOut, const TPhrase& phrase, int startTick)
    : TTrdPlayPhrase(midiOut, [&phrase, startTick] { return phrasePlayList(phrase, startTick); }, startTick) {}

TTrdPlayPhrase::TTrdPlayPhrase(TMidiOut& midiOut, std::function<TPlayList()> build, int startTick)
    : TTrdPlayPhrase(midiOut, [build = std::move(build)](const std::atomic<bool>&) { return build(); }, startTick) {}

TTrdPlayPhrase::TTrdPlayPhrase(TMidiOut& midiOut, TBuild build, int startTick)
    : midiOut_(midiOut), build_(std::move(build)), startTick_(startTick), lastTick_(startTick), thread_([this] { Execute(); }) {}

TTrdPlayPhrase::~TTrdPlayPhrase() {
    if (thread_.joinable()) thread_.join();
}

void TTrdPlayPhrase::Stop() {
    midiOut_.EndTickCount();
    {
        // Waits for a set-up message being sent; none follows.
        std::lock_guard<std::mutex> lock(mutex_);
        stopRequested_.store(true);
    }
    wake_.notify_all();
    allNotesOff();
    markStopped();
}

void TTrdPlayPhrase::allNotesOff() {
    std::vector<uint8_t> channels;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        channels = endChannels_;
    }
    for (uint8_t ch : channels) midiOut_.ShortMsg(PackShortMsg(static_cast<uint8_t>(0xB0 | (ch & 0x0F)), 123, 0));
}

void TTrdPlayPhrase::markStopped() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopped_.store(true);
    }
    wake_.notify_all();
}

std::optional<TQvErr> TTrdPlayPhrase::error() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return error_;
}

TTrdPlayPhrase::TStats TTrdPlayPhrase::stats() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return stats_;
}

bool TTrdPlayPhrase::sendSetup(const std::vector<TSetupStep>& steps) {
    const auto isStopped = [this] { return stopRequested_.load(); };
    for (const TSetupStep& step : steps) {
        std::unique_lock<std::mutex> lock(mutex_);
        if (isStopped()) return false;
        sendSetupStep(midiOut_, step, [&](int ms) { wake_.wait_for(lock, std::chrono::milliseconds(ms), isStopped); });
    }
    return !isStopped();
}

void TTrdPlayPhrase::Execute() {
    prctl(PR_SET_TIMERSLACK, kTimerSlackNs, 0, 0, 0);
    TPlayList list;
    bool setUp = false;
    try {
        midiOut_.SetTick(startTick_);
        list = build_(stopRequested_);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            endChannels_ = list.endChannels;
        }
        setUp = sendSetup(list.setup);
    } catch (const TQvErr& e) {
        // Kept for the window, which reports it: without the clock, play would never move.
        std::lock_guard<std::mutex> lock(mutex_);
        error_ = e;
    } catch (const std::exception& e) {
        std::lock_guard<std::mutex> lock(mutex_);
        error_ = TQvErr("TTrdPlayPhrase::Execute", 3, e.what());
    }
    if (error() || !setUp) {
        // Failed, or stopped before the clock started (Stop has sent the all notes off).
        markStopped();
        std::lock_guard<std::mutex> lock(mutex_);
        stats_.cpuNs = threadCpuNs();
        finished_.store(true);
        return;
    }

    const bool realtime = raiseToRealtime();
    midiOut_.BeginTickCount(list.tempo, list.tempoChanges);
    lastTick_.store(-1);
    const std::vector<TTimedMsg>& events = list.events;
    long sent = 0;
    long wakeups = 0;
    auto next = events.begin();
    const bool loop = list.loopEnd > startTick_ && !events.empty();
    while (!stopped_.load()) {
        if (next == events.end()) {
            if (!loop) break;
            // The turn's last message was due at loopEnd: the next turn starts at that moment.
            midiOut_.RewindTickCount(list.loopEnd, startTick_, list.tempo, list.tempoChanges);
            for (uint32_t msg : list.loopResend) midiOut_.ShortMsg(msg);
            sent += static_cast<long>(list.loopResend.size());
            next = events.begin();
            lastTick_.store(-1);
        }
        const int now = midiOut_.GetTick();
        if (now != lastTick_.load()) {
            lastTick_.store(now);
            // Everything due goes now, in order; events the clock passed while we slept go together.
            while (next != events.end() && next->tick <= now && !stopped_.load()) {
                if (next->msg != 0) midiOut_.ShortMsg(next->msg);
                ++next;
                ++sent;
            }
            continue;
        }
        // Nothing is due before the next event's tick: sleep until the clock reaches it.
        const auto due = midiOut_.TimeOfTick(next->tick);
        std::unique_lock<std::mutex> lock(mutex_);
        const auto isStopped = [this] { return stopped_.load(); };
        if (due && *due != TMidiOut::Clock::time_point::max()) {
            wake_.wait_until(lock, *due, isStopped);
        } else {
            wake_.wait(lock, isStopped);  // the clock does not run or never advances
        }
        ++wakeups;
    }

    midiOut_.EndTickCount();
    allNotesOff();
    markStopped();
    std::lock_guard<std::mutex> lock(mutex_);
    stats_.eventsSent = sent;
    stats_.wakeups = wakeups;
    stats_.realtime = realtime;
    stats_.cpuNs = threadCpuNs();
    finished_.store(true);
}
