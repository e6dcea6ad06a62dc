// The song editor's work commands: loop play's item, phrase list entries dropped on the grid (the
// not-allowed cursor where one does not fit), and the full scene names in the status bar.
#include <QAction>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QStatusBar>

#include "model/Globalvalue.h"
#include "song/Tsong.h"
#include "ui/common/Tdialogs.h"
#include "ui/common/Tscenetext.h"
#include "ui/palettes/Tfrmchordpallet.h"
#include "ui/palettes/Tfrmscalepallet.h"
#include "ui/play/Tfrmplayphrase.h"
#include "ui/song_editor/Tfrmsongeditor.h"
#include "ui/song_editor/Tseplaycmd.h"
#include "ui/song_editor/Tseworkcmd.h"
#include "ui/song_editor/grid/Tsepanebase.h"

// Wires the song editor's loop-play menu item and the grid paint box's drag, drop and mouse-move
// handling. BuildWorkControls creates workCmd_, and ShowSceneName and WorkEvent do nothing until
// it exists. WorkEvent is an event filter on PbxSongEditor. A drag carrying a phrase entry is
// taken on entry, each move asks workCmd_ whether that phrase fits under the pointer, and a drop
// hands the phrase to workCmd_ and redraws. Mouse moves put the scene name under the pointer, or
// at the cursor, in the status bar.
void TFrmSongEditor::BuildWorkControls() {
    workCmd_ = new TSEWorkCmd(*this, *this, this);
    MitTestPlay->addSeparator();
    MitPlayLoop = MitTestPlay->addAction(QStringLiteral("範囲をループ演奏(&R)"));
    MitPlayLoop->setObjectName(QStringLiteral("MitPlayLoop"));
    connect(MitPlayLoop, &QAction::triggered, this, [this] { playCmd_->MitPlayLoopClick(); });
    // Drag events reach the paint box only with drops accepted, and MouseMove arrives without a
    // held button only with tracking on; WorkEvent needs both.
    PbxSongEditor->setAcceptDrops(true);
    PbxSongEditor->setMouseTracking(true);
}

void TFrmSongEditor::PlayInSong(QWidget* parent, const TPhrase& phrase, int phraseNumber, int cursorTick, bool accompaniment) {
    RunPlayInSong(parent, session_, dialogs_, phrase, phraseNumber, cursorTick, accompaniment);
}

// An empty name clears the status bar, so a name from a cell the pointer has left does not stay.
void TFrmSongEditor::ShowSceneName(int kind, int index, int step) {
    if (!StbStatus || !workCmd_) return;
    const std::string name = workCmd_->SceneNameAt(kind, index, step);
    if (name.empty()) {
        StbStatus->clearMessage();
    } else {
        StbStatus->showMessage(QString::fromStdString(name));
    }
}

// Leaves the status bar as it was when the kind is neither chord nor scale, or when that palette
// is closed.
void TFrmSongEditor::ShowPaletteSelection(int kind) {
    if (!StbStatus) return;
    if (kind == kSEKindChord && chordPalette_ && chordPalette_->IsOpen()) {
        StbStatus->showMessage(QString::fromStdString(ChordSceneText(chordPalette_->SelectedChord(), KeyAtCursor(), SpellInKey())));
    } else if (kind == kSEKindScale && scalePalette_ && scalePalette_->IsOpen()) {
        StbStatus->showMessage(QString::fromStdString(ScaleSceneText(scalePalette_->SelectedScale(), SpellInKey())));
    }
}

bool TFrmSongEditor::WorkEvent(QObject* watched, QEvent* event) {
    if (watched != PbxSongEditor || !workCmd_) return false;
    switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto* drag = static_cast<QDragMoveEvent*>(event);
            const QPoint at = drag->position().toPoint();
            // -1 stands for "no phrase entry", both when there is no mime data and when
            // DraggedPhraseNumber finds none; the enter case refuses it.
            const int number = drag->mimeData() ? TSEWorkCmd::DraggedPhraseNumber(*drag->mimeData()) : -1;
            if (event->type() == QEvent::DragEnter) {
                // Entered once with any phrase entry, so that moves over the grid are reported.
                if (number < 0) return false;
                drag->acceptProposedAction();
                return true;
            }
            if (workCmd_->CanDropAt(at.x(), at.y(), number)) {
                drag->acceptProposedAction();
            } else {
                drag->ignore();  // the not-allowed cursor
            }
            // Moves are always consumed here, accepted or not, so the paint box's own handler
            // never sees them.
            return true;
        }
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            const QPoint at = drop->position().toPoint();
            const int number = drop->mimeData() ? TSEWorkCmd::DraggedPhraseNumber(*drop->mimeData()) : -1;
            // Only a drop that DropAt takes redraws the view; a refused one changes nothing.
            if (workCmd_->DropAt(at.x(), at.y(), number)) {
                drop->acceptProposedAction();
                UpdateView();
            } else {
                drop->ignore();
            }
            return true;
        }
        case QEvent::MouseMove: {
            const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
            const TSEHit hit = grid_->HitTest(at.x(), at.y());
            if (hit.result == TSEHitResult::Data) {
                ShowSceneName(hit.kind, hit.index, hit.step);
            } else {
                // Off the data cells (titles, empty space), the status bar shows the name at the
                // grid cursor instead.
                ShowSceneName(grid_->GetCursorKind(), grid_->GetCursorIndex(), grid_->GetCursorStep());
            }
            // Returns false so the paint box still handles the move itself.
            return false;
        }
        default:
            return false;
    }
}
