#include "ui/song_editor/Tfrmsongeditor.h"

#include <QApplication>
#include <QStatusBar>
#include <QThread>
#include <QTimer>
#include <algorithm>

#include "model/Tqverr.h"
#include "play/Tmidiout.h"
#include "play/Tsynthes.h"
#include "song/Tsong.h"
#include "song/Tstartup.h"
#include "ui/common/Tdialogs.h"
#include "ui/common/Tfonts.h"
#include "ui/phrase_editor/Tfrmphraseeditor.h"
#include "ui/play/Tfrmplayphrase.h"
#include "ui/play/Tfrmprogsel.h"
#include "ui/song_editor/Tfrmstartup.h"

TFrmSongEditor::TFrmSongEditor(TMidiOut& midiOut, TDialogs& dialogs, const Options& options)
    : midiOut_(midiOut), dialogs_(dialogs) {
    setObjectName(QStringLiteral("FrmSongEditor"));
    setWindowTitle(QStringLiteral("クインタバード ソングエディタ"));
    setFont(PixelFont(QStringLiteral("Tahoma"), 11));
    StbStatus = new QStatusBar(this);
    StbStatus->setObjectName(QStringLiteral("StbStatus"));
    setStatusBar(StbStatus);
    resize(kClientWidth, kClientHeight);

    if (options.showSplash) {
        splash_ = new TFrmStartup(this);
        splash_->setAttribute(Qt::WA_DeleteOnClose, false);
        splash_->ShowAndPaint();
    }

    synthes_ = std::make_unique<TSynthes>(options.tonesFolder);
    LoadRhythmSet(options.tonesFolder);

    song_ = std::make_unique<TSong>();
    song_->Attach(this);
    FillStartupContent(*song_);

    for (auto& editor : phraseEditors_) {
        editor = std::make_unique<TFrmPhraseEditor>(*this);
        editor->installEventFilter(this);
    }

    if (options.startupWaitMs > 0) QThread::msleep(static_cast<unsigned long>(options.startupWaitMs));
    phraseEditors_[0]->show();
}

TFrmSongEditor::~TFrmSongEditor() {
    closing_ = true;
    for (auto& editor : phraseEditors_) editor.reset();
    recorder_.Clear();
    song_->Detach(this);
    song_.reset();
    synthes_.reset();
    delete splash_;
}

void TFrmSongEditor::LoadRhythmSet(const std::string& tonesFolder) {
    try {
        TSynthes::LoadRhySet(rhythmSet_, tonesFolder + TSynthes::RhySetName);
    } catch (const TQvErr& e) {
        dialogs_.MessageBox(e.Message(), "起動エラー");
    }
}

void TFrmSongEditor::UpdateView() {
    // The grid and the phrase list are what this window shows of the song; until they exist the
    // window has nothing to redraw.
    update();
}

void TFrmSongEditor::RecordSongCommand(std::unique_ptr<TCommand> command) {
    recorder_.Record(std::move(command));
}

const TToneLookup& TFrmSongEditor::ToneLookup() { return *synthes_; }

bool TFrmSongEditor::SelectTone(QWidget* parent, TToneChoice& tone) {
    return RunProgSel(parent, *synthes_, midiOut_, dialogs_, tone);
}

void TFrmSongEditor::TestPlay(QWidget* parent, TPhrase& phrase, int startTick) {
    RunPlayPhrase(parent, midiOut_, dialogs_, phrase, startTick);
}

bool TFrmSongEditor::eventFilter(QObject* watched, QEvent* event) {
    // A phrase editor hidden by its File menu leaves the program without a window once it was the
    // last one on screen; nothing could show a window again, so the program ends as by a close box.
    if (event->type() == QEvent::Hide && !closing_) {
        const bool anyShown = std::any_of(phraseEditors_.begin(), phraseEditors_.end(),
                                          [](const auto& e) { return e && e->isVisible(); });
        if (!anyShown && !isVisible()) QTimer::singleShot(0, this, [this] { CloseProgram(); });
    }
    return QMainWindow::eventFilter(watched, event);
}

void TFrmSongEditor::CloseProgram() {
    closing_ = true;
    close();
    QApplication::quit();
}
