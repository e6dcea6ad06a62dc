#pragma once
// The song editor: the program's main window and the owner of everything else. It builds the tone
// database, the default rhythm set, the song with its start-up content, the song's history and the
// four phrase editors, and serves the phrase editors (the song, recording song commands, the tone
// dialog, test play, ending the program).
#include <QMainWindow>
#include <array>
#include <memory>

#include "model/Trhythmtone.h"
#include "model/Tsubject.h"
#include "song/Tcommand.h"
#include "ui/phrase_editor/Tpeowner.h"

class QStatusBar;
class QTimer;
class TDialogs;
class TFrmPhraseEditor;
class TFrmStartup;
class TMidiOut;
class TSong;
class TSynthes;

class TFrmSongEditor : public QMainWindow, public TObserverForm, public TPhraseEditorOwner {
    Q_OBJECT

public:
    static constexpr int kClientWidth = 648;
    static constexpr int kClientHeight = 396;
    static constexpr int kPhraseEditorCount = 4;

    struct Options {
        // Where the tone lists are read from (the Tones folder beside the program).
        std::string tonesFolder;
        // How long the splash stays up after everything is built.
        int startupWaitMs = 3000;
        // Whether to show the splash window at all (the screenshot tool and tests leave it out).
        bool showSplash = true;
    };

    // Builds everything in start-up order and shows the first phrase editor. `midiOut` is the
    // program's port, opened (or not) before any window; `dialogs` answers every question.
    TFrmSongEditor(TMidiOut& midiOut, TDialogs& dialogs, const Options& options);
    ~TFrmSongEditor() override;

    TSong& GetSong() { return *song_; }
    TCommandRecorder& Recorder() { return recorder_; }
    TSynthes& ToneDatabase() { return *synthes_; }
    TFrmPhraseEditor& PhraseEditor(int index) { return *phraseEditors_.at(index); }
    TFrmStartup* Splash() const { return splash_; }

    void UpdateView() override;

    // TPhraseEditorOwner
    TSong& Song() override { return *song_; }
    void RecordSongCommand(std::unique_ptr<TCommand> command) override;
    const TToneLookup& ToneLookup() override;
    const TRhythmSet& DefaultRhythmSet() override { return rhythmSet_; }
    TMidiOut& MidiOut() override { return midiOut_; }
    TDialogs& Dialogs() override { return dialogs_; }
    bool SelectTone(QWidget* parent, TToneChoice& tone) override;
    void TestPlay(QWidget* parent, TPhrase& phrase, int startTick) override;
    void CloseProgram() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void LoadRhythmSet(const std::string& tonesFolder);

    TMidiOut& midiOut_;
    TDialogs& dialogs_;
    TFrmStartup* splash_ = nullptr;  // owned by the application, as the splash outlives nothing
    std::unique_ptr<TSynthes> synthes_;
    TRhythmSet rhythmSet_;
    std::unique_ptr<TSong> song_;
    TCommandRecorder recorder_;
    std::array<std::unique_ptr<TFrmPhraseEditor>, kPhraseEditorCount> phraseEditors_;
    QStatusBar* StbStatus = nullptr;
    bool closing_ = false;
};
