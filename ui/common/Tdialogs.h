#pragma once
// The one seam for everything modal that a person answers: message boxes, file names and modal
// windows. A window receives a TDialogs& from its owner and never opens a QMessageBox or a
// QFileDialog itself, so that tests can answer every question from a script.
#include <optional>
#include <string>
#include <vector>

#include "platform/Tnotice.h"

class QDialog;

// What a message box or a modal window ended with; the values are the toolkit's mrXxx / IDXXX.
enum class TModalResult { None = 0, Ok = 1, Cancel = 2, Abort = 3, Retry = 4, Ignore = 5, Yes = 6, No = 7 };

// The button sets of a message box, in the toolkit's order (MB_OK to MB_RETRYCANCEL).
enum class TMsgButtons { Ok, OkCancel, AbortRetryIgnore, YesNoCancel, YesNo, RetryCancel };

struct TMessageRequest {
    std::string text;  // may hold "\r\n"; shown as line breaks
    std::string caption;
    TMsgButtons buttons = TMsgButtons::Ok;
    TModalResult defaultButton = TModalResult::None;  // filled in by TDialogs: never None when asked
};

// A line of text to type: a caption, a prompt above the field and the text it starts with.
struct TTextRequest {
    std::string caption;
    std::string prompt;
    std::string text;
    int maxLength = 0;  // UTF-16 code units the field takes; 0: no limit
};

enum class TFileDialogKind { Open, Save };

struct TFileRequest {
    std::string title;       // empty: the usual "開く" / "名前を付けて保存"
    std::string filter;      // "description|pattern|description|pattern...", patterns joined by ';'
    std::string defaultExt;  // without the dot; added to a chosen name that has no extension
    std::string initialDir;  // empty: the current directory
    std::string fileName;    // the name proposed
};

class TDialogs {
public:
    virtual ~TDialogs() = default;

    // Returns the button chosen. The default button is the first of the set unless one is named;
    // naming a button that the set lacks is a programming error (std::invalid_argument).
    TModalResult MessageBox(const std::string& text, const std::string& caption,
                            TMsgButtons buttons = TMsgButtons::Ok,
                            TModalResult defaultButton = TModalResult::None);

    // The chosen file's path, or nothing when the person cancelled. A save dialog never asks about
    // overwriting: the windows ask that themselves, in their own words.
    std::optional<std::string> OpenFileName(const TFileRequest& request);
    std::optional<std::string> SaveFileName(const TFileRequest& request);

    // Runs a window modally until it closes; a window closed by Escape or its close box gives Cancel.
    TModalResult ShowModal(QDialog& window);

    // The text typed and confirmed with OK, or nothing when the person cancelled.
    std::optional<std::string> InputText(const TTextRequest& request);

protected:
    virtual TModalResult AskMessage(const TMessageRequest& request) = 0;
    virtual std::optional<std::string> AskFileName(TFileDialogKind kind, const TFileRequest& request) = 0;
    virtual TModalResult RunModal(QDialog& window) = 0;
    // A seam that cannot ask for text answers as if the person cancelled.
    virtual std::optional<std::string> AskText(const TTextRequest& request);
};

// The buttons of a set, in the toolkit's order: OkCancel gives Ok, Cancel.
std::vector<TModalResult> ButtonsOf(TMsgButtons buttons);
bool HasButton(TMsgButtons buttons, TModalResult button);
// What closing the box without choosing means: Cancel, else No (Yes/No), else the only button.
TModalResult EscapeResult(TMsgButtons buttons);

// Ends a modal window with a result (the toolkit's ModalResult = ...).
void CloseModal(QDialog& window, TModalResult result);
// The result of QDialog::exec() or QDialog::result(): Rejected (0) is Cancel.
TModalResult ModalResultOf(int dialogCode);

// The program's seam, set once by main() (and by the UI tests' fixtures). Windows get theirs from
// their owner; this is for start-up code and the core's notices. Throws std::logic_error when unset.
TDialogs& ProgramDialogs();

// While alive: `dialogs` is the program's seam and the core's notices (ShowNotice) become OK boxes
// on it, with their text and caption. Restores both on destruction.
class TProgramDialogsScope {
public:
    explicit TProgramDialogsScope(TDialogs& dialogs);
    ~TProgramDialogsScope();
    TProgramDialogsScope(const TProgramDialogsScope&) = delete;
    TProgramDialogsScope& operator=(const TProgramDialogsScope&) = delete;

private:
    TDialogs* previousDialogs_;
    TNoticeHandler previousNotice_;
};
