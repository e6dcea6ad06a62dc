#pragma once
// A scratch folder for tests that read files: created empty, removed with everything in it.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/Tsjis.h"

class ToneFolder {
public:
    ToneFolder() {
        char pattern[] = "/tmp/qvtest-XXXXXX";
        path_ = mkdtemp(pattern);
    }
    ~ToneFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    ToneFolder(const ToneFolder&) = delete;
    ToneFolder& operator=(const ToneFolder&) = delete;

    // The folder, ending in "/".
    std::string Path() const { return path_ + "/"; }
    std::string File(const std::string& name) const { return Path() + name; }

    // Writes the lines (UTF-8) as Shift-JIS, each followed by CR LF.
    std::string WriteLines(const std::string& name, std::initializer_list<std::string> lines) const {
        std::string bytes;
        for (const std::string& l : lines) bytes += Utf8ToSjis(l) + "\r\n";
        return WriteBytes(name, bytes);
    }
    std::string WriteBytes(const std::string& name, const std::string& bytes) const {
        std::ofstream(File(name), std::ios::binary) << bytes;
        return File(name);
    }

private:
    std::string path_;
};
