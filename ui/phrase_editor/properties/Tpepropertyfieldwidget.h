#pragma once
// What the note and control-change property dialogs share: each property is an edit box (a typed
// value, checked when the focus leaves it) beside a list of presets; the note-length presets;
// integers read as the toolkit reads them; the dialogs' Enter and Escape keys.
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QKeyEvent;
class QLineEdit;
class QWidget;

// The integer a text field holds (blanks around it allowed), as the toolkit's StrToInt reads it.
std::optional<int> IntegerOf(const QString& text);

// The fifteen note-length presets as list items, "全音符 [192]" .. "三連３２分音符 [4]".
const QStringList& NoteLengthItems();
// The index among the presets of a length in ticks, or -1.
int NoteLengthIndex(int ticks);

// Calls `handler` whenever `edit` loses the focus to another control of its window (not when the
// window itself is deactivated or a popup opens). The handler may move the focus back to the edit
// box (a refused value) without being called again for that.
void OnLeave(QLineEdit* edit, std::function<void()> handler);

// The keys a property dialog handles itself: Enter moves the focus to the next control, Escape
// runs `redisplay` (typed text gives way to the stored values). Answers whether the key was one
// of them; the caller consumes it then.
bool HandlePropertyDialogKey(QWidget& dialog, const QKeyEvent& event, const std::function<void()>& redisplay);
