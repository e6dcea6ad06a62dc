#pragma once
// Editing the song's shape from the song editor's grid: the popup menus of the title column
// (tracks) and of the measure row (measures and signatures), the keys and double clicks that
// reach the same edits, the text row's in-place editor, and the phrase editors that follow their
// sequencer tracks when tracks are added, removed or moved.
//
// Keys (on the grid's keyboard proxy):
//   measure row   Insert: insert measures   Ctrl+Delete: remove the measure   F2: signature menu
//   text row      Enter or F2: edit the step's text in place
//   track rows    Insert: add a track of the row's kind after it   Ctrl+Delete: remove the track
//                 F2: rename   Ctrl+Up / Ctrl+Down: move the track within its group
// The track menu of a sequencer track (not on the drum channel) also offers the degree conversion.
// Double clicks: a track's channel box sets the channel, its name renames it, a measure box opens
// the signature menu, a step of the text row edits its text.
#include <QObject>
#include <QPoint>
#include <array>
#include <functional>
#include <memory>
#include <string>

#include "song/Tcmddegree.h"
#include "song/Tmiditrack.h"
#include "ui/common/Tvclkeys.h"

class QAction;
class QLineEdit;
class QMenu;
class TCommand;
class TSEStructOwner;
class TSong;

class TSEStructMenu : public QObject {
    Q_OBJECT

public:
    // `parent` owns the menu object (the window).
    TSEStructMenu(TSEStructOwner& window, QObject* parent);
    ~TSEStructMenu() override;

    // A right click at paint-box point (x, y): the cursor moves there, then the title column's
    // track menu or the measure row's menu pops up at `globalPos`. Answers whether one did.
    bool ContextMenuAt(int x, int y, const QPoint& globalPos);
    // A right button press that comes before that menu: on the measure row it leaves the cursor
    // and the range to the menu (answers true); elsewhere the press is an ordinary click.
    bool RightPressKeepsRange(int x, int y) const;
    // A double click on a channel box, a track's name, a measure box or the text row; answers
    // whether it was one of these.
    bool DoubleClickAt(int x, int y);
    // The keys above; answers whether the key was one of them.
    bool KeyDown(TVclKey key, TShiftState shift);

    // The menu on screen (or last shown), or none.
    QMenu* Popup() const { return popup_; }
    // The text row's in-place editor while it is open, or none.
    QLineEdit* TextEditor() const { return textEditor_; }

    // ---- the edits, on the cursor's row, track, measure and step ----
    // Adds a track before `index` of its group (-1: at the group's end) and puts the cursor on it.
    void AddTrack(TTrackKind kind, int index);
    void RemoveTrack();
    void RenameTrack();
    void SetTrackChannel();
    void MoveTrack(bool up);
    void InsertMeasures();
    void RemoveMeasure();
    void SetMeasureTimes(int timesID);
    // Inserts a copy of the whole measures covering the range, else of the cursor's measure, after
    // them.
    void DuplicateMeasures();
    // "小節線をずらす...": asks a number of beats (negative takes beats off the start) and moves the
    // song's bar lines by it without moving the music.
    void ShiftBarLines();
    // Settles the sequencer phrase editors (as before a measure edit), then records the command;
    // a refused one shows its message. Answers whether it was recorded.
    bool RecordSettled(const std::function<std::unique_ptr<TCommand>()>& make);
    // Opens the in-place editor on the text of the cursor's step.
    void EditText();
    // Ends the in-place editor: with `keep` its text is set (an empty one removes the entry).
    void EndTextEdit(bool keep);

    // The cursor's sequencer track turned into phrases in chord tones or scale tones (one measure
    // a phrase) on a new arranger track, as one undoable command; a track of which no measure can
    // be converted says so and nothing is recorded.
    void ConvertToDegrees(TDegreeMode mode);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TSong& Song() const;
    // The cursor's track kind, or none when it is not on a track.
    bool CursorTrack(TTrackKind& kind, int& index) const;
    // Records the command in the session (phrase editors follow); a refused one shows its message.
    bool Record(const std::function<std::unique_ptr<TCommand>()>& make);
    // Asks for a line of text until `accept` takes it (a TQvErr from it is shown and asked again)
    // or the person cancels.
    void AskUntilAccepted(const std::string& caption, const std::string& prompt, std::string text, int maxLength,
                          const std::function<bool(const std::string&)>& accept);
    QMenu* BuildTrackMenu(int kind, int index);
    QMenu* BuildMeasureMenu();
    QMenu* BuildTimesMenu(QMenu* parent);
    void AddDegreeMenu(QMenu* menu, bool onSequencerTrack);
    void ShowPopup(QMenu* menu, const QPoint& globalPos);
    void ShowError(const std::string& message);

    TSEStructOwner& window_;
    QMenu* popup_ = nullptr;  // deleted when the next one is built
    QLineEdit* textEditor_ = nullptr;
    int textStep_ = 0;
    bool endingText_ = false;
};
