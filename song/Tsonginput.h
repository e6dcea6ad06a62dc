#pragma once
// What a person may type into the song's shape: channels, measure counts, track names and texts.
// Each check raises TQvErr kind 2 with the message to show.
#include <string>

#include "song/Tmiditrack.h"

inline constexpr int kMaxInsertMeasures = 100;
inline constexpr int kMaxTrackNameLength = 32;  // UTF-16 code units, as a phrase name
inline constexpr int kMaxSongTextLength = 100;  // UTF-16 code units; keeps a saved line short

// A channel 0..15, as a command takes it; `location` names the caller in the error.
void CheckTrackChannel(int channel, const char* location);
// A channel typed as decimal digits, half or full width, blanks around allowed: 0..15.
int ParseTrackChannel(const std::string& text);
// The number of measures to insert, typed likewise: 1..kMaxInsertMeasures.
int ParseInsertMeasureCount(const std::string& text);
// A track name: a sequencer track's through the phrase's name check (1..32 code units); an
// arranger or rhythm track's may be empty, at most 32 code units. No line breaks or tabs.
void CheckTrackName(TTrackKind kind, const std::string& name);
// A text entry: at most kMaxSongTextLength code units, no line breaks or tabs.
void CheckSongText(const std::string& text);
