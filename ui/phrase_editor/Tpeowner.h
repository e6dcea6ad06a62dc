#pragma once
// What a phrase editor needs of the window that owns it, the song editor. The song editor
// implements this; tests implement it with a song, a history and a scripted dialog seam.
#include <cstdint>
#include <memory>
#include <string>

class QWidget;
class TCommand;
class TDialogs;
class TMidiOut;
class TPhrase;
class TRhythmSet;
class TSong;
class TToneLookup;

// The tone a phrase names. The tone dialog starts from these values and may change all four.
struct TToneChoice {
    std::string toneName;
    int8_t programNumber = 0;
    uint8_t bankLSB = 0;
    uint8_t bankMSB = 0;
};

class TPhraseEditorOwner {
public:
    virtual TSong& Song() = 0;
    // Executes a song command and records it in the song's history. A TQvErr from the command's
    // Execute passes to the caller with nothing recorded.
    virtual void RecordSongCommand(std::unique_ptr<TCommand> command) = 0;
    // Names a phrase's tone when a phrase file is read.
    virtual const TToneLookup& ToneLookup() = 0;
    // The sixteen rhythm tones a new rhythm phrase starts with (Init.QVRhySet).
    virtual const TRhythmSet& DefaultRhythmSet() = 0;
    // The program's one MIDI port (it may be closed).
    virtual TMidiOut& MidiOut() = 0;
    virtual TDialogs& Dialogs() = 0;
    // The tone selection dialog, modal over `parent`. Answers true when it closed with OK; `tone`
    // then holds the choice. Whatever the answer, the port may have auditioned other tones.
    virtual bool SelectTone(QWidget* parent, TToneChoice& tone) = 0;
    // The test-play window, modal over `parent`, playing `phrase` from `startTick`.
    virtual void TestPlay(QWidget* parent, TPhrase& phrase, int startTick) = 0;
    // A phrase editor was closed by its close box: the owner closes, which ends the program.
    virtual void CloseProgram() = 0;
    // Shows the song editor window and brings it to the front.
    virtual void ShowSongEditor() = 0;

protected:
    ~TPhraseEditorOwner() = default;
};
