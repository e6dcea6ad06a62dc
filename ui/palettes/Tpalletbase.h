#pragma once
// What the chord palette and the scale palette share: a grid of every table entry (columns) at
// every root (rows; row 0 is B, row 11 is C), the counts of the analysis source in each cell, the
// scene in force at the owner's location marked, a shift column, the location display with its
// step buttons, and an arpeggio audition of the selection on a 100 ms timer.
//
// The owner (the song editor) creates each palette hidden, binds its grid keys to the operations
// below (OwnerKeyDown does the palette part of its key handler) and records the song commands the
// palette builds (MakeSetCommand, MakeRemoveCommand).
#include <QImage>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>
#include <string>

#include "song/Tobserverform.h"
#include "song/Tpalletfit.h"
#include "ui/palettes/Tpalletpaint.h"
#include "ui/common/Tvclkeys.h"

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPainter;
class QPushButton;
class QTimer;
class TCommand;
class TPalletOwner;
class TSong;
class TToneBitsScene;

// A paint box: draws into its own off-screen image through `onPaint` and copies it to the screen.
// Repaint renders the image at once, so what it shows can be read back without a display.
class TPalletPaintBox : public QWidget {
public:
    using PaintHandler = std::function<void(QPainter&)>;
    using MouseHandler = std::function<void(int x, int y)>;

    TPalletPaintBox(QWidget* parent, const char* name, int x, int y, int width, int height);
    void SetOnPaint(PaintHandler handler) { onPaint_ = std::move(handler); }
    void SetOnMouseDown(MouseHandler handler) { onMouseDown_ = std::move(handler); }
    void SetOnDblClick(std::function<void()> handler) { onDblClick_ = std::move(handler); }
    // Renders the image now and schedules its copy to the screen.
    void Repaint();
    const QImage& Image() const { return image_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    QImage image_;
    PaintHandler onPaint_;
    MouseHandler onMouseDown_;
    std::function<void()> onDblClick_;
};

class TFrmPalletBase : public QWidget, public TObserverForm {
public:
    static constexpr int kCellSize = kPalletCellSize;
    static constexpr int kRows = kPalletRows;
    static constexpr int kMinShift = kPalletMinShift;
    static constexpr int kMaxShift = kPalletMaxShift;
    static constexpr int kTimerInterval = 100;
    static constexpr int kAuditionOctave = 4;

    // Where the controls that differ between the twins lie.
    struct TLayout {
        int clientWidth;
        int gridWidth;  // PbxName and PbxPallet
        int shiftX, shiftY;
        int keyInX, keyInY;
        int locationX, locationY;
    };

    // Releases a sounding audition note and leaves the song.
    ~TFrmPalletBase() override;

    // ---- what the owner calls ----
    // The cursor operations below change the selection only; the caller repaints (OwnerKeyDown
    // and the key handler do).
    // Column +1 wraps from the last id to 0, -1 from 0 to the last id.
    void moveCursorColumn(int delta);
    // Row +1 wraps from 11 to 0, -1 from 0 to 11.
    void moveCursorRow(int delta);
    // Shift +1 or -1, kept within -4..4.
    void stepShift(int delta);
    // Starts the arpeggio of the selection (id = column, root = 11 - row, shift) unless one runs.
    void startAudition();
    // Takes the scene in force at the owner's location as the selection, focuses CmbKeyIn and
    // repaints.
    void syncToLocation();
    // The palette part of the owner's key handler while this palette's line mode is on: Enter
    // stores the selection at the location (through the owner), Space auditions, Delete removes
    // the scene stored at the location (through the owner), Ctrl + Left / Right move the column,
    // Ctrl + Up / Down the row, Shift + Ctrl + Up / Down step the shift +1 / -1. Left and Right
    // without modifiers move the location and are the owner's. Answers whether the key was taken.
    bool OwnerKeyDown(TVclKey key, TShiftState shift);
    // The undoable command that stores the selection at `step`, with its description; none when
    // the palette has no song.
    virtual std::unique_ptr<TCommand> MakeSetCommand(int step) const = 0;
    // The undoable command that removes the scene stored at `step`; none without a song.
    virtual std::unique_ptr<TCommand> MakeRemoveCommand(int step) const = 0;
    // Renders every paint box, shows the location and refills the analysis lists. The owner calls
    // it whenever its location moves; the song's notifications and the held keys repaint too.
    void Repaint();
    // The song changed.
    void UpdateView() override { Repaint(); }

    // ---- state ----
    // False when the owner had no song or tables: the window closed and does nothing.
    bool IsOpen() const { return song_ != nullptr; }
    int CursorColumn() const { return cursorColumn_; }
    int CursorRow() const { return cursorRow_; }
    int CursorShift() const { return cursorShift_; }
    int AnalysisWidth() const { return analysisWidth_; }
    int AnalysisTrack() const { return analysisTrack_; }
    int AuditionRemaining() const { return auditionRemaining_; }
    int AuditionTotal() const { return auditionTotal_; }
    const TToneBitsScene* AuditionScene() const { return auditionScene_.get(); }
    // The counts of the last repaint, and whether it showed them.
    const TPalletFit& ShownFit() const { return picture_.fit; }
    bool CountsShown() const { return countsShown_; }
    // What the last repaint showed.
    const TPalletPicture& ShownPicture() const { return picture_; }
    int ColumnCount() const { return columns_; }

    // ---- handlers, named as the form's events ----
    void FormActivate();
    void PbxPalletMouseDown(int x, int y);
    void PbxShiftMouseDown(int x, int y);
    void PbxPalletDblClick();
    void PbxShiftDblClick();
    void CmbKeyInKeyDown(TVclKey& key, TShiftState shift);
    void CmbKeyInEnter();
    void CmbKeyInExit();
    void BtnLeftClick();
    void BtnRightClick();
    void CmbAnaTrkChange();
    void CmbAnaLenChange();
    void Timer1Timer();

    // ---- controls ----
    TPalletPaintBox* PbxName = nullptr;
    TPalletPaintBox* PbxNote = nullptr;
    TPalletPaintBox* PbxPallet = nullptr;
    TPalletPaintBox* PbxShift = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QComboBox* CmbAnaTrk = nullptr;
    QComboBox* CmbAnaLen = nullptr;
    QComboBox* CmbKeyIn = nullptr;
    QFrame* PnlLocation = nullptr;
    QLabel* Label1 = nullptr;
    QLineEdit* MemTim8Loc = nullptr;
    QPushButton* BtnLeft = nullptr;
    QPushButton* BtnRight = nullptr;
    QTimer* Timer1 = nullptr;

protected:
    TFrmPalletBase(TPalletOwner& owner, const TLayout& layout, int columns, int lineMode, const QString& caption,
                   const char* objectName, QWidget* parent);
    // Completes construction once the derived class exists: takes the song, attaches, makes the
    // audition scene. Closes the window when there is no song or table.
    void Open();

    // ---- what the twins do differently ----
    // Whether the song has the palette's table.
    virtual bool HasTable(const TSong& song) const = 0;
    // A new scene on the song's table (the audition scene's start).
    virtual std::unique_ptr<TToneBitsScene> NewScene(const TSong& song) const = 0;
    virtual const TToneBitsScene& SceneInForce(const TSong& song, int step) const = 0;
    // The scene stored exactly at `step`, or none.
    virtual const TToneBitsScene* SceneAt(const TSong& song, int step) const = 0;
    // The table entry's name shown in column `id`.
    virtual std::string EntryName(const TSong& song, int id) const = 0;
    virtual uint16_t AnalysisMask(const TSong& song, int step) const = 0;
    virtual bool CountsShownFor(const TSong& song) const = 0;
    // Cell backgrounds and, for the scale palette, the cursor drawn before the counts.
    virtual void PaintCells(QPainter& painter, const TSong& song, int step, bool cursorShown) = 0;
    // Whether the cursor is framed over the counts (the chord palette); the scale palette draws it
    // in PaintCells, under them.
    virtual bool FramesCursorOverCounts() const { return true; }
    // The fill of the in-force cell when its scene is stored exactly at the location.
    virtual QColor StoredFill(const TSong& song, int step, const TToneBitsScene& inForce) const = 0;
    // The cells (column, row) marked as suggested at `step`, best first; none by default.
    virtual std::vector<std::pair<int, int>> SuggestedCells(int /*step*/) const { return {}; }
    // Asks the owner to store the selection, or to remove the scene at the location.
    virtual void OwnerSet() = 0;
    virtual void OwnerRemove() = 0;

    TSong* song() const { return song_; }
    TPalletOwner& owner() const { return owner_; }
    bool KeyInFocused() const;
    // Selection as (id, root, shift) on `scene`.
    void ApplySelection(TToneBitsScene& scene) const;

    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControls(const TLayout& layout, const QString& caption);
    // What the paint boxes show at the owner's location.
    TPalletPicture Picture();
    void ShowLocation();
    void RefillAnalysisLists();
    // Releases the sounding note and ends the audition.
    void StopAudition();
    int AuditionNote(int degree) const;

    TPalletOwner& owner_;
    const int columns_;
    const int lineMode_;
    TSong* song_ = nullptr;
    int16_t cursorColumn_ = 0;
    int16_t cursorRow_ = 0;
    int16_t cursorShift_ = 0;
    int16_t analysisWidth_ = 0;
    int16_t analysisTrack_ = 0;
    std::vector<std::string> analysisTrackNames_;  // what CmbAnaTrk lists after its first item
    int16_t auditionRemaining_ = 0;
    int16_t auditionTotal_ = 0;
    std::unique_ptr<TToneBitsScene> auditionScene_;
    bool countsShown_ = false;
    TPalletPicture picture_;  // what the last repaint drew
};
