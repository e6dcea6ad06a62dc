// The phrase editor's main menu and popup menus, their check marks, and the editor settings
// they record.
#include <QComboBox>
#include <QMenu>
#include <QMenuBar>

#include "model/Globalvalue.h"
#include "model/Tphrase.h"
#include "song/Tcmdphrase.h"
#include "ui/phrase_editor/Tfrmphraseeditor.h"
#include "ui/phrase_editor/Tpefilecmd.h"
#include "ui/phrase_editor/Tpeowner.h"
#include "ui/phrase_editor/roll/Tperoll.h"

namespace {

// One row per note-length choice; BuildMenus pairs row i with kNoteLengthPresets[i] for the ticks,
// and the same row captions both the new-note length item and the new-CC length item.
struct TLengthItem {
    const char* name;    // the note's name, before " [ticks]"
    const char* accel;   // the accelerator letter
};

// The fifteen note lengths in menu order; their ticks are kNoteLengthPresets.
constexpr TLengthItem kLengthItems[15] = {
    {"全音符", "Z"},        {"２分音符", "X"},       {"４分音符", "C"},       {"８分音符", "V"},
    {"１６分音符", "B"},    {"３２分音符", "N"},     {"６４分音符", "M"},     {"付点２分音符", "A"},
    {"付点４分音符", "S"},  {"付点８分音符", "D"},   {"付点１６分音符", "F"}, {"付点３２分音符", "G"},
    {"３連８分音符", "Q"},  {"３連１６分音符", "W"}, {"３連３２分音符", "E"},
};

// Appends an action and stores the tag in its data, where Tag reads it back. A shortcut is set
// only when one is given; its Qt::WindowShortcut context lets it fire from any control of this
// window, even with the menu closed.
QAction* AddItem(QMenu* menu, const char* objectName, const QString& caption, int tag = 0,
                 const QKeySequence& shortcut = {}) {
    QAction* item = menu->addAction(caption);
    item->setObjectName(QString::fromLatin1(objectName));
    item->setData(tag);
    if (!shortcut.isEmpty()) {
        item->setShortcut(shortcut);
        item->setShortcutContext(Qt::WindowShortcut);
    }
    return item;
}

// Qt toggles a checkable action before emitting triggered, so a handler reading isChecked sees the
// state the click produced; MitBackgroundClick depends on this.
QAction* AddCheckItem(QMenu* menu, const char* objectName, const QString& caption, int tag = 0) {
    QAction* item = AddItem(menu, objectName, caption, tag);
    item->setCheckable(true);
    return item;
}

// The submenu's own action gets the name plus "Item", so the submenu and the action that opens it
// never share an object name.
QMenu* AddSubMenu(QMenu* menu, const char* objectName, const QString& caption) {
    QMenu* sub = menu->addMenu(caption);
    sub->setObjectName(QString::fromLatin1(objectName));
    sub->menuAction()->setObjectName(QString::fromLatin1(objectName) + "Item");
    return sub;
}

// Items built without a tag read 0 here.
int Tag(const QAction* item) { return item->data().toInt(); }

// Checks the item whose tag equals the value and clears the others.
template <size_t N>
void CheckByTag(const std::array<QAction*, N>& items, int value) {
    // No fallback: a value matching no tag leaves every item unchecked, e.g. a new-note length
    // outside kNoteLengthPresets shows no length ticked.
    for (QAction* item : items) item->setChecked(Tag(item) == value);
}

// Checks the item of the first tag that equals the value, else the last item.
template <size_t N>
void CheckByTagOrLast(const std::array<QAction*, N>& items, int value) {
    // Starts from the last index so that an unmatched value still ticks one item. With MitVZoom's
    // tags 3, 2, 1, a value of 2 ticks the middle item and a value of 5 ticks 小 (tag 1); with
    // MitVLine's 12, 8, 6, a value of 4 ticks the 6-tick item.
    size_t chosen = N - 1;
    for (size_t i = 0; i < N; ++i) {
        if (Tag(items[i]) == value) {
            chosen = i;
            break;
        }
    }
    for (size_t i = 0; i < N; ++i) items[i]->setChecked(i == chosen);
}

}  // namespace

// Builds the menu bar and wires every item. Each menu's aboutToShow moves the active control or
// refreshes enabled states first. Almost every setting item ends in RecordEDProperty, so its
// change goes into the phrase and the undo history; only the two background items bypass it.
void TFrmPhraseEditor::BuildMenus() {
    MainMenu1 = menuBar();
    MainMenu1->setObjectName("MainMenu1");

    // Opening File runs MitFileClick, which enables ソングへ反映 only while the working phrase is
    // modified.
    MitFile = MainMenu1->addMenu(QStringLiteral("ファイル(&F)"));
    MitFile->setObjectName("MitFile");
    MitPEImport = AddItem(MitFile, "MitPEImport", QStringLiteral("インポート(&I)..."));
    MitPEExport = AddItem(MitFile, "MitPEExport", QStringLiteral("エクスポート(&E)..."));
    MitPESmfExport = AddItem(MitFile, "MitPESmfExport", QStringLiteral("SMFエクスポート(&M)..."));
    MitPEAudioExport = AddItem(MitFile, "MitPEAudioExport", QStringLiteral("オーディオエクスポート(&W)..."));
    MitFile->addSeparator();
    MitPEUpdate = AddItem(MitFile, "MitPEUpdate", QStringLiteral("ソングへ反映(&U)"));
    MitFile->addSeparator();
    MitPEClose = AddItem(MitFile, "MitPEClose", QStringLiteral("フレーズエディタを閉じる(&X)"));
    connect(MitFile, &QMenu::aboutToShow, this, &TFrmPhraseEditor::MitFileClick);
    // The file commands get parts_, the TPEWindowOwner view of this window, not the window itself.
    connect(MitPEImport, &QAction::triggered, this, [this] { PhraseImportCommand(parts_); });
    connect(MitPEExport, &QAction::triggered, this, [this] { PhraseExportCommand(parts_); });
    connect(MitPESmfExport, &QAction::triggered, this, [this] { PhraseSmfExportCommand(parts_); });
    connect(MitPEAudioExport, &QAction::triggered, this, [this] { PhraseAudioExportCommand(parts_); });
    // WriteBack's result is dropped here; a refusal has already been reported to the user.
    connect(MitPEUpdate, &QAction::triggered, this, [this] { WriteBack(); });
    connect(MitPEClose, &QAction::triggered, this, &TFrmPhraseEditor::MitPECloseClick);

    MitEdit = MainMenu1->addMenu(QStringLiteral("編集(&E)"));
    MitEdit->setObjectName("MitEdit");
    // These shortcuts go through the Edit handlers even when the menu is never opened, so the
    // handlers cannot rely on MitEditClick having refreshed the enabled states.
    MitUndo = AddItem(MitEdit, "MitUndo", QStringLiteral("元に戻す(&U)"), 0, QKeySequence(Qt::CTRL | Qt::Key_Z));
    MitRedo = AddItem(MitEdit, "MitRedo", QStringLiteral("やり直し(&R)"), 0,
                      QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
    MitEdit->addSeparator();
    MitCut = AddItem(MitEdit, "MitCut", QStringLiteral("切り取り(&T)"), 0, QKeySequence(Qt::CTRL | Qt::Key_X));
    MitCopy = AddItem(MitEdit, "MitCopy", QStringLiteral("コピー(&C)"), 0, QKeySequence(Qt::CTRL | Qt::Key_C));
    MitPaste = AddItem(MitEdit, "MitPaste", QStringLiteral("貼り付け(&P)"), 0, QKeySequence(Qt::CTRL | Qt::Key_V));
    MitEdit->addSeparator();
    MitSelectAll = AddItem(MitEdit, "MitSelectAll", QStringLiteral("全てを選択(&L)"), 0,
                           QKeySequence(Qt::CTRL | Qt::Key_A));
    // MitEditClick runs just before the Edit menu appears, so its captions and enabled states
    // match the current history, clipboard and active control.
    connect(MitEdit, &QMenu::aboutToShow, this, &TFrmPhraseEditor::MitEditClick);
    connect(MitUndo, &QAction::triggered, this, &TFrmPhraseEditor::MitUndoClick);
    connect(MitRedo, &QAction::triggered, this, &TFrmPhraseEditor::MitRedoClick);
    connect(MitCut, &QAction::triggered, this, &TFrmPhraseEditor::MitCutClick);
    connect(MitCopy, &QAction::triggered, this, &TFrmPhraseEditor::MitCopyClick);
    connect(MitPaste, &QAction::triggered, this, &TFrmPhraseEditor::MitPasteClick);
    connect(MitSelectAll, &QAction::triggered, this, &TFrmPhraseEditor::MitSelectAllClick);

    MitTestPlay = MainMenu1->addMenu(QStringLiteral("テスト演奏(&P)"));
    MitTestPlay->setObjectName("MitTestPlay");
    MitPlayFromStart = AddItem(MitTestPlay, "MitPlayFromStart", QStringLiteral("最初から(&S)"), 0,
                               QKeySequence(Qt::CTRL | Qt::Key_P));
    MitPlayFromCursor = AddItem(MitTestPlay, "MitPlayFromCursor", QStringLiteral("キーカーソルの拍から(&K)"), 0,
                                QKeySequence(Qt::CTRL | Qt::Key_L));
    connect(MitTestPlay, &QMenu::aboutToShow, this, &TFrmPhraseEditor::MenuOpened);
    connect(MitPlayFromStart, &QAction::triggered, this, &TFrmPhraseEditor::MitPlayFromStartClick);
    connect(MitPlayFromCursor, &QAction::triggered, this, &TFrmPhraseEditor::MitPlayFromCursorClick);
    MitTestPlay->addSeparator();
    // An empty QKeySequence makes AddItem skip the shortcut, so this item has none.
    MitPlayInSong = AddItem(MitTestPlay, "MitPlayInSong", QStringLiteral("ソング内で試聴(&C)"), 0, QKeySequence());
    MitAccompany = AddItem(MitTestPlay, "MitAccompany", QStringLiteral("伴奏も演奏"), 0, QKeySequence());
    // Ticked by default; it is read afresh on every MitPlayInSong trigger, not stored anywhere.
    MitAccompany->setCheckable(true);
    MitAccompany->setChecked(true);
    // The cursor is rounded down to a multiple of 48 before playing, e.g. a cursor of 130 gives
    // 130 - 34 = 96. Without a piano roll, playback starts at 0.
    connect(MitPlayInSong, &QAction::triggered, this, [this] {
        const int cursor = pianoRoll_ ? pianoRoll_->CursorTick() : 0;
        owner_.PlayInSong(this, *phrase_, phraseNumber_, cursor - cursor % 48, MitAccompany->isChecked());
    });

    MitView = MainMenu1->addMenu(QStringLiteral("表示(&V)"));
    MitView->setObjectName("MitView");
    MitPropertyVisible = AddCheckItem(MitView, "MitPropertyVisible", QStringLiteral("プロパティ領域(&P)"));
    MitCCVisible = AddCheckItem(MitView, "MitCCVisible", QStringLiteral("ｺﾝﾄﾛｰﾙﾁｪﾝｼﾞ領域(&C)"));
    MitView->addSeparator();
    QMenu* vZoom = AddSubMenu(MitView, "MitVZoom", QStringLiteral("ピアノロール縦倍率(&V)"));
    MitVZoom = {AddCheckItem(vZoom, "MitVZoomL", QStringLiteral("大(&L)"), 3),
                AddCheckItem(vZoom, "MitVZoomM", QStringLiteral("中(&M)"), 2),
                AddCheckItem(vZoom, "MitVZoomS", QStringLiteral("小(&S)"), 1)};
    QMenu* hZoom = AddSubMenu(MitView, "MitHZoom", QStringLiteral("ピアノロール横倍率(&H)"));
    MitHZoom = {AddCheckItem(hZoom, "MitHZoomL", QStringLiteral("大(&L)"), 4),
                AddCheckItem(hZoom, "MitHZoomM", QStringLiteral("中(&M)"), 2),
                AddCheckItem(hZoom, "MitHZoomS", QStringLiteral("小(&S)"), 1)};
    MitScaleBG = AddCheckItem(MitView, "MitScaleBG", QStringLiteral("スケール背景表示"));
    MitChordBG = AddCheckItem(MitView, "MitChordBG", QStringLiteral("コード背景表示"));
    MitView->addSeparator();
    MitShowSongEditor = AddItem(MitView, "MitShowSongEditor", QStringLiteral("ソングエディタ(&S)"));
    connect(MitShowSongEditor, &QAction::triggered, this, [this] { owner_.ShowSongEditor(); });
    connect(MitView, &QMenu::aboutToShow, this, &TFrmPhraseEditor::MenuOpened);
    // The toggle records the opposite of the phrase's stored flag rather than the action's check
    // state, so the phrase stays the source of truth and UpdateMenuChecks redraws the tick from
    // it.
    connect(MitPropertyVisible, &QAction::triggered, this, [this] {
        RecordEDProperty(TPhrase::EDIdxPropertyVisible, phrase_->GetEDPropertyVisible() ? 0 : 1);
    });
    connect(MitCCVisible, &QAction::triggered, this,
            [this] { RecordEDProperty(TPhrase::EDIdxCCVisible, phrase_->GetEDCCVisible() ? 0 : 1); });
    // Each zoom item records its tag (3, 2, 1 vertically; 4, 2, 1 horizontally) as the zoom value.
    for (QAction* item : MitVZoom)
        connect(item, &QAction::triggered, this,
                [this, item] { RecordEDProperty(TPhrase::EDIdxPianoRollVZoom, Tag(item)); });
    for (QAction* item : MitHZoom)
        connect(item, &QAction::triggered, this,
                [this, item] { RecordEDProperty(TPhrase::EDIdxPianoRollHZoom, Tag(item)); });
    // The two background items go through MitBackgroundClick, which writes straight into the
    // phrase without an undo entry.
    connect(MitScaleBG, &QAction::triggered, this, [this] { MitBackgroundClick(MitScaleBG, TPhrase::EDIdxScaleBG); });
    connect(MitChordBG, &QAction::triggered, this, [this] { MitBackgroundClick(MitChordBG, TPhrase::EDIdxChordBG); });

    MitGrid = MainMenu1->addMenu(QStringLiteral("グリッド(&G)"));
    MitGrid->setObjectName("MitGrid");
    // The tags are the grid spacing in ticks (12, 8, 6), recorded unchanged as the vertical-line
    // interval.
    QMenu* vLine = AddSubMenu(MitGrid, "MitVLineInterval", QStringLiteral("縦線間隔(&V)"));
    MitVLine = {AddCheckItem(vLine, "MitVLine12", QStringLiteral("１６分(12tick)(&C)"), 12),
                AddCheckItem(vLine, "MitVLine8", QStringLiteral("３連１６分(8tick)(&V)"), 8),
                AddCheckItem(vLine, "MitVLine6", QStringLiteral("３２分(6tick)(&B)"), 6)};
    QMenu* gridPianoRoll = AddSubMenu(MitGrid, "MitGridPianoRoll", QStringLiteral("ピアノロール(&P)"));
    MitPianoRollFitVL = AddCheckItem(gridPianoRoll, "MitPianoRollFitVL", QStringLiteral("縦線に合わせる(&V)"));
    QMenu* gridCCRoll = AddSubMenu(MitGrid, "MitGridCCRoll", QStringLiteral("コントロールチェンジ(&C)"));
    MitCCRollFitVL = AddCheckItem(gridCCRoll, "MitCCRollFitVL", QStringLiteral("縦線に合わせる(&V)"));
    MitCCRollFitHL = AddCheckItem(gridCCRoll, "MitCCRollFitHL", QStringLiteral("横線に合わせる(&H)"));
    connect(MitGrid, &QMenu::aboutToShow, this, &TFrmPhraseEditor::MenuOpened);
    for (QAction* item : MitVLine)
        connect(item, &QAction::triggered, this,
                [this, item] { RecordEDProperty(TPhrase::EDIdxVLineInterval, Tag(item)); });
    // The snap toggles flip the phrase's stored flag, just like the visibility items.
    connect(MitPianoRollFitVL, &QAction::triggered, this,
            [this] { RecordEDProperty(TPhrase::EDIdxPianoRollFitVL, phrase_->GetEDPianoRollFitVL() ? 0 : 1); });
    connect(MitCCRollFitVL, &QAction::triggered, this,
            [this] { RecordEDProperty(TPhrase::EDIdxCCRollFitVL, phrase_->GetEDCCRollFitVL() ? 0 : 1); });
    connect(MitCCRollFitHL, &QAction::triggered, this,
            [this] { RecordEDProperty(TPhrase::EDIdxCCRollFitHL, phrase_->GetEDCCRollFitHL() ? 0 : 1); });

    MitNewNote = MainMenu1->addMenu(QStringLiteral("新規音符(&N)"));
    MitNewNote->setObjectName("MitNewNote");
    QMenu* noteLength = AddSubMenu(MitNewNote, "MitNoteLengthMenu", QStringLiteral("音長(&L)"));
    QMenu* noteVelocity = AddSubMenu(MitNewNote, "MitNoteVelocityMenu", QStringLiteral("強度(&V)"));
    MitNewCC = MainMenu1->addMenu(QStringLiteral("新規ＣＣ(&C)"));
    MitNewCC->setObjectName("MitNewCC");
    QMenu* ccType = AddSubMenu(MitNewCC, "MitCCTypeMenu", QStringLiteral("種別(&T)"));
    // The tags 0 and 1 become EDIdxNewCCType; UpdateMenuChecks treats any nonzero value as
    // continuous.
    MitCCTypeSingle = AddCheckItem(ccType, "MitCCTypeSingle", QStringLiteral("単ＣＣ(&S)"), 0);
    MitCCTypeMulti = AddCheckItem(ccType, "MitCCTypeMulti", QStringLiteral("連続ＣＣ(&M)"), 1);
    MitCCLengthMenu = AddSubMenu(MitNewCC, "MitCCLengthMenu", QStringLiteral("長さ(&L)"));
    MitCCIntervalMenu = AddSubMenu(MitNewCC, "MitCCIntervalMenu", QStringLiteral("間隔(&I)"));

    // Row i builds both the note-length and the CC-length item. Both captions carry the preset
    // ticks and the row's accelerator, e.g. row 2 gives "４分音符 [t](&C)" and "４分音符長 [t](&C)" for its
    // tick count t. The tag is the tick count, so that is what gets recorded.
    for (size_t i = 0; i < std::size(kLengthItems); ++i) {
        const int ticks = kNoteLengthPresets[i];
        const std::string name = kLengthItems[i].name;
        const std::string tail = " [" + std::to_string(ticks) + "](&" + kLengthItems[i].accel + ")";
        MitNoteLength[i] = AddCheckItem(noteLength, ("MitNoteLength" + std::to_string(i)).c_str(),
                                        QString::fromStdString(name + tail), ticks);
        MitCCLength[i] = AddCheckItem(MitCCLengthMenu, ("MitCCLength" + std::to_string(i)).c_str(),
                                      QString::fromStdString(name + "長" + tail), ticks);
    }
    // The items run from level 8 down to 1, so index i holds level 8 - i; i = 0 gives the caption
    // "8 [v](&8)", where v is kVelocityLevels[8]. The tag, and so the recorded value, is the
    // level, not the velocity.
    for (int i = 0; i < 8; ++i) {
        const int level = 8 - i;
        const std::string caption = std::to_string(level) + " [" + std::to_string(kVelocityLevels[level]) + "](&" +
                                    std::to_string(level) + ")";
        MitNoteVelocity[i] = AddCheckItem(noteVelocity, ("MitNoteVelocity" + std::to_string(level)).c_str(),
                                          QString::fromStdString(caption), level);
    }
    // The interval items are tagged 1 to 4 (i + 1), matching their captions and accelerators.
    for (int i = 0; i < 4; ++i) {
        const std::string digit = std::to_string(i + 1);
        MitCCInterval[i] = AddCheckItem(MitCCIntervalMenu, ("MitCCInterval" + digit).c_str(),
                                        QString::fromStdString(digit + "(&" + digit + ")"), i + 1);
    }
    connect(MitNewNote, &QMenu::aboutToShow, this, &TFrmPhraseEditor::MenuOpened);
    connect(MitNewCC, &QMenu::aboutToShow, this, &TFrmPhraseEditor::MenuOpened);
    for (QAction* item : MitNoteLength)
        connect(item, &QAction::triggered, this,
                [this, item] { RecordEDProperty(TPhrase::EDIdxNewNoteLength, Tag(item)); });
    for (QAction* item : MitNoteVelocity)
        connect(item, &QAction::triggered, this,
                [this, item] { RecordEDProperty(TPhrase::EDIdxNewNoteVelosity, Tag(item)); });
    // The two CC type items form a hand-made pair. UpdateMenuChecks, not Qt, keeps exactly one of
    // them ticked.
    for (QAction* item : {MitCCTypeSingle, MitCCTypeMulti})
        connect(item, &QAction::triggered, this, [this, item] { RecordEDProperty(TPhrase::EDIdxNewCCType, Tag(item)); });
    for (QAction* item : MitCCLength)
        connect(item, &QAction::triggered, this,
                [this, item] { RecordEDProperty(TPhrase::EDIdxNewCCLength, Tag(item)); });
    for (QAction* item : MitCCInterval)
        connect(item, &QAction::triggered, this,
                [this, item] { RecordEDProperty(TPhrase::EDIdxNewCCInterval, Tag(item)); });
}

// Builds the piano-roll and CC-roll popups from one table. TPopup holds references to the members,
// so assigning through popup.menu and popup.items fills PomPianoRoll, PomCCRoll and their item
// arrays.
void TFrmPhraseEditor::BuildPopupMenus() {
    struct TPopup {
        QMenu*& menu;
        std::array<QAction*, 7>& items;
        const char* name;
        const char* deleteCaption;
        const char* newCaption;
    };
    const TPopup popups[] = {
        {PomPianoRoll, PomPianoRollItems, "PomPianoRoll", "音符削除(&D)", "新規音符(&N)"},
        {PomCCRoll, PomCCRollItems, "PomCCRoll", "ＣＣ削除(&D)", "新規ＣＣ(&N)"},
    };
    for (const TPopup& popup : popups) {
        // Each popup is parented to the window, so Qt deletes it with the window.
        popup.menu = new QMenu(this);
        popup.menu->setObjectName(QString::fromLatin1(popup.name));
        const QString prefix = QString::fromLatin1(popup.name);
        const char* captions[7] = {"プロパティ(&P)...", "この拍から演奏(&L)", "切り取り(&T)", "コピー(&C)",
                                   "貼り付け(&P)", popup.deleteCaption, popup.newCaption};
        const char* names[7] = {"Property", "PlayFromHere", "Cut", "Copy", "Paste", "Delete", "New"};
        // The captions and the object-name suffixes line up by index with the order listed in the
        // header; indices 2, 3 and 4 must stay cut, copy and paste for the connects below.
        for (int i = 0; i < 7; ++i) {
            QAction* item = popup.menu->addAction(QString::fromUtf8(captions[i]));
            item->setObjectName(prefix + QString::fromLatin1(names[i]));
            item->setEnabled(false);
            popup.items[static_cast<size_t>(i)] = item;
        }
        // The popups' cut, copy and paste are the Edit menu's.
        connect(popup.items[2], &QAction::triggered, this, &TFrmPhraseEditor::MitCutClick);
        connect(popup.items[3], &QAction::triggered, this, &TFrmPhraseEditor::MitCopyClick);
        connect(popup.items[4], &QAction::triggered, this, &TFrmPhraseEditor::MitPasteClick);
    }
}

// Re-derives every check mark from the working phrase's editor settings. Plain flags are copied
// directly, and each grouped choice goes through CheckByTag or CheckByTagOrLast.
void TFrmPhraseEditor::UpdateMenuChecks() {
    const TPhrase& p = *phrase_;
    MitPropertyVisible->setChecked(p.GetEDPropertyVisible());
    MitCCVisible->setChecked(p.GetEDCCVisible());
    // Zoom and grid interval fall back to their last item when the stored value matches no tag.
    CheckByTagOrLast(MitVZoom, p.GetEDPianoRollVZoom());
    CheckByTagOrLast(MitHZoom, p.GetEDPianoRollHZoom());
    CheckByTagOrLast(MitVLine, p.GetEDVLineInterval());
    MitPianoRollFitVL->setChecked(p.GetEDPianoRollFitVL());
    MitCCRollFitVL->setChecked(p.GetEDCCRollFitVL());
    MitCCRollFitHL->setChecked(p.GetEDCCRollFitHL());
    // Length, velocity and interval have no fallback, so an unmatched stored value leaves that
    // group unticked.
    CheckByTag(MitNoteLength, p.GetEDNewNoteLength());
    CheckByTag(MitNoteVelocity, p.GetEDNewNoteVelosity());
    CheckByTag(MitCCLength, p.GetEDNewCCLength());
    CheckByTag(MitCCInterval, p.GetEDNewCCInterval());
    // Single CC disables the length and interval submenus, since those apply only to continuous
    // CCs.
    const bool continuous = p.GetEDNewCCType() != 0;
    MitCCTypeMulti->setChecked(continuous);
    MitCCTypeSingle->setChecked(!continuous);
    MitCCLengthMenu->menuAction()->setEnabled(continuous);
    MitCCIntervalMenu->menuAction()->setEnabled(continuous);

    // The background items are hidden for phrases that are not sequences, but their checks are
    // kept up to date either way.
    const bool sequence = p.GetType() == TPhrase::TypeSequence;
    MitScaleBG->setChecked(p.GetEDScaleBG());
    MitChordBG->setChecked(p.GetEDChordBG());
    MitScaleBG->setVisible(sequence);
    MitChordBG->setVisible(sequence);
}

// The value is narrowed to uint8_t for TCmdPhrEDProp. The command is recorded into history_, then
// UpdateView re-reads the phrase so the window shows the new setting.
void TFrmPhraseEditor::RecordEDProperty(int index, int value) {
    RecordCommand(std::make_unique<TCmdPhrEDProp>(&Song(), phrase_.get(), index, static_cast<uint8_t>(value)));
    UpdateView();
}

void TFrmPhraseEditor::MitBackgroundClick(QAction* item, int index) {
    // Not recorded: the check mark the click set goes straight into the phrase.
    phrase_->SetEDProperty(index, item->isChecked() ? 1 : 0);
    // UpdateView comes first so the window shows the new setting. The modified flag is then set by
    // hand, because no command is recorded to mark the phrase changed; this is what lets
    // MitFileClick enable ソングへ反映.
    UpdateView();
    phrase_->SetModified(true);
}

// A combo box reports -1 when nothing is selected, so that case is ignored. The CC roll switches
// kind and repaints before the choice is recorded as EDIdxCCID.
void TFrmPhraseEditor::CmbCCSelectChange(int index) {
    if (index < 0) return;
    if (ccRoll_) {
        ccRoll_->SetCCKind(index);
        ccRoll_->Repaint();
    }
    RecordEDProperty(TPhrase::EDIdxCCID, index);
}

// Opening a menu makes the piano roll's combo box the active control. Choosing "play from cursor"
// from the menu therefore plays the piano roll's cursor.
void TFrmPhraseEditor::MenuOpened() { SetActiveControl(CmbPianoRoll); }

void TFrmPhraseEditor::MitFileClick() {
    SetActiveControl(CmbPianoRoll);
    MitPEUpdate->setEnabled(phrase_->IsModified());
}

// The active control is cleared before the close query, and the window hides only when CloseQuery
// allows it.
void TFrmPhraseEditor::MitPECloseClick() {
    SetActiveControl(nullptr);
    if (CloseQuery()) hide();
}

// Test play always starts at tick 0 of the working phrase.
void TFrmPhraseEditor::MitPlayFromStartClick() { owner_.TestPlay(this, *phrase_, 0); }

// Plays from whichever roll's combo box is active; with any other control active, nothing plays.
// Through Ctrl+L no menu opens, so the CC roll's combo box can still be the active one.
void TFrmPhraseEditor::MitPlayFromCursorClick() {
    QWidget* active = ActiveControl();
    if (active == CmbPianoRoll && pianoRoll_) {
        pianoRoll_->PlayFromCursor();
    } else if (active == CmbCCRoll && ccRoll_) {
        ccRoll_->PlayFromCursor();
    }
}
