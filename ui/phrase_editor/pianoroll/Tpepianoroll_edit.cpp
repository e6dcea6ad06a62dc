// The piano roll's edit commands: cut, copy, paste, delete, select all, a new note at the key
// cursor, the note property dialog, the wheel and test play from the key cursor's beat.
#include <QWidget>
#include <algorithm>
#include <vector>

#include "model/Tphrase.h"
#include "model/Tphrasetext.h"
#include "model/Tqverr.h"
#include "ui/common/Tdialogs.h"
#include "ui/phrase_editor/properties/Tfrmnoteprop.h"
#include "ui/phrase_editor/Tpeformat.h"
#include "ui/phrase_editor/Tpeowner.h"
#include "ui/phrase_editor/pianoroll/Tpepianoroll.h"

namespace {

// The third line of the note clipboard text.
const std::string kNotesKind = "Notes";

}  // namespace

void TPEPianoRoll::Copy() {
    const TNoteTrack& track = Track();
    // Positions are stored relative to the first selected note in track order. For example, notes
    // at 96 and 120 are written as 0 and 24.
    std::string text = std::string(kPhraseEditorClipHeader) + kNotesKind + "\r\n";
    bool any = false;
    int first = 0;
    for (const TNote& note : track) {
        if (!note.selected) continue;
        if (!any) first = note.position;
        any = true;
        TNote relative = note;
        relative.position = note.position - first;
        text += Note2Line(relative) + "\r\n";
    }
    // With nothing selected, the clipboard is left as it was.
    if (any) SetRollClipboardText(text);
}

void TPEPianoRoll::Cut() {
    Copy();
    // With nothing selected, Cut neither copies nor records a command.
    DeleteSelected("音符切り取り");
}

void TPEPianoRoll::DeleteSelected(const std::string& description) {
    const TNoteTrack& track = Track();
    // An empty selection records nothing.
    if (track.CountSelected() == 0) return;
    TNoteTrack work;
    work.reserve(track.size());
    for (const TNote& note : track) {
        if (!note.selected) work.Add(note);
    }
    RecordTrack(work, description);
}

void TPEPianoRoll::Paste() {
    const std::optional<std::string> text = RollClipboardText();
    if (!text) return;
    const std::vector<std::string> lines = SplitClipLines(*text);
    // At least one note line must follow the three header lines, or the paste is ignored.
    if (lines.size() < 4 || lines[0] != "Quintavard" || lines[1] != "PhraseEditor" || lines[2] != kNotesKind) return;

    const TPhrase& phrase = Phrase();
    TNoteTrack work = phrase.GetNoteTrack();
    // The selected notes are replaced by the pasted ones. Erase returns the next iterator, so no
    // note is skipped.
    for (auto it = work.begin(); it != work.end();) it = it->selected ? work.Erase(it) : it + 1;
    try {
        for (std::size_t i = 3; i < lines.size(); ++i) {
            // Each line is placed relative to the key cursor; a line that gives no note is
            // skipped. A read error abandons the whole paste without recording anything.
            std::optional<TNote> note = Line2NewNote(phrase, lines[i], cursorTick_);
            if (!note) continue;
            // Pasted notes arrive selected, so they can be moved or deleted at once.
            note->selected = true;
            work.Add(*note);
        }
    } catch (const TQvErr&) {
        ShowClipboardReadError(editor_.Dialogs());
        return;
    }
    RecordTrack(work, "音符を貼り付け");
}

void TPEPianoRoll::SelectAll() {
    // The pending key edit is recorded first; the select-all itself changes the flags in place and
    // records no command.
    if (countdown_.Pending()) CommitKeyEdit();
    Track().SelectAll();
    Track().Sort();
    Paint(Track());
}

void TPEPianoRoll::NewNoteAtCursor() {
    const TPhrase& phrase = Phrase();
    // A note already starting at the cursor, or a row beyond the roll, blocks the new note.
    if (NoteIndexAt(Track(), cursorTick_, cursorRow_) >= 0) return;
    if (cursorRow_ >= phrase.GetRollHeight()) return;
    // The duplicate check above uses the unsnapped cursor tick.
    const int tick = phrase.GetEDPianoRollFitVL() ? SnapDown(cursorTick_, phrase.GetEDVLineInterval()) : cursorTick_;
    RecordAddNote(TNote(tick, static_cast<int8_t>(cursorRow_), phrase.GetEDNewNoteLength(),
                        static_cast<uint8_t>(VelocityOfLevel(phrase.GetEDNewNoteVelosity())), true));
}

void TPEPianoRoll::NoteProperties() {
    const TPhrase& phrase = Phrase();
    TNoteTrack copy = phrase.GetNoteTrack();
    std::vector<std::string> labels;
    for (int row = 0; row < phrase.GetRollHeight(); ++row) labels.push_back(std::to_string(row));

    // The cursor is painted hidden while the modal dialog is open.
    cursorEnabled_ = false;
    Paint(Track());
    TFrmNoteProp dialog(labels, copy, editor_.Dialogs(), &editor_.Window());
    const TModalResult result = editor_.Dialogs().ShowModal(dialog);
    cursorEnabled_ = true;
    if (result == TModalResult::Ok) {
        // The dialog changes rows in place.
        copy.Sort();
        // If nothing changed, no command is recorded and the roll is just repainted below.
        if (!(copy == Track())) {
            RecordTrack(copy, "音符プロパティ設定");
            return;
        }
    }
    Paint(Track());
}

void TPEPianoRoll::Wheel(int delta) {
    if (countdown_.Pending()) CommitKeyEdit();
    // A negative delta scrolls one eighth right. With 16 eighths the scroll stays within 0 to 15.
    const int last = std::max(0, Geometry().TotalEighths() - 1);
    const int scroll = std::clamp(delta < 0 ? scroll_ + 1 : scroll_ - 1, 0, last);
    editor_.SetHorizontalScroll(scroll);
    UpdateMouseStatus();
}
