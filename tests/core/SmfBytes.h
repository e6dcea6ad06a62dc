/*
 * Builds Standard MIDI File bytes piece by piece for tests: big-endian integers, a header chunk,
 * chunks whose length comes from their body, and the end-of-track event. Tests join these pieces
 * and can set any single field to a wrong value.
 */
#pragma once
// Standard MIDI Files written byte by byte in tests, so that every field can be made wrong.
#include <cstdint>
#include <initializer_list>
#include <string>

inline std::string Be32(uint32_t v) {
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}
inline std::string Be16(uint16_t v) { return {static_cast<char>(v >> 8), static_cast<char>(v)}; }
inline std::string Bytes(std::initializer_list<int> b) {
    std::string s;
    for (int c : b) s += static_cast<char>(c);
    return s;
}
// length defaults to 6, the size of the three 16-bit fields that follow; any other value makes the
// declared length disagree with them.
inline std::string Header(int format, int tracks, int division, uint32_t length = 6) {
    return "MThd" + Be32(length) + Be16(static_cast<uint16_t>(format)) + Be16(static_cast<uint16_t>(tracks)) +
           Be16(static_cast<uint16_t>(division));
}
inline std::string Chunk(const std::string& body, const std::string& id = "MTrk") { return id + Be32(static_cast<uint32_t>(body.size())) + body; }
inline const std::string kEndOfTrack = Bytes({0x00, 0xFF, 0x2F, 0x00});
