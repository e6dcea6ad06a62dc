/*
 * Builds offscreen pictures of the tone selection dialog and the test-play window for the
 * screenshot tool. Each function gives its window a MIDI output over a null sink and a
 * TSilentDialogs, then hands the window to Render. Render shows it without a screen, lets queued
 * events run, grabs the painted image and hides it again.
 */
#include "ui/play/Tplayscreens.h"

#include <QApplication>
#include <QDialog>

#include "platform/Tmidisink.h"
#include "play/Tmidiout.h"
#include "ui/common/Tdialogs.h"
#include "play/Tsynthes.h"
#include "ui/play/Tfrmplayphrase.h"
#include "ui/play/Tfrmprogsel.h"

namespace {

// Answers every question as closing it would, without showing anything.
class TSilentDialogs : public TDialogs {
protected:
    TModalResult AskMessage(const TMessageRequest& request) override { return EscapeResult(request.buttons); }
    std::optional<std::string> AskFileName(TFileDialogKind, const TFileRequest&) override { return std::nullopt; }
    // A modal run ends at once as cancelled, so nothing a window opens while being pictured waits
    // on a user.
    TModalResult RunModal(QDialog&) override { return TModalResult::Cancel; }
};

// Lays the window out and paints it as on screen, without a screen.
QImage Render(QDialog& window) {
    window.setAttribute(Qt::WA_DontShowOnScreen);
    window.show();
    // Layout and painting queued by show() run here; without this the grab could catch the window
    // before it is laid out.
    QApplication::processEvents();
    QImage picture = window.grab().toImage();
    window.hide();
    return picture;
}

}  // namespace

QImage ProgSelScreenshot(const TSynthes& synthes, const TToneChoice& tone) {
    TMidiOut silent(std::make_unique<TNullSink>());
    TSilentDialogs dialogs;
    // The form writes every accepted selection into the values it borrows, so it gets a copy and
    // the caller's `tone` stays as passed.
    TToneChoice choice = tone;
    TFrmProgSel form(synthes, silent, dialogs, choice.toneName, choice.programNumber, choice.bankLSB, choice.bankMSB);
    return Render(form);
}

QImage PlayPhraseScreenshot(const TPhrase& phrase, int startTick) {
    TMidiOut silent(std::make_unique<TNullSink>());
    TSilentDialogs dialogs;
    TFrmPlayPhrase window(silent, dialogs, phrase, startTick);
    return Render(window);
}
