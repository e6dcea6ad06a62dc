// The song grid in the song editor: its paint box and bitmap, the keyboard proxy and its key
// table, the mouse, the scroll bars and the wheel, the blink timer, and what the grid and the
// palettes ask of the window.
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTimer>
#include <QWheelEvent>
#include <algorithm>
#include <functional>

#include "model/Tqverr.h"
#include "song/Tcommand.h"
#include "song/Tsong.h"
#include "ui/common/Tvclkeys.h"
#include "ui/palettes/Tfrm12key.h"
#include "ui/palettes/Tfrmchordpallet.h"
#include "ui/palettes/Tfrmscalepallet.h"
#include "ui/song_editor/Tfrmsongeditor.h"
#include "ui/song_editor/Tsechordcmd.h"
#include "ui/song_editor/grid/Tsepanebase.h"
#include "ui/song_editor/Tsestructmenu.h"
#include "ui/song_editor/Tseplaycmd.h"
#include "ui/song_editor/Tseworkcmd.h"

namespace {

// The grid's paint box: its paint event is the window's handler.
class TSongPaintBox : public QWidget {
public:
    TSongPaintBox(QWidget* parent, std::function<void()> onPaint) : QWidget(parent), onPaint_(std::move(onPaint)) {}

protected:
    // The window's handler opens its own QPainter on the paint box, which Qt allows only while a
    // paint event runs, so the handler must be reached through this override and not called
    // directly.
    void paintEvent(QPaintEvent*) override { onPaint_(); }

private:
    std::function<void()> onPaint_;
};

// Accepts the main-row digits '0' to '9' and the ten numeric-keypad keys starting at VK_NUMPAD0.
bool IsDigitKey(TVclKey key) { return (key >= '0' && key <= '9') || (key >= VK_NUMPAD0 && key <= VK_NUMPAD0 + 9); }
// Meant only for keys that pass IsDigitKey: a keypad key counts from VK_NUMPAD0 (VK_NUMPAD0 + 7
// gives 7) and a main-row key from '0' ('3' gives 3).
int DigitOf(TVclKey key) { return key >= VK_NUMPAD0 ? key - VK_NUMPAD0 : key - '0'; }

}  // namespace

void TFrmSongEditor::BuildGridControls() {
    PnlSongEditor = new QWidget(Client);
    PnlSongEditor->setObjectName(QStringLiteral("PnlSongEditor"));
    PbxSongEditor = new TSongPaintBox(PnlSongEditor, [this] { PbxSongEditorPaint(); });
    PbxSongEditor->setObjectName(QStringLiteral("PbxSongEditor"));
    // With this attribute Qt does not fill the background before a paint event, so the paint
    // handler must draw the frame and the bitmap itself each time.
    PbxSongEditor->setAttribute(Qt::WA_OpaquePaintEvent);
}

// ---- painting ----

void TFrmSongEditor::PbxSongEditorPaint() {
    QPainter painter(PbxSongEditor);
    painter.setPen(Qt::black);
    // Shrinking the rect by one pixel keeps the one-pixel black frame inside the box, and the
    // bitmap goes just inside that frame.
    painter.drawRect(PbxSongEditor->rect().adjusted(0, 0, -1, -1));
    // With no grid or no bitmap yet, only the frame is drawn.
    if (!grid_ || bitmap_.isNull()) return;
    // A caret blink copies only its rectangle; everything else draws the grid again first.
    if (gridDirty_) {
        // gridDirty_ is set only by RepaintGrid; RepaintPlayLine and RepaintGridRect leave it
        // false, so their paints copy the cached bitmap without rebuilding it.
        grid_->BuildLines();
        grid_->Draw(bitmap_);
        gridDirty_ = false;
    }
    // The offset of (1, 1) matches the frame drawn above.
    painter.drawImage(1, 1, bitmap_);
    // The play line is painted over the copied bitmap and never into it, so moving it needs only
    // an update and not a rebuild of the grid.
    if (playCmd_) playCmd_->PaintPlayLine(painter);
}

void TFrmSongEditor::RepaintGrid() {
    // Several calls before the next paint cost only one rebuild, because Qt merges pending updates
    // and the flag is cleared only when the paint runs.
    gridDirty_ = true;
    if (PbxSongEditor) PbxSongEditor->update();
}

void TFrmSongEditor::RepaintPlayLine() {
    if (PbxSongEditor) PbxSongEditor->update();
}

QWidget& TFrmSongEditor::GridPaintBox() { return *PbxSongEditor; }

// The combo box is the grid's keyboard proxy: GridEvent turns its key presses into the grid's key
// handling.
void TFrmSongEditor::FocusGrid() { CmbSongEditor->setFocus(Qt::OtherFocusReason); }

void TFrmSongEditor::RepaintGridRect(int left, int top, int right, int bottom) {
    // Right and bottom are the exclusive edges, so left 10 and right 30 give a width of 20.
    PbxSongEditor->update(QRect(left, top, right - left, bottom - top));
}

void TFrmSongEditor::RepaintPalettes() {
    if (scalePalette_) scalePalette_->Repaint();
    if (chordPalette_) chordPalette_->Repaint();
}

void TFrmSongEditor::RepaintTwelveKey() {
    if (twelveKey_) twelveKey_->Repaint();
}

// Each flag chooses whether that palette moves to the location under the grid's cursor.
void TFrmSongEditor::SyncPalettes(bool scale, bool chord) {
    if (scale && scalePalette_) scalePalette_->syncToLocation();
    if (chord && chordPalette_) chordPalette_->syncToLocation();
}

// ---- grid owner ----

bool TFrmSongEditor::GridHasFocus() const { return CmbSongEditor->hasFocus(); }

void TFrmSongEditor::ActivateScalePaletteKeyIn() {
    if (scalePalette_) scalePalette_->CmbKeyIn->setFocus(Qt::OtherFocusReason);
}

void TFrmSongEditor::ActivateChordPaletteKeyIn() {
    if (chordPalette_) chordPalette_->CmbKeyIn->setFocus(Qt::OtherFocusReason);
}

void TFrmSongEditor::OpenPhraseAtStep(int phraseNumber, int step) { OpenPhraseEditor(phraseNumber, step); }

// ---- palette owner ----

int TFrmSongEditor::GetCursorStep() const { return grid_ ? grid_->GetCursorStep() : 0; }

void TFrmSongEditor::SetCursorRow(int kind) {
    if (!grid_) return;
    grid_->SetCursorRow(kind);
    RepaintGrid();
}

// Keys the palettes pass on go through the grid's own key table, so they act as if typed in the
// grid.
void TFrmSongEditor::PalletKeyDown(TVclKey& key, TShiftState shift) { CmbSongEditorKeyDown(key, shift); }

void TFrmSongEditor::CursorLeftFromPalette() {
    if (!grid_) return;
    // Moving the cursor changes the location, so both palettes are synced before the grid
    // repaints.
    grid_->CursorLeft();
    SyncPalettes(true, true);
    RepaintGrid();
}

void TFrmSongEditor::CursorRightFromPalette() {
    if (!grid_) return;
    grid_->CursorRight();
    SyncPalettes(true, true);
    RepaintGrid();
}

void TFrmSongEditor::SetScaleFromPalette() {
    if (!scalePalette_) return;
    // A palette may make no command; nothing is then recorded, but the palette is repainted either
    // way.
    if (std::unique_ptr<TCommand> command = scalePalette_->MakeSetCommand(GetCursorStep())) RecordOrShow(std::move(command));
    scalePalette_->Repaint();
}

void TFrmSongEditor::SetChordFromPalette() {
    if (!chordPalette_) return;
    if (std::unique_ptr<TCommand> command = chordPalette_->MakeSetCommand(GetCursorStep())) RecordOrShow(std::move(command));
    chordPalette_->Repaint();
}

void TFrmSongEditor::RemoveScaleScene() {
    // A step with no scale scene returns at once, so no remove command is made for it.
    if (!scalePalette_ || !session_.Song().getScaleProgress().getSceneAt(GetCursorStep())) return;
    if (std::unique_ptr<TCommand> command = scalePalette_->MakeRemoveCommand(GetCursorStep())) RecordOrShow(std::move(command));
    scalePalette_->Repaint();
}

void TFrmSongEditor::RemoveChordScene() {
    if (!chordPalette_ || !session_.Song().getChordProgress().getSceneAt(GetCursorStep())) return;
    if (std::unique_ptr<TCommand> command = chordPalette_->MakeRemoveCommand(GetCursorStep())) RecordOrShow(std::move(command));
    chordPalette_->Repaint();
}

// Without the twelve-key palette the mask is 0, meaning no keys.
uint16_t TFrmSongEditor::TwelveKeyMask() const { return twelveKey_ ? twelveKey_->KeyMask() : 0; }

// ---- keyboard ----

void TFrmSongEditor::CmbSongEditorKeyDown(TVclKey& key, TShiftState shift) {
    if (!grid_) return;
    // Range keys go first, then the work command, then the structure menu; whichever takes the key
    // notifies the song and clears it, so nothing later acts on it.
    if (RangeKeyDown(key, shift)) {
        session_.Song().Notify();
        key = 0;
        return;
    }
    if ((workCmd_ && workCmd_->KeyDown(key, shift)) || (structMenu_ && structMenu_->KeyDown(key, shift))) {
        session_.Song().Notify();
        key = 0;
        return;
    }
    const int kind = grid_->GetCursorKind();
    // plain means no Shift, Ctrl or Alt; plain arrows move the cursor on every row, palette rows
    // included.
    const bool plain = !shift.Contains(ssShift) && !shift.Contains(ssCtrl) && !shift.Contains(ssAlt);
    // Only the scale row and the chord row have a palette; on other rows plain keys edit the
    // grid's digits.
    TFrmPalletBase* palette = kind == kSEKindScale ? static_cast<TFrmPalletBase*>(scalePalette_.get())
                            : kind == kSEKindChord ? static_cast<TFrmPalletBase*>(chordPalette_.get())
                                                   : nullptr;
    const bool arrow = key == VK_LEFT || key == VK_RIGHT || key == VK_UP || key == VK_DOWN;

    if (plain && arrow) {
        switch (key) {
            case VK_LEFT: grid_->CursorLeft(); break;
            case VK_RIGHT: grid_->CursorRight(); break;
            case VK_UP: grid_->CursorUp(); break;
            default: grid_->CursorDown(); break;
        }
        // Left and Right move the location the palettes show: the row's palette, or both.
        if (key == VK_LEFT || key == VK_RIGHT) SyncPalettes(kind != kSEKindChord, kind != kSEKindScale);
    } else if (palette) {
        // Enter, Space and Delete with any of Shift and Ctrl; Ctrl with the arrows.
        if (!shift.Contains(ssAlt)) palette->OwnerKeyDown(key, shift);
        // Ctrl with an arrow on a palette row returns early, skipping the status bar's scene name;
        // Shift+Left on the scale row instead reaches the palette and falls through to it.
        if (shift.Contains(ssCtrl) && arrow) {
            ShowPaletteSelection(kind);
            session_.Song().Notify();
            key = 0;
            return;
        }
    } else if (plain) {
        if (key == VK_RETURN) {
            grid_->CommitDigits();
        } else if (key == VK_DELETE) {
            grid_->DeleteAtCursor();
        } else if (key == VK_BACK) {
            grid_->BackspaceAtCursor();
        } else if (IsDigitKey(key)) {
            grid_->TypeDigit(DigitOf(key));
        }
    }
    // Every path that gets here refreshes the scene name, notifies the song and sets key to 0, so
    // the caller always sees the key as consumed.
    ShowSceneName(grid_->GetCursorKind(), grid_->GetCursorIndex(), grid_->GetCursorStep());
    session_.Song().Notify();
    key = 0;
}

// ---- mouse, scroll bars, wheel, timer ----

void TFrmSongEditor::PbxSongEditorMouseDown(int x, int y) {
    // The grid places the cursor first and the work command then sees the same point; the palettes
    // then follow the new cursor.
    grid_->ClickAt(x, y);
    if (workCmd_) workCmd_->ClickAt(x, y);
    SyncPalettes(true, true);
    UpdateView();
}

void TFrmSongEditor::PbxSongEditorDblClick(int x, int y) {
    // A double click goes to the work command, then the structure menu, and reaches the grid only
    // when neither takes it.
    if (workCmd_ && workCmd_->DoubleClickAt(x, y)) return;
    if (structMenu_ && structMenu_->DoubleClickAt(x, y)) return;
    grid_->DoubleClickAt(x, y);
}

void TFrmSongEditor::ScbHBarChange(int position) {
    // The bar counts measures, and MeasureToStep with 0 gives the first step of that measure.
    grid_->SetFirstStep(grid_->MeasureToStep(position, 0));
    RepaintGrid();
}

void TFrmSongEditor::ScbVBarChange(int position) {
    grid_->SetFirstLine(position);
    RepaintGrid();
}

void TFrmSongEditor::FormMouseWheel(int delta) {
    if (!grid_ || delta == 0) return;
    // Each wheel event moves one measure whatever its size; a negative delta goes forward, so 3
    // with delta -120 becomes 4, kept within 0 to the song's measure count.
    wheelMeasure_ += delta < 0 ? 1 : -1;
    wheelMeasure_ = std::clamp(wheelMeasure_, 0, session_.Song().getMeasureCount());
    grid_->SetFirstStep(grid_->MeasureToStep(wheelMeasure_, 0));
    RepaintGrid();
    // Blocking the bar's signals keeps setValue from running ScbHBarChange, which would set the
    // first step and repaint a second time.
    const QSignalBlocker block(ScbHBar);
    ScbHBar->setValue(wheelMeasure_);
}

void TFrmSongEditor::Timer1Timer() {
    // The blink draws straight into the bitmap, not through gridDirty_, so it does not rebuild the
    // grid.
    if (grid_ && !bitmap_.isNull()) grid_->BlinkTick(bitmap_);
}

// As an event filter, returning true stops the event from reaching the watched widget.
bool TFrmSongEditor::GridEvent(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::KeyPress:
            if (watched == CmbSongEditor) {
                auto& keyEvent = static_cast<QKeyEvent&>(*event);
                // Tab still moves the focus out of the grid.
                if (keyEvent.key() == Qt::Key_Tab || keyEvent.key() == Qt::Key_Backtab) return false;
                // The chord command sees the raw Qt key event first, for typing on the chord row;
                // a key it takes never reaches the grid's key table.
                if (chordCmd_ && chordCmd_->KeyPress(keyEvent)) return true;
                TVclKey key = VclKey(keyEvent);
                CmbSongEditorKeyDown(key, VclShift(keyEvent));
                return true;
            }
            return false;
        case QEvent::MouseButtonPress:
            if (watched == PbxSongEditor) {
                const auto* mouse = static_cast<QMouseEvent*>(event);
                const QPoint at = mouse->position().toPoint();
                // The measure row's menu decides what a right click keeps (a range made before it).
                if (!(mouse->button() == Qt::RightButton && structMenu_ && structMenu_->RightPressKeepsRange(at.x(), at.y())))
                    PbxSongEditorMouseDown(at.x(), at.y());
                // The focus moves to the proxy after a click so that later keys go to the grid.
                CmbSongEditor->setFocus(Qt::MouseFocusReason);
                return true;
            }
            return false;
        case QEvent::MouseMove:
            // A drag with the left button makes a range from the cell where it began.
            if (watched == PbxSongEditor && (static_cast<QMouseEvent*>(event)->buttons() & Qt::LeftButton)) {
                const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
                // Moves without the left button are left to the widget.
                grid_->DragRangeTo(at.x(), at.y());
                return true;
            }
            return false;
        case QEvent::MouseButtonDblClick:
            if (watched == PbxSongEditor) {
                const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
                PbxSongEditorDblClick(at.x(), at.y());
                return true;
            }
            return false;
        case QEvent::ContextMenu:
            if (watched == PbxSongEditor && structMenu_) {
                auto* menuEvent = static_cast<QContextMenuEvent*>(event);
                // The work command gets the first chance at the menu; the structure menu decides
                // otherwise, and with no structure menu Qt's own handling runs.
                if (workCmd_ && workCmd_->ContextMenuAt(menuEvent->pos().x(), menuEvent->pos().y(), menuEvent->globalPos()))
                    return true;
                return structMenu_->ContextMenuAt(menuEvent->pos().x(), menuEvent->pos().y(), menuEvent->globalPos());
            }
            return false;
        case QEvent::Wheel:
            // Wheel events from any widget whose top-level window is this editor scroll the grid
            // by measures, and returning true keeps the scroll bars from scrolling themselves.
            if (watched->isWidgetType() && static_cast<QWidget*>(watched)->window() == this) {
                FormMouseWheel(static_cast<QWheelEvent*>(event)->angleDelta().y());
                return true;
            }
            return false;
        default:
            return false;
    }
}
