// The grid's range in the song editor: Shift with the arrows and a drag make it, it is drawn as a
// highlight, Escape and plain moves clear it; the Edit menu's items and the measure row's
// "範囲を複製(&C)" act on it as one undoable command each.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTest>

#include "ScriptedDialogs.h"
#include "play/Tmidiout.h"
#include "song/Tcommand.h"
#include "song/Tsong.h"
#include "song/Tsongfile.h"
#include "song/Tsongrange.h"
#include "session/Tsongsession.h"
#include "ui/song_editor/Tfrmsongeditor.h"
#include "ui/song_editor/Tsestructmenu.h"
#include "ui/song_editor/grid/Tsepanebase.h"

namespace {

// Fixture that builds a song editor over a session and scripted dialogs and drives it through its
// own handlers. The members are declared so that midiOut exists before the session built on it,
// and the editor is destroyed in TearDown before the rest.
class SongGridRangeTest : public testing::Test {
protected:
    void SetUp() override {
        // No startup wait and no splash, so the editor is ready as soon as it is constructed.
        TFrmSongEditor::Options options;
        options.tonesFolder = std::string(QV_SOURCE_DIR) + "/Tones/";
        options.startupWaitMs = 0;
        options.showSplash = false;
        editor = std::make_unique<TFrmSongEditor>(session, dialogs, options);
        editor->show();
        editor->resize(900, 560);
        editor->ShowSongEditor();
        // Keys reach the grid through CmbSongEditorKeyDown, and the Ctrl shortcuts in other tests
        // are pressed on this box, so it takes the focus.
        editor->CmbSongEditor->setFocus();
        // Lets the queued show and resize events run before a test reads the grid's lines and
        // steps.
        QCoreApplication::processEvents();
    }
    // Destroys the editor while the session and dialogs it was built with still exist.
    void TearDown() override { editor.reset(); }

    TSong& Song() { return editor->Session().Song(); }
    TSEPaneBase& Grid() { return editor->Grid(); }
    // Calls the editor's key handler directly rather than posting a Qt key event, so the result
    // does not depend on which widget has the focus.
    void Key(TVclKey key, TShiftState shift = {}) {
        TVclKey k = key;
        editor->CmbSongEditorKeyDown(k, shift);
    }
    // Returns the centre of a cell: the step's x plus half a step width, and the middle of the
    // row's rectangle. If the row is missing, it records a failure naming the kind and returns an
    // empty point.
    QPoint Cell(int kind, int index, int step) {
        const TSELine* line = Grid().FindLine(kind, index);
        EXPECT_NE(line, nullptr) << kind;
        return line ? QPoint(Grid().XOfStep(step) + Grid().GetStepWidth() / 2, (line->rect.top + line->rect.bottom) / 2)
                    : QPoint();
    }
    // Redraws the whole grid into an offscreen image the size of its area, rebuilding the lines
    // first so the current range shows. Two cells can then be compared by colour.
    QColor PixelAt(const QPoint& p) {
        QImage bitmap(Grid().GetArea().Width(), Grid().GetArea().Height(), QImage::Format_RGB32);
        Grid().BuildLines();
        Grid().Draw(bitmap);
        return bitmap.pixelColor(p);
    }
    // A right click as the window system delivers it: the press, the menu's event, the release.
    void RightClick(const QPoint& at) {
        QTest::mousePress(editor->PbxSongEditor, Qt::RightButton, Qt::NoModifier, at);
        // The menu event carries both the widget position and the global position, as a real right
        // click does.
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, editor->PbxSongEditor->mapToGlobal(at));
        QApplication::sendEvent(editor->PbxSongEditor, &event);
        QTest::mouseRelease(editor->PbxSongEditor, Qt::RightButton, Qt::NoModifier, at);
    }
    void Trigger(QAction* item) {
        // Opening the Edit menu sets its items' enabled state. A disabled item stops the test and
        // is named, rather than its trigger being silently ignored.
        editor->MitEditClick();
        ASSERT_TRUE(item->isEnabled()) << item->objectName().toStdString();
        item->trigger();
    }

    ScriptedDialogs dialogs;
    TMidiOut midiOut{"none"};
    TSongSession session{midiOut};
    std::unique_ptr<TFrmSongEditor> editor;
};

}  // namespace

TEST_F(SongGridRangeTest, ShiftArrowsMakeAHighlightedRangeThatEscapeAndPlainMovesClear) {
    Grid().PlaceCursor(kSEKindScale, 0, 2);
    const QPoint inside = Cell(kSEKindChord, 0, 4), outside = Cell(kSEKindChord, 0, 8);
    const QColor plainInside = PixelAt(inside);
    EXPECT_EQ(plainInside, PixelAt(outside));

    // From scale step 2, three Shift+Right moves reach step 5 and Shift+Down reaches the chord
    // row. The range is steps 2 to 5 (count 4) over both rows, so chord step 4 is inside and step
    // 8 is not.
    for (int i = 0; i < 3; ++i) Key(VK_RIGHT, TShiftState{ssShift});
    Key(VK_DOWN, TShiftState{ssShift});
    TSongRange range = Grid().SelectedRange();
    EXPECT_EQ(range.first, 2);
    EXPECT_EQ(range.count, 4);
    EXPECT_EQ(range.rows, (std::vector<TRangeRow>{{TRangeRowKind::Scale, 0}, {TRangeRowKind::Chord, 0}}));
    EXPECT_NE(PixelAt(inside), plainInside);
    EXPECT_EQ(PixelAt(outside), plainInside);

    Key(VK_ESCAPE);
    EXPECT_TRUE(Grid().SelectedRange().Empty());
    EXPECT_EQ(PixelAt(inside), plainInside);

    // Escape left the cursor at chord step 5, and one Shift+Left starts a new range of steps 4 and
    // 5, count 2.
    Key(VK_LEFT, TShiftState{ssShift});
    EXPECT_EQ(Grid().SelectedRange().count, 2);
    Key(VK_LEFT);
    EXPECT_TRUE(Grid().SelectedRange().Empty());
}

TEST_F(SongGridRangeTest, ARangeMadeFromTheTempoRowStartsAtTheRowUnderIt) {
    // The range starts at step 1 and Shift+Right adds step 2. Two Shift+Down moves go tempo, text,
    // scale, and the rows start at text, not at the tempo row.
    Grid().PlaceCursor(kSEKindTempo, 0, 1);
    Key(VK_RIGHT, TShiftState{ssShift});
    Key(VK_DOWN, TShiftState{ssShift});
    Key(VK_DOWN, TShiftState{ssShift});
    ASSERT_EQ(Grid().GetCursorKind(), kSEKindScale);
    const TSongRange range = Grid().SelectedRange();
    EXPECT_EQ(range.first, 1);
    EXPECT_EQ(range.count, 2);
    EXPECT_EQ(range.rows, (std::vector<TRangeRow>{{TRangeRowKind::Text, 0}, {TRangeRowKind::Scale, 0}}));
}

TEST_F(SongGridRangeTest, ARightClickOnTheMeasureRowKeepsAMouseRangeThatThePopupDuplicates) {
    // Drags over measures 1 and 2, on the measure row and on the chord row; then a real right click
    // on the measure row inside the range.
    for (const int row : {kSEKindMeasure, kSEKindChord}) {
        SCOPED_TRACE(row);
        const int measures = Song().getMeasureCount();
        // On the measure row the drag covers whole measures, first 0 and End at the start of
        // measure 2. On the chord row it runs from step 1 through the released step, and End is
        // one past that step.
        const QPoint from = Cell(row, 0, Grid().MeasureToStep(0, 1));
        const QPoint to = Cell(row, 0, Grid().MeasureToStep(1, 3));
        QTest::mousePress(editor->PbxSongEditor, Qt::LeftButton, Qt::NoModifier, from);
        // The move is built by hand so it carries the held left button, as a real drag does.
        QMouseEvent move(QEvent::MouseMove, QPointF(to), editor->PbxSongEditor->mapToGlobal(QPointF(to)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(editor->PbxSongEditor, &move);
        QTest::mouseRelease(editor->PbxSongEditor, Qt::LeftButton, Qt::NoModifier, to);
        const TSongRange range = Grid().SelectedRange();
        EXPECT_EQ(range.first, row == kSEKindMeasure ? 0 : 1);
        EXPECT_EQ(range.End(), row == kSEKindMeasure ? Grid().MeasureToStep(2, 0) : Grid().MeasureToStep(1, 4));

        // The start of measure 1 lies inside the range in both cases, so the click keeps the
        // range.
        const QPoint at = Cell(kSEKindMeasure, 0, Grid().MeasureToStep(1, 0));
        RightClick(at);
        QMenu* menu = editor->StructMenu().Popup();
        ASSERT_NE(menu, nullptr);
        const TSongRange kept = Grid().SelectedRange();
        EXPECT_EQ(kept.first, range.first);
        EXPECT_EQ(kept.count, range.count);
        EXPECT_EQ(kept.rows, range.rows);
        QAction* duplicate = menu->findChild<QAction*>(QStringLiteral("MitMeaDuplicate"));
        ASSERT_NE(duplicate, nullptr);
        EXPECT_EQ(duplicate->text(), QStringLiteral("範囲を複製(&C)"));
        // One measure's edits wait for a range of one measure.
        EXPECT_FALSE(menu->findChild<QAction*>(QStringLiteral("MitMeaRemove"))->isEnabled());
        // A text snapshot, so the undo can be checked to restore the song exactly.
        const std::string before = Song2Text(Song());
        duplicate->trigger();
        menu->close();
        // The range spans measures 1 and 2, so duplicating it adds two measures in one command.
        EXPECT_EQ(Song().getMeasureCount(), measures + 2);
        EXPECT_EQ(editor->Session().History().UndoName(), "小節の複製");
        // The Undo item's text is refreshed only when the Edit menu is opened.
        editor->MitEditClick();
        EXPECT_EQ(editor->MitUndo->text(), QStringLiteral("小節の複製を元に戻す(&U)"));
        editor->MitUndo->trigger();
        EXPECT_EQ(Song2Text(Song()), before);
    }

    // Outside the range the right click moves the cursor there and the copy takes its measure.
    Grid().PlaceCursor(kSEKindChord, 0, 0);
    // The range covers chord steps 0 and 1. The click at measure 2 falls outside it and clears it.
    Key(VK_RIGHT, TShiftState{ssShift});
    const QPoint outside = Cell(kSEKindMeasure, 0, Grid().MeasureToStep(2, 0));
    RightClick(outside);
    EXPECT_TRUE(Grid().SelectedRange().Empty());
    QMenu* menu = editor->StructMenu().Popup();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->findChild<QAction*>(QStringLiteral("MitMeaDuplicate"))->text(), QStringLiteral("小節を複製(&C)"));
    EXPECT_TRUE(menu->findChild<QAction*>(QStringLiteral("MitMeaRemove"))->isEnabled());
    menu->close();
}

TEST_F(SongGridRangeTest, EditMenuCutCopyPasteDeleteAndTransposeActOnTheRange) {
    const std::string start = Song2Text(Song());
    Grid().PlaceCursor(kSEKindChord, 0, 0);
    // Seven moves from step 0 give a range of steps 0 to 7, which is eight steps on the chord row.
    for (int i = 0; i < 7; ++i) Key(VK_RIGHT, TShiftState{ssShift});
    Trigger(editor->MitCopy);
    const std::string clip = QApplication::clipboard()->text().toStdString();
    ASSERT_TRUE(IsRangeClipText(clip)) << clip;
    EXPECT_TRUE(Text2RangeClip(clip));

    // Pasted at step 8 as one command, undone to the same song text.
    Grid().PlaceCursor(kSEKindChord, 0, 8);
    EXPECT_TRUE(Grid().SelectedRange().Empty());
    Trigger(editor->MitPaste);
    EXPECT_EQ(editor->Session().History().UndoName(), "範囲の貼り付け");
    // The eight pasted steps start at step 8 and match the clip.
    EXPECT_EQ(CopyRange(Song(), {8, 8, {{TRangeRowKind::Chord, 0}}}), *Text2RangeClip(clip));

    // Past the end the user is asked; No pastes up to the end only.
    const int measures = Song().getMeasureCount();
    // Two steps before the end, the eight-step clip runs past the song, so the question is asked.
    Grid().PlaceCursor(kSEKindChord, 0, Grid().SongLength() - 2);
    // Scripted answers are queued before the trigger and used in order by the dialogs the command
    // opens.
    dialogs.Answer(TModalResult::No);
    Trigger(editor->MitPaste);
    ASSERT_FALSE(dialogs.Messages().empty());
    EXPECT_EQ(dialogs.Messages().back().first, "貼り付ける範囲がソングの終わりを越えます。小節を追加しますか？");
    EXPECT_EQ(Song().getMeasureCount(), measures);
    Grid().PlaceCursor(kSEKindChord, 0, Grid().SongLength() - 2);
    dialogs.Answer(TModalResult::Yes);
    Trigger(editor->MitPaste);
    EXPECT_EQ(Song().getMeasureCount(), measures + 1);

    // Cut and Delete of a range.
    Grid().PlaceCursor(kSEKindChord, 0, 0);
    // A four-step range, steps 0 to 3, is cut. Shift+Right then makes a fresh range for Delete.
    for (int i = 0; i < 3; ++i) Key(VK_RIGHT, TShiftState{ssShift});
    Trigger(editor->MitCut);
    EXPECT_EQ(editor->Session().History().UndoName(), "範囲の切り取り");
    Key(VK_RIGHT, TShiftState{ssShift});
    Trigger(editor->MitDelete);
    EXPECT_EQ(editor->Session().History().UndoName(), "範囲の削除");

    // Transpose of the whole song (no range) by +3, then -3: the song text comes back.
    Key(VK_ESCAPE);
    const std::string beforeTranspose = Song2Text(Song());
    dialogs.AnswerText("3");
    Trigger(editor->MitTranspose);
    EXPECT_EQ(editor->Session().History().UndoName(), "移調(+3)");
    EXPECT_NE(Song2Text(Song()), beforeTranspose);
    // "x" is refused with a message that Ok closes, and then "-3" is accepted.
    dialogs.AnswerText("x").Answer(TModalResult::Ok).AnswerText("-3");
    Trigger(editor->MitTranspose);
    EXPECT_EQ(dialogs.Messages().back().first, "半音数は-12～12の範囲で入力して下さい");
    EXPECT_EQ(Song2Text(Song()), beforeTranspose);

    while (editor->Session().History().CanUndo()) editor->Session().History().Undo();
    EXPECT_EQ(Song2Text(Song()), start);
    // Every queued answer was used, so no dialog was skipped.
    EXPECT_EQ(dialogs.PendingAnswers(), 0u);
}
