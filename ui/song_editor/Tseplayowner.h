#pragma once
// What song play (TSEPlayCmd) needs of the window that holds it, the song editor.
class QWidget;
class TDialogs;
class TSEPaneBase;
class TSongSession;

class TSEPlayOwner {
public:
    virtual TSongSession& Session() = 0;
    virtual TSEPaneBase& Grid() = 0;
    virtual TDialogs& Dialogs() = 0;
    // The window, as the parent of the play window and the file dialog.
    virtual QWidget& PlayParent() = 0;
    // Draws the grid again and moves the scroll bar with it (the play line scrolled the grid).
    virtual void UpdateView() = 0;
    // Repaints the grid's paint box only (the play line moved).
    virtual void RepaintPlayLine() = 0;

protected:
    ~TSEPlayOwner() = default;
};
