#pragma once
// The song editor: the program's main window, a view of the song session. At start-up it has the
// session read the tone lists and the default rhythm set and take the start-up song, builds the
// four phrase editors, the palettes and the grid, shows the phrase library as a list and serves the
// phrase editors (the session, the tone dialog, test play, ending the program). What the song is,
// its history, its file and what plays belong to the session; the window asks its questions and
// shows its messages.
//
// The window's code is split by concern:
//   Tfrmsongeditor.cpp    construction, destruction, layout, UpdateView, services, closing
//   Tfrmsongeditor_menus.cpp          the main menu, the Edit menu's states and shortcuts, the View items
//   Tfrmsongeditor_phraselist.cpp   the phrase list: drawing, tabs, opening, Delete, cut, copy, paste, drag
//   Tsephraselist.*       what list entries stand for and the song clipboard text (no widgets)
//   Tseplaycmd.*          song play with the grid's play line
//   Tfrmsongeditor_grid.cpp         the grid's paint box, keyboard table, mouse, scroll bars, wheel, blink
//                         timer, and what the grid and the palettes ask of the window
//   Tfrmsongeditor_file.cpp        the File menu: new, open, save, save as, the exports, the caption,
//                         the question before the song is replaced or the program ends
//   Tfrmsongeditor_smfimport.cpp   SMF and MusicXML import with the analysis dialog (Tfrmsmfimport.*)
//   Tfrmsongeditor_accompany.cpp   accompaniment generation (Tfrmaccompany.*) and styles from MIDI files
//   Tfrmsongeditor_harmony.cpp     names spelled in the key, chords typed on the chord row and
//                         "コード付け..." (Tsechordcmd.*, Tfrmharmonize.*)
#include <QImage>
#include <QMainWindow>
#include <array>
#include <memory>
#include <string>

#include "model/Tsubject.h"
#include "session/Tsongsession.h"
#include "ui/palettes/Tpalletowner.h"
#include "ui/phrase_editor/Tpeowner.h"
#include "ui/song_editor/Tseplayowner.h"
#include "ui/song_editor/Tsestructowner.h"
#include "ui/song_editor/grid/Tsegridowner.h"

class QAction;
class QComboBox;
class QLabel;
class QListWidget;
class QMenu;
class QMenuBar;
class QScrollBar;
class QStatusBar;
class QTabBar;
class QTimer;
class TDialogs;
class TFrm12Key;
class TFrmChordPallet;
class TFrmPalletBase;
class TFrmPhraseEditor;
class TFrmScalePallet;
class TFrmStartup;
class TSEPaneBase;
class TKeptSettings;
class TScaleScene;
class TSEChordCmd;
class TSEStructMenu;
class TSEPlayCmd;
class TSEWorkCmd;
class TSong;

class TFrmSongEditor : public QMainWindow,
                       public TObserverForm,
                       public TPhraseEditorOwner,
                       public TSEGridOwner,
                       public TSEPlayOwner,
                       public TSEStructOwner,
                       public TPalletOwner,
                       public TSessionView {
    Q_OBJECT

public:
    static constexpr int kClientWidth = 648;
    static constexpr int kClientHeight = 396;
    static constexpr int kPhraseEditorCount = 4;
    static constexpr int kPhrasePanelWidth = 193;

    struct Options {
        // Where the tone lists are read from (the Tones folder beside the program).
        std::string tonesFolder;
        // How long the splash stays up after everything is built.
        int startupWaitMs = 3000;
        // Whether to show the splash window at all (the screenshot tool and tests leave it out).
        bool showSplash = true;
        // Where the View menu's choices are kept between runs (TKeptSettings::UserFile() for the
        // program); empty: kept only while the window lives.
        std::string settingsFile;
    };

    // Builds everything in start-up order and shows the first phrase editor. `session` holds the
    // song and plays through the program's port; `dialogs` answers every question.
    TFrmSongEditor(TSongSession& session, TDialogs& dialogs, const Options& options);
    ~TFrmSongEditor() override;

    // TPhraseEditorOwner, TSEPlayOwner, TSEStructOwner
    TSongSession& Session() override { return session_; }
    TFrmPhraseEditor& PhraseEditor(int index) { return *phraseEditors_.at(index); }
    int PhraseEditorCount() const { return kPhraseEditorCount; }
    TFrmStartup* Splash() const { return splash_; }
    TSEPaneBase& Grid() override { return *grid_; }
    // The edits of the song's tracks, measures and texts from the grid.
    TSEStructMenu& StructMenu() { return *structMenu_; }
    TSEPlayCmd& PlayCmd() { return *playCmd_; }
    // The tempo row, mute and solo, drops from the phrase list, the scene popup (Tseworkcmd.*).
    TSEWorkCmd& WorkCmd() { return *workCmd_; }
    // Chords typed on the chord row and "コード付け..." (Tsechordcmd.*).
    TSEChordCmd& ChordCmd() { return *chordCmd_; }
    TFrmScalePallet& ScalePalette() { return *scalePalette_; }
    TFrmChordPallet& ChordPalette() { return *chordPalette_; }
    TFrm12Key& TwelveKey() { return *twelveKey_; }
    const QImage& Bitmap() const { return bitmap_; }
    int WheelMeasure() const { return wheelMeasure_; }

    void UpdateView() override;

    // TSessionView: a new, opened or imported song gets a fresh view; the history's moves show in
    // the caption and the status bar.
    void SongReplaced() override;
    void HistoryChanged() override;

    // TSEPlayOwner, TSEStructOwner
    QWidget& PlayParent() override { return *this; }
    QWidget& MenuParent() override { return *this; }
    void RepaintPlayLine() override;
    QWidget& GridPaintBox() override;
    void FocusGrid() override;
    TDialogs& Dialogs() override { return dialogs_; }
    bool SelectTone(QWidget* parent, TToneChoice& tone) override;
    void TestPlay(QWidget* parent, TPhrase& phrase, int startTick) override;
    void PlayInSong(QWidget* parent, const TPhrase& phrase, int phraseNumber, int cursorTick, bool accompaniment) override;
    void CloseProgram() override;
    void ShowSongEditor() override;

    // TSEGridOwner
    void RecordSongCommand(std::unique_ptr<TCommand> command) override;
    bool GridHasFocus() const override;
    void RepaintGrid() override;
    void RepaintGridRect(int left, int top, int right, int bottom) override;
    void RepaintPalettes() override;
    void RepaintTwelveKey() override;
    void ActivateScalePaletteKeyIn() override;
    void ActivateChordPaletteKeyIn() override;
    void OpenPhraseAtStep(int phraseNumber, int step) override;

    // TPalletOwner
    TSong* PalletSong() override;
    TMidiOut& MidiOut() override;
    int GetCursorStep() const override;
    void SetCursorRow(int kind) override;
    void PalletKeyDown(TVclKey& key, TShiftState shift) override;
    void CursorLeftFromPalette() override;
    void CursorRightFromPalette() override;
    void SetScaleFromPalette() override;
    void SetChordFromPalette() override;
    void RemoveScaleScene() override;
    void RemoveChordScene() override;
    void RepaintOwner() override { RepaintGrid(); }
    void RepaintPallets() override { RepaintPalettes(); }
    uint16_t TwelveKeyMask() const override;
    bool SpellInKey() const override;
    std::vector<TChordChoice> ChordSuggestionsAt(int step) const override;

    // The grid's keyboard (keys reaching CmbSongEditor, and those a palette passes on); the song
    // notifies its observers afterwards and the key is consumed (set to 0).
    void CmbSongEditorKeyDown(TVclKey& key, TShiftState shift);
    // The mouse wheel over the window: `delta` < 0 is a turn toward the user.
    void FormMouseWheel(int delta);
    void PbxSongEditorMouseDown(int x, int y);
    void PbxSongEditorDblClick(int x, int y);
    void Timer1Timer();

    // Opens a phrase number in a phrase editor: the visible editor that edits it comes to the
    // front, else the first hidden editor opens it. `scrollStep` >= 0 scrolls the editor there.
    // With four editors on screen a message says so and nothing opens; answers false then.
    bool OpenPhraseEditor(int phraseNumber, int scrollStep = -1);

    // The phrase number of the selected list entry, or -1 when nothing is selected.
    int SelectedPhraseNumber() const;
    // The kind of the clipboard's text (TSongClipKind).
    int ClipboardKind() const;
    // Puts the selected entry's text on the clipboard (not for the end markers).
    void CopySelectedEntry();
    // The drag data of a list row of the current tab: the entry's clipboard text; null for the
    // end markers.
    class QMimeData* EntryDragData(int row) const;
    // Whether the program is ending (the window agreed to close).
    bool Closing() const { return closing_; }
    // The last mouse position over the phrase list.
    int ListMouseX() const { return listMouseX_; }
    int ListMouseY() const { return listMouseY_; }

    // Asks every visible phrase editor about its unwritten edits, in order; answers whether all
    // agreed. Nothing closes: a Cancel, here or in a question after these, leaves every editor
    // and its edits as they were.
    bool AskPhraseEditors();
    // Hides every visible phrase editor, forgetting its history.
    void HidePhraseEditors();

    // ---- the File menu (Tfrmsongeditor_file.cpp) ----
    // Opens a song file into the song (the phrase editors are asked nothing and closed): on
    // success the histories are cleared and the song has that file; an unreadable file shows its
    // message and leaves everything as it was. Answers whether the file was opened.
    bool OpenSongFile(const std::string& path);
    // Opens a song given at start-up and shows it in the song editor in place of the first
    // phrase editor; an unreadable file shows its message and start-up goes on as usual.
    bool OpenStartupSong(const std::string& path);
    // The File menu's items.
    void MitNewClick();
    void MitOpenClick();
    bool MitSaveClick();
    bool MitSaveAsClick();
    // "SMFエクスポート(&M)...": every track of the song as a Standard MIDI File.
    void MitSmfExportClick();
    // "MusicXMLエクスポート(&L)...": the song as a score for notation programs.
    void MitMusicXmlExportClick();
    // "オーディオエクスポート(&W)...": what song play from the start sends (mute and solo honoured),
    // rendered into a WAV or FLAC file.
    void MitAudioExportClick();
    // Before the song is replaced or the program ends: the phrase editors' questions, then the
    // song's own (Yes saves first). Answers whether to go on.
    bool SongCloseQuery();

    // ---- Standard MIDI File import (Tfrmsongeditor_smfimport.cpp) ----
    // "SMFインポート(&I)...": the song's question as before opening, the file, then ImportSmfSong.
    void MitSmfImportClick();
    // Reads the file, asks for the analysis (TFrmSmfImport) and puts the imported song in place of
    // the song: unsaved, without a file, with empty histories; the import's report follows as one
    // message. A file that cannot be read shows why and the song stays as it was; so does a
    // Cancel in the dialog. Answers whether the song was replaced.
    bool ImportSmfSong(const std::string& path);
    QAction* MitSmfImport = nullptr;
    // "MusicXMLインポート(&U)...": a score in place of the song the same way; its chord symbols and
    // keys are the chord and scale rows, so the dialog offers only the degree conversion.
    void MitMusicXmlImportClick();
    bool ImportScoreSong(const std::string& path);
    QAction* MitMusicXmlImport = nullptr;

    // ---- accompaniment (Tfrmsongeditor_accompany.cpp) ----
    // "伴奏の生成...": a style generated over the whole measures of the grid's range, or the whole
    // song, through the style dialog (TFrmAccompany), as one undoable command.
    void MitAccompanyClick();
    QAction* MitAccompany = nullptr;
    // "スタイルとして読み込む...": a Standard MIDI File read as a style and saved as a style file (in
    // the user's style folder unless the person chooses another place). A file that gives no style
    // says why and nothing is written. Answers whether a style was saved.
    void MitStyleImportClick();
    bool ImportStyleFromSmf(const std::string& path);
    QAction* MitStyleImport = nullptr;

    // ---- controls (named as the form's components) ----
    QWidget* Client = nullptr;  // the form's client area (below the menu bar)
    QWidget* PnlPhrasePallet = nullptr;
    QLabel* LblPhrasePallet = nullptr;
    QListWidget* LstPhraseList = nullptr;
    QTabBar* TbsPhraseTab = nullptr;
    QLabel* LblChordTone = nullptr;
    QLabel* LblScaleTone = nullptr;
    QLabel* LblChromaticTone = nullptr;
    QLabel* LblRhythmTone = nullptr;
    QWidget* PnlSongEditor = nullptr;
    QWidget* PbxSongEditor = nullptr;
    QComboBox* CmbSongEditor = nullptr;
    QScrollBar* ScbHBar = nullptr;
    QScrollBar* ScbVBar = nullptr;
    QStatusBar* StbStatus = nullptr;
    QTimer* Timer1 = nullptr;

    QMenuBar* MainMenu1 = nullptr;
    QMenu* MitFile = nullptr;
    QMenu* MitEdit = nullptr;
    QMenu* MitTestPlay = nullptr;
    QMenu* MitView = nullptr;
    QAction* MitNew = nullptr;
    QAction* MitOpen = nullptr;
    QAction* MitSave = nullptr;
    QAction* MitSaveAs = nullptr;
    QAction* MitExit = nullptr;
    QAction* MitUndo = nullptr;
    QAction* MitRedo = nullptr;
    QAction* MitCut = nullptr;
    QAction* MitCopy = nullptr;
    QAction* MitPaste = nullptr;
    QAction* MitSelectAll = nullptr;
    QAction* MitDelete = nullptr;     // the grid's range (Tfrmsongeditor_range.cpp)
    QAction* MitTranspose = nullptr;
    QAction* MitPlayFromStart = nullptr;
    QAction* MitPlayFromCursor = nullptr;
    QAction* MitSmfExport = nullptr;
    QAction* MitMusicXmlExport = nullptr;
    QAction* MitAudioExport = nullptr;
    QAction* MitPlayLoop = nullptr;
    QAction* MitSEPhraseVis = nullptr;
    QAction* MitInitLayout = nullptr;
    QAction* MitShowScalePallet = nullptr;
    QAction* MitShowChordPallet = nullptr;
    QAction* MitShow12Key = nullptr;
    QAction* MitSpellInKey = nullptr;  // "調号に合わせた表記", kept between runs
    QAction* MitHarmonize = nullptr;   // "コード付け(&H)..." on the grid's range or the whole song

    // ---- names spelled in the key, the chord row (Tfrmsongeditor_harmony.cpp) ----
    // Turns the spelling by key on or off, keeps the choice and shows every name again.
    void MitSpellInKeyClick();

    // The Edit menu's opening handler (also run before each of its shortcuts).
    void MitEditClick();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Tfrmsongeditor.cpp
    void BuildControls();
    void FormCreate();
    void FormResize();
    void ShowSongError(const std::string& message);
    // Records a song command; a refused one shows its message. Answers whether it was recorded.
    bool RecordOrShow(std::unique_ptr<TCommand> command);

    // The palettes and the twelve-key window as windows to show and place (null until built).
    QWidget* ScalePaletteWindow() const;
    QWidget* ChordPaletteWindow() const;
    QWidget* TwelveKeyWindow() const;

    // Tfrmsongeditor_grid.cpp
    void BuildGridControls();
    bool GridEvent(QObject* watched, QEvent* event);
    void PbxSongEditorPaint();
    void ScbHBarChange(int position);
    void ScbVBarChange(int position);
    void SyncPalettes(bool scale, bool chord);

    // Tfrmsongeditor_work.cpp: the work commands' item, drops on the grid, the status bar's names
    void BuildWorkControls();
    bool WorkEvent(QObject* watched, QEvent* event);
    // Shows the full name of the scene at a row and step in the status bar (empty clears it).
    void ShowSceneName(int kind, int index, int step);
    // Shows the chord or scale the palette's cursor stands on (the chord or scale row's palette).
    void ShowPaletteSelection(int kind);

    // Tfrmsongeditor_menus.cpp
    void BuildMenus();
    bool FormShortcutOverride(QKeyEvent& event);
    void MitUndoClick();
    void MitRedoClick();
    void MitSEPhraseVisClick();
    void MitInitLayoutClick();
    void MitExitClick();

    // Tfrmsongeditor_menus.cpp builds the File menu; Tfrmsongeditor_file.cpp acts on it
    void BuildFileMenu();
    void UpdateCaption();
    // Writes the song to `path`; a failure is shown and the song stays modified.
    bool SaveSongTo(const std::string& path);

    // Tfrmsongeditor_range.cpp: the grid's range with the Edit menu
    void BuildRangeMenus();
    bool GridRangeActive() const;
    // Sets the Edit items while the grid has the focus; answers whether it has.
    bool RangeEditItems();
    // Shift with the arrows, Escape and Delete on a range; answers whether the key was used.
    bool RangeKeyDown(TVclKey& key, TShiftState shift);
    // Cut, Copy and Paste on the grid; answer whether they acted (else the phrase list's run).
    bool RangeCopy();
    bool RangeCut();
    bool RangePaste();
    void RangeDelete(const char* name);
    void MitTransposeClick();

    // Tfrmsongeditor_accompany.cpp: the accompaniment's items in the File and Edit menus
    void BuildAccompanyMenus();
    // Tfrmsongeditor_harmony.cpp
    void BuildHarmonyControls(const std::string& settingsFile);
    // The key in force at the cursor's step.
    const TScaleScene& KeyAtCursor() const;

    // Tfrmsongeditor_phraselist.cpp
    void BuildPhraseList();
    // The list's mouse and key events; answers whether the event was consumed.
    bool PhraseListEvent(QObject* watched, QEvent* event);
    void TbsPhraseTabChange(int index);
    void LstPhraseListDblClick();
    bool LstPhraseListKeyDown(QKeyEvent& event);
    void LstPhraseListMouseMove(QMouseEvent& event);
    void LstPhraseListMousePress(QMouseEvent& event);
    void StartEntryDrag();
    bool PhraseListActive() const;
    void MitCutClick();
    void MitCopyClick();
    void MitPasteClick();

    friend class TPhraseListDelegate;

    TSongSession& session_;
    TDialogs& dialogs_;
    TFrmStartup* splash_ = nullptr;  // owned by the application, as the splash outlives nothing
    std::array<std::unique_ptr<TFrmPhraseEditor>, kPhraseEditorCount> phraseEditors_;
    std::unique_ptr<TFrmScalePallet> scalePalette_;
    std::unique_ptr<TFrmChordPallet> chordPalette_;
    std::unique_ptr<TFrm12Key> twelveKey_;
    std::unique_ptr<TSEPaneBase> grid_;
    TSEStructMenu* structMenu_ = nullptr;  // a child of the window
    TSEWorkCmd* workCmd_ = nullptr;        // a child of the window
    TSEChordCmd* chordCmd_ = nullptr;      // a child of the window
    std::unique_ptr<TKeptSettings> settings_;
    QImage bitmap_;
    bool gridDirty_ = true;  // the bitmap no longer shows the song: draw it again before copying
    int currentTab_ = 0;
    int wheelMeasure_ = 0;
    int listMouseX_ = 0, listMouseY_ = 0;
    // A press on an entry arms a drag of that entry (list row) from that point.
    int dragRow_ = -1;
    int dragStartX_ = 0, dragStartY_ = 0;
    bool closing_ = false;
    std::unique_ptr<TSEPlayCmd> playCmd_;  // song play (Tseplaycmd.cpp)
    bool closeScheduled_ = false;  // CloseProgram has queued the window's close
};
