/*
 * Handles the chord row of the song editor grid and the "コード付け" suggestions. A letter key opens a
 * QLineEdit over the grid's paint box at the cursor step. Enter reads the symbol and records one
 * TCmdSetChords through the session, while Escape or focus leaving closes the editor without a
 * change. editor_, editStep_ and ending_ are shared by EditChord, EndChordEdit and eventFilter.
 * Harmonize settles the phrase editors and records a TCmdHarmonize over the range or the whole
 * song. SuggestionsAt reads the history back from the current command to find the harmonize that
 * still applies.
 */
#include "ui/song_editor/Tsechordcmd.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <algorithm>
#include <memory>

#include "exchange/Tchordsymbol.h"
#include "model/Globalvalue.h"
#include "model/Tphrase.h"
#include "model/Tqverr.h"
#include "session/Tsongsession.h"
#include "song/Tcmdrange.h"
#include "song/Tcmdsong.h"
#include "song/Tharmony.h"
#include "song/Tmiditrack.h"
#include "song/Tsong.h"
#include "ui/common/Tdialogs.h"
#include "ui/song_editor/Tfrmharmonize.h"
#include "ui/song_editor/Tsestructowner.h"
#include "ui/song_editor/grid/Tsepanebase.h"

namespace {

constexpr const char* kCaption = "クインタバード";
// The editor's maximum length in characters.
constexpr int kMaxSymbolLength = 16;

// Only the note letters can start a symbol, in either case.
bool StartsSymbol(QChar c) { return (c >= u'A' && c <= u'G') || (c >= u'a' && c <= u'g'); }

}  // namespace

TSEChordCmd::TSEChordCmd(TSEStructOwner& window, QObject* parent) : QObject(parent), window_(window) {}

// Only an editor still open is deleted here; one closed by EndChordEdit is already null and goes
// through deleteLater.
TSEChordCmd::~TSEChordCmd() { delete editor_; }

void TSEChordCmd::ShowError(const std::string& message) {
    window_.Dialogs().MessageBox(message, kCaption, TMsgButtons::Ok);
}

// A command the session refuses is reported and the grid is not repainted; the result tells the
// caller which happened.
bool TSEChordCmd::Record(std::unique_ptr<TCommand> command) {
    try {
        window_.Session().Record(std::move(command));
    } catch (const TQvErr& error) {
        ShowError(error.Message());
        return false;
    }
    window_.RepaintGrid();
    return true;
}

// ---- typing a chord ----

bool TSEChordCmd::KeyPress(const QKeyEvent& event) {
    const TSEPaneBase& grid = window_.Grid();
    // Keys count only on the chord row, and not on the end cell, where step equals SongLength.
    if (grid.GetCursorKind() != kSEKindChord || grid.GetCursorStep() >= grid.SongLength()) return false;
    // Shift is allowed, so a capital typed with Shift still opens the editor.
    if (event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
    const QString text = event.text();
    // Exactly one character: a dead key or an input-method string longer than one character is
    // left to others.
    if (text.size() != 1 || !StartsSymbol(text.front())) return false;
    // A root is a capital; "am7" typed in a hurry means Am7.
    EditChord(text.toUpper());
    return true;
}

void TSEChordCmd::EditChord(const QString& typed) {
    TSEPaneBase& grid = window_.Grid();
    const int step = grid.GetCursorStep();
    const TSELine* line = grid.FindLine(kSEKindChord, 0);
    if (step >= grid.SongLength() || line == nullptr) return;
    // A previous editor still open is closed without setting its text.
    EndChordEdit(false);
    editStep_ = step;
    editor_ = new QLineEdit(&window_.GridPaintBox());
    editor_->setObjectName(QStringLiteral("EdtChordSymbol"));
    editor_->setMaxLength(kMaxSymbolLength);
    editor_->setFrame(false);
    editor_->setText(typed);
    // Clamped so that a step scrolled under the title column puts the editor just right of the
    // title rather than over it.
    const int left = std::max(grid.XOfStep(step), grid.GetTitleWidth() + 1) + 1;
    editor_->setGeometry(left, line->rect.top + 1, 80, line->rect.Height());
    editor_->installEventFilter(this);
    connect(editor_, &QLineEdit::returnPressed, this, [this] { EndChordEdit(true); });
    editor_->show();
    editor_->setFocus(Qt::OtherFocusReason);
}

bool TSEChordCmd::EndChordEdit(bool keep) {
    // With no editor there is nothing to end, so the result is true. While an end is already
    // running, for example through the focus-out that a message box causes, the result is false.
    if (editor_ == nullptr || ending_) return editor_ == nullptr;
    ending_ = true;
    // SetChordSymbol fails only on an unreadable symbol; its message box took the focus, which is
    // then handed back to the editor.
    if (keep && !SetChordSymbol(editStep_, editor_->text().toStdString())) {
        ending_ = false;
        if (editor_) editor_->setFocus(Qt::OtherFocusReason);
        return false;
    }
    // editor_ is cleared before hide, so the focus-out that hide sends no longer matches in
    // eventFilter. deleteLater is used because this can run inside the editor's own returnPressed.
    QLineEdit* editor = editor_;
    editor_ = nullptr;
    editor->removeEventFilter(this);
    editor->hide();
    editor->deleteLater();
    ending_ = false;
    window_.FocusGrid();
    window_.RepaintGrid();
    return true;
}

bool TSEChordCmd::SetChordSymbol(int step, const std::string& symbol) {
    const TChordSymbolRead read = ReadChordSymbol(symbol);
    if (!read.chord) {
        ShowError(read.error);
        return false;
    }
    TSong& song = window_.Session().Song();
    // A step outside the song still counts as read: the symbol was valid, and nothing is set.
    if (step < 0 || step >= song.getStepCount()) return true;
    const TChordSymbol& c = *read.chord;
    const TChordScene* stored = song.getChordProgress().getSceneAt(step);
    // The same chord (id, root and shift) already there records nothing, so no empty undo step is
    // made.
    if (stored && stored->getID() == c.id && stored->getRootID() == c.root && stored->getShift() == c.shift) return true;
    Record(std::make_unique<TCmdSetChords>(&song, std::vector<TChordAt>{{step, c.id, c.root, c.shift}}));
    return true;
}

bool TSEChordCmd::eventFilter(QObject* watched, QEvent* event) {
    if (watched == editor_) {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            EndChordEdit(false);
            return true;
        }
        // Leaving the editor sets nothing: a half-typed symbol is no chord, and a message box
        // popping up on a click elsewhere would be worse.
        if (event->type() == QEvent::FocusOut && !ending_) {
            const auto reason = static_cast<QFocusEvent*>(event)->reason();
            // Focus lost to a popup or another window keeps the editor open. The end is queued so
            // that it runs after the focus event has finished.
            if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason)
                QMetaObject::invokeMethod(this, [this] { EndChordEdit(false); }, Qt::QueuedConnection);
        }
    }
    return QObject::eventFilter(watched, event);
}

// ---- suggesting chords ----

void TSEChordCmd::Harmonize() {
    TSEPaneBase& grid = window_.Grid();
    const TSongRange range = grid.SelectedRange();
    const bool whole = range.Empty();
    const int first = whole ? 0 : range.first;
    // last = -1 asks for the whole song; otherwise it is the range's exclusive end.
    const int last = whole ? -1 : range.End();
    QString target = QStringLiteral("ソング全体");
    if (!whole) {
        // Measures are shown from 1. A range over 0-based measures 2 to 3 reads "小節 3～4", and one
        // measure shows a single number.
        const int from = grid.StepToMeasure(first).measure + 1;
        const int to = grid.StepToMeasure(range.End() - 1).measure + 1;
        target = from == to ? QStringLiteral("範囲: 小節 %1").arg(from) : QStringLiteral("範囲: 小節 %1～%2").arg(from).arg(to);
    }
    TFrmHarmonize dialog(target, &window_.MenuParent());
    if (window_.Dialogs().ShowModal(dialog) != TModalResult::Ok) return;
    // What the phrase editors hold goes into the song first: the melody is read from it.
    if (!window_.Session().SettleViews()) return;
    TSong& song = window_.Session().Song();
    // Settling may change the song, so the step is checked against it again afterwards.
    if (first >= song.getStepCount()) return;
    if (!HarmonyHasNotes(song, first, last)) {
        ShowError(whole ? "ソングに音符がないため、コードを付けられません。" : "範囲に音符がないため、コードを付けられません。");
        return;
    }
    std::unique_ptr<TCmdHarmonize> command;
    try {
        // A refusing constructor throws TQvErr; the message is shown and nothing is recorded.
        command = std::make_unique<TCmdHarmonize>(&song, first, last, dialog.Resolution(), dialog.Vocabulary());
    } catch (const TQvErr& error) {
        ShowError(error.Message());
        return;
    }
    Record(std::move(command));
}

std::vector<TChordChoice> TSEChordCmd::SuggestionsAt(const TCommandRecorder& history, int step) {
    for (int i = history.Current(); i >= 0; --i) {
        const TCommand* command = history.CommandAt(i);
        if (const auto* harmonize = dynamic_cast<const TCmdHarmonize*>(command)) {
            // Only the newest harmonize is looked at: a step outside its [First, End) gets
            // nothing, even if an older harmonize covered it.
            if (step < harmonize->First() || step >= harmonize->End()) return {};
            const TChordSuggestion* at = nullptr;
            // Takes the last suggestion at or before the step, stopping at the first one past it.
            // With suggestions at steps 0, 8 and 16, step 10 gets the one at 8.
            for (const TChordSuggestion& s : harmonize->Suggestions()) {
                if (s.step > step) break;
                at = &s;
            }
            return at ? at->choices : std::vector<TChordChoice>{};
        }
        // Picking chords keeps the suggestion; any other edit may have moved what it was for.
        if (!dynamic_cast<const TCmdSetChords*>(command) && !dynamic_cast<const TCmdChdCng*>(command)) return {};
    }
    return {};
}
