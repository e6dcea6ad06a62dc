#pragma once
// Running qvplay (built beside the tests; the working directory is the build directory) or any
// shell command line, with its exit code and what it wrote.
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

struct RunResult {
    int code;
    std::string out;
    std::string err;
};

inline std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs a command line; `stdoutTo` replaces the captured standard output (e.g. /dev/full).
inline RunResult RunShell(const std::string& commandLine, const std::string& stdoutTo = "") {
    static std::atomic<int> serial{0};
    const std::string base = testing::TempDir() + "run_" + std::to_string(::getpid()) + "_" +
                             std::to_string(serial++) + "_";
    const std::string out = base + "stdout", err = base + "stderr";
    const std::string cmd = commandLine + " >" + (stdoutTo.empty() ? out : stdoutTo) + " 2>" + err;
    const int status = std::system(cmd.c_str());
    RunResult r{WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadWholeFile(out), ReadWholeFile(err)};
    std::remove(out.c_str());
    std::remove(err.c_str());
    return r;
}

// qvplay without sound.
inline RunResult RunQvplay(const std::string& args, const std::string& stdoutTo = "") {
    return RunShell("QUINTAVARD_MIDI_OUT=none ./qvplay " + args, stdoutTo);
}
