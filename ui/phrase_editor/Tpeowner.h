#pragma once
// The owners a phrase editor and its parts see:
//   TPhraseEditorOwner  what a phrase editor needs of the window that owns it, the song editor: the
//                       session, the questions and the modal windows it opens. The song editor
//                       implements it; tests implement it with a session and scripted dialogs.
//   TPEOwner            what the parts of a phrase editor (the rolls, the property pane, the Edit
//                       menu, the file commands) need of the phrase editor window. The window hands
//                       them a TPEWindowOwner (Tpewindowowner.h) over its state and controls; a part
//                       reaches the window through nothing else, so that it is read, built and
//                       tested without the window.
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "play/Tsynthes.h"

class QAction;
class QMenu;
class QScrollBar;
class QString;
class QWidget;
class TCommand;
class TCommandRecorder;
class TDialogs;
class TMidiOut;
class TCCTrack;
class TPECCRollBase;
class TPERoll;
class TPhrase;
class TSong;
class TSongSession;

class TPhraseEditorOwner {
public:
    // The song session: the song, its history (song commands are recorded there), the tone
    // look-up, the default rhythm set and the program's MIDI port.
    virtual TSongSession& Session() = 0;
    virtual TDialogs& Dialogs() = 0;
    // The tone selection dialog, modal over `parent`. Answers true when it closed with OK; `tone`
    // then holds the choice. Whatever the answer, the port may have auditioned other tones.
    virtual bool SelectTone(QWidget* parent, TToneChoice& tone) = 0;
    // The test-play window, modal over `parent`, playing `phrase` from `startTick`.
    virtual void TestPlay(QWidget* parent, TPhrase& phrase, int startTick) = 0;
    // "ソング内で試聴(&C)": the test-play window playing the song with `phrase` in place of the
    // song's phrase `phraseNumber`, from the first span that places it (a library or rhythm
    // phrase) or from `cursorTick`'s beat (a sequencer track's), the rest of the song sounding
    // only with `accompaniment`.
    virtual void PlayInSong(QWidget* parent, const TPhrase& phrase, int phraseNumber, int cursorTick, bool accompaniment) = 0;
    // A phrase editor was closed by its close box: with the song editor off screen the owner
    // closes, which ends the program; with it on screen only that phrase editor has closed.
    virtual void CloseProgram() = 0;
    // Shows the song editor window and brings it to the front.
    virtual void ShowSongEditor() = 0;

protected:
    ~TPhraseEditorOwner() = default;
};

// The controls a roll takes over from the window: the paint box it paints into, the out-of-sight
// combo box that is its keyboard focus, and its popup menu with the popup's items in menu order
// (プロパティ, この拍から演奏, 切り取り, コピー, 貼り付け, 削除, 新規).
struct TPERollControls {
    QWidget* paintBox = nullptr;
    QWidget* keyControl = nullptr;
    QMenu* popup = nullptr;
    std::array<QAction*, 7> popupItems{};
};

class TPEOwner {
public:
    // The working phrase, its song phrase number and the song.
    virtual TPhrase& Phrase() = 0;
    virtual int PhraseNumber() const = 0;
    virtual TSong& Song() = 0;
    // The song editor's services (MIDI port, test play, tone dialog, tone look-up).
    virtual TPhraseEditorOwner& Owner() = 0;
    virtual TDialogs& Dialogs() = 0;
    // The window, as the parent of the modal windows a part opens.
    virtual QWidget& Window() = 0;

    // Records a phrase command in the editor's history; a TQvErr from its Execute passes, with
    // nothing recorded.
    virtual void RecordCommand(std::unique_ptr<TCommand> command) = 0;
    // The editor's history (the Edit menu's Undo and Redo).
    virtual TCommandRecorder& History() = 0;
    // The rolls the window hosts; null while none is attached.
    virtual TPERoll* PianoRoll() const = 0;
    virtual TPECCRollBase* CCRoll() const = 0;
    // Re-reads everything the window shows from the working phrase (Escape, a refused change).
    virtual void UpdateView() = 0;
    // Sends the phrase's bank select and program change when the port is open.
    virtual void SendPhraseTone() = 0;
    // The control-change property dialog over `track`, a copy of the roll's track of `kind`;
    // true when it closed with OK.
    virtual bool RunCCProperties(int kind, TCCTrack& track) = 0;

    // The control that has the keyboard focus in the window; may be null.
    virtual QWidget* ActiveControl() const = 0;
    virtual void SetActiveControl(QWidget* control) = 0;
    // Status panel 0 (key cursor) or 1 (mouse).
    virtual void SetStatusText(int panel, const QString& text) = 0;
    // 0 to 9 for the digit keys and the keypad digits; -1 otherwise.
    virtual int KeyToDigit(int key) const = 0;

    // The horizontal scroll position in eighth notes (ScbPianoRollH), which scrolls both rolls,
    // and its largest value.
    virtual void SetHorizontalScroll(int eighths) = 0;
    virtual int HorizontalScrollMax() const = 0;
    // The piano roll's vertical scroll bar (ScbPianoRollV).
    virtual QScrollBar& PianoRollVScroll() = 0;
    virtual TPERollControls PianoRollControls() = 0;
    virtual TPERollControls CCRollControls() = 0;

protected:
    ~TPEOwner() = default;
};
