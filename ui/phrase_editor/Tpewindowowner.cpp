/*
 * Implements TPEOwner by forwarding each call to the window members held in TState and the
 * controls given to SetControls. Song and Dialogs come through the phrase editor owner, recorded
 * commands go to the window's history, and UpdateView and KeyToDigit go to the window's view. The
 * focus calls work on Qt's focus widget of the window. The status panels and the scroll bars start
 * as null pointers, so their calls need SetControls to have run first.
 */
#include "ui/phrase_editor/Tpewindowowner.h"

#include <QLabel>
#include <QScrollBar>
#include <QWidget>

#include "model/Tphrasefile.h"
#include "model/Tsubject.h"
#include "play/Tmidiout.h"
#include "session/Tsongsession.h"
#include "song/Tcommand.h"
#include "ui/common/Tdialogs.h"
#include "ui/phrase_editor/properties/Tfrmccprop.h"

TSong& TPEWindowOwner::Song() { return state_.owner.Session().Song(); }

TDialogs& TPEWindowOwner::Dialogs() { return state_.owner.Dialogs(); }

bool TPEWindowOwner::RunCCProperties(int kind, TCCTrack& track) {
    TFrmCCProp dialog(Dialogs(), kind, track, &Window());
    // The dialog is modal over the editor window; any result other than Ok answers false.
    return Dialogs().ShowModal(dialog) == TModalResult::Ok;
}

void TPEWindowOwner::RecordCommand(std::unique_ptr<TCommand> command) { state_.history.Record(std::move(command)); }

void TPEWindowOwner::UpdateView() { state_.view.UpdateView(); }

void TPEWindowOwner::SendPhraseTone() {
    TMidiOut& port = state_.owner.Session().Port();
    // With the port closed nothing is sent; otherwise ImportToneMessages' messages go out in their
    // order as short messages.
    if (!port.IsOpen()) return;
    for (uint32_t message : ImportToneMessages(*state_.phrase)) port.ShortMsg(message);
}

QWidget* TPEWindowOwner::ActiveControl() const { return state_.window.focusWidget(); }

void TPEWindowOwner::SetActiveControl(QWidget* control) {
    // A null control takes the focus from whatever widget holds it, so no control has the
    // keyboard.
    if (control) {
        control->setFocus(Qt::OtherFocusReason);
    } else if (QWidget* current = state_.window.focusWidget()) {
        current->clearFocus();
    }
}

void TPEWindowOwner::SetStatusText(int panel, const QString& text) {
    // at() throws std::out_of_range for a panel other than 0 or 1.
    controls_.statusPanels.at(static_cast<size_t>(panel))->setText(text);
}

int TPEWindowOwner::KeyToDigit(int key) const { return state_.view.KeyToDigit(key); }

void TPEWindowOwner::SetHorizontalScroll(int eighths) { controls_.hScroll->setValue(eighths); }

int TPEWindowOwner::HorizontalScrollMax() const { return controls_.hScroll->maximum(); }
