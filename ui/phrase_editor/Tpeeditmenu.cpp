// The phrase editor's Edit menu: Undo and Redo from the history, and cut, copy, paste and select
// all for whichever control is active (a roll's keyboard combo box or a text field).
#include "ui/phrase_editor/Tpeeditmenu.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QMimeData>

#include "model/Tphrase.h"
#include "model/Tqverr.h"
#include "song/Tcommand.h"
#include "ui/common/Tdialogs.h"
#include "ui/phrase_editor/Tpeformat.h"
#include "ui/phrase_editor/Tpeowner.h"
#include "ui/phrase_editor/roll/Tperoll.h"

namespace {

// The clipboard's text, or nothing when it holds none.
std::optional<QString> ClipboardText() {
    // Returns nothing when the clipboard has no MIME data or no text format; otherwise it returns
    // the text.
    const QMimeData* data = QApplication::clipboard()->mimeData();
    if (!data || !data->hasText()) return std::nullopt;
    return data->text();
}

// Clip text written by a phrase editor starts with kPhraseEditorClipHeader. The roll paste checks
// extend that header with "Notes" or "ControlChanges" and a kind number.
bool IsEditorClipText(const QString& text) { return text.startsWith(QString::fromUtf8(kPhraseEditorClipHeader)); }

// The line edit that a text control types into: an edit box, or an editable combo box's.
QLineEdit* TextField(QWidget* control) {
    // A list-only combo box gives null here, so the Edit commands treat it as having no text
    // field.
    if (auto* combo = qobject_cast<QComboBox*>(control)) return combo->isEditable() ? combo->lineEdit() : nullptr;
    if (auto* edit = qobject_cast<QLineEdit*>(control)) return edit;
    return nullptr;
}

// Which roll's keyboard combo box is the active control, if either.
enum class TRollFocus { None, PianoRoll, CCRoll };
// Compares the active control against each roll's keyControl. A null active control maps to None.
TRollFocus RollFocus(TPEOwner& editor, const QWidget* active) {
    if (active && active == editor.PianoRollControls().keyControl) return TRollFocus::PianoRoll;
    if (active && active == editor.CCRollControls().keyControl) return TRollFocus::CCRoll;
    return TRollFocus::None;
}

// The roll that has the keyboard, or null.
TPERoll* FocusedRoll(TPEOwner& editor) {
    switch (RollFocus(editor, editor.ActiveControl())) {
    case TRollFocus::PianoRoll: return editor.PianoRoll();
    case TRollFocus::CCRoll: return editor.CCRoll();
    case TRollFocus::None: break;
    }
    return nullptr;
}

}  // namespace

// Captions and enabled states for Undo and Redo come from the history. The other four items depend
// on the active control. In the two roll branches, paste is left untouched when the clipboard
// holds no text.
void UpdateEditMenu(TPEOwner& editor, const TPEEditItems& items) {
    const TEditMenuItem undo = UndoMenuItem(editor.History());
    items.undo->setText(QString::fromStdString(undo.caption));
    items.undo->setEnabled(undo.enabled);
    const TEditMenuItem redo = RedoMenuItem(editor.History());
    items.redo->setText(QString::fromStdString(redo.caption));
    items.redo->setEnabled(redo.enabled);

    const std::optional<QString> clip = ClipboardText();
    QWidget* active = editor.ActiveControl();
    const TPhrase& p = editor.Phrase();
    const QString header = QString::fromUtf8(kPhraseEditorClipHeader);
    const TRollFocus roll = RollFocus(editor, active);

    if (roll == TRollFocus::PianoRoll) {
        const TNoteTrack& notes = p.GetNoteTrack();
        items.selectAll->setEnabled(!notes.empty());
        if (clip) items.paste->setEnabled(clip->startsWith(header + "Notes"));
        const bool selected = notes.CountSelected() > 0;
        items.cut->setEnabled(selected);
        items.copy->setEnabled(selected);
    } else if (roll == TRollFocus::CCRoll) {
        const int kind = p.GetEDCCID();
        // A stored kind at or above CCKindCount disables select all, cut and copy without touching
        // GetCCTrack.
        const bool known = kind < TPhrase::CCKindCount;
        items.selectAll->setEnabled(known && !p.GetCCTrack(kind).empty());
        // Paste needs text whose prefix names the same CC kind, e.g. kind 7 needs the header
        // followed by "ControlChanges7".
        if (clip) items.paste->setEnabled(clip->startsWith(header + "ControlChanges" + QString::number(kind)));
        const bool selected = known && p.GetCCTrack(kind).CountSelected() > 0;
        items.cut->setEnabled(selected);
        items.copy->setEnabled(selected);
    } else if (QLineEdit* field = TextField(active)) {
        items.selectAll->setEnabled(!field->text().isEmpty());
        // A text field accepts any clipboard text except a phrase editor clip.
        items.paste->setEnabled(clip && !IsEditorClipText(*clip));
        items.cut->setEnabled(field->hasSelectedText());
        items.copy->setEnabled(field->hasSelectedText());
    } else if (qobject_cast<QComboBox*>(active)) {
        // A list-only combo box: select all stays as it was.
        items.paste->setEnabled(false);
        items.cut->setEnabled(false);
        items.copy->setEnabled(false);
    } else if (active) {
        items.selectAll->setEnabled(false);
        items.paste->setEnabled(false);
        items.cut->setEnabled(false);
        items.copy->setEnabled(false);
    } else {
        items.paste->setEnabled(false);
        items.cut->setEnabled(false);
        items.copy->setEnabled(false);
    }
}

// Only TQvErr is caught and shown in an エラー message box; any other exception propagates to the
// caller.
void EditUndo(TPEOwner& editor) {
    try {
        editor.History().Undo();
    } catch (const TQvErr& error) {
        editor.Dialogs().MessageBox(error.Message(), "エラー");
    }
}

void EditRedo(TPEOwner& editor) {
    try {
        editor.History().Redo();
    } catch (const TQvErr& error) {
        editor.Dialogs().MessageBox(error.Message(), "エラー");
    }
}

// With a roll focused but no roll object attached, nothing happens. Otherwise the cut goes to the
// roll or to the active text field.
void EditCut(TPEOwner& editor) {
    if (RollFocus(editor, editor.ActiveControl()) != TRollFocus::None) {
        if (TPERoll* roll = FocusedRoll(editor)) roll->Cut();
    } else if (QLineEdit* field = TextField(editor.ActiveControl())) {
        field->cut();
    }
}

void EditCopy(TPEOwner& editor) {
    if (RollFocus(editor, editor.ActiveControl()) != TRollFocus::None) {
        if (TPERoll* roll = FocusedRoll(editor)) roll->Copy();
    } else if (QLineEdit* field = TextField(editor.ActiveControl())) {
        field->copy();
    }
}

void EditPaste(TPEOwner& editor) {
    if (RollFocus(editor, editor.ActiveControl()) != TRollFocus::None) {
        if (TPERoll* roll = FocusedRoll(editor)) roll->Paste();
    } else if (QLineEdit* field = TextField(editor.ActiveControl())) {
        // Paste reaches the text field only when the clipboard holds text.
        if (ClipboardText()) field->paste();
    }
}

void EditSelectAll(TPEOwner& editor) {
    if (RollFocus(editor, editor.ActiveControl()) != TRollFocus::None) {
        if (TPERoll* roll = FocusedRoll(editor)) roll->SelectAll();
    } else if (QLineEdit* field = TextField(editor.ActiveControl())) {
        field->selectAll();
    }
}
