#pragma once
// What the edits of the song's shape from the grid (TSEStructMenu) need of the window that holds
// them, the song editor: the session (the song, its history, the phrase editors as its views), the
// grid and its paint box, and the questions.
class QWidget;
class TDialogs;
class TSEPaneBase;
class TSongSession;

class TSEStructOwner {
public:
    virtual TSongSession& Session() = 0;
    virtual TSEPaneBase& Grid() = 0;
    virtual TDialogs& Dialogs() = 0;
    // The window, as the parent of the popup menus.
    virtual QWidget& MenuParent() = 0;
    // The grid's paint box: popups open over it, the text row's editor lives in it.
    virtual QWidget& GridPaintBox() = 0;
    // Gives the keyboard back to the grid (its key proxy).
    virtual void FocusGrid() = 0;
    virtual void RepaintGrid() = 0;

protected:
    ~TSEStructOwner() = default;
};
