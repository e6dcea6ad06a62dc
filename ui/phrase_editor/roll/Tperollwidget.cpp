/*
 * Implements the plumbing that the piano roll and the control-change roll share. The constructor
 * attaches a TRollEvents filter to the paint box and the keyboard combo box. The toolkit handlers
 * it calls store the mouse position where needed and then forward to the roll's virtual handlers.
 * Commands reach the editor through RecordOrShow, and any resize of the bitmap repaints it through
 * the roll's PaintShown.
 */
#include "ui/phrase_editor/roll/Tperollwidget.h"

#include <QMenu>
#include <QWidget>
#include <algorithm>

#include "model/Tqverr.h"
#include "song/Tcommand.h"
#include "ui/common/Tdialogs.h"
#include "ui/phrase_editor/Tpeowner.h"

template <class Interface>
TRollCommon<Interface>::TRollCommon(TPEOwner& editor, const TPERollControls& controls, const char* name)
    : editor_(editor),
      popupItems_(controls.popupItems),
      paintBox_(*controls.paintBox),
      keyControl_(*controls.keyControl),
      bitmap_(1, 1, QImage::Format_RGB32),
      popup_(*controls.popup) {
    setObjectName(name);
    // A paint event that arrives before the first layout shows white instead of uninitialized
    // pixels.
    bitmap_.fill(Qt::white);
    // The cast is needed because TRollInput is a private base; the filter is created last, after
    // the bitmap and the widgets it uses.
    events_ = std::make_unique<TRollEvents>(paintBox_, keyControl_, static_cast<TRollInput&>(*this));
}

template <class Interface>
TRollCommon<Interface>::~TRollCommon() = default;

template <class Interface>
void TRollCommon<Interface>::ResizeBitmap(int width, int height) {
    // Sizes are clamped to at least 1 x 1, so a collapsed layout still leaves a valid image.
    width = std::max(1, width);
    height = std::max(1, height);
    // An unchanged size returns without reallocating the bitmap or repainting.
    if (bitmap_.width() == width && bitmap_.height() == height) return;
    bitmap_ = QImage(width, height, QImage::Format_RGB32);
    PaintShown();
}

template <class Interface>
void TRollCommon<Interface>::PlayFromCursor() {
    // The start is rounded down to a multiple of 48 ticks; a cursor at tick 100 plays from 96.
    editor_.Owner().TestPlay(&editor_.Window(), Phrase(), cursorTick_ - cursorTick_ % 48);
}

template <class Interface>
void TRollCommon<Interface>::Exit() {
    SetRollStatus(editor_, 0, "ｷｰｶｰｿﾙ/");
    PaintShown();
}

template <class Interface>
TPhrase& TRollCommon<Interface>::Phrase() {
    return editor_.Phrase();
}

template <class Interface>
bool TRollCommon<Interface>::ShiftDuringDrag(TShiftState shift) {
    // Returns false when no drag is running, so the caller handles the keys as usual.
    if (!this->IsDragging()) return false;
    shift_ = shift;
    ReapplyDrag();
    UpdateMouseStatus();
    return true;
}

template <class Interface>
void TRollCommon<Interface>::RecordOrShow(const std::function<std::unique_ptr<TCommand>()>& make) {
    try {
        // make() runs inside the try block, so a TQvErr thrown while the command is being built is
        // shown too.
        editor_.RecordCommand(make());
    } catch (const TQvErr& error) {
        editor_.Dialogs().MessageBox(error.Message(), "エラー");
    }
}

template <class Interface>
void TRollCommon<Interface>::RollDblClick(int x, int y) {
    // The toolkit's double click has no position of its own: it happens where the mouse last was.
    mouseX_ = x;
    mouseY_ = y;
    DblClick();
}

template <class Interface>
void TRollCommon<Interface>::RollContextMenu(int x, int y) {
    mouseX_ = x;
    mouseY_ = y;
    // The position is stored as the last mouse position, and the menu opens at that point mapped
    // to screen coordinates.
    popup_.popup(paintBox_.mapToGlobal(QPoint(x, y)));
}

// These explicit instantiations match the extern template declarations in the header; no other
// interface is instantiated.
template class TRollCommon<TPERoll>;
template class TRollCommon<TPECCRollBase>;
