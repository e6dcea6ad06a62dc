/*
 * Catches SIGINT, SIGTERM and SIGHUP into atomics: the handler records the signal, sets the stop
 * flag and writes a byte to a self-pipe so that WaitForStop wakes at once. InstallStopHandlers
 * must run before any waiting. gWritten lets FinalExitCode answer a finished output's code rather
 * than the signal's.
 */
#include "stop.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace {

std::atomic<bool> gStop{false};
std::atomic<int> gSignal{0};
std::atomic<bool> gWritten{false};
// The handler writes a byte here, so that a waiting thread wakes at once (a pipe to itself).
int gWake[2] = {-1, -1};
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free, "set from a signal handler");

void onStopSignal(int sig) {
    // errno is saved because write() may change it under code that the signal interrupted.
    const int saved = errno;
    gSignal.store(sig);
    gStop.store(true);
    if (gWake[1] >= 0) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t n = ::write(gWake[1], &byte, 1);
    }
    errno = saved;
}

}  // namespace

void InstallStopHandlers() {
    // If the pipe cannot be made, both ends stay -1 and WaitForStop sleeps the whole limit
    // instead.
    if (gWake[0] < 0 && ::pipe2(gWake, O_CLOEXEC | O_NONBLOCK) != 0) gWake[0] = gWake[1] = -1;
    struct sigaction sa {};
    sa.sa_handler = onStopSignal;
    sigemptyset(&sa.sa_mask);
    for (const int sig : {SIGINT, SIGTERM, SIGHUP}) sigaction(sig, &sa, nullptr);
}

const std::atomic<bool>& StopFlag() { return gStop; }

int StopSignal() { return gSignal.load(); }

int StopExitCode() { return 128 + gSignal.load(); }

void OutputWritten() { gWritten.store(true); }

// For example, SIGINT (2) with no output written gives 130; once OutputWritten ran, the work's own
// code stands.
int FinalExitCode(int code) { return gSignal.load() != 0 && !gWritten.load() ? StopExitCode() : code; }

bool WaitForStop(std::chrono::milliseconds limit) {
    // The byte is never read back, so later polls would return at once; this earlier check returns
    // first in that case.
    if (gStop.load()) return true;
    if (gWake[0] < 0) {
        ::usleep(static_cast<useconds_t>(limit.count() * 1000));
    } else {
        pollfd fd{gWake[0], POLLIN, 0};
        ::poll(&fd, 1, static_cast<int>(limit.count()));
    }
    return gStop.load();
}
