#pragma once
// The test-play window: a small modal window that plays a phrase (or a whole song) once through
// the play thread, shows the position every 50 ms and closes itself when play ends. Closing it, by
// "演奏中止", Escape or the close box, stops play at whatever stage it is (building the events,
// the set-up block, playing) and waits for the thread.
#include <QDialog>
#include <atomic>
#include <functional>
#include <memory>

#include "model/Ttimepos.h"

class QLabel;
class QPushButton;
class QTimer;
class TDialogs;
class TMidiOut;
class TPhrase;
class TTrdPlayPhrase;
struct TPlayList;
struct TPlayRequest;
class TSongSession;

// What the window plays and how it shows where play is.
struct TPlaySource {
    // Builds the play list from a start tick; called on the play thread, so whatever it reads must
    // not change while the window lives. `stop` is set when the window closes: a long build gives
    // up then (what it answers is dropped).
    std::function<TPlayList(int startTick, const std::atomic<bool>& stop)> build;
    // The position of a clock tick as measure, beat and tick (all from 0).
    std::function<TTimePos(int tick)> position;
    // Told the clock's tick whenever the position is shown, and -1 once play has stopped
    // (optional).
    std::function<void(int tick)> follow;
};

// Test play of a phrase: its test-play list, positions by its own signature.
TPlaySource PhrasePlaySource(const TPhrase& phrase);
// The session's song as the request asks (its start tick is where the window starts play),
// positions by the song's measures.
TPlaySource SongPlaySource(const TSongSession& session, const TPlayRequest& request);

class TFrmPlayPhrase : public QDialog {
public:
    static constexpr int kClientWidth = 360;
    static constexpr int kClientHeight = 75;
    static constexpr int kTimerInterval = 50;

    // Starts playing `phrase` from `startTick` at once. The phrase must not change while the
    // window lives; the port and the dialogs must outlive it. A failure of the play thread's
    // set-up is reported through `dialogs`.
    TFrmPlayPhrase(TMidiOut& midiOut, TDialogs& dialogs, const TPhrase& phrase, int startTick,
                   QWidget* parent = nullptr);
    // Starts playing what `source` builds from `startTick` at once.
    TFrmPlayPhrase(TMidiOut& midiOut, TDialogs& dialogs, TPlaySource source, int startTick,
                   QWidget* parent = nullptr);
    // Stops and joins the thread if the window was never closed.
    ~TFrmPlayPhrase() override;

    // Shows the position; closes the window once play has ended, first reporting a kept error.
    void Timer1Timer();
    void BtnEndClick();
    // Every way of closing ends here.
    void done(int result) override;

    // The thread, while play runs (null once the window has closed).
    const TTrdPlayPhrase* Thread() const { return thread_.get(); }

    QLabel* LblCaption = nullptr;
    QPushButton* BtnEnd = nullptr;
    QTimer* Timer1 = nullptr;

private:
    void BuildControls();
    void FormCreate();
    void FormClose();
    void ShowPosition();

    TMidiOut& midiOut_;
    TDialogs& dialogs_;
    const TPlaySource source_;
    const int startTick_;
    std::unique_ptr<TTrdPlayPhrase> thread_;
};

// Runs the test-play window modally over `parent` through `dialogs`, playing `phrase` from
// `startTick`; returns once it has closed and play has stopped.
void RunPlayPhrase(QWidget* parent, TMidiOut& midiOut, TDialogs& dialogs, const TPhrase& phrase, int startTick);
// The same for any source.
void RunPlay(QWidget* parent, TMidiOut& midiOut, TDialogs& dialogs, TPlaySource source, int startTick);
// "ソング内で試聴": the song with `phrase` in place of the song's phrase `phraseNumber`, from the
// first span that places it (a library or rhythm phrase) or from `cursorTick`'s beat (a
// sequencer track's); the rest of the song sounds only with `accompaniment`.
void RunPlayInSong(QWidget* parent, TSongSession& session, TDialogs& dialogs, const TPhrase& phrase, int phraseNumber,
                   int cursorTick, bool accompaniment);
