#pragma once
// The exports' file question: asks where to write, asks before replacing a file that exists,
// writes the file and reports a failure with its reason.
#include <functional>
#include <optional>
#include <string>

class TDialogs;

// What the save question of one kind of export shows.
struct TExportFileKind {
    const char* title;
    const char* filter;  // "description|pattern", one pair a line
    const char* extension;
};

inline constexpr TExportFileKind kSmfExportFile{"SMFエクスポート", "SMFファイル (*.mid)|*.mid", "mid"};
inline constexpr TExportFileKind kMusicXmlExportFile{"MusicXMLエクスポート", "MusicXMLファイル (*.musicxml)|*.musicxml",
                                                     "musicxml"};

// `write` writes the file at a path and answers the reason when it could not, else nothing; a
// TQvErr it raises is shown with its message. A failure shows "[path]に書き込めませんでした。" and the
// reason under it. Answers the path written, or nothing when the person cancelled or the file
// could not be written.
using TExportWriter = std::function<std::optional<std::string>(const std::string& path)>;
std::optional<std::string> ExportFile(TDialogs& dialogs, const TExportFileKind& kind, const TExportWriter& write);

inline std::optional<std::string> ExportSmf(TDialogs& dialogs, const TExportWriter& write) {
    return ExportFile(dialogs, kSmfExportFile, write);
}
