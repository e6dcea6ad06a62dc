// The song editor's main menu: the items and their shortcuts, the Edit menu's states, Undo and
// Redo, the View items and the window position reset.
#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>

#include "model/Tqverr.h"
#include "song/Tcommand.h"
#include "song/Tsong.h"
#include "ui/common/Tdialogs.h"
#include "ui/song_editor/Tfrmsongeditor.h"
#include "ui/song_editor/Tselayoutgeometry.h"
#include "ui/song_editor/phrase_list/Tsephraselist.h"
#include "ui/song_editor/Tsestructmenu.h"

namespace {

// Adds a captioned item to the menu and names it with objectName. An empty shortcut leaves the
// item without one and its context untouched; otherwise Qt::WindowShortcut makes the key act while
// any widget of this window has focus, not only while the menu is open.
QAction* AddItem(QMenu* menu, const char* objectName, const QString& caption, const QKeySequence& shortcut = {}) {
    QAction* item = menu->addAction(caption);
    item->setObjectName(QString::fromLatin1(objectName));
    if (!shortcut.isEmpty()) {
        item->setShortcut(shortcut);
        item->setShortcutContext(Qt::WindowShortcut);
    }
    return item;
}

QMenu* AddMenu(QMenuBar* bar, const char* objectName, const QString& caption) {
    QMenu* menu = bar->addMenu(caption);
    menu->setObjectName(QString::fromLatin1(objectName));
    return menu;
}

// Shows a window that may be hidden or minimised and brings it to the front.
void BringToFront(QWidget* window) {
    // A null window is ignored, so a View item whose getter gives none does nothing. showNormal
    // first takes a minimised window out of that state, and raise and activateWindow then stack it
    // on top and give it the focus.
    if (!window) return;
    if (window->isMinimized()) window->showNormal();
    window->show();
    window->raise();
    window->activateWindow();
}

}  // namespace

// The File menu, every item of it: the song's file, the imports that replace the song, the
// exports that carry it to other programs, and the end.
void TFrmSongEditor::BuildFileMenu() {
    // Items appear in the order they are added, with separators around the exports. Only New, Open
    // and Save get shortcuts here.
    MitNew = AddItem(MitFile, "MitNew", QStringLiteral("新規作成(&N)"), QKeySequence(Qt::CTRL | Qt::Key_N));
    MitOpen = AddItem(MitFile, "MitOpen", QStringLiteral("開く(&O)..."), QKeySequence(Qt::CTRL | Qt::Key_O));
    MitSmfImport = AddItem(MitFile, "MitSmfImport", QStringLiteral("SMFインポート(&I)..."));
    MitMusicXmlImport = AddItem(MitFile, "MitMusicXmlImport", QStringLiteral("MusicXMLインポート(&U)..."));
    MitSave = AddItem(MitFile, "MitSave", QStringLiteral("上書き保存(&S)"), QKeySequence(Qt::CTRL | Qt::Key_S));
    MitSaveAs = AddItem(MitFile, "MitSaveAs", QStringLiteral("名前を付けて保存(&A)..."));
    MitFile->addSeparator();
    MitSmfExport = AddItem(MitFile, "MitSmfExport", QStringLiteral("SMFエクスポート(&M)..."));
    MitMusicXmlExport = AddItem(MitFile, "MitMusicXmlExport", QStringLiteral("MusicXMLエクスポート(&L)..."));
    MitAudioExport = AddItem(MitFile, "MitAudioExport", QStringLiteral("オーディオエクスポート(&W)..."));
    MitFile->addSeparator();
    MitExit = AddItem(MitFile, "MitExit", QStringLiteral("終了(&X)"));
    connect(MitNew, &QAction::triggered, this, &TFrmSongEditor::MitNewClick);
    connect(MitOpen, &QAction::triggered, this, &TFrmSongEditor::MitOpenClick);
    connect(MitSmfImport, &QAction::triggered, this, &TFrmSongEditor::MitSmfImportClick);
    connect(MitMusicXmlImport, &QAction::triggered, this, &TFrmSongEditor::MitMusicXmlImportClick);
    connect(MitSave, &QAction::triggered, this, [this] { MitSaveClick(); });
    connect(MitSaveAs, &QAction::triggered, this, [this] { MitSaveAsClick(); });
    connect(MitSmfExport, &QAction::triggered, this, &TFrmSongEditor::MitSmfExportClick);
    connect(MitMusicXmlExport, &QAction::triggered, this, &TFrmSongEditor::MitMusicXmlExportClick);
    connect(MitAudioExport, &QAction::triggered, this, &TFrmSongEditor::MitAudioExportClick);
    connect(MitExit, &QAction::triggered, this, &TFrmSongEditor::MitExitClick);
}

void TFrmSongEditor::BuildMenus() {
    // menuBar() gives the window's bar and creates it on first use. Every menu below is added to
    // it in turn, and that is the order they show on the bar.
    MainMenu1 = menuBar();
    MainMenu1->setObjectName(QStringLiteral("MainMenu1"));

    // MitFile must be set before BuildFileMenu, which fills the menu through this member.
    MitFile = AddMenu(MainMenu1, "MitFile", QStringLiteral("ファイル(&F)"));
    BuildFileMenu();

    MitEdit = AddMenu(MainMenu1, "MitEdit", QStringLiteral("編集(&E)"));
    MitUndo = AddItem(MitEdit, "MitUndo", QStringLiteral("元に戻す(&U)"), QKeySequence(Qt::CTRL | Qt::Key_Z));
    MitRedo = AddItem(MitEdit, "MitRedo", QStringLiteral("やり直し(&R)"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
    MitEdit->addSeparator();
    MitCut = AddItem(MitEdit, "MitCut", QStringLiteral("切り取り(&T)"), QKeySequence(Qt::CTRL | Qt::Key_X));
    MitCopy = AddItem(MitEdit, "MitCopy", QStringLiteral("コピー(&C)"), QKeySequence(Qt::CTRL | Qt::Key_C));
    MitPaste = AddItem(MitEdit, "MitPaste", QStringLiteral("貼り付け(&P)"), QKeySequence(Qt::CTRL | Qt::Key_V));
    MitEdit->addSeparator();
    MitSelectAll = AddItem(MitEdit, "MitSelectAll", QStringLiteral("全てを選択(&L)"), QKeySequence(Qt::CTRL | Qt::Key_A));
    // Nothing is selected in the list at first: cut, copy and paste wait for it.
    MitCut->setEnabled(false);
    MitCopy->setEnabled(false);
    MitPaste->setEnabled(false);
    // aboutToShow refreshes the Edit items each time the menu opens, so captions and states need
    // no updating when the song or the focus changes. Keys do not open the menu, so
    // FormShortcutOverride does the same refresh for them.
    connect(MitEdit, &QMenu::aboutToShow, this, &TFrmSongEditor::MitEditClick);
    connect(MitUndo, &QAction::triggered, this, &TFrmSongEditor::MitUndoClick);
    connect(MitRedo, &QAction::triggered, this, &TFrmSongEditor::MitRedoClick);
    connect(MitCut, &QAction::triggered, this, &TFrmSongEditor::MitCutClick);
    connect(MitCopy, &QAction::triggered, this, &TFrmSongEditor::MitCopyClick);
    connect(MitPaste, &QAction::triggered, this, &TFrmSongEditor::MitPasteClick);
    // BuildRangeMenus inserts its items before MitSelectAll, so it must run after Select All has
    // been added.
    BuildRangeMenus();
    BuildAccompanyMenus();

    MitTestPlay = AddMenu(MainMenu1, "MitTestPlay", QStringLiteral("テスト演奏(&P)"));
    MitPlayFromStart = AddItem(MitTestPlay, "MitPlayFromStart", QStringLiteral("最初から(&S)"),
                               QKeySequence(Qt::CTRL | Qt::Key_P));
    MitPlayFromCursor = AddItem(MitTestPlay, "MitPlayFromCursor", QStringLiteral("キーカーソルの拍から(&K)"),
                                QKeySequence(Qt::CTRL | Qt::Key_L));

    MitView = AddMenu(MainMenu1, "MitView", QStringLiteral("表示(&V)"));
    MitSEPhraseVis = AddItem(MitView, "MitSEPhraseVis", QStringLiteral("フレーズ領域(&P)"));
    // Checkable and checked at first; MitSEPhraseVisClick relies on the mark the click has already
    // toggled.
    MitSEPhraseVis->setCheckable(true);
    MitSEPhraseVis->setChecked(true);
    MitInitLayout = AddItem(MitView, "MitInitLayout", QStringLiteral("ウィンドウ位置リセット"));
    MitView->addSeparator();
    MitShowScalePallet = AddItem(MitView, "MitShowScalePallet", QStringLiteral("スケールパレット(&S)"));
    MitShowChordPallet = AddItem(MitView, "MitShowChordPallet", QStringLiteral("コードパレット(&C)"));
    MitShow12Key = AddItem(MitView, "MitShow12Key", QStringLiteral("１２キーウィンドゥ(&K)"));
    connect(MitSEPhraseVis, &QAction::triggered, this, &TFrmSongEditor::MitSEPhraseVisClick);
    connect(MitInitLayout, &QAction::triggered, this, &TFrmSongEditor::MitInitLayoutClick);
    // Each click passes through BringToFront, so the window comes up whether it is hidden,
    // minimised or behind others.
    connect(MitShowScalePallet, &QAction::triggered, this, [this] { BringToFront(ScalePaletteWindow()); });
    connect(MitShowChordPallet, &QAction::triggered, this, [this] { BringToFront(ChordPaletteWindow()); });
    connect(MitShow12Key, &QAction::triggered, this, [this] { BringToFront(TwelveKeyWindow()); });
}

bool TFrmSongEditor::FormShortcutOverride(QKeyEvent& event) {
    // The Edit menu's states are brought up to date before one of its shortcuts acts; a disabled
    // item's shortcut does nothing.
    const QKeySequence pressed(event.keyCombination());
    // The loop checks the six Edit items that carry shortcuts. Any match refreshes all of them at
    // once, so the loop stops at the first. Ctrl+Shift+Z, for example, matches MitRedo:
    // MitEditClick sets Redo's state and the method returns true. Any other key gives false.
    for (QAction* item : {MitUndo, MitRedo, MitCut, MitCopy, MitPaste, MitSelectAll}) {
        if (item->shortcut() == pressed) {
            MitEditClick();
            return true;
        }
    }
    return false;
}

void TFrmSongEditor::MitEditClick() {
    // Undo and Redo take both caption and enabled state from the session history, so their text is
    // not fixed.
    const TEditMenuItem undo = UndoMenuItem(session_.History());
    MitUndo->setText(QString::fromStdString(undo.caption));
    MitUndo->setEnabled(undo.enabled);
    const TEditMenuItem redo = RedoMenuItem(session_.History());
    MitRedo->setText(QString::fromStdString(redo.caption));
    MitRedo->setEnabled(redo.enabled);

    // RangeEditItems returns true whenever the phrase list lacks focus, after it has set Cut,
    // Copy, Paste and Delete for the grid range. It returns false only when the list has focus,
    // and the code below then sets the three states from the list's selection.
    if (RangeEditItems()) return;
    // While another control is active the three items keep their states.
    if (!PhraseListActive()) return;
    // All three start disabled, so any early return below leaves them off.
    MitCut->setEnabled(false);
    MitCopy->setEnabled(false);
    MitPaste->setEnabled(false);
    const int n = SelectedPhraseNumber();
    // -1 means no selected row. The two end markers can't be cut, copied or pasted into.
    if (n == -1 || n == TSong::kLibraryEnd || n == TSong::kRhythmEnd) return;
    MitCut->setEnabled(true);
    MitCopy->setEnabled(true);
    // Paste needs the clipboard's kind to match the selected entry's library. A library entry with
    // a phrase clip enables it, while a library entry with a rhythm clip leaves it off. A number
    // that is in neither library keeps it disabled from above.
    if (TSong::IsLibraryNumber(n))
        MitPaste->setEnabled(ClipboardKind() == kSongClipPhrase);
    else if (TSong::IsRhythmNumber(n))
        MitPaste->setEnabled(ClipboardKind() == kSongClipRhythm);
}

void TFrmSongEditor::MitUndoClick() {
    // A failing undo is shown as a song error instead of leaving the handler. Only TQvErr is
    // caught; any other exception still propagates.
    try {
        session_.Undo();
    } catch (const TQvErr& error) {
        ShowSongError(error.Message());
    }
}

void TFrmSongEditor::MitRedoClick() {
    // Same handling as MitUndoClick.
    try {
        session_.Redo();
    } catch (const TQvErr& error) {
        ShowSongError(error.Message());
    }
}

void TFrmSongEditor::MitSEPhraseVisClick() {
    // The item is checkable: the click has already toggled its mark.
    FormResize();
}

void TFrmSongEditor::MitInitLayoutClick() {
    // The screen the editor is on comes first, then the primary one. With no screen at all,
    // nothing moves.
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    // availableGeometry leaves out taskbars and docks, so the windows are laid out in the usable
    // area only.
    const QRect work = screen->availableGeometry();
    QWidget* S = ScalePaletteWindow();
    QWidget* C = ChordPaletteWindow();
    QWidget* K = TwelveKeyWindow();
    // A window not yet shown has no frame: count the title bar and borders the shown ones have
    // (a usual one while none is shown), so that the whole frame lands on the screen.
    QSize knownExtra = frameGeometry().size() - size();
    for (QWidget* w : {S, C, K}) {
        // expandedTo keeps the larger value of each dimension. An editor extra of 16x39 and a
        // palette extra of 16x31, for example, give 16x39.
        if (w && w->isVisible()) knownExtra = knownExtra.expandedTo(w->frameGeometry().size() - w->size());
    }
    if (knownExtra.isNull() && !isVisible()) knownExtra = QSize(8, 32);
    // Estimates a window's outer size as its client size plus the larger of its own frame extra
    // and knownExtra. A null window gives an empty size.
    const auto frameOf = [&](QWidget* w) {
        if (!w) return TSESize{};
        const QSize extra = (w->frameGeometry().size() - w->size()).expandedTo(knownExtra);
        return TSESize{w->width() + extra.width(), w->height() + extra.height()};
    };
    const TSEStartLayout layout =
        SEStartLayout(TSERect{work.left(), work.top(), work.right() + 1, work.bottom() + 1}, frameOf(S), frameOf(C), frameOf(K));
    // Positions are of the window frames.
    const auto place = [](QWidget* window, const TSERect& frame) {
        if (window) window->move(frame.left, frame.top);
    };
    place(S, layout.scale);
    place(C, layout.chord);
    place(K, layout.twelveKey);
    // The editor is moved last, after the three other windows.
    place(this, layout.editor);
    const QSize extra = (frameGeometry().size() - size()).expandedTo(knownExtra);
    // move placed the frame, but resize sets the client size, so the frame extra is taken off
    // again, never going below 1 pixel. An editor frame 1000 wide with an extra width of 16 gives
    // a client width of 984.
    resize(std::max(1, layout.editor.Width() - extra.width()), std::max(1, layout.editor.Height() - extra.height()));
}
