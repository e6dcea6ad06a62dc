#pragma once
// qvplay's stop signals. SIGINT, SIGTERM and SIGHUP ask whatever runs to stop (building the
// events, the set-up block, play, a render, printing); qvplay then exits with 128 + the signal's
// number, as a shell reports a process it ended.
#include <atomic>
#include <chrono>

// Installs the handlers, first thing in main: a signal that comes while the song is being read
// is not lost, nor ignored because the shell started qvplay in the background.
void InstallStopHandlers();

// Set once a stop signal has come; hand it to whatever can give up.
const std::atomic<bool>& StopFlag();

// The stop signal that came, or 0.
int StopSignal();

// 128 + the stop signal's number.
int StopExitCode();

// Sleeps until a stop signal comes or the time has passed; answers whether one came.
bool WaitForStop(std::chrono::milliseconds limit);
