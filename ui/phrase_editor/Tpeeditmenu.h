#pragma once
// The phrase editor's Edit menu: its captions and enabled states when it opens, and its commands,
// for whichever control is active. It reaches the window through TPEOwner only.
class QAction;
class TPEOwner;

// The Edit menu's items, which the window owns.
struct TPEEditItems {
    QAction* undo;
    QAction* redo;
    QAction* cut;
    QAction* copy;
    QAction* paste;
    QAction* selectAll;
};

// The menu opens: Undo and Redo name the history's commands; cut, copy, paste and select all are
// enabled by the active control (a roll's keyboard combo box, a text field, another control).
void UpdateEditMenu(TPEOwner& editor, const TPEEditItems& items);
// History undo and redo; an error of the command is shown.
void EditUndo(TPEOwner& editor);
void EditRedo(TPEOwner& editor);
// To the roll whose keyboard combo box is active, else to the active text field.
void EditCut(TPEOwner& editor);
void EditCopy(TPEOwner& editor);
void EditPaste(TPEOwner& editor);
void EditSelectAll(TPEOwner& editor);
