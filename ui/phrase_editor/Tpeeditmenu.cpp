// The phrase editor's Edit menu: Undo and Redo from the history, and cut, copy, paste and select
// all for whichever control is active (a roll's keyboard combo box or a text field).
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QMimeData>

#include "model/Tphrase.h"
#include "model/Tqverr.h"
#include "ui/common/Tdialogs.h"
#include "ui/phrase_editor/Tfrmphraseeditor.h"
#include "ui/phrase_editor/Tpeformat.h"
#include "ui/phrase_editor/Tperoll.h"

namespace {

// The clipboard's text, or nothing when it holds none.
std::optional<QString> ClipboardText() {
    const QMimeData* data = QApplication::clipboard()->mimeData();
    if (!data || !data->hasText()) return std::nullopt;
    return data->text();
}

bool IsEditorClipText(const QString& text) { return text.startsWith(QString::fromUtf8(kPhraseEditorClipHeader)); }

// The line edit that a text control types into: an edit box, or an editable combo box's.
QLineEdit* TextField(QWidget* control) {
    if (auto* combo = qobject_cast<QComboBox*>(control)) return combo->isEditable() ? combo->lineEdit() : nullptr;
    if (auto* edit = qobject_cast<QLineEdit*>(control)) return edit;
    return nullptr;
}

}  // namespace

void TFrmPhraseEditor::MitEditClick() {
    const TEditMenuItem undo = UndoMenuItem(history_);
    MitUndo->setText(QString::fromStdString(undo.caption));
    MitUndo->setEnabled(undo.enabled);
    const TEditMenuItem redo = RedoMenuItem(history_);
    MitRedo->setText(QString::fromStdString(redo.caption));
    MitRedo->setEnabled(redo.enabled);

    const std::optional<QString> clip = ClipboardText();
    QWidget* active = ActiveControl();
    const TPhrase& p = *phrase_;
    const QString header = QString::fromUtf8(kPhraseEditorClipHeader);

    if (active == CmbPianoRoll) {
        const TNoteTrack& notes = p.GetNoteTrack();
        MitSelectAll->setEnabled(!notes.empty());
        if (clip) MitPaste->setEnabled(clip->startsWith(header + "Notes"));
        const bool selected = notes.CountSelected() > 0;
        MitCut->setEnabled(selected);
        MitCopy->setEnabled(selected);
    } else if (active == CmbCCRoll) {
        const int kind = p.GetEDCCID();
        const bool known = kind < TPhrase::CCKindCount;
        MitSelectAll->setEnabled(known && !p.GetCCTrack(kind).empty());
        if (clip) MitPaste->setEnabled(clip->startsWith(header + "ControlChanges" + QString::number(kind)));
        const bool selected = known && p.GetCCTrack(kind).CountSelected() > 0;
        MitCut->setEnabled(selected);
        MitCopy->setEnabled(selected);
    } else if (QLineEdit* field = TextField(active)) {
        MitSelectAll->setEnabled(!field->text().isEmpty());
        MitPaste->setEnabled(clip && !IsEditorClipText(*clip));
        MitCut->setEnabled(field->hasSelectedText());
        MitCopy->setEnabled(field->hasSelectedText());
    } else if (qobject_cast<QComboBox*>(active)) {
        // A list-only combo box: select all stays as it was.
        MitPaste->setEnabled(false);
        MitCut->setEnabled(false);
        MitCopy->setEnabled(false);
    } else if (active) {
        MitSelectAll->setEnabled(false);
        MitPaste->setEnabled(false);
        MitCut->setEnabled(false);
        MitCopy->setEnabled(false);
    } else {
        MitPaste->setEnabled(false);
        MitCut->setEnabled(false);
        MitCopy->setEnabled(false);
    }
}

void TFrmPhraseEditor::MitUndoClick() {
    try {
        history_.Undo();
    } catch (const TQvErr& error) {
        Dialogs().MessageBox(error.Message(), "エラー");
    }
}

void TFrmPhraseEditor::MitRedoClick() {
    try {
        history_.Redo();
    } catch (const TQvErr& error) {
        Dialogs().MessageBox(error.Message(), "エラー");
    }
}

void TFrmPhraseEditor::MitCutClick() {
    QWidget* active = ActiveControl();
    if (active == CmbPianoRoll) {
        if (pianoRoll_) pianoRoll_->Cut();
    } else if (active == CmbCCRoll) {
        if (ccRoll_) ccRoll_->Cut();
    } else if (QLineEdit* field = TextField(active)) {
        field->cut();
    }
}

void TFrmPhraseEditor::MitCopyClick() {
    QWidget* active = ActiveControl();
    if (active == CmbPianoRoll) {
        if (pianoRoll_) pianoRoll_->Copy();
    } else if (active == CmbCCRoll) {
        if (ccRoll_) ccRoll_->Copy();
    } else if (QLineEdit* field = TextField(active)) {
        field->copy();
    }
}

void TFrmPhraseEditor::MitPasteClick() {
    QWidget* active = ActiveControl();
    if (active == CmbPianoRoll) {
        if (pianoRoll_) pianoRoll_->Paste();
    } else if (active == CmbCCRoll) {
        if (ccRoll_) ccRoll_->Paste();
    } else if (QLineEdit* field = TextField(active)) {
        if (ClipboardText()) field->paste();
    }
}

void TFrmPhraseEditor::MitSelectAllClick() {
    QWidget* active = ActiveControl();
    if (active == CmbPianoRoll) {
        if (pianoRoll_) pianoRoll_->SelectAll();
    } else if (active == CmbCCRoll) {
        if (ccRoll_) ccRoll_->SelectAll();
    } else if (QLineEdit* field = TextField(active)) {
        field->selectAll();
    }
}
