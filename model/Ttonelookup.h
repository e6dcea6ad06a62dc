#pragma once
// How the phrase reader names a phrase's tone: the tone database (play/) implements this, and the
// model sees only the interface.
#include <optional>
#include <string>

class TToneLookup {
public:
    // The name of the tone that the first sound module lists for this bank and program (each
    // compared by its low 8 bits), or none when it lists no such tone.
    virtual std::optional<std::string> FindToneName(int bankMSB, int bankLSB, int programNumber) const = 0;

protected:
    ~TToneLookup() = default;
};
