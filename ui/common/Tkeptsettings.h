#pragma once
// What the program keeps between runs for its user (the View menu's choices): an INI file read at
// start-up and written on every change. Without a file nothing is kept, so that tests and
// screenshots leave the user's settings alone.
#include <map>
#include <memory>
#include <string>

class QSettings;

// "調号に合わせた表記": roots and chords spelled in the key in force.
inline constexpr const char* kKeptSpellInKey = "View/SpellInKey";

class TKeptSettings {
public:
    // `file` empty: kept in memory only.
    explicit TKeptSettings(const std::string& file = {});
    ~TKeptSettings();
    TKeptSettings(const TKeptSettings&) = delete;
    TKeptSettings& operator=(const TKeptSettings&) = delete;

    bool Bool(const char* key, bool fallback) const;
    void SetBool(const char* key, bool value);

    // The user's file: quintavard.conf in the "Quintavard" folder of the configuration location
    // (~/.config/Quintavard/quintavard.conf).
    static std::string UserFile();

private:
    std::unique_ptr<QSettings> settings_;  // none: kept in `memory_`
    std::map<std::string, bool> memory_;
};
