#pragma once
// "SMFエクスポート(&M)...": asks where to write a Standard MIDI File, asks before replacing a file
// that exists, writes it and reports a failure.
#include <functional>
#include <optional>
#include <string>

class TDialogs;

// The save question of the export.
inline constexpr const char* SmfFileTitle = "SMFエクスポート";
inline constexpr const char* SmfFileFilter = "SMFファイル (*.mid)|*.mid";
inline constexpr const char* SmfFileExtension = "mid";

// `write` writes the file at a path and answers the reason when it could not, else nothing; a
// TQvErr it raises is shown with its message. Answers the path written, or nothing when the person
// cancelled or the file could not be written.
std::optional<std::string> ExportSmf(TDialogs& dialogs,
                                     const std::function<std::optional<std::string>(const std::string& path)>& write);
