#pragma once
// MIDI facts the whole program keeps one way.

// General MIDI's percussion channel: channel 10, counted from 0 as the program counts channels.
inline constexpr int kDrumChannel = 9;

// The tempo range in quarter notes a minute: what a phrase, a tempo control change, a style and an
// imported file may hold.
inline constexpr int kTempoMin = 30;
inline constexpr int kTempoMax = 280;
