// Construction and destruction in start-up order, the layout, UpdateView, the services for the
// phrase editors and closing.
#include "ui/song_editor/Tfrmsongeditor.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QLayout>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QStyle>
#include <QTabBar>
#include <QThread>
#include <QTimer>
#include <algorithm>

#include "model/Tqverr.h"
#include "play/Tmidiout.h"
#include "play/Tsynthes.h"
#include "song/Tsong.h"
#include "song/Tstartup.h"
#include "ui/common/Tcolors.h"
#include "ui/common/Tdialogs.h"
#include "ui/common/Tfonts.h"
#include "ui/palettes/Tfrm12key.h"
#include "ui/palettes/Tfrmchordpallet.h"
#include "ui/palettes/Tfrmscalepallet.h"
#include "ui/phrase_editor/Tfrmphraseeditor.h"
#include "ui/play/Tfrmplayphrase.h"
#include "ui/play/Tfrmprogsel.h"
#include "ui/common/Tkeptsettings.h"
#include "ui/song_editor/Tfrmstartup.h"
#include "ui/song_editor/Tsechordcmd.h"
#include "ui/song_editor/grid/Tsepanebase.h"
#include "ui/song_editor/Tsestructmenu.h"
#include "ui/song_editor/Tseplaycmd.h"
#include "ui/song_editor/Tseworkcmd.h"

namespace {

// The grid's keyboard proxy: a list-only combo box out of sight that never opens its list.
class TGridKeyCombo : public QComboBox {
public:
    using QComboBox::QComboBox;
    // The combo box still takes keyboard focus and key events for the grid, but it never shows its
    // list.
    void showPopup() override {}
};

// A QLabel paints its Window colour only with auto-fill on, so both the palette and the flag are
// needed for the background to show; the text is forced to black.
void ColourLabel(QLabel* label, TColor colour) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::Window, ToQColor(colour));
    palette.setColor(QPalette::WindowText, Qt::black);
    label->setPalette(palette);
    label->setAutoFillBackground(true);
}

}  // namespace

TFrmSongEditor::TFrmSongEditor(TSongSession& session, TDialogs& dialogs, const Options& options)
    : session_(session), dialogs_(dialogs) {
    setObjectName(QStringLiteral("FrmSongEditor"));
    setWindowTitle(QStringLiteral("クインタバード ソングエディタ"));
    setFont(PixelFont(QStringLiteral("Tahoma"), 11));
    BuildControls();
    BuildMenus();
    UpdateCaption();
    // The menu bar's height is added so that the client area below it gets kClientWidth by
    // kClientHeight (648 by 396).
    resize(kClientWidth, kClientHeight + MainMenu1->sizeHint().height());
    // The client area takes its size now, not only when first shown: the grid and the palettes
    // work on the window's layout while it is still hidden.
    if (layout()) layout()->activate();

    if (options.showSplash) {
        splash_ = new TFrmStartup(this);
        splash_->setAttribute(Qt::WA_DeleteOnClose, false);
        splash_->ShowAndPaint();
    }

    // LoadTones answers a message only when it fails; start-up still goes on after the message
    // box.
    if (const std::optional<std::string> failed = session_.LoadTones(options.tonesFolder))
        dialogs_.MessageBox(*failed, "起動エラー");
    session_.NewStartupSong();
    // As an observer of the song, the window gets UpdateView on each change of the song.
    session_.Song().Attach(this);

    // The four editors are built hidden; only the first is shown, at the end of the constructor.
    for (auto& editor : phraseEditors_) editor = std::make_unique<TFrmPhraseEditor>(*this);
    scalePalette_ = std::make_unique<TFrmScalePallet>(*this);
    chordPalette_ = std::make_unique<TFrmChordPallet>(*this);
    twelveKey_ = std::make_unique<TFrm12Key>(*this, session_.Song());
    grid_ = std::make_unique<TSEPaneBase>(this, &session_.Song());
    structMenu_ = new TSEStructMenu(*this, this);
    playCmd_ = std::make_unique<TSEPlayCmd>(*this);
    connect(MitPlayFromStart, &QAction::triggered, this, [this] { playCmd_->MitPlayFromStartClick(); });
    connect(MitPlayFromCursor, &QAction::triggered, this, [this] { playCmd_->MitPlayFromCursorClick(); });
    BuildWorkControls();
    BuildHarmonyControls(options.settingsFile);

    // Registering with the session delivers SongReplaced and HistoryChanged.
    session_.AddView(*this);

    // The window sees the keys, shortcuts, clicks and wheel turns of its controls before they do,
    // and the phrase editors' hiding.
    qApp->installEventFilter(this);
    // FormCreate runs after the grid, the palettes and the filter exist, because it lays out the
    // grid through FormResize and syncs both palettes.
    FormCreate();

    // The sleep blocks the GUI thread while the splash stays painted; 0 or less skips it.
    if (options.startupWaitMs > 0) QThread::msleep(static_cast<unsigned long>(options.startupWaitMs));
    phraseEditors_[0]->show();
}

TFrmSongEditor::~TFrmSongEditor() {
    // Setting closing_ first makes UpdateView and eventFilter return at once while the members
    // below are torn down. The timer is stopped before the grid goes, so Timer1Timer cannot run
    // against a destroyed grid.
    closing_ = true;
    session_.RemoveView(*this);
    qApp->removeEventFilter(this);
    Timer1->stop();
    chordPalette_.reset();
    scalePalette_.reset();
    delete structMenu_;
    structMenu_ = nullptr;
    // workCmd_ and chordCmd_ are children of the window but are deleted here, before the grid they
    // may work on; deleting null does nothing.
    delete workCmd_;
    workCmd_ = nullptr;
    delete chordCmd_;
    chordCmd_ = nullptr;
    grid_.reset();
    twelveKey_.reset();  // it observes the song
    for (auto& editor : phraseEditors_) editor.reset();
    session_.History().Clear();
    session_.Song().Detach(this);
    bitmap_ = QImage();
    delete splash_;
}

void TFrmSongEditor::BuildControls() {
    Client = new QWidget(this);
    Client->setObjectName(QStringLiteral("Client"));
    setCentralWidget(Client);

    BuildPhraseList();
    BuildGridControls();

    // A negative position keeps the combo box outside the client area. It has one blank item.
    // Input methods are off, so typed keys arrive as key events rather than composed text.
    CmbSongEditor = new TGridKeyCombo(Client);
    CmbSongEditor->setObjectName(QStringLiteral("CmbSongEditor"));
    CmbSongEditor->addItem(QStringLiteral(" "));
    CmbSongEditor->setAttribute(Qt::WA_InputMethodEnabled, false);
    CmbSongEditor->setGeometry(-200, -100, 60, 20);

    // Both bars take the style's thickness; a page step of 1 makes a click in the trough move one
    // measure or one line.
    const int barExtent = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    ScbHBar = new QScrollBar(Qt::Horizontal, Client);
    ScbHBar->setObjectName(QStringLiteral("ScbHBar"));
    ScbHBar->resize(100, barExtent);
    ScbHBar->setPageStep(1);
    ScbVBar = new QScrollBar(Qt::Vertical, Client);
    ScbVBar->setObjectName(QStringLiteral("ScbVBar"));
    ScbVBar->resize(barExtent, 100);
    ScbVBar->setPageStep(1);

    StbStatus = new QStatusBar(Client);
    StbStatus->setObjectName(QStringLiteral("StbStatus"));
    StbStatus->setSizeGripEnabled(false);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(100);
    connect(Timer1, &QTimer::timeout, this, &TFrmSongEditor::Timer1Timer);
    connect(ScbHBar, &QScrollBar::valueChanged, this, &TFrmSongEditor::ScbHBarChange);
    connect(ScbVBar, &QScrollBar::valueChanged, this, &TFrmSongEditor::ScbVBarChange);
}

void TFrmSongEditor::FormCreate() {
    // The four tone labels get their background colours here; FormResize only moves them.
    ColourLabel(LblRhythmTone, 16755370);
    ColourLabel(LblChromaticTone, 11184895);
    ColourLabel(LblScaleTone, 11206655);
    ColourLabel(LblChordTone, 11206570);
    // The tab index is read before the layout is set up, and the timer starts last, once the grid
    // and the palettes are in sync.
    currentTab_ = TbsPhraseTab->currentIndex();
    MitInitLayoutClick();
    FormResize();
    SyncPalettes(true, true);
    Timer1->start();
}

// ---- layout ----

void TFrmSongEditor::FormResize() {
    // FormResize can run before BuildControls has made the status bar; the guard returns until it
    // exists.
    if (!StbStatus) return;
    const int clientWidth = Client->width();
    const int clientHeight = Client->height();
    const int statusHeight = StbStatus->sizeHint().height();
    const int hBarHeight = ScbHBar->height();
    const int vBarWidth = ScbVBar->width();
    // Before the menus exist the phrase panel counts as visible; P is the panel's width, 193 or 0.
    const bool phraseVisible = MitSEPhraseVis == nullptr || MitSEPhraseVis->isChecked();
    const int P = phraseVisible ? kPhrasePanelWidth : 0;

    const int panelHeight = std::max(0, clientHeight - statusHeight);
    PnlPhrasePallet->setGeometry(0, 0, kPhrasePanelWidth, panelHeight);
    PnlPhrasePallet->setVisible(phraseVisible);
    const int h = panelHeight;
    // The labels are stacked 12 px apart up from the panel's bottom, with the tab bar above them.
    // E.g. h = 374 puts the rhythm label at 354, the chord label at 318 and the tabs at 294, and
    // gives the list a height of 278 from y = 16.
    LblRhythmTone->move(LblRhythmTone->x(), h - 20);
    LblChromaticTone->move(LblChromaticTone->x(), h - 32);
    LblScaleTone->move(LblScaleTone->x(), h - 44);
    LblChordTone->move(LblChordTone->x(), h - 56);
    TbsPhraseTab->move(TbsPhraseTab->x(), h - 80);
    LstPhraseList->setGeometry(LstPhraseList->x(), 16, LstPhraseList->width(), std::max(0, h - 96));
    LblPhrasePallet->move(LblPhrasePallet->x(), 0);

    // The song area starts 8 px right of the panel. E.g. a 648 px client with a 16 px bar and the
    // panel shown gives 648 - 193 - 16 - 8 = 431 px.
    const int songWidth = std::max(0, clientWidth - P - vBarWidth - 8);
    const int songHeight = std::max(0, clientHeight - statusHeight - hBarHeight);
    PnlSongEditor->setGeometry(P + 8, 0, songWidth, songHeight);
    PbxSongEditor->setGeometry(0, 0, songWidth, songHeight);

    // The bitmap is 2 px smaller each way than the paint box and at least 1 by 1; it is
    // reallocated only when that size changes.
    const int bitmapWidth = std::max(1, songWidth - 2);
    const int bitmapHeight = std::max(1, songHeight - 2);
    if (bitmap_.size() != QSize(bitmapWidth, bitmapHeight)) bitmap_ = QImage(bitmapWidth, bitmapHeight, QImage::Format_RGB555);
    int scrollTop = 0;
    if (grid_) {
        // The grid gets the new area and rebuilds its lines, and gridDirty_ makes the next paint
        // redraw the bitmap.
        grid_->SetArea(TSERect{0, 0, bitmapWidth, bitmapHeight});
        grid_->BuildLines();
        scrollTop = grid_->GetScrollTop();
        gridDirty_ = true;
    }

    ScbHBar->setGeometry(P + 8, clientHeight - statusHeight - hBarHeight, songWidth, hBarHeight);
    // The vertical bar starts at the grid's scroll top plus 2, so it spans only the part of the
    // grid below that point.
    ScbVBar->setGeometry(clientWidth - vBarWidth, scrollTop + 2, vBarWidth,
                         std::max(0, clientHeight - statusHeight - hBarHeight - scrollTop));
    ScbHBar->setRange(0, session_.Song().getMeasureCount());
    // The line range ends at count - 1, clamped to 0 for an empty grid.
    if (grid_) ScbVBar->setRange(0, std::max(0, grid_->ScrollLineCount() - 1));

    StbStatus->setGeometry(0, clientHeight - statusHeight, clientWidth, statusHeight);
}

// ---- observer ----

void TFrmSongEditor::UpdateView() {
    // The guard covers calls during teardown and calls that come before the phrase list is built.
    if (closing_ || !LstPhraseList) return;
    UpdateCaption();
    LstPhraseList->viewport()->update();
    RepaintGrid();
    if (!grid_) return;
    // The song may have changed its shape: the cursor, the first step and line stay inside it.
    grid_->KeepCursorValid();
    // The bars follow the grid without scrolling it again.
    wheelMeasure_ = grid_->StepToMeasure(grid_->GetFirstStep()).measure;
    // The blockers keep the bars' valueChanged from reaching ScbHBarChange and ScbVBarChange, so
    // setting the values does not scroll the grid a second time; they lift at the end of the
    // scope.
    const QSignalBlocker hBlock(ScbHBar), vBlock(ScbVBar);
    ScbHBar->setRange(0, session_.Song().getMeasureCount());
    ScbVBar->setRange(0, std::max(0, grid_->ScrollLineCount() - 1));
    ScbHBar->setValue(wheelMeasure_);
    ScbVBar->setValue(grid_->GetFirstLine());
}

// ---- services ----

void TFrmSongEditor::RecordSongCommand(std::unique_ptr<TCommand> command) {
    session_.Record(std::move(command));
}

bool TFrmSongEditor::RecordOrShow(std::unique_ptr<TCommand> command) {
    // Only TQvErr is caught and shown; any other exception leaves this method.
    try {
        session_.Record(std::move(command));
        return true;
    } catch (const TQvErr& error) {
        ShowSongError(error.Message());
        return false;
    }
}

void TFrmSongEditor::ShowSongError(const std::string& message) {
    dialogs_.MessageBox(message, "クインタバード", TMsgButtons::Ok);
}

TSong* TFrmSongEditor::PalletSong() { return &session_.Song(); }

TMidiOut& TFrmSongEditor::MidiOut() { return session_.Port(); }

bool TFrmSongEditor::SelectTone(QWidget* parent, TToneChoice& tone) {
    return RunProgSel(parent, session_.ToneDatabase(), session_.Port(), dialogs_, tone);
}

void TFrmSongEditor::TestPlay(QWidget* parent, TPhrase& phrase, int startTick) {
    RunPlayPhrase(parent, session_.Port(), dialogs_, phrase, startTick);
}

void TFrmSongEditor::ShowSongEditor() {
    if (isMinimized()) showNormal();
    show();
    raise();
    activateWindow();
}

// The first pass brings forward a visible editor that already has the phrase, so one phrase never
// opens twice. The second pass takes the first hidden editor. E.g. phrase 5 shown in one editor is
// raised, not opened again in another.
bool TFrmSongEditor::OpenPhraseEditor(int phraseNumber, int scrollStep) {
    TFrmPhraseEditor* target = nullptr;
    for (auto& editor : phraseEditors_) {
        if (editor->isVisible() && editor->PhraseNumber() == phraseNumber) {
            target = editor.get();
            if (target->isMinimized()) target->showNormal();
            target->show();
            break;
        }
    }
    if (!target) {
        for (auto& editor : phraseEditors_) {
            if (!editor->isVisible()) {
                target = editor.get();
                target->Open(phraseNumber);
                break;
            }
        }
    }
    if (!target) {
        dialogs_.MessageBox("フレーズエディタは既に４枚開かれています。新たに開くにはどれか一枚を閉じて下さい。",
                            "クインタバード", TMsgButtons::Ok);
        return false;
    }
    // The scroll applies to either kind of match, raised or newly opened.
    if (scrollStep >= 0) target->SetHorizontalScroll(scrollStep);
    target->raise();
    target->activateWindow();
    return true;
}

QWidget* TFrmSongEditor::ScalePaletteWindow() const { return scalePalette_.get(); }
QWidget* TFrmSongEditor::ChordPaletteWindow() const { return chordPalette_.get(); }
QWidget* TFrmSongEditor::TwelveKeyWindow() const { return twelveKey_.get(); }

// ---- closing ----

bool TFrmSongEditor::AskPhraseEditors() {
    for (auto& editor : phraseEditors_) {
        // The first editor that refuses stops the loop, and the editors after it are not asked.
        if (editor->isVisible() && !editor->AskCloseQuestion()) return false;
    }
    return true;
}

void TFrmSongEditor::HidePhraseEditors() {
    for (auto& editor : phraseEditors_) {
        if (!editor->isVisible()) continue;
        // The editor releases its phrase before it is hidden.
        editor->ReleasePhrase();
        editor->hide();
    }
}

void TFrmSongEditor::closeEvent(QCloseEvent* event) {
    // Once closing_ is set, a close is accepted without questions; this covers the close queued by
    // CloseProgram after the answers were given and any close during destruction.
    if (closing_) {
        event->accept();
        return;
    }
    // Every phrase editor on screen may still hold what the user typed: each is asked first, then
    // the song itself; a Cancel keeps the program running, on screen.
    if (!SongCloseQuery()) {
        // The close is refused. If neither an editor nor this window is on screen, the song editor
        // is shown so that the program keeps a window.
        event->ignore();
        const bool anyShown = std::any_of(phraseEditors_.begin(), phraseEditors_.end(),
                                          [](const auto& e) { return e && e->isVisible(); });
        if (!anyShown && !isVisible()) ShowSongEditor();
        return;
    }
    closing_ = true;
    event->accept();
    // exit(0) ends the application's event loop.
    QCoreApplication::exit(0);
}

void TFrmSongEditor::CloseProgram() {
    // A phrase editor asks from inside its own close handling; it is off the screen once that
    // returns, and only then are the others asked.
    // Its close box and its hiding both ask for the end: the program asks its questions once.
    if (closeScheduled_) return;
    // While the song editor is on screen a phrase editor's close box closes only that editor.
    if (isVisible()) return;
    // The close is queued with a zero-delay timer so the calling editor finishes its own close
    // handling first. closeScheduled_ keeps a second request from queueing another close.
    closeScheduled_ = true;
    QTimer::singleShot(0, this, [this] {
        closeScheduled_ = false;
        if (!closing_) close();
    });
}

void TFrmSongEditor::MitExitClick() { close(); }

bool TFrmSongEditor::eventFilter(QObject* watched, QEvent* event) {
    // The phrase list's, the work commands' and the grid's handlers see each event in that order;
    // an event any of them consumes goes no further.
    if (closing_) return false;
    if (LstPhraseList && PhraseListEvent(watched, event)) return true;
    if (grid_ && WorkEvent(watched, event)) return true;
    if (grid_ && GridEvent(watched, event)) return true;
    switch (event->type()) {
    case QEvent::Hide: {
        // A phrase editor hidden by its File menu leaves the program without a window once it was
        // the last one on screen; nothing could show a window again, so the program ends.
        const bool editor = std::any_of(phraseEditors_.begin(), phraseEditors_.end(),
                                        [watched](const auto& e) { return e.get() == watched; });
        if (editor) {
            const bool anyShown = std::any_of(phraseEditors_.begin(), phraseEditors_.end(),
                                              [](const auto& e) { return e && e->isVisible(); });
            if (!anyShown && !isVisible()) CloseProgram();
        }
        break;
    }
    case QEvent::ShortcutOverride:
        // Shortcut overrides are handled only for widgets inside this window, and
        // FormShortcutOverride's answer is returned unchanged.
        if (watched->isWidgetType() && static_cast<QWidget*>(watched)->window() == this)
            return FormShortcutOverride(static_cast<QKeyEvent&>(*event));
        break;
    case QEvent::Resize:
        // A resize of the client area redoes the whole layout.
        if (watched == Client) FormResize();
        break;
    default:
        break;
    }
    return QMainWindow::eventFilter(watched, event);
}
