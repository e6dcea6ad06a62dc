/*
 * TDialogs' public methods check and complete each request, then forward it to protected virtual
 * hooks that a concrete seam implements. The helpers turn a button set into its buttons and its
 * escape answer. A global pointer holds the program's seam: TProgramDialogsScope sets it and
 * restores the previous one, and while it lives it routes the core's notices to OK boxes.
 */
#include "ui/common/Tdialogs.h"

#include <QCoreApplication>
#include <QDialog>
#include <QThread>
#include <algorithm>
#include <stdexcept>

namespace {
TDialogs* programDialogs = nullptr;
}  // namespace

std::vector<TModalResult> ButtonsOf(TMsgButtons buttons) {
    using R = TModalResult;
    switch (buttons) {
        case TMsgButtons::Ok: return {R::Ok};
        case TMsgButtons::OkCancel: return {R::Ok, R::Cancel};
        case TMsgButtons::AbortRetryIgnore: return {R::Abort, R::Retry, R::Ignore};
        case TMsgButtons::YesNoCancel: return {R::Yes, R::No, R::Cancel};
        case TMsgButtons::YesNo: return {R::Yes, R::No};
        case TMsgButtons::RetryCancel: return {R::Retry, R::Cancel};
    }
    // Reached only for a value outside the listed enumerators, since the switch has no default.
    throw std::invalid_argument("ButtonsOf: unknown button set");
}

bool HasButton(TMsgButtons buttons, TModalResult button) {
    const std::vector<TModalResult> set = ButtonsOf(buttons);
    return std::find(set.begin(), set.end(), button) != set.end();
}

TModalResult EscapeResult(TMsgButtons buttons) {
    if (HasButton(buttons, TModalResult::Cancel)) return TModalResult::Cancel;
    // Sets without Cancel fall through here: YesNo gives No, AbortRetryIgnore gives Abort, and Ok
    // gives Ok.
    if (buttons == TMsgButtons::YesNo) return TModalResult::No;
    if (buttons == TMsgButtons::AbortRetryIgnore) return TModalResult::Abort;
    return TModalResult::Ok;
}

TModalResult TDialogs::MessageBox(const std::string& text, const std::string& caption, TMsgButtons buttons,
                                  TModalResult defaultButton) {
    if (defaultButton == TModalResult::None) {
        // With no default named, the first button of the set is the default: YesNoCancel gets Yes.
        defaultButton = ButtonsOf(buttons).front();
    } else if (!HasButton(buttons, defaultButton)) {
        throw std::invalid_argument("TDialogs::MessageBox: the default button is not one of the buttons");
    }
    return AskMessage(TMessageRequest{text, caption, buttons, defaultButton});
}

std::optional<std::string> TDialogs::OpenFileName(const TFileRequest& request) {
    return AskFileName(TFileDialogKind::Open, request);
}

std::optional<std::string> TDialogs::SaveFileName(const TFileRequest& request) {
    return AskFileName(TFileDialogKind::Save, request);
}

TModalResult TDialogs::ShowModal(QDialog& window) { return RunModal(window); }

std::optional<std::string> TDialogs::InputText(const TTextRequest& request) { return AskText(request); }

std::optional<std::string> TDialogs::AskText(const TTextRequest&) { return std::nullopt; }

// done() stores the enum's value as the dialog code, so exec() returns it and ModalResultOf maps
// it back.
void CloseModal(QDialog& window, TModalResult result) { window.done(static_cast<int>(result)); }

TModalResult ModalResultOf(int dialogCode) {
    // Rejected (0) and any code above No (7) give Cancel, so 6 gives Yes and 8 gives Cancel;
    // Accepted (1) is Ok.
    if (dialogCode <= 0 || dialogCode > static_cast<int>(TModalResult::No)) return TModalResult::Cancel;
    return static_cast<TModalResult>(dialogCode);
}

TDialogs& ProgramDialogs() {
    if (programDialogs == nullptr) throw std::logic_error("ProgramDialogs: main() has not set the dialog seam");
    return *programDialogs;
}

// The previous seam is saved first, so nested scopes restore each other in turn.
TProgramDialogsScope::TProgramDialogsScope(TDialogs& dialogs) : previousDialogs_(programDialogs) {
    programDialogs = &dialogs;
    // The handler holds `dialogs` by reference, so that object must outlive this scope.
    previousNotice_ = SetNoticeHandler([&dialogs](const std::string& text, const std::string& caption) {
        // A notice from another thread waits for the user-interface thread instead of blocking it:
        // that thread may itself be waiting for the sender (a test play being stopped).
        QCoreApplication* app = QCoreApplication::instance();
        if (app != nullptr && QThread::currentThread() != app->thread()) {
            // The queued call copies text and caption, and goes through ShowNotice on the UI
            // thread, using whichever handler is installed when it runs.
            QMetaObject::invokeMethod(app, [text, caption] { ShowNotice(text, caption); }, Qt::QueuedConnection);
            return;
        }
        dialogs.MessageBox(text, caption, TMsgButtons::Ok);
    });
}

TProgramDialogsScope::~TProgramDialogsScope() {
    // Restores in reverse order of the constructor: first the notice handler, then the seam.
    SetNoticeHandler(std::move(previousNotice_));
    programDialogs = previousDialogs_;
}
