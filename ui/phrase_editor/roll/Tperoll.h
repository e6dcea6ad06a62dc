#pragma once
// The seam between the phrase editor and the two rolls it hosts. The editor lays out the rolls'
// panels and paint boxes, owns a roll once it is attached (the window's AttachPianoRoll,
// AttachCCRoll) and forwards to it what the window receives: layout, scrolling, the wheel, the
// timer, drags that left the paint box, and the Edit menu while the roll's keyboard combo box
// (CmbPianoRoll, CmbCCRoll) is the active control. A roll paints into its own paint box and
// records its edits through TPEOwner::RecordCommand.
#include "ui/common/Tvclkeys.h"

class TPERoll {
public:
    virtual ~TPERoll() = default;

    // Construction and Open: back to the state of a freshly opened phrase.
    virtual void Reset() = 0;
    // The horizontal scroll position in eighth notes (ScbPianoRollH).
    virtual void SetScroll(int eighths) = 0;
    // Redraws the phrase (UpdateView, scrolling).
    virtual void Repaint() = 0;
    // The layout gave the paint box a new size (at least 1 x 1).
    virtual void ResizeBitmap(int width, int height) = 0;
    // Timer1, every 100 milliseconds.
    virtual void TimerStep() = 0;
    // The window's mouse wheel while the pointer is over the roll's panel.
    virtual void Wheel(int delta) = 0;

    // While a roll drags, mouse moves and the release that reach the window instead of the paint
    // box are forwarded in the paint box's coordinates.
    virtual bool IsDragging() const = 0;
    virtual void DragMove(int x, int y, TShiftState shift) = 0;
    virtual void DragRelease(TShiftState shift) = 0;

    // "キーカーソルの拍から(&K)": test play from the key cursor's beat.
    virtual void PlayFromCursor() = 0;
    // The key cursor's tick in the phrase.
    virtual int CursorTick() const = 0;
    // The Edit menu and the popup's cut, copy and paste while the roll is the active control.
    virtual void Cut() = 0;
    virtual void Copy() = 0;
    virtual void Paste() = 0;
    virtual void SelectAll() = 0;
};

class TPECCRollBase : public TPERoll {
public:
    // The control-change kind to show and edit (CmbCCSelect, EDCCID).
    virtual void SetCCKind(int kind) = 0;
};
