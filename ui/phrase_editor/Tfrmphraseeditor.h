#pragma once
// The phrase editor window: a private working copy of one song phrase with its own undo history,
// the property pane on the left, the piano roll and the control-change roll on the right, and the
// write back into the song.
//
// The window's code is split by concern:
//   Tfrmphraseeditor.cpp  construction, Open, UpdateView, layout, closing, window-level keys,
//                         wheel, scroll bars, timer
//   Tfrmphraseeditor_menus.cpp          the main and popup menus and the editor-setting items
//   Tpeeditmenu.*         the Edit menu: Undo/Redo captions, enabled states, edit commands
//                         (through TPEOwner)
//   Tpefilecmd.*          import and export of phrase files (through TPEOwner)
//   Tpepropertypane.*     the property pane inside ScrProperty
#include <QMainWindow>
#include <array>
#include <memory>
#include <string>

#include "model/Tsubject.h"
#include "session/Tsongsession.h"
#include "song/Tcommand.h"
#include "ui/phrase_editor/Tpewindowowner.h"

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QMenuBar;
class QScrollArea;
class QScrollBar;
class QStatusBar;
class QTimer;
class TDialogs;
class TPECCRollBase;
class TPEPropertyPane;
class TPERoll;
class TPhrase;
class TSong;

class TFrmPhraseEditor : public QMainWindow, public TObserverForm, public TSessionView {
    Q_OBJECT

public:
    // Design-time client size and the fixed sizes of the layout.
    static constexpr int kClientWidth = 745;
    static constexpr int kClientHeight = 599;
    static constexpr int kPropertyWidth = 265;
    static constexpr int kCCRollHeight = 190;
    static constexpr int kCCHeaderHeight = 29;
    static constexpr int kStatusPanelWidth = 380;

    // Builds the window hidden, with song phrase 0 in the working phrase.
    explicit TFrmPhraseEditor(TPhraseEditorOwner& owner, QWidget* parent = nullptr);
    ~TFrmPhraseEditor() override;

    // Loads song phrase `phraseNumber` (or a new phrase for an empty number) and shows the window.
    void Open(int phraseNumber);
    // The song phrase moved to another number (its sequencer track moved): the editor writes there
    // from now on and keeps its working phrase and undo state.
    void Renumber(int phraseNumber);
    // The song phrase is gone (its sequencer track left the song): hides the window, giving up the
    // working phrase and its undo state without asking, as there is nothing to write them to.
    void Abandon();
    // Loads the song phrase again into the working phrase (a song edit moved its notes), dropping
    // the undo state; the view keeps its scroll.
    void Reload();
    // Re-reads everything the window shows from the working phrase.
    void UpdateView() override;

    // ---- TSessionView: a change of the song moves or removes the sequencer phrase shown ----
    int ShownPhraseNumber() const override;
    void PhraseRenumbered(int number) override { Renumber(number); }
    void PhraseLeft() override { Abandon(); }
    // An unmodified working copy takes what a song edit wrote into its phrase.
    void PhraseMayHaveChanged() override;
    // Unwritten edits of a sequencer phrase: asked about, then the song's phrase from then on.
    bool SettleBeforeTimeChange() override;
    // The phrase leaves the song: asked about its edits, then hidden.
    bool PhraseLeaving(int number) override;

    // ---- services of the window; its parts (property pane, rolls, file commands, Edit menu) are
    // given a TPEWindowOwner over the same state instead ----
    TPhrase& Phrase() { return *phrase_; }
    const TPhrase& Phrase() const { return *phrase_; }
    int PhraseNumber() const { return phraseNumber_; }
    TSong& Song();
    TPhraseEditorOwner& Owner() { return owner_; }
    TDialogs& Dialogs();
    void RecordCommand(std::unique_ptr<TCommand> command);
    // Sends the phrase's bank select and program change on channel 1 when the port is open, so
    // that the port plays the phrase's tone again.
    void SendPhraseTone();
    // The control that has the keyboard focus in this window (VCL's ActiveControl); may be null.
    QWidget* ActiveControl() const;
    void SetActiveControl(QWidget* control);
    void SetStatusText(int panel, const QString& text);
    // Sets ScbPianoRollH, which scrolls and repaints both rolls.
    void SetHorizontalScroll(int eighths);

    TCommandRecorder& History() { return history_; }
    QString StatusText(int panel) const;

    // A roll takes over its panel's paint box; the editor owns it from then on.
    void AttachPianoRoll(std::unique_ptr<TPERoll> roll);
    void AttachCCRoll(std::unique_ptr<TPECCRollBase> roll);
    TPERoll* PianoRoll() const { return pianoRoll_.get(); }
    TPECCRollBase* CCRoll() const { return ccRoll_.get(); }

    // The close query: answers whether the window may close, asking about an unsaved phrase
    // (AskCloseQuestion), then forgetting the working copy's history (ReleasePhrase).
    bool CloseQuery();
    // Asks about unwritten edits; Yes writes them back. False on Cancel or a refused write-back.
    // Changes nothing else: a No keeps the edits and the history until ReleasePhrase.
    bool AskCloseQuestion();
    // The editor is about to hide: its commands point into the working phrase, which the next Open
    // replaces, so the history goes.
    void ReleasePhrase();
    // "ソングへ反映(&U)": records the phrase update in the song editor's history. Answers false
    // when the song refused it (the message has been shown).
    bool WriteBack();

    // ---- controls (named as the form's components) ----
    QWidget* Client = nullptr;  // the form's client area
    QScrollArea* ScrProperty = nullptr;
    TPEPropertyPane* Pane = nullptr;
    QWidget* PnlPianoRoll = nullptr;
    QWidget* PbxPianoRoll = nullptr;
    QScrollBar* ScbPianoRollV = nullptr;
    QScrollBar* ScbPianoRollH = nullptr;
    QWidget* PnlCCRoll = nullptr;
    QWidget* ShpCCRoll = nullptr;
    QLabel* LblCCRoll = nullptr;
    QComboBox* CmbCCSelect = nullptr;
    QWidget* PbxCCRoll = nullptr;
    QComboBox* CmbPianoRoll = nullptr;
    QComboBox* CmbCCRoll = nullptr;
    QStatusBar* StbStatus = nullptr;
    std::array<QLabel*, 2> StbPanels{};
    QTimer* Timer1 = nullptr;

    QMenuBar* MainMenu1 = nullptr;
    QMenu* MitFile = nullptr;
    QMenu* MitEdit = nullptr;
    QMenu* MitTestPlay = nullptr;
    QMenu* MitView = nullptr;
    QMenu* MitGrid = nullptr;
    QMenu* MitNewNote = nullptr;
    QMenu* MitNewCC = nullptr;
    QAction* MitPEImport = nullptr;
    QAction* MitPEExport = nullptr;
    QAction* MitPESmfExport = nullptr;
    QAction* MitPEAudioExport = nullptr;
    QAction* MitPEUpdate = nullptr;
    QAction* MitPEClose = nullptr;
    QAction* MitUndo = nullptr;
    QAction* MitRedo = nullptr;
    QAction* MitCut = nullptr;
    QAction* MitCopy = nullptr;
    QAction* MitPaste = nullptr;
    QAction* MitSelectAll = nullptr;
    QAction* MitPlayFromStart = nullptr;
    QAction* MitPlayFromCursor = nullptr;
    QAction* MitPlayInSong = nullptr;
    QAction* MitAccompany = nullptr;  // ticked: the rest of the song sounds with it
    QAction* MitPropertyVisible = nullptr;
    QAction* MitCCVisible = nullptr;
    std::array<QAction*, 3> MitVZoom{};  // tags 3, 2, 1
    std::array<QAction*, 3> MitHZoom{};  // tags 4, 2, 1
    QAction* MitScaleBG = nullptr;
    QAction* MitChordBG = nullptr;
    QAction* MitShowSongEditor = nullptr;
    std::array<QAction*, 3> MitVLine{};  // tags 12, 8, 6
    QAction* MitPianoRollFitVL = nullptr;
    QAction* MitCCRollFitVL = nullptr;
    QAction* MitCCRollFitHL = nullptr;
    std::array<QAction*, 15> MitNoteLength{};
    std::array<QAction*, 8> MitNoteVelocity{};  // tags 8 down to 1
    QAction* MitCCTypeSingle = nullptr;
    QAction* MitCCTypeMulti = nullptr;
    QMenu* MitCCLengthMenu = nullptr;
    QMenu* MitCCIntervalMenu = nullptr;
    std::array<QAction*, 15> MitCCLength{};
    std::array<QAction*, 4> MitCCInterval{};  // tags 1 to 4

    QMenu* PomPianoRoll = nullptr;
    QMenu* PomCCRoll = nullptr;
    // The popups' items in menu order: プロパティ, この拍から演奏, 切り取り, コピー, 貼り付け,
    // 削除, 新規. All start disabled; the rolls enable and carry them out.
    std::array<QAction*, 7> PomPianoRollItems{};
    std::array<QAction*, 7> PomCCRollItems{};

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Tfrmphraseeditor.cpp
    void BuildControls();
    void FormCreate();
    void FormResize();
    void FillCCSelect();
    void AttachToPhrase();
    void DetachFromPhrase();
    bool FormKeyPress(QKeyEvent& event);
    bool FormShortcutOverride(QKeyEvent& event);
    void FormMouseWheel(QWheelEvent& event);
    void FormMouseMove(QMouseEvent& event);
    void FormMouseUp(QMouseEvent& event);
    void ShowDefaultMouseStatus();
    void ScbPianoRollVChange(int position);
    void ScbPianoRollHChange(int position);
    void Timer1Timer();
    void ShowSongError(const std::string& message);
    bool OwnsWidget(const QObject* object) const;
    // The song's phrase at a number, or null for an empty slot or a number the song does not know.
    TPhrase* SongPhrase(int number);

    // Tfrmphraseeditor_menus.cpp
    void BuildMenus();
    void BuildPopupMenus();
    void UpdateMenuChecks();
    void RecordEDProperty(int index, int value);
    void MenuOpened();  // File, Test play, View, Grid, New note, New CC
    void MitFileClick();
    void MitPECloseClick();
    void MitPlayFromStartClick();
    void MitPlayFromCursorClick();
    void MitBackgroundClick(QAction* item, int index);
    void CmbCCSelectChange(int index);

    // The Edit menu's handlers (Tpeeditmenu.*)
    void MitEditClick();
    void MitUndoClick();
    void MitRedoClick();
    void MitCutClick();
    void MitCopyClick();
    void MitPasteClick();
    void MitSelectAllClick();

    TPhraseEditorOwner& owner_;
    std::unique_ptr<TPhrase> phrase_;
    int phraseNumber_ = 0;
    TCommandRecorder history_;
    std::unique_ptr<TPERoll> pianoRoll_;
    std::unique_ptr<TPECCRollBase> ccRoll_;
    bool destroying_ = false;
    bool attachedToPhrase_ = false;
    TPEWindowOwner parts_;  // over the members above
};
