#pragma once
// The OK-only notice seam: where core code tells the user something (a port that cannot open,
// a tone file that cannot be read, a song command that removes nothing). The program connects it
// to its message boxes; tests connect a recorder. Without a handler the notice goes to stderr.
#include <functional>
#include <string>

using TNoticeHandler = std::function<void(const std::string& text, const std::string& caption)>;

// Shows one notice through the current handler.
void ShowNotice(const std::string& text, const std::string& caption);

// Installs a handler and returns the previous one (an empty function means stderr).
TNoticeHandler SetNoticeHandler(TNoticeHandler handler);
