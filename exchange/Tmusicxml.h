#pragma once
// The song as a MusicXML score (score-partwise 3.1, UTF-8, 48 divisions a quarter note, so every
// duration is the song's own ticks): one part per track that sends anything, holding exactly the
// notes the song plays (its events); the first part carries the chord symbols, the texts and the
// tempo marks; every pitched part carries the key signatures of the scale row. The drum channel
// (9) is a percussion part whose notes name their keys.
#include <optional>
#include <string>

class TSong;
struct TSongEvents;

std::string musicXmlOfSong(const TSong& song, const TSongEvents& events);
// Raises what the song's scale and chord look-ups raise (TQvErr).
std::string musicXmlOfSong(const TSong& song);

// Writes the file (replacing it atomically); the reason when it cannot be written, else nullopt.
// Errors of the song's scale and chord look-ups are raised as TQvErr.
std::optional<std::string> WriteSongMusicXml(const std::string& path, const TSong& song);
