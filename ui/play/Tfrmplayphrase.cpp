/*
 * Runs a modal test-play window around a play thread. A TPlaySource supplies three callbacks: the
 * build of the play list, the mapping from tick to position, and an optional follower. Phrase and
 * song play differ only in those callbacks. The constructor sets the port's tick, starts the
 * thread and starts a 50 ms timer; each timer tick shows the port's position and, once the thread
 * has stopped, reports any kept error and closes. Every close passes through done and FormClose,
 * which stop the thread if it still plays, destroy it and tell the follower -1.
 */
#include "ui/play/Tfrmplayphrase.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <algorithm>

#include "model/Globalvalue.h"
#include "model/Tphrase.h"
#include "model/Ttimepos.h"
#include "play/Tmidiout.h"
#include "play/Tplayeventtrack.h"
#include "play/Tplayrequest.h"
#include "play/Tsongevents.h"
#include "play/Ttrdplayphrase.h"
#include "session/Tsongsession.h"
#include "song/Tsong.h"
#include "ui/common/Tdialogs.h"

namespace {
// Caption of the message that reports a play that could not start.
const char* const kCaption = "テスト演奏";
}  // namespace

TPlaySource PhrasePlaySource(const TPhrase& phrase) {
    TPlaySource source;
    // Both callbacks hold the phrase by reference, so it must outlive the window. This build
    // ignores the stop flag and always runs to its end.
    source.build = [&phrase](int startTick, const std::atomic<bool>&) { return phrasePlayList(phrase, startTick); };
    source.position = [&phrase](int tick) { return phrase.phraseTickToTimePos(tick); };
    return source;
}

TFrmPlayPhrase::TFrmPlayPhrase(TMidiOut& midiOut, TDialogs& dialogs, const TPhrase& phrase, int startTick,
                               QWidget* parent)
    : TFrmPlayPhrase(midiOut, dialogs, PhrasePlaySource(phrase), startTick, parent) {}

TFrmPlayPhrase::TFrmPlayPhrase(TMidiOut& midiOut, TDialogs& dialogs, TPlaySource source, int startTick,
                               QWidget* parent)
    : QDialog(parent), midiOut_(midiOut), dialogs_(dialogs), source_(std::move(source)), startTick_(startTick) {
    setObjectName("FrmPlayPhrase");
    setWindowTitle(QString::fromUtf8(kCaption));
    BuildControls();
    FormCreate();
}

TFrmPlayPhrase::~TFrmPlayPhrase() { FormClose(); }

void TFrmPlayPhrase::BuildControls() {
    setFixedSize(kClientWidth, kClientHeight);

    LblCaption = new QLabel(this);
    LblCaption->setObjectName("LblCaption");
    LblCaption->setGeometry(0, 12, kClientWidth, 16);
    LblCaption->setAlignment(Qt::AlignCenter);

    BtnEnd = new QPushButton(QStringLiteral("演奏中止"), this);
    BtnEnd->setObjectName("BtnEnd");
    BtnEnd->setGeometry((kClientWidth - 75) / 2, 38, 75, 25);
    BtnEnd->setAutoDefault(false);

    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");
    Timer1->setInterval(kTimerInterval);

    connect(BtnEnd, &QPushButton::clicked, this, &TFrmPlayPhrase::BtnEndClick);
    connect(Timer1, &QTimer::timeout, this, &TFrmPlayPhrase::Timer1Timer);
}

void TFrmPlayPhrase::FormCreate() {
    // The tick is set first so that the first caption shows startTick rather than where the port
    // stood before.
    midiOut_.SetTick(startTick_);
    ShowPosition();
    // The thread's build holds a copy of the source's build and the start tick, not this window,
    // so it does not read the window's members from the play thread.
    thread_ = std::make_unique<TTrdPlayPhrase>(
        midiOut_,
        TTrdPlayPhrase::TBuild(
            [build = source_.build, startTick = startTick_](const std::atomic<bool>& stop) { return build(startTick, stop); }),
        startTick_);
    Timer1->start();
}

void TFrmPlayPhrase::ShowPosition() {
    const int tick = midiOut_.GetTick();
    const TTimePos pos = source_.position(tick);
    if (source_.follow) source_.follow(tick);
    // Measure and beat are shown from 1 and the tick from 0; for example, position (2, 0, 96)
    // reads 演奏中 [003:01:96].
    LblCaption->setText(QString::asprintf("演奏中 [%3.3d:%2.2d:%2.2d]", pos.measure + 1, pos.beat + 1, pos.tick));
}

void TFrmPlayPhrase::Timer1Timer() {
    ShowPosition();
    // While the thread still plays, the timer only refreshes the position.
    if (!thread_ || !thread_->stopped()) return;
    Timer1->stop();
    // A play that failed before its clock started would otherwise look like one that ended.
    if (const std::optional<TQvErr> error = thread_->error()) dialogs_.MessageBox(error->Message(), kCaption);
    CloseModal(*this, TModalResult::Cancel);
}

void TFrmPlayPhrase::BtnEndClick() { CloseModal(*this, TModalResult::Cancel); }

void TFrmPlayPhrase::done(int result) {
    // Stopping here, before the base closes the dialog, means play has ended by the time the modal
    // call returns. The destructor's second call finds no thread and only stops the timer, so the
    // follower hears -1 once.
    FormClose();
    QDialog::done(result);
}

void TFrmPlayPhrase::FormClose() {
    Timer1->stop();
    if (!thread_) return;
    // A play that ended by itself has already sent its all notes off.
    if (!thread_->stopped()) thread_->Stop();
    // Stop sets stopped itself; destroying the thread waits for its body, which gives up the build
    // or the set-up block at once.
    thread_.reset();
    if (source_.follow) source_.follow(-1);
}

void RunPlayPhrase(QWidget* parent, TMidiOut& midiOut, TDialogs& dialogs, const TPhrase& phrase, int startTick) {
    RunPlay(parent, midiOut, dialogs, PhrasePlaySource(phrase), startTick);
}

void RunPlay(QWidget* parent, TMidiOut& midiOut, TDialogs& dialogs, TPlaySource source, int startTick) {
    TFrmPlayPhrase window(midiOut, dialogs, std::move(source), startTick, parent);
    dialogs.ShowModal(window);
}

TPlaySource SongPlaySource(const TSongSession& session, const TPlayRequest& request) {
    // Whatever the request points at (an editor's phrase) does not change while the modal play
    // window is up.
    TPlaySource source;
    source.build = [&session, request](int from, const std::atomic<bool>& stop) {
        // Each build works on a copy of the stored request; only the start tick and the cancel
        // flag come from the thread's call.
        TPlayRequest asked = request;
        asked.startTick = from;
        asked.cancel = &stop;
        return session.PlayList(asked);
    };
    source.position = [&session](int tick) { return session.Song().songTickToTimePos(tick); };
    return source;
}

void RunPlayInSong(QWidget* parent, TSongSession& session, TDialogs& dialogs, const TPhrase& phrase, int phraseNumber,
                   int cursorTick, bool accompaniment) {
    const TSong& song = session.Song();
    int start = 0;
    if (TSong::IsSequenceNumber(phraseNumber)) {
        // A sequencer track starts at the beat under the cursor, with the cursor floored at 0 and
        // turned into a step by kTicksPerStep.
        start = songBeatStartTick(song, std::max(cursorTick, 0) / kTicksPerStep);
    } else {
        start = firstSpanTickOf(song, phraseNumber);
        // A negative first tick means no span places the phrase, so the person is told and nothing
        // plays.
        if (start < 0) {
            dialogs.MessageBox("このフレーズはソングに配置されていません。", "クインタバード", TMsgButtons::Ok);
            return;
        }
    }
    TPlayRequest request;
    request.phraseNumber = phraseNumber;
    request.phrase = &phrase;
    request.accompaniment = accompaniment;
    RunPlay(parent, session.Port(), dialogs, SongPlaySource(session, request), start);
}
