// The grid's range in the song editor: Shift with the cursor keys and a drag make it, Escape
// clears it; the Edit menu's Cut, Copy, Paste and Delete act on it through the range clipboard
// text, and "移調(&K)..." transposes it (or the whole song).
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QMimeData>

#include "model/Tqverr.h"
#include "song/Tcmdrange.h"
#include "song/Tsong.h"
#include "ui/common/Tdialogs.h"
#include "ui/song_editor/Tfrmsongeditor.h"
#include "ui/song_editor/Tsestructmenu.h"
#include "ui/song_editor/grid/Tsepanebase.h"

namespace {

// The caption of every message box this file shows.
constexpr const char* kCaption = "クインタバード";

std::string ClipboardString() {
    const QMimeData* data = QApplication::clipboard()->mimeData();
    // No text gives an empty string, which callers pass to IsRangeClipText like any other text.
    return data && data->hasText() ? data->text().toStdString() : std::string();
}

}  // namespace

void TFrmSongEditor::BuildRangeMenus() {
    // Both actions are created with MitEdit as parent rather than through AddItem, so neither gets
    // a shortcut.
    MitDelete = new QAction(QStringLiteral("削除(&D)"), MitEdit);
    MitDelete->setObjectName(QStringLiteral("MitDelete"));
    MitTranspose = new QAction(QStringLiteral("移調(&K)..."), MitEdit);
    MitTranspose->setObjectName(QStringLiteral("MitTranspose"));
    // After Paste, before the separator that precedes Select All.
    MitEdit->insertActions(MitSelectAll, {MitDelete, MitTranspose});
    MitEdit->insertSeparator(MitSelectAll);
    // Delete waits for a range, like Cut and Copy. RangeEditItems updates it each time the Edit
    // menu opens.
    MitDelete->setEnabled(false);
    connect(MitDelete, &QAction::triggered, this, [this] { RangeDelete(kDescRangeDelete); });
    connect(MitTranspose, &QAction::triggered, this, &TFrmSongEditor::MitTransposeClick);
}

// True only when a grid exists and its selected range is non-empty.
bool TFrmSongEditor::GridRangeActive() const { return grid_ && !grid_->SelectedRange().Empty(); }

bool TFrmSongEditor::RangeEditItems() {
    // Transpose is always available, because with no range it acts on the whole song.
    MitTranspose->setEnabled(true);
    MitDelete->setEnabled(GridRangeActive());
    // With the list focused, returning false hands Cut, Copy and Paste to MitEditClick. Otherwise
    // they follow the grid range, and Paste follows whether the clipboard holds range text.
    if (PhraseListActive()) return false;
    MitCut->setEnabled(GridRangeActive());
    MitCopy->setEnabled(GridRangeActive());
    MitPaste->setEnabled(IsRangeClipText(ClipboardString()));
    return true;
}

bool TFrmSongEditor::RangeKeyDown(TVclKey& key, TShiftState shift) {
    const bool arrow = key == VK_LEFT || key == VK_RIGHT || key == VK_UP || key == VK_DOWN;
    // Shift with an arrow, and with no Ctrl or Alt, grows the range by moving the cursor through
    // the matching pane step.
    if (arrow && shift.Contains(ssShift) && !shift.Contains(ssCtrl) && !shift.Contains(ssAlt)) {
        grid_->ExtendRange(key == VK_LEFT    ? &TSEPaneBase::CursorLeft
                           : key == VK_RIGHT ? &TSEPaneBase::CursorRight
                           : key == VK_UP    ? &TSEPaneBase::CursorUp
                                             : &TSEPaneBase::CursorDown);
        RepaintGrid();
        return true;
    }
    // A range can be active and still empty. Escape clears it either way, while Delete also needs
    // a non-empty range and no modifier.
    if (!grid_->Range().Active()) return false;
    if (key == VK_ESCAPE) {
        grid_->ClearRange();
        RepaintGrid();
        return true;
    }
    if (key == VK_DELETE && shift.Empty() && GridRangeActive()) {
        RangeDelete(kDescRangeDelete);
        return true;
    }
    // Returning false leaves the key to the caller.
    return false;
}

bool TFrmSongEditor::RangeCopy() {
    // Returning false sends MitCopyClick on to the phrase list.
    if (PhraseListActive() || !GridRangeActive()) return false;
    const TRangeClip clip = CopyRange(session_.Song(), grid_->SelectedRange());
    QApplication::clipboard()->setText(QString::fromStdString(RangeClip2Text(clip)));
    return true;
}

bool TFrmSongEditor::RangeCut() {
    if (!RangeCopy()) return false;
    // The delete carries the cut's name, so the history records it as a cut.
    RangeDelete(kDescRangeCut);
    return true;
}

void TFrmSongEditor::RangeDelete(const char* name) {
    if (!GridRangeActive()) return;
    const TSongRange range = grid_->SelectedRange();
    // RecordSettled is given a factory that builds the clear command for the range taken above.
    structMenu_->RecordSettled([&] { return std::make_unique<TCmdRangeClear>(&session_.Song(), range, name); });
    UpdateCaption();
    RepaintGrid();
}

bool TFrmSongEditor::RangePaste() {
    if (PhraseListActive()) return false;
    const std::string text = ClipboardString();
    // From here on true is returned even when nothing is pasted, so MitPasteClick never also tries
    // the phrase list.
    if (!IsRangeClipText(text)) return false;
    const std::optional<TRangeClip> clip = Text2RangeClip(text);
    if (!clip) {
        dialogs_.MessageBox("クリップボードの範囲のデータが正しくありません", kCaption, TMsgButtons::Ok);
        return true;
    }
    // The paste starts at the range's first step when there is one, else at the cursor.
    const TSongRange range = grid_->SelectedRange();
    const int step = range.Empty() ? grid_->GetCursorStep() : range.first;
    std::optional<TRangeRow> anchor = SongRowOf(grid_->GetCursorKind(), grid_->GetCursorIndex());
    // With an empty range, the cursor's row is the anchor. A range anchored on the measure row
    // drops the anchor, and any other range that has rows uses its first row.
    if (!range.Empty() && grid_->Range().AnchorKind() == kSEKindMeasure) anchor.reset();
    if (!range.Empty() && !range.rows.empty() && grid_->Range().AnchorKind() != kSEKindMeasure) anchor = range.rows.front();
    // A start at or past the song's step count pastes nothing.
    if (step >= session_.Song().getStepCount()) return true;
    bool grow = false;
    if (PasteRunsPastEnd(session_.Song(), *clip, step)) {
        const TModalResult answer = dialogs_.MessageBox("貼り付ける範囲がソングの終わりを越えます。小節を追加しますか？", kCaption,
                                                        TMsgButtons::YesNoCancel, TModalResult::Yes);
        // Cancel stops the paste, Yes adds measures, and No pastes without growing the song.
        if (answer == TModalResult::Cancel) return true;
        grow = answer == TModalResult::Yes;
    }
    // What the paste could not place, and the tracks it added, are said once.
    std::string notice;
    const bool recorded = structMenu_->RecordSettled([&] {
        auto command = std::make_unique<TCmdRangePaste>(&session_.Song(), *clip, step, anchor, grow);
        // The notice is read while the command is built, and it is shown only if the command was
        // recorded.
        notice = command->Notice();
        return command;
    });
    if (recorded && !notice.empty()) dialogs_.MessageBox(notice, kCaption, TMsgButtons::Ok);
    // The paste can change the rows, so the cursor is moved back onto a valid place.
    grid_->KeepCursorValid();
    UpdateCaption();
    UpdateView();
    return true;
}

void TFrmSongEditor::MitTransposeClick() {
    const bool whole = !GridRangeActive();
    const TSongRange range = whole ? WholeSongRange(session_.Song()) : grid_->SelectedRange();
    std::string typed = "0";
    // Loops until a valid number is given or the dialog is cancelled, offering the last typed text
    // again each time.
    for (;;) {
        const std::optional<std::string> answer = dialogs_.InputText(
            {"移調", whole ? "ソング全体を移調する半音数(-12～12):" : "範囲を移調する半音数(-12～12):", typed, 3});
        if (!answer) return;
        typed = *answer;
        int semitones = 0;
        try {
            size_t used = 0;
            semitones = std::stoi(typed, &used);
            // Trailing characters fail the check: "3a" uses 1 of its 2 characters, so it is
            // invalid. Invalid or overflowing text becomes 99, which lies outside the range and
            // brings the warning.
            if (used != typed.size()) throw std::invalid_argument(typed);
        } catch (const std::exception&) {
            semitones = 99;
        }
        if (semitones < -12 || semitones > 12) {
            dialogs_.MessageBox("半音数は-12～12の範囲で入力して下さい", kCaption, TMsgButtons::Ok);
            continue;
        }
        // 0 is accepted but changes nothing.
        if (semitones == 0) return;
        // The copies it made, and the chord- and scale-tone phrases it left alone and why.
        std::string notice;
        const bool recorded = structMenu_->RecordSettled([&] {
            auto command = std::make_unique<TCmdTranspose>(&session_.Song(), range, semitones);
            notice = command->CopiedNotice();
            // When both notices are present, they are joined with a newline.
            if (!command->LeftAloneNotice().empty()) notice += (notice.empty() ? "" : "\n") + command->LeftAloneNotice();
            return command;
        });
        if (recorded && !notice.empty()) dialogs_.MessageBox(notice, kCaption, TMsgButtons::Ok);
        UpdateCaption();
        UpdateView();
        return;
    }
}
