#pragma once
// Texts shared by the phrase editor's files.
#include <string>

#include "ui/common/Tformat.h"

// What every refused input adds to its message.
inline const std::string kEscapeHint = "\r\n（ESCキーで値を元に戻します）";
// Caption of the phrase editor's input messages.
inline const std::string kInputCheckCaption = "入力チェック";
// How the editor's own clipboard texts begin (notes and control changes).
inline const char* const kPhraseEditorClipHeader = "Quintavard\r\nPhraseEditor\r\n";
