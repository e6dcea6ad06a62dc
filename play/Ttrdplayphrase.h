#pragma once
// The play thread: builds a play list (a phrase's test play, or a song's), sends its set-up
// block, starts the port's tick clock at its tempo with its tempo changes and sends every event
// when the clock reaches its tick. Between events it sleeps until the next event's time (or until
// Stop), not tick by tick. Stop ends it at any stage: the build is told to give up, the set-up
// block ends between two messages.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "model/Tqverr.h"

class TMidiOut;
class TPhrase;
struct TPlayList;
struct TSetupStep;

class TTrdPlayPhrase {
public:
    // What the release loop did, for benchmarks and diagnostics; complete once the body has ended.
    struct TStats {
        long eventsSent = 0;
        long wakeups = 0;         // sleeps ended, by time or by Stop
        int64_t cpuNs = 0;        // the thread's CPU time over its whole body
        bool realtime = false;    // the release loop ran at a real-time priority
    };

    // Starts the thread at once. The phrase is read by the thread and must not change until the
    // object is destroyed; the port must outlive it.
    TTrdPlayPhrase(TMidiOut& midiOut, const TPhrase& phrase, int startTick);
    // Plays what build makes, called on the thread (whatever it reads must not change until the
    // object is destroyed). An exception from it ends play as an error does. Build is handed a flag
    // that Stop sets: a long build may give up once it is set (what it answers is then dropped).
    using TBuild = std::function<TPlayList(const std::atomic<bool>& stop)>;
    TTrdPlayPhrase(TMidiOut& midiOut, TBuild build, int startTick);
    TTrdPlayPhrase(TMidiOut& midiOut, std::function<TPlayList()> build, int startTick);
    // Waits for the body to finish. Call Stop first to end play early.
    ~TTrdPlayPhrase();
    TTrdPlayPhrase(const TTrdPlayPhrase&) = delete;
    TTrdPlayPhrase& operator=(const TTrdPlayPhrase&) = delete;

    // Ends the tick clock, sends all notes off (control change 123) on the play list's end channels
    // (channel 0 while the list is still being built) and sets stopped. A build in progress is
    // told to give up and no set-up message follows the all notes off; the release loop ends at
    // once.
    void Stop();
    // Set when play has ended, was stopped, or failed before the release loop.
    bool stopped() const { return stopped_.load(); }
    // The last clock tick the release loop handled: the start tick until the loop begins, then -1
    // until its first reading.
    int lastTick() const { return lastTick_.load(); }
    // The error that ended play before the clock started (an error in building the events or in
    // the set-up block); empty otherwise. Read it once stopped() is set.
    std::optional<TQvErr> error() const;
    // True once the body has returned.
    bool finished() const { return finished_.load(); }
    TStats stats() const;

private:
    void Execute();
    // Sends the set-up block, waking from its pauses at Stop; false once stopped.
    bool sendSetup(const std::vector<TSetupStep>& steps);
    void markStopped();
    void allNotesOff();

    TMidiOut& midiOut_;
    const TBuild build_;
    const int startTick_;
    std::atomic<bool> stopRequested_{false};  // set by Stop first; what the build is handed
    std::atomic<bool> stopped_{false};
    std::atomic<bool> finished_{false};
    std::atomic<int> lastTick_;

    // Guards error_ and stats_, the sleeps, and each set-up message with the check before it.
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::optional<TQvErr> error_;
    std::vector<uint8_t> endChannels_{0};
    TStats stats_;

    std::thread thread_;  // last: starts once every other member is ready
};
