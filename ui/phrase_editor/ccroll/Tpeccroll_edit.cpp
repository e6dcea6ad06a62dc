// The control-change roll's edit commands: cut, copy, paste, delete, select all, a new control
// change from the popup, the property dialog, the wheel and test play from the key cursor's beat.
#include <QWidget>
#include <algorithm>
#include <vector>

#include "model/Tphrase.h"
#include "model/Tphrasetext.h"
#include "model/Tqverr.h"
#include "ui/common/Tdialogs.h"
#include "ui/phrase_editor/ccroll/Tpeccroll.h"
#include "ui/phrase_editor/Tpeformat.h"
#include "ui/phrase_editor/Tpeowner.h"

namespace {

// The third line of the clipboard text: "ControlChanges" and the kind.
std::string KindLine(int kind) { return Sprintf("ControlChanges%hd", static_cast<short>(kind)); }

}  // namespace

// Writes the header and kind line, then one line per selected control change, its position
// relative to the first selected one met in the track. Paste can then place it at the cursor:
// selections at ticks 48 and 60 are written at 0 and 12. Nothing reaches the clipboard when none
// is selected.
void TPECCRoll::Copy() {
    std::string text = std::string(kPhraseEditorClipHeader) + KindLine(kind_) + "\r\n";
    bool any = false;
    int first = 0;
    for (const TCCMoment& m : Track()) {
        if (!m.selected) continue;
        if (!any) first = m.position;
        any = true;
        TCCMoment relative = m;
        relative.position = m.position - first;
        // The type is written as 1 for a continuous one and 0 otherwise.
        relative.type = m.IsContinuous() ? 1 : 0;
        text += CC2Line(kind_, relative) + "\r\n";
    }
    if (any) SetRollClipboardText(text);
}

void TPECCRoll::Cut() {
    // Copy runs first, so the clipboard holds the selection before it is erased.
    Copy();
    DeleteSelected("ＣＣ切り取り");
}

void TPECCRoll::DeleteSelected(const std::string& description) {
    TCCTrack work = Track();
    // Erase returns the iterator after the removed element, so the loop only steps forward past
    // kept ones.
    for (auto it = work.begin(); it != work.end();) it = it->selected ? work.Erase(it) : it + 1;
    RecordTrack(work, description);
}

void TPECCRoll::Paste() {
    const std::optional<std::string> text = RollClipboardText();
    if (!text) return;
    const std::vector<std::string> lines = SplitClipLines(*text);
    // At least the three header lines and one data line are needed. The third line carries the
    // kind, so text copied from a roll of another kind is ignored.
    if (lines.size() < 4 || lines[0] != "Quintavard" || lines[1] != "PhraseEditor" || lines[2] != KindLine(kind_))
        return;

    const TPhrase& phrase = Phrase();
    TCCTrack work = Track();
    // Pasted control changes replace the current selection, which is removed first.
    for (auto it = work.begin(); it != work.end();) it = it->selected ? work.Erase(it) : it + 1;
    try {
        for (std::size_t i = 3; i < lines.size(); ++i) {
            int16_t kind = -1;
            // Each line is placed relative to cursorTick_. Lines that give nothing or name another
            // kind are skipped, and pasted ones come out selected.
            std::optional<TCCMoment> m = Line2NewCC(phrase, lines[i], cursorTick_, &kind);
            if (!m || kind != kind_) continue;
            m->selected = true;
            work.Add(*m);
        }
    } catch (const TQvErr&) {
        ShowClipboardReadError(editor_.Dialogs());
        return;
    }
    RecordTrack(work, "ＣＣを貼り付け");
}

void TPECCRoll::SelectAll() {
    // A pending keyboard edit is committed first, so selection acts on the committed track.
    if (countdown_.Pending()) CommitKeyEdit();
    Track().SelectAll();
    Paint(Track());
}

void TPECCRoll::NewCCAtMouse() {
    // With FitHL the mouse y snaps to a grid line before it becomes a value.
    const int y = Phrase().GetEDCCRollFitHL() ? axis_.SnapY(mouseY_) : mouseY_;
    CreateAtCursor(axis_.YToValue(y));
}

void TPECCRoll::CCProperties() {
    // The dialog edits a copy while the key cursor is hidden. Only a confirmed and actually
    // changed copy is recorded; otherwise a repaint brings the cursor back.
    TCCTrack copy = Track();
    cursorEnabled_ = false;
    Paint(Track());
    const bool ok = editor_.RunCCProperties(kind_, copy);
    cursorEnabled_ = true;
    if (ok && !(copy == Track())) {
        RecordTrack(copy, "ＣＣプロパティ設定");
        return;
    }
    Paint(Track());
}

void TPECCRoll::Wheel(int delta) {
    const int last = std::max(0, Phrase().GetTotalEighths() - 1);
    // One eighth per notch, a negative delta scrolling right, kept in 0..last: with 16 eighths the
    // scroll stays in 0..15.
    editor_.SetHorizontalScroll(std::clamp(delta < 0 ? scroll_ + 1 : scroll_ - 1, 0, last));
    UpdateMouseStatus();
}
