#pragma once
// Working on the song from the grid beyond its shape: the tempo row (asking for a tempo, removing
// a change), the tracks' mute and solo boxes and keys, phrase list entries dropped on a track, the
// scene blocks' popup, and the full name of the scene under the mouse or the cursor for the status
// bar. Every change is a song command recorded through the window.
#include <QObject>
#include <QPoint>
#include <string>

#include "song/Tcmdlisten.h"
#include "ui/common/Tvclkeys.h"

class QMenu;
class QMimeData;
class TSEGridOwner;
class TSEStructOwner;
class TSong;

// The drag format of a phrase list entry: its phrase number in decimal.
inline constexpr const char* kSEPhraseNumberMime = "application/x-quintavard-phrase-number";

class TSEWorkCmd : public QObject {
public:
    TSEWorkCmd(TSEStructOwner& window, TSEGridOwner& recorder, QObject* parent = nullptr);
    ~TSEWorkCmd() override;

    // Keys on the grid: M and S on a track row, Enter, Delete and Backspace on the tempo row.
    // Answers whether the key was used.
    bool KeyDown(TVclKey key, TShiftState shift);
    // A click that the grid has already turned into a cursor move: on a track's "M" or "S" box it
    // turns that switch. Answers whether it did.
    bool ClickAt(int x, int y);
    // A double click on the tempo row asks for the tempo there.
    bool DoubleClickAt(int x, int y);
    // A right click on a scene block: the popup with "削除(&D)" for the scene that starts the block.
    bool ContextMenuAt(int x, int y, const QPoint& globalPos);

    // The phrase number a drag carries, or -1.
    static int DraggedPhraseNumber(const QMimeData& data);
    // Whether the phrase fits the row under (x, y): a library phrase on an arranger track, a rhythm
    // phrase on a rhythm track, on a step of the song.
    bool CanDropAt(int x, int y, int phraseNumber) const;
    // Places the phrase at the step under (x, y) as typing its number there does. Answers whether
    // it fitted.
    bool DropAt(int x, int y, int phraseNumber);

    // Asks for the tempo at the cursor's step ("テンポ(30～280):") and sets it.
    void EditTempoAtCursor();
    // Removes the tempo change at the cursor's step, when there is one.
    void RemoveTempoAtCursor();
    // Turns the switch of the cursor's track.
    void ToggleAtCursor(TCmdTrkListen::Switch which);
    // Removes the arranger or rhythm scene at a step of a track row (kind, index).
    void RemoveScene(int kind, int index, int step);

    // The full text of the scene that a step of a row shows (scale, chord, arranger or rhythm
    // scene in force there, the text of the text row); empty for other rows and empty steps.
    std::string SceneNameAt(int kind, int index, int step) const;

    // The popup that ContextMenuAt showed last (for tests).
    QMenu* Popup() const { return popup_; }

private:
    TSong& Song() const;
    void Record(std::unique_ptr<class TCommand> command);

    TSEStructOwner& window_;
    TSEGridOwner& recorder_;
    QMenu* popup_ = nullptr;
};
