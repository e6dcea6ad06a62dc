#pragma once
// Reading a Standard MIDI File back with an independent reader (mido, run as a program) and
// comparing it with the events qvplay --events prints.
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

using Lines = std::vector<std::string>;

inline std::string tempPath(const std::string& name) {
    return testing::TempDir() + "smf_" + std::to_string(::getpid()) + "_" + name;
}

// What a command line prints, line by line.
inline Lines readCommand(const std::string& cmd) {
    Lines lines;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return lines;
    char buf[512];
    std::string line;
    while (fgets(buf, sizeof buf, p)) {
        line += buf;
        if (!line.empty() && line.back() == '\n') {
            line.pop_back();
            lines.push_back(line);
            line.clear();
        }
    }
    pclose(p);
    return lines;
}

// The reader's lines for a file.
inline Lines readBack(const std::string& path) {
    return readCommand("/usr/bin/python3 " QV_SOURCE_DIR "/tests/core/smf_dump.py '" + path + "' 2>&1");
}

inline Lines split(const std::string& text) {
    Lines lines;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
}

inline bool startsWith(const std::string& s, const std::string& prefix) { return s.rfind(prefix, 0) == 0; }

// Lines of one kind from the reader, without the track number: "TICK ..." for track n, or
// every track's when n is -1.
inline Lines items(const Lines& all, int n, const std::string& kind) {
    Lines out;
    for (const std::string& l : all) {
        std::istringstream in(l);
        std::string track, tick, what;
        in >> track >> tick >> what;
        if (track == "track" || track == "header") continue;
        if (n >= 0 && track != std::to_string(n)) continue;
        const bool channel = what.size() == 2 && std::isxdigit(static_cast<unsigned char>(what[0]));
        if (kind == "channel" ? channel : what == kind) out.push_back(l.substr(track.size() + 1));
    }
    return out;
}

// Every channel message of every track as "TICK BYTES", sorted.
inline Lines sortedChannelMessages(const Lines& smf) {
    Lines got = items(smf, -1, "channel");
    std::sort(got.begin(), got.end());
    return got;
}

// What the file must hold by qvplay's events text: each set-up message at tick 0, each event at
// its tick, all notes off at the tick of the last event; sorted.
inline Lines channelMessagesOfEventsText(const Lines& text) {
    Lines expected;
    int end = 0;
    for (const std::string& l : text) {
        if (startsWith(l, "setup ") && l.size() <= 14) expected.push_back("0 " + l.substr(6));
        if (!l.empty() && std::isdigit(static_cast<unsigned char>(l[0])) && l.find("tempo") == std::string::npos) {
            expected.push_back(l);
            end = std::stoi(l);
        }
    }
    for (const std::string& l : text) {
        if (startsWith(l, "end ")) expected.push_back(std::to_string(end) + " " + l.substr(4));
    }
    std::sort(expected.begin(), expected.end());
    return expected;
}
