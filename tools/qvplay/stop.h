#pragma once
// qvplay's stop signals. SIGINT, SIGTERM and SIGHUP ask whatever runs to stop (building the
// events, the set-up block, play, a render, printing); qvplay then exits with 128 + the signal's
// number, as a shell reports a process it ended. A file that was written whole (a save, an
// export, a render) is work done: qvplay then answers 0 even when a signal came while it was
// written.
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

// Says that the output file is in place (its new content renamed over the target).
void OutputWritten();

// What qvplay answers for work that answered `code`: 128 + the signal's number when a stop
// signal came and no output file was written, else `code`.
int FinalExitCode(int code);

// Sleeps until a stop signal comes or the time has passed; answers whether one came.
bool WaitForStop(std::chrono::milliseconds limit);
