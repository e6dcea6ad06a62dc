#pragma once
// What song play and SMF export (TSEPlayCmd) need of the window that holds them, the song editor.
class QWidget;
class TDialogs;
class TMidiOut;
class TSEPaneBase;
class TSong;

class TSEPlayOwner {
public:
    virtual TSong& GetSong() = 0;
    virtual TSEPaneBase& Grid() = 0;
    virtual TDialogs& Dialogs() = 0;
    virtual TMidiOut& MidiOut() = 0;
    // The window, as the parent of the play window and the file dialog.
    virtual QWidget& PlayParent() = 0;
    // Draws the grid again and moves the scroll bar with it (the play line scrolled the grid).
    virtual void UpdateView() = 0;
    // Repaints the grid's paint box only (the play line moved).
    virtual void RepaintPlayLine() = 0;

protected:
    ~TSEPlayOwner() = default;
};
