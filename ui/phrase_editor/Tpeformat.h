#pragma once
// Small text helpers shared by the phrase editor's files.
#include <cstdio>
#include <string>

// printf-style formatting into a std::string (the texts are UTF-8; only numbers are formatted).
template <class... Args>
std::string Sprintf(const char* format, Args... args) {
    char buffer[256];
    const int n = std::snprintf(buffer, sizeof buffer, format, args...);
    if (n < 0) return {};
    if (static_cast<size_t>(n) < sizeof buffer) return std::string(buffer, static_cast<size_t>(n));
    std::string text(static_cast<size_t>(n) + 1, '\0');
    std::snprintf(text.data(), text.size(), format, args...);
    text.resize(static_cast<size_t>(n));
    return text;
}

// What every refused input adds to its message.
inline const std::string kEscapeHint = "\r\n（ESCキーで値を元に戻します）";
// Caption of the phrase editor's input messages.
inline const std::string kInputCheckCaption = "入力チェック";
// How the editor's own clipboard texts begin (notes and control changes).
inline const char* const kPhraseEditorClipHeader = "Quintavard\r\nPhraseEditor\r\n";
