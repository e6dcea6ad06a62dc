// The piano roll driven through the phrase editor with mouse and key events, offscreen: clicks,
// hit zones, drags with Shift and Ctrl, notes leaving the roll, the pending keyboard edit, digit
// keys, the clipboard, the popup, double clicks, the note dialog, audition and painting.
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include "PhraseEditorFixture.h"
#include "model/Tphrase.h"
#include "platform/Tmidisinkrecorder.h"
#include "ui/phrase_editor/properties/Tfrmnoteprop.h"
#include "ui/phrase_editor/pianoroll/Tpepianoroll.h"

namespace {

// Drives the phrase editor's piano roll offscreen and checks notes, command history, status texts,
// cursor shapes, dialogs, MIDI messages and painted pixels. Mouse events go to the paint box and
// key events go to the roll's focus control. The fixture opens a phrase and stops the roll's
// timer, so blinking, auto scroll, pending key edits and note offs advance only when a test calls
// Steps. Coordinates come from the roll's own geometry, where a tick is 2 pixels wide and a row 15
// pixels high. The button held since Press is tracked so that Move can report it until Release.
const std::string kLeftText = "ピアノロールの外にはみ出した音符は削除されますが、よろしいですか？";
const std::string kLeftCaption = "はみ出した音符があります";
// Header lines that open the roll's note clipboard text; each copied note follows as a "Note
// tick,row,length,velocity" line.
const std::string kNoteClip = "Quintavard\r\nPhraseEditor\r\nNotes\r\n";

// The arguments run tick, row, length, selected, velocity, which is not TNote's order (velocity
// before selected), so the defaults give an unselected 24-tick note of velocity 96.
TNote Note(int tick, int row, int length = 24, bool selected = false, int velocity = 96) {
    return TNote(tick, static_cast<int8_t>(row), length, static_cast<uint8_t>(velocity), selected);
}

class PianoRollTest : public PhraseEditorTest {
protected:
    void SetUp() override {
        PhraseEditorTest::SetUp();
        editor->Timer1->stop();  // the tests step the roll's timer themselves
        OpenActive(0);
        // The cast gives null if the editor's roll is of another class, and the assert then ends
        // the test before any use.
        roll = dynamic_cast<TPEPianoRoll*>(editor->PianoRoll());
        ASSERT_NE(roll, nullptr);
        pbx = editor->PbxPianoRoll;
        // The tests click as far right as X(150) plus a few pixels and need 16 rows of 15 pixels
        // plus 34 more vertically, so a smaller box would put events outside the roll.
        ASSERT_GE(pbx->width(), 400);
        ASSERT_GE(pbx->height(), 16 * 15 + 34);
    }

    // Puts notes into the working phrase as test data (no command) and shows them.
    void SetNotes(std::initializer_list<TNote> notes) {
        TNoteTrack& track = Phrase().GetNoteTrack();
        // Clearing first makes each call replace the notes; nothing goes through a command, so
        // History stays empty and tests can assert a count of 0.
        track.Clear();
        for (const TNote& n : notes) track.Add(n);
        editor->UpdateView();
    }
    TNoteTrack& Notes() { return Phrase().GetNoteTrack(); }
    TCommandRecorder& History() { return editor->History(); }

    int X(int tick) const { return roll->Geometry().TickToX(tick); }
    // Adding 7 puts the point near the middle of the 15-pixel row, away from its grid lines.
    int Y(int row) const { return roll->Geometry().RowTop(row) + 7; }

    void Press(int x, int y, Qt::KeyboardModifiers mods = {}, Qt::MouseButton button = Qt::LeftButton) {
        QTest::mousePress(pbx, button, mods, QPoint(x, y));
        // Remembered so that the following Move events report this button as held, which drags
        // need.
        held_ = button;
    }
    void Release(int x, int y, Qt::KeyboardModifiers mods = {}, Qt::MouseButton button = Qt::LeftButton) {
        QTest::mouseRelease(pbx, button, mods, QPoint(x, y));
        held_ = Qt::NoButton;
    }
    void Click(int x, int y, Qt::KeyboardModifiers mods = {}) {
        Press(x, y, mods);
        Release(x, y, mods);
    }
    // A mouse move over the paint box with the button held since the last press, if any.
    void Move(int x, int y, Qt::KeyboardModifiers mods = {}) {
        QMouseEvent e(QEvent::MouseMove, QPointF(x, y), pbx->mapToGlobal(QPointF(x, y)), Qt::NoButton, held_, mods);
        QApplication::sendEvent(pbx, &e);
    }
    // Keys go to CmbPianoRoll, the control that a click in the roll makes active.
    void Key(Qt::Key key, Qt::KeyboardModifiers mods = {}) { QTest::keyClick(editor->CmbPianoRoll, key, mods); }
    void Steps(int n) {
        // One call is one tick of the stopped Timer1.
        for (int i = 0; i < n; ++i) roll->TimerStep();
    }
    std::string Status(int panel) const { return editor->StatusText(panel).toStdString(); }
    QColor Pixel(int x, int y) const { return roll->Bitmap().pixelColor(x, y); }

    TPEPianoRoll* roll = nullptr;
    QWidget* pbx = nullptr;
    Qt::MouseButton held_ = Qt::NoButton;
};

TEST_F(PianoRollTest, ClickThirtyPixelsRightOfTheHeaderPutsTheCursorAtTick36) {
    ASSERT_EQ(Phrase().GetEDPianoRollHZoom(), 2);
    ASSERT_EQ(Phrase().GetEDVLineInterval(), 12);
    ASSERT_TRUE(Phrase().GetEDPianoRollFitVL());
    editor->ScbPianoRollH->setValue(1);
    ASSERT_EQ(roll->Scroll(), 1);
    // Scroll 1 is one 24-tick column. The 30 pixels add 15 ticks, giving 39, which falls to the
    // 12-tick grid line at 36.
    Click(128 + 30, Y(15));
    EXPECT_EQ(roll->CursorTick(), 36);
    EXPECT_EQ(roll->CursorRow(), 15);
    EXPECT_EQ(Status(0), "ｷｰｶｰｿﾙ/ピアノロール：時間(1:1:36),音程(15)");
    EXPECT_EQ(editor->ActiveControl(), editor->CmbPianoRoll);
    EXPECT_EQ(History().Count(), 0);
}

TEST_F(PianoRollTest, BodyAndEndZonesOfNarrowAndWideNotes) {
    SetNotes({Note(0, 15, 3), Note(48, 13, 20)});  // 6 and 40 pixels wide
    struct Case {
        int x, y, mode;
    };
    const int narrow = X(0), wide = X(48);
    // Mode 2 is the body zone and mode 3 the end zone. The 6-pixel note switches at pixel 3, half
    // its width; the 40-pixel note switches at pixel 36, its last four pixels.
    for (const Case c : {Case{narrow, Y(15), 2}, Case{narrow + 2, Y(15), 2}, Case{narrow + 3, Y(15), 3},
                         Case{narrow + 6, Y(15), 3}, Case{wide + 35, Y(13), 2}, Case{wide + 36, Y(13), 3},
                         Case{wide + 40, Y(13), 3}}) {
        Press(c.x, c.y);
        EXPECT_EQ(roll->DragMode(), c.mode) << c.x - 128;
        Release(c.x, c.y);
        EXPECT_EQ(roll->DragMode(), 0);
    }
    EXPECT_EQ(History().Count(), 0) << "presses without a move record nothing";
    // Hovering shows the zone by the pointer.
    Move(wide + 10, Y(13));
    EXPECT_EQ(pbx->cursor().shape(), Qt::SizeAllCursor);
    EXPECT_EQ(Status(1), "ﾏｳｽｶｰｿﾙ/音符：時間(1:2:0),音程(13),強度(96),音長(20)");
    Move(wide + 38, Y(13));
    EXPECT_EQ(pbx->cursor().shape(), Qt::SizeHorCursor);
    Move(wide + 80, Y(13));
    // The mouse status is not snapped: 80 pixels past tick 48 is 40 ticks, shown as beat 2, tick
    // 40.
    EXPECT_EQ(Status(1), "ﾏｳｽｶｰｿﾙ/ピアノロール：時間(1:2:40),音程(13)");
    Move(100, Y(13));
    EXPECT_EQ(Status(1), "ﾏｳｽｶｰｿﾙ/余白");
}

TEST_F(PianoRollTest, MoveWithShiftKeepsTheRowWithCtrlTheTick) {
    SetNotes({Note(48, 10)});
    const int x = X(48) + 5, y = Y(10);

    Press(x, y);
    // 50 pixels is 25 ticks, so 73 snaps to 72 for a tick delta of 24. The 40-pixel rise would be
    // 2 rows, but Shift holds the row delta at 0.
    Move(x + 50, y - 40, Qt::ShiftModifier);
    EXPECT_EQ(Status(1), "ﾏｳｽｶｰｿﾙ/音符移動：時間(1:2:24)[24],音程(10)[0]");
    EXPECT_EQ(pbx->cursor().shape(), Qt::SizeHorCursor);
    // During the drag only the roll's working copy moves; the phrase's track changes on release.
    EXPECT_EQ(roll->WorkingTrack()[0].position, 72) << "the preview";
    EXPECT_EQ(Notes()[0].position, 48);
    Release(x + 50, y - 40, Qt::ShiftModifier);
    EXPECT_EQ(Notes()[0], Note(72, 10));
    EXPECT_EQ(History().UndoName(), "音符移動");

    History().Undo();
    Press(x, y);
    Move(x + 50, y - 40, Qt::ControlModifier);
    // Ctrl keeps the tick and lets the row follow: 40 pixels up from the row's middle lands two
    // rows higher.
    EXPECT_EQ(Status(1), "ﾏｳｽｶｰｿﾙ/音符移動：時間(1:2:0)[0],音程(12)[2]");
    EXPECT_EQ(pbx->cursor().shape(), Qt::SizeVerCursor);
    Move(x + 50, y - 40, Qt::ControlModifier | Qt::ShiftModifier);
    // Both modifiers together pin both axes, shown by the cross cursor.
    EXPECT_EQ(pbx->cursor().shape(), Qt::CrossCursor);
    Move(x + 50, y - 40);
    EXPECT_EQ(pbx->cursor().shape(), Qt::SizeAllCursor);
    Release(x + 50, y - 40, Qt::ControlModifier);
    EXPECT_EQ(Notes()[0], Note(48, 12));
    // The move recorded after the Undo replaces the undone entry instead of stacking on it.
    EXPECT_EQ(History().Count(), 1) << "the undone move's redo branch was cut";
}

TEST_F(PianoRollTest, ShiftPressedDuringADragChangesTheConstraintAtOnce) {
    SetNotes({Note(48, 10)});
    const int x = X(48) + 5, y = Y(10);
    Press(x, y);
    Move(x + 50, y - 40);
    EXPECT_EQ(roll->Drag().rowDelta, 2);
    // As the platform reports them: Shift's press before the modifier is down, its release after.
    QTest::keyPress(editor->CmbPianoRoll, Qt::Key_Shift);
    // Shift's key press re-applies the constraint without a mouse move, so the preview goes back
    // to row 10.
    EXPECT_EQ(roll->Drag().rowDelta, 0);
    EXPECT_EQ(roll->WorkingTrack()[0], Note(72, 10));
    QTest::keyRelease(editor->CmbPianoRoll, Qt::Key_Shift, Qt::ShiftModifier);
    EXPECT_EQ(roll->Drag().rowDelta, 2);
    Release(x + 50, y - 40);
    EXPECT_EQ(Notes()[0], Note(72, 12));
}

TEST_F(PianoRollTest, MovingPastTheLastMeasureAsksAndCancelRecordsNothing) {
    SetNotes({Note(336, 10), Note(0, 3)});
    // Scroll 10 puts tick 240 at the left edge, so tick 336 plus 100 pixels stays inside the box.
    editor->ScbPianoRollH->setValue(10);
    const int x = X(336) + 5, y = Y(10);
    ASSERT_LT(x + 100, pbx->width());

    owner.dialogs.Answer(TModalResult::Cancel);
    Press(x, y);
    Move(x + 100, y);
    // 100 pixels is 50 ticks; 386 snaps to 384, the end of measure 2, so the note would leave the
    // roll.
    EXPECT_EQ(Status(1), "ﾏｳｽｶｰｿﾙ/音符移動：時間(3:1:0)[48],音程(-1)[0]");
    // The question comes on release; with Cancel no command is recorded and both notes stay.
    Release(x + 100, y);
    ASSERT_EQ(owner.dialogs.Messages().size(), 1u);
    EXPECT_EQ(owner.dialogs.Messages()[0], std::make_pair(kLeftText, kLeftCaption));
    EXPECT_EQ(owner.dialogs.Requests()[0].buttons, TMsgButtons::OkCancel);
    EXPECT_EQ(History().Count(), 0);
    EXPECT_EQ(Notes().Count(), 2);
    EXPECT_EQ(roll->DragMode(), 0);

    owner.dialogs.Answer(TModalResult::Ok);
    Press(x, y);
    Move(x + 100, y);
    // With OK the note that left the roll is dropped and only the note at tick 0 remains.
    Release(x + 100, y);
    EXPECT_EQ(History().UndoName(), "音符移動");
    ASSERT_EQ(Notes().Count(), 1);
    EXPECT_EQ(Notes()[0], Note(0, 3));
}

TEST_F(PianoRollTest, StretchRecordsOneCommand) {
    SetNotes({Note(48, 10, 24)});
    // 47 pixels into a 48-pixel note falls in its end zone.
    const int x = X(48) + 47, y = Y(10);
    Press(x, y);
    ASSERT_EQ(roll->DragMode(), 3);
    Move(x + 21, y);
    // 21 pixels is 10.5 ticks; the length grows by 10 to 34 and is not snapped to the grid.
    EXPECT_EQ(Status(1), "ﾏｳｽｶｰｿﾙ/音符伸縮：音長(34)[10]");
    Release(x + 21, y);
    EXPECT_EQ(Notes()[0].length, 34);
    EXPECT_EQ(History().UndoName(), "音符伸縮");
    EXPECT_EQ(History().Count(), 1);
}

TEST_F(PianoRollTest, BandSelectionSelectsWithoutACommand) {
    SetNotes({Note(0, 15), Note(48, 14), Note(120, 2)});
    // A press on empty space starts a band; the band reaches the notes at tick 0 row 15 and tick
    // 48 row 14, but not the one on row 2.
    Press(X(48) + 10, 36);
    Move(X(0) + 2, Y(14) + 2);
    EXPECT_EQ(Status(1), "ﾏｳｽｶｰｿﾙ/音符選択：2個");
    Release(X(0) + 2, Y(14) + 2);
    EXPECT_EQ(Notes().CountSelected(), 2);
    EXPECT_FALSE(Notes()[2].selected);
    EXPECT_EQ(History().Count(), 0);
    // A plain press on empty space clears the selection; with Shift it keeps it.
    Click(X(120) + 60, Y(2), Qt::ShiftModifier);
    EXPECT_EQ(Notes().CountSelected(), 2);
    Click(X(120) + 60, Y(2));
    EXPECT_EQ(Notes().CountSelected(), 0);
    // Ctrl toggles a note, Shift selects it, neither starts a drag.
    Click(X(48) + 5, Y(14), Qt::ControlModifier);
    Click(X(120) + 5, Y(2), Qt::ShiftModifier);
    EXPECT_TRUE(Notes()[1].selected && Notes()[2].selected);
    Click(X(48) + 5, Y(14), Qt::ControlModifier);
    EXPECT_FALSE(Notes()[1].selected);
}

TEST_F(PianoRollTest, AutoScrollDuringADrag) {
    SetNotes({Note(48, 10)});
    const int x = X(48) + 5, y = Y(10);
    Press(x, y);
    // The pointer is past the right edge, so each timer step may scroll.
    Move(pbx->width() + 10, y);
    Steps(1);
    EXPECT_EQ(roll->Scroll(), 1);
    EXPECT_EQ(editor->ScbPianoRollH->value(), 1);
    Steps(1);
    EXPECT_EQ(roll->Scroll(), 1) << "one eighth every second step";
    Steps(1);
    EXPECT_EQ(roll->Scroll(), 2);
    // The origin moved left with each column: the note follows the scrolled view.
    const int dt = (pbx->width() + 10 - x + 2 * 48) / 2;
    EXPECT_EQ(roll->Drag().tickDelta, RoundToMultiple(48 + dt, 12) - 48);
    Release(pbx->width() + 10, y);
    EXPECT_EQ(History().UndoName(), "音符移動");
}

TEST_F(PianoRollTest, VerticalAutoScrollStepsARowEveryTimerStep) {
    editor->Open(2000);
    ASSERT_EQ(Phrase().GetEDTopNoteNum(), 72);
    ASSERT_FALSE(Phrase().IsModified());
    const int bar = editor->ScbPianoRollV->value();
    Press(X(0) + 5, Y(70));
    const int originY = roll->Drag().originY;
    // y 10 is above the rows, so each timer step scrolls up one row.
    Move(X(0) + 5, 10);
    Steps(2);
    EXPECT_EQ(Phrase().GetEDTopNoteNum(), 74);
    // The scroll bar runs opposite to the top note number, so two rows up lowers it by 2.
    EXPECT_EQ(editor->ScbPianoRollV->value(), bar - 2);
    EXPECT_EQ(roll->Drag().originY, originY + 30) << "the origin moves with the rows";
    EXPECT_TRUE(Phrase().IsModified()) << "a sequence phrase's scrolling marks it modified";
    // Below the box the scroll reverses, one row per step.
    Move(X(0) + 5, pbx->height() + 5);
    Steps(1);
    EXPECT_EQ(Phrase().GetEDTopNoteNum(), 73);
    Release(X(0) + 5, pbx->height() + 5);
    EXPECT_EQ(History().Count(), 0);
}

TEST_F(PianoRollTest, ShiftRightThreeTimesIsOneCommandAfterTheTimer) {
    SetNotes({Note(48, 10), Note(200, 4)});
    Click(X(48) + 5, Y(10));
    ASSERT_EQ(roll->CursorTick(), 48);
    for (int i = 0; i < 3; ++i) Key(Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_TRUE(roll->KeyEditPending());
    // Each Shift+Right moves the selected note 12 ticks: 48 plus 36 is 84.
    EXPECT_EQ(roll->CursorTick(), 84) << "the key cursor moves with the notes";
    EXPECT_EQ(roll->WorkingTrack()[0].position, 84);
    EXPECT_EQ(Notes()[0].position, 48);
    EXPECT_EQ(Status(0), "ｷｰｶｰｿﾙ/音符：時間(1:2:36),音程(10),強度(96),音長(24)");
    EXPECT_EQ(History().Count(), 0);
    // Selected notes show the pending colours in the preview.
    EXPECT_EQ(Pixel(X(84) + 20, Y(10) + 3), QColor(0, 0, 136));

    // The pending edit is committed on the 20th timer step after the last key, as one command for
    // all three moves.
    Steps(19);
    EXPECT_EQ(History().Count(), 0);
    Steps(1);
    EXPECT_EQ(History().Count(), 1);
    EXPECT_EQ(History().UndoName(), "キーによる音符移動伸縮");
    EXPECT_EQ(Notes()[0].position, 84);
    EXPECT_FALSE(roll->KeyEditPending());

    // A plain Left commits at once and does not move the cursor.
    History().Undo();
    Click(X(48) + 5, Y(10));
    for (int i = 0; i < 3; ++i) Key(Qt::Key_Right, Qt::ShiftModifier);
    // Left without a modifier commits the pending edit first; the cursor stays at 84.
    Key(Qt::Key_Left);
    EXPECT_FALSE(roll->KeyEditPending());
    EXPECT_EQ(History().UndoName(), "キーによる音符移動伸縮");
    EXPECT_EQ(Notes()[0].position, 84);
    EXPECT_EQ(roll->CursorTick(), 84);
}

TEST_F(PianoRollTest, CtrlArrowsChangeLengthAndVelocity) {
    SetNotes({Note(48, 10, 24, false, 100)});
    Click(X(48) + 5, Y(10));
    // Ctrl+Up raises the velocity by 1.
    Key(Qt::Key_Up, Qt::ControlModifier);
    EXPECT_TRUE(roll->KeyEditPending());
    EXPECT_EQ(roll->CursorTick(), 48) << "Ctrl keeps the cursor";
    EXPECT_EQ(roll->WorkingTrack()[0].velocity, 101);
    // A second Ctrl arrow while the edit is pending commits it, its own change included.
    Key(Qt::Key_Right, Qt::ControlModifier);
    EXPECT_FALSE(roll->KeyEditPending());
    EXPECT_EQ(Notes()[0], Note(48, 10, 25, false, 101));
    EXPECT_EQ(History().Count(), 1);
}

TEST_F(PianoRollTest, KeyEditThatLeavesTheRollAsks) {
    SetNotes({Note(48, 15)});
    Click(X(48) + 5, Y(15));
    Key(Qt::Key_Up, Qt::ShiftModifier);
    // Row 15 is the top row, so Shift+Up leaves the roll and the preview drops the note.
    EXPECT_EQ(roll->WorkingTrack().Count(), 0) << "row 16 is outside the 16 rows";
    owner.dialogs.Answer(TModalResult::Cancel);
    Key(Qt::Key_Delete);  // commits the pending edit
    EXPECT_EQ(owner.dialogs.Messages().at(0), std::make_pair(kLeftText, kLeftCaption));
    EXPECT_EQ(History().Count(), 0);
    EXPECT_EQ(Notes().Count(), 1);
}

TEST_F(PianoRollTest, DigitKeysAddANoteOnceUntilTheCursorMoves) {
    Click(X(0) + 1, Y(15));
    ASSERT_EQ(roll->CursorTick(), 0);
    // Digit 6 adds a selected 12-tick note of velocity 96 at the cursor.
    Key(Qt::Key_6);
    ASSERT_EQ(Notes().Count(), 1);
    EXPECT_EQ(Notes()[0], Note(0, 15, 12, true, 96));
    EXPECT_TRUE(Notes()[0].selected);
    EXPECT_EQ(History().UndoName(), "新規音符追加");
    EXPECT_EQ(Status(0), "ｷｰｶｰｿﾙ/音符：時間(1:1:0),音程(15),強度(96),音長(12)");
    // The cursor has not moved since the last add, so a second 6 adds nothing.
    Key(Qt::Key_6);
    EXPECT_EQ(Notes().Count(), 1);
    EXPECT_EQ(History().Count(), 1);
    Key(Qt::Key_Right);
    EXPECT_EQ(roll->CursorTick(), 12);
    Key(Qt::Key_6);
    ASSERT_EQ(Notes().Count(), 2);
    EXPECT_EQ(Notes()[1], Note(12, 15, 12, true, 96));
    // Another digit with a note selected sets the selected notes' velocity.
    Key(Qt::Key_8);
    EXPECT_EQ(Notes()[1].velocity, 127);
    EXPECT_EQ(Notes()[0].velocity, 96);
    EXPECT_EQ(History().UndoName(), "選択音符強度変更");
    // "0" and Delete remove the selected notes.
    Key(Qt::Key_0);
    EXPECT_EQ(Notes().Count(), 1);
    EXPECT_EQ(History().UndoName(), "選択音符削除");
}

TEST_F(PianoRollTest, PlainArrowsMoveTheCursorAndSelectTheNoteThere) {
    SetNotes({Note(12, 14, 24, true)});
    Click(X(0) + 1, Y(15));
    // The note at tick 12 is not at the cursor's tick 0, so moving to its row selects nothing and
    // clears the old selection.
    Key(Qt::Key_Down);
    EXPECT_EQ(roll->CursorRow(), 14);
    EXPECT_EQ(Notes().CountSelected(), 0);
    Key(Qt::Key_Right);
    EXPECT_TRUE(Notes()[0].selected);
    // Row moves stop at row 0.
    for (int i = 0; i < 20; ++i) Key(Qt::Key_Down);
    EXPECT_EQ(roll->CursorRow(), 0);
    for (int i = 0; i < 40; ++i) Key(Qt::Key_Right);
    // 384 is the end of the roll, so the last 12-tick grid line is 372.
    EXPECT_EQ(roll->CursorTick(), 372) << "the last grid line before the end";
    EXPECT_GT(roll->Scroll(), 0) << "scrolled to keep the cursor in view";
    const int columns = (pbx->width() - 128) / 48;
    // 372/24 is column 15, which ends up as the last whole column on screen.
    EXPECT_EQ(roll->Scroll(), 372 / 24 - columns + 1);
}

TEST_F(PianoRollTest, CopyAndPasteAtTheKeyCursorReplaceTheSelection) {
    SetNotes({Note(96, 5, 24, true), Note(120, 5, 24, true), Note(300, 7, 24, false)});
    roll->Copy();
    // Copied ticks are relative to the earliest selected note: 96 and 120 become 0 and 24.
    EXPECT_EQ(RollClipboardText().value_or(""), kNoteClip + "Note 0,5,24,96\r\nNote 24,5,24,96\r\n");

    // Select the note at 300 alone, then paste at tick 0.
    for (TNote& n : Notes()) n.selected = n.position == 300;
    roll->SetKeyCursor(0, 5);
    roll->Paste();
    EXPECT_EQ(History().UndoName(), "音符を貼り付け");
    // Two notes pasted to three makes four, because the selected note at 300 was replaced; the
    // pasted notes come first and stay selected.
    ASSERT_EQ(Notes().Count(), 4);
    EXPECT_EQ(Notes()[0], Note(0, 5));
    EXPECT_EQ(Notes()[1], Note(24, 5));
    EXPECT_TRUE(Notes()[0].selected && Notes()[1].selected);
    EXPECT_EQ(Notes()[2], Note(96, 5));
    EXPECT_EQ(Notes()[3], Note(120, 5));
    EXPECT_FALSE(Notes()[2].selected || Notes()[3].selected);
}

TEST_F(PianoRollTest, PasteBeyondTheLastMeasureAndMalformedText) {
    SetNotes({Note(0, 1)});
    SetRollClipboardText(kNoteClip + "Note 12,5,24,96\r\nNote 24,5,24,96\r\n");
    roll->SetKeyCursor(372, 5);
    roll->Paste();
    // From cursor 372 the lines land at 384 and 396, both outside the roll, and are skipped.
    EXPECT_EQ(Notes().Count(), 1) << "both lines lie past tick 384";

    const int recorded = History().Count();
    SetRollClipboardText(kNoteClip + "Note 0,5,24,96\r\nNote x,5,24,96\r\n");
    owner.dialogs.Answer(TModalResult::Ok);
    roll->SetKeyCursor(0, 5);
    // The malformed second line aborts the whole paste after the error message, so even the valid
    // first line is not added.
    roll->Paste();
    EXPECT_EQ(owner.dialogs.Messages().at(0), std::make_pair(std::string("クリップボード読み取りエラー"), std::string("フレーズエディタ")));
    EXPECT_EQ(History().Count(), recorded);
    EXPECT_EQ(Notes().Count(), 1);

    // Other texts and headers alone are ignored.
    SetRollClipboardText("Quintavard\r\nPhraseEditor\r\nControlChanges0\r\nCC 0,0,0,64,1,64,1\r\n");
    roll->Paste();
    SetRollClipboardText(kNoteClip);
    roll->Paste();
    EXPECT_EQ(History().Count(), recorded);
}

TEST_F(PianoRollTest, CutDeletesTheSelectionWithItsOwnName) {
    SetNotes({Note(96, 5, 24, true), Note(120, 6)});
    roll->Cut();
    EXPECT_EQ(History().UndoName(), "音符切り取り");
    EXPECT_EQ(Notes().Count(), 1);
    EXPECT_EQ(RollClipboardText().value_or(""), kNoteClip + "Note 0,5,24,96\r\n");
    const int recorded = History().Count();
    // With nothing selected, neither Cut nor DeleteSelected records a command.
    roll->Cut();
    roll->DeleteSelected();
    EXPECT_EQ(History().Count(), recorded) << "nothing selected: nothing recorded";
}

TEST_F(PianoRollTest, PopupItemsByPlace) {
    SetNotes({Note(48, 10)});
    const auto& items = editor->PomPianoRollItems;
    auto enabled = [&] {
        std::string s;
        // One character per popup item, '1' where the item is enabled.
        for (QAction* a : items) s += a->isEnabled() ? '1' : '0';
        return s;
    };
    SetRollClipboardText("plain text");
    Move(X(48) + 5, Y(10));
    roll->PopupOpening();
    EXPECT_EQ(enabled(), "1111010");
    SetRollClipboardText(kNoteClip + "Note 0,5,24,96\r\n");
    roll->PopupOpening();
    // Valid note text on the clipboard enables item 5 as well.
    EXPECT_EQ(enabled(), "1111110");
    Move(X(150), Y(3));
    roll->PopupOpening();
    // Over empty roll space items 1, 4 and 6 are enabled; over the header at x 60, none.
    EXPECT_EQ(enabled(), "0100101");
    Move(60, Y(3));
    roll->PopupOpening();
    EXPECT_EQ(enabled(), "0000000");

    // "新規音符(&N)" adds a note at the key cursor, once.
    Click(X(24) + 1, Y(3));
    Move(X(150), Y(3));
    roll->PopupOpening();
    items[6]->trigger();
    EXPECT_EQ(Notes().Count(), 2);
    EXPECT_EQ(Notes()[0], Note(24, 3, 12));
    items[6]->trigger();
    EXPECT_EQ(Notes().Count(), 2);
    // "この拍から演奏(&L)" plays from the cursor's beat.
    Click(X(84) + 1, Y(3));
    items[1]->trigger();
    ASSERT_EQ(owner.testPlays.size(), 1u);
    EXPECT_EQ(owner.testPlays[0].startTick, 48);
}

TEST_F(PianoRollTest, DoubleClicksAddANoteOrOpenTheNoteDialog) {
    SetNotes({Note(48, 10, 24, false, 100), Note(96, 10, 24, false, 96)});
    // Empty place: a note of the new-note settings at the snapped tick; the press the double click
    // brings is ignored.
    Click(X(150) + 9, Y(4));
    // X(150)+9 is tick 154, which falls to 144 on the 12-tick grid; one note is added even though
    // the double click brings a second press.
    QTest::mouseDClick(pbx, Qt::LeftButton, {}, QPoint(X(150) + 9, Y(4)));
    Release(X(150) + 9, Y(4));
    ASSERT_EQ(Notes().Count(), 3);
    EXPECT_EQ(Notes()[2], Note(144, 4, 12));
    EXPECT_EQ(History().UndoName(), "新規音符追加");
    EXPECT_EQ(History().Count(), 1);

    // On a note: the dialog, with the cursor disabled; OK with a new velocity records it.
    owner.dialogs.RunWindow([&](QDialog& d) {
        auto& dialog = static_cast<TFrmNoteProp&>(d);
        EXPECT_FALSE(roll->CursorEnabled());
        EXPECT_EQ(dialog.LblInformation->text(), QStringLiteral("1個の音符が選択されています"));
        dialog.EdtVelosity->setText("64");
        dialog.EdtVelosityExit();
        QTest::mouseClick(dialog.BtnOK, Qt::LeftButton);
    });
    // Double clicking on the note selects only it, so the new velocity reaches note 0 only.
    Click(X(48) + 5, Y(10));
    QTest::mouseDClick(pbx, Qt::LeftButton, {}, QPoint(X(48) + 5, Y(10)));
    Release(X(48) + 5, Y(10));
    EXPECT_TRUE(roll->CursorEnabled());
    EXPECT_EQ(History().UndoName(), "音符プロパティ設定");
    EXPECT_EQ(Notes()[0].velocity, 64);
    EXPECT_EQ(Notes()[1].velocity, 96);
    EXPECT_EQ(owner.dialogs.Requests().back().windowName, "FrmNoteProp");
    EXPECT_EQ(owner.dialogs.Requests().back().caption, "音符のプロパティ");

    // Cancel records nothing.
    owner.dialogs.AnswerWindow(TModalResult::Cancel);
    roll->NoteProperties();
    EXPECT_EQ(History().Count(), 2);
}

TEST_F(PianoRollTest, SpaceAuditionsTheRhythmToneOnChannelTen) {
    editor->Open(1000);
    ASSERT_EQ(Phrase().GetType(), TPhrase::TypeRhythm);
    Click(X(0) + 1, Y(2));
    const int note = Phrase().GetRhythmTones().getTone(2).noteNumber;
    ASSERT_GT(note, 0);
    owner.recorder->Clear();
    Key(Qt::Key_Space);
    // The second Space repeats the note that still sounds.
    Key(Qt::Key_Space);
    Steps(1);
    // Still one message: the second Space sent no second note on.
    EXPECT_EQ(owner.recorder->Count(), 1u) << "the same note still sounds: nothing more is sent";
    Steps(1);
    const std::vector<TRecordedMsg> sent = owner.recorder->Messages();
    ASSERT_EQ(sent.size(), 2u);
    // 0x99 is a note on and 0x89 a note off on MIDI channel 10, velocity 96 on and 64 off.
    EXPECT_EQ(sent[0].bytes, (std::vector<uint8_t>{0x99, static_cast<uint8_t>(note), 96}));
    EXPECT_EQ(sent[1].bytes, (std::vector<uint8_t>{0x89, static_cast<uint8_t>(note), 64}));

    // Another row while the first still sounds: its note off first, then the new note.
    owner.recorder->Clear();
    // Row 1 after Down: the note off for the row 2 tone comes before the new note on, giving three
    // messages.
    Key(Qt::Key_Space);
    Key(Qt::Key_Down);
    Key(Qt::Key_Space);
    const int other = Phrase().GetRhythmTones().getTone(1).noteNumber;
    const std::vector<TRecordedMsg> switched = owner.recorder->Messages();
    ASSERT_EQ(switched.size(), 3u);
    EXPECT_EQ(switched[1].bytes, (std::vector<uint8_t>{0x89, static_cast<uint8_t>(note), 64}));
    EXPECT_EQ(switched[2].bytes, (std::vector<uint8_t>{0x99, static_cast<uint8_t>(other), 96}));
}

TEST_F(PianoRollTest, SpaceAuditionsTheRowsNoteByToneMode) {
    Click(X(0) + 1, Y(2));
    owner.recorder->Clear();
    Phrase().SetMode(TPhrase::ModeChromatic);
    Key(Qt::Key_Space);
    Steps(2);
    // Octave 3: row 2 is 12 x 4 + 2.
    ASSERT_FALSE(owner.recorder->Messages().empty());
    // The chromatic note on goes to channel 1 with 0x90.
    EXPECT_EQ(owner.recorder->Messages()[0].bytes, (std::vector<uint8_t>{0x90, 50, 96}));
    owner.recorder->Clear();
    Phrase().SetMode(TPhrase::ModeChordTone);
    Key(Qt::Key_Space);
    ASSERT_FALSE(owner.recorder->Messages().empty());
    EXPECT_EQ(owner.recorder->Messages()[0].bytes[1], Phrase().GetChordScene().getNoteNumber(2, 3));

    // A test scale read from a file may name no scale; its rows sound nothing.
    Steps(3);
    owner.recorder->Clear();
    Phrase().SetMode(TPhrase::ModeScaleTone);
    // Scale ID 12 leaves the scene without a scale, so Space sends nothing.
    Phrase().GetScaleScene().setID(12);
    Key(Qt::Key_Space);
    EXPECT_TRUE(owner.recorder->Messages().empty());
}

TEST_F(PianoRollTest, WheelFocusAndSelectAll) {
    SetNotes({Note(0, 1), Note(30, 2)});
    // -120 scrolls one column right; the two +120 steps stop at 0.
    roll->Wheel(-120);
    EXPECT_EQ(roll->Scroll(), 1);
    roll->Wheel(120);
    roll->Wheel(120);
    EXPECT_EQ(roll->Scroll(), 0);
    // Focus moves away and back to the piano roll, and back in it the status shows the key cursor
    // again.
    editor->SetActiveControl(editor->CmbCCRoll);
    editor->SetActiveControl(editor->CmbPianoRoll);
    EXPECT_EQ(Status(0), "ｷｰｶｰｿﾙ/ピアノロール：時間(1:1:0),音程(0)");
    editor->SetActiveControl(editor->CmbCCRoll);
    EXPECT_EQ(Status(0), "ｷｰｶｰｿﾙ/");
    roll->SelectAll();
    EXPECT_EQ(Notes().CountSelected(), 2);
    EXPECT_EQ(History().Count(), 0);
}

TEST_F(PianoRollTest, PaintsRowsNotesAndTheKeyCursor) {
    SetNotes({Note(48, 10, 24, false, 100), Note(96, 10, 24, true)});
    Click(X(0) + 1, Y(15));
    // The click on empty space cleared the selection, so it is set again before repainting.
    Notes()[1].selected = true;
    editor->UpdateView();
    const QColor chordTone(170, 255, 170);
    EXPECT_EQ(Pixel(X(24) + 5, Y(12)), chordTone) << "mode 2 rows";
    EXPECT_EQ(Pixel(X(24) + 24, Y(12)), QColor(0, 170, 0)) << "grid line every 12 ticks";
    // Column edges inside a beat use the green line; beat edges such as tick 48 are black.
    EXPECT_EQ(Pixel(X(24), Y(12)), QColor(0, 170, 0)) << "a column edge inside a beat";
    EXPECT_EQ(Pixel(X(48), Y(12)), QColor(0, 0, 0)) << "a beat edge";
    EXPECT_EQ(Pixel(X(0) + 5, roll->Geometry().RowTop(0) + 15), QColor(0, 0, 0)) << "row 0's bottom line";
    EXPECT_EQ(Pixel(X(48) + 30, Y(10) + 3), QColor(255, 255, 255)) << "an unselected note";
    EXPECT_EQ(Pixel(X(48), Y(10)), QColor(0, 0, 0)) << "its outline";
    EXPECT_EQ(Pixel(X(96) + 30, Y(10) + 3), QColor(136, 136, 136)) << "a selected note";
    EXPECT_EQ(Pixel(60, 5), QColor(255, 255, 255)) << "the header corner";
    EXPECT_EQ(Pixel(60, 17), QColor(0, 0, 0));
    // The key cursor at tick 0, row 15: two black lines while it is in its visible phase.
    ASSERT_TRUE(roll->CursorVisible());
    const int top = roll->Geometry().RowTop(15);
    EXPECT_EQ(Pixel(X(0), top + 5), QColor(0, 0, 0));
    EXPECT_EQ(Pixel(X(0) + 1, top + 5), QColor(0, 0, 0));
    // Ten timer steps bring the blink to its hidden phase, and the row colour shows through.
    Steps(10);
    EXPECT_FALSE(roll->CursorVisible());
    EXPECT_EQ(Pixel(X(0) + 1, top + 5), chordTone);
}

TEST_F(PianoRollTest, SequencePhraseCellsFollowTheSongsScaleAndChord) {
    editor->Open(2000);
    ASSERT_EQ(Phrase().GetType(), TPhrase::TypeSequence);
    Phrase().SetEDTopNoteNum(64);
    // Keeps the scroll bar in step with the top note number, which it counts from the roll's
    // height.
    editor->ScbPianoRollV->setValue(Phrase().GetRollHeight() - 64);
    editor->UpdateView();
    // The song's default scale and chord: C major, C major triad.
    EXPECT_EQ(Pixel(X(0) + 5, Y(60)), QColor(170, 255, 170)) << "C: a chord tone";
    EXPECT_EQ(Pixel(X(0) + 5, Y(62)), QColor(255, 255, 170)) << "D: a scale tone";
    EXPECT_EQ(Pixel(X(0) + 5, Y(61)), QColor(255, 170, 170)) << "C#: outside";
    // With the chord background off, the chord tone C shows as a plain scale tone.
    Phrase().SetEDChordBG(false);
    editor->UpdateView();
    EXPECT_EQ(Pixel(X(0) + 5, Y(60)), QColor(255, 255, 170));
}

}  // namespace
