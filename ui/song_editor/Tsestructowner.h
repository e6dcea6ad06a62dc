#pragma once
// What the edits of the song's shape from the grid (TSEStructMenu) need of the window that holds
// them, the song editor: the song and its history, the grid and its paint box, the questions, and
// the phrase editors that may be open on sequencer tracks.
class QWidget;
class TCommandRecorder;
class TDialogs;
class TFrmPhraseEditor;
class TSEPaneBase;
class TSong;

class TSEStructOwner {
public:
    virtual TSong& GetSong() = 0;
    virtual TCommandRecorder& Recorder() = 0;
    virtual TSEPaneBase& Grid() = 0;
    virtual TDialogs& Dialogs() = 0;
    // The window, as the parent of the popup menus.
    virtual QWidget& MenuParent() = 0;
    // The grid's paint box: popups open over it, the text row's editor lives in it.
    virtual QWidget& GridPaintBox() = 0;
    // Gives the keyboard back to the grid (its key proxy).
    virtual void FocusGrid() = 0;
    virtual void RepaintGrid() = 0;
    virtual int PhraseEditorCount() const = 0;
    virtual TFrmPhraseEditor& PhraseEditor(int index) = 0;

protected:
    ~TSEStructOwner() = default;
};
