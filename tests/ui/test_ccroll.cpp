// The control-change roll in the phrase editor, driven through its paint box, its keyboard combo
// box, the Edit menu and the popup: creating, snapping, dragging, band selection, digits, Delete,
// the clipboard, the question about control changes that left the roll, status panels, the
// property dialog and test play from the key cursor's beat.
#include <QAction>
#include <QClipboard>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <chrono>
#include <thread>

#include "PhraseEditorFixture.h"
#include "model/Tphrase.h"
#include "play/Ttrdplayphrase.h"
#include "ui/phrase_editor/properties/Tfrmccprop.h"
#include "ui/phrase_editor/ccroll/Tpeccroll.h"

namespace {

using namespace std::chrono_literals;

TCCMoment Single(int tick, int value, bool selected = false) { return TCCMoment(0, tick, value, selected, 12, value, 2); }

TCCMoment Ramp(int tick, int value, int length, int endValue, bool selected = false, int interval = 2) {
    return TCCMoment(1, tick, value, selected, length, endValue, interval);
}

const std::string kLeftText = "コントロールチェンジロールの外にはみ出したコントロールチェンジは削除されますが、よろしいですか？";
const std::string kLeftCaption = "はみ出したコントロールチェンジがあります";

// A phrase editor with its control-change roll, showing a new two-measure phrase in 4/4
// at the default settings: horizontal zoom 2, grid 12 ticks, snapping to both grids. Expression
// then has its zero line at y 142 and its maximum at y 15; tick t is at x 128 + 2 t.
class CCRollTest : public PhraseEditorTest {
protected:
    void SetUp() override {
        PhraseEditorTest::SetUp();
        ASSERT_NE(dynamic_cast<TPECCRoll*>(editor->CCRoll()), nullptr) << "the editor makes its control-change roll";
        OpenActive(0);
    }

    TPECCRoll& Roll() { return static_cast<TPECCRoll&>(*editor->CCRoll()); }
    QWidget* Box() { return editor->PbxCCRoll; }
    TCCTrack& Track(int kind) { return Phrase().GetCCTrack(kind); }
    void Add(int kind, const TCCMoment& m) {
        Track(kind).Add(m);
        Roll().Repaint();
    }
    void ShowKind(int kind) { Pick(editor->CmbCCSelect, kind); }
    std::string LastCommand() const { return editor->History().UndoName(); }
    int Commands() const { return editor->History().Count(); }
    std::string Status(int panel) const { return editor->StatusText(panel).toStdString(); }
    QRgb Pixel(int x, int y) { return Roll().Bitmap().pixel(x, y) & 0xFFFFFF; }

    void Drag(QPoint from, QPoint to, Qt::KeyboardModifiers keys = {}) {
        QTest::mousePress(Box(), Qt::LeftButton, keys, from);
        QTest::mouseMove(Box(), to);
        QTest::mouseRelease(Box(), Qt::LeftButton, keys, to);
    }
    // Chooses an Edit menu item as a person does: the menu opens (and sets its items' states)
    // while the roll has the keyboard.
    void EditMenu(QAction* item) {
        editor->SetActiveControl(editor->CmbCCRoll);
        emit editor->MitEdit->aboutToShow();
        item->trigger();
    }
    void Key(Qt::Key key, Qt::KeyboardModifiers keys = {}) { QTest::keyClick(editor->CmbCCRoll, key, keys); }
};

TEST_F(CCRollTest, ARampDrawsItsStepsOnlyUpToWhereThePhraseCanSound) {
    // One measure of 1/8 (24 ticks) with a note to tick 48 (x 224); a ramp as long as a file may
    // state it, at the maximum, with a step every 12 ticks.
    Phrase().SetTimes(1, 8, false);
    Phrase().SetMeasureCnt(1, false);
    Phrase().GetNoteTrack().Add(TNote(0, 0, 48, 100, false));
    ASSERT_GT(Box()->width(), 128 + 2 * 72 + 2);
    Add(0, Ramp(0, 127, 2000000000, 127, false, 12));
    const QRgb bar = qRgb(0, 255, 0) & 0xFFFFFF;
    for (int tick = 12; tick <= 48; tick += 12) EXPECT_EQ(Pixel(128 + 2 * tick, 80), bar) << tick;
    for (int tick : {60, 72}) EXPECT_NE(Pixel(128 + 2 * tick, 80), bar) << "a step after the last sounding tick " << tick;
}

TEST_F(CCRollTest, DoubleClickMakesAControlChangeOnTheNearestGridLines) {
    ASSERT_GT(Box()->width(), 400);
    EXPECT_EQ(Roll().Bitmap().size(), Box()->size());
    // 20 pixels above the zero line snaps to the line 16 up; x 179 (tick 25) to the line of tick 24.
    QTest::mouseDClick(Box(), Qt::LeftButton, {}, QPoint(179, 122));
    ASSERT_EQ(Track(0).Count(), 1);
    const TCCMoment& m = Track(0)[0];
    EXPECT_FALSE(m.IsContinuous());
    EXPECT_EQ(m.position, 24);
    EXPECT_EQ(m.value, 16);
    EXPECT_EQ(m.length, Phrase().GetEDNewCCLength());
    EXPECT_EQ(m.interval, Phrase().GetEDNewCCInterval());
    EXPECT_FALSE(m.selected);
    EXPECT_EQ(LastCommand(), "コントロールチェンジ追加");
    EXPECT_EQ(Commands(), 1);

    // Without snapping the point is taken as it is; the new type is the setting's.
    Phrase().SetEDCCRollFitHL(false);
    Phrase().SetEDCCRollFitVL(false);
    Phrase().SetEDNewCCType(1);
    QTest::mouseDClick(Box(), Qt::LeftButton, {}, QPoint(301, 122));
    ASSERT_EQ(Track(0).Count(), 2);
    EXPECT_EQ(Track(0)[1], Ramp(86, 20, Phrase().GetEDNewCCLength(), 20, false, Phrase().GetEDNewCCInterval()));

    // A double click on a control change opens its properties instead.
    owner.dialogs.AnswerWindow(TModalResult::Cancel);
    QTest::mouseDClick(Box(), Qt::LeftButton, {}, QPoint(176, 126));
    ASSERT_FALSE(owner.dialogs.Requests().empty());
    EXPECT_EQ(owner.dialogs.Requests().back().windowName, "FrmCCProp");
    EXPECT_EQ(owner.dialogs.Requests().back().caption, "ｺﾝﾄﾛｰﾙﾁｪﾝｼﾞのﾌﾟﾛﾊﾟﾃｨ");
    EXPECT_EQ(Commands(), 2);
}

TEST_F(CCRollTest, PitchBendAxisAndShiftUpRaisesByOneStepThenSnaps) {
    ShowKind(4);
    EXPECT_EQ(Roll().Kind(), 4);
    Add(4, Single(36, 8191));
    // 8191 is drawn 60 pixels above the zero line (78): a green bar from 78 up to 18.
    EXPECT_EQ(Pixel(200, 78), qRgb(0, 255, 0) & 0xFFFFFF);
    EXPECT_EQ(Pixel(200, 18), qRgb(0, 255, 0) & 0xFFFFFF);
    EXPECT_EQ(Pixel(200, 17), qRgb(255, 255, 255) & 0xFFFFFF);
    EXPECT_EQ(Pixel(220, 78), 0u);  // the zero line

    Add(4, Single(96, 1000, true));
    const int before = Commands();
    Key(Qt::Key_Up, Qt::ShiftModifier);
    ASSERT_TRUE(Roll().KeyEditPending());
    EXPECT_EQ(Roll().KeyEdit().valueDelta, 683);
    // 1683 is 12.3 pixels up; the nearest 5-pixel line is 10 up: 1365.
    EXPECT_EQ(Roll().WorkingTrack()[1].value, 1365);
    EXPECT_EQ(Track(4)[1].value, 1000);
    EXPECT_EQ(Pixel(320, 74), qRgb(0, 0, 255) & 0xFFFFFF);  // pending: selected ones are blue
    EXPECT_EQ(Status(0), "ｷｰｶｰｿﾙ/ＣＣロール：時間(1:1:0)");

    for (int i = 0; i < 19; ++i) Roll().TimerStep();
    EXPECT_TRUE(Roll().KeyEditPending());
    EXPECT_EQ(Commands(), before);
    Roll().TimerStep();  // two seconds after the last change
    EXPECT_FALSE(Roll().KeyEditPending());
    EXPECT_EQ(Track(4)[1].value, 1365);
    EXPECT_EQ(LastCommand(), "コントロールチェンジ移動＆値変更");
    EXPECT_EQ(Pixel(320, 74), qRgb(0, 136, 0) & 0xFFFFFF);
    EXPECT_EQ(Pixel(318, 66), 0u);  // the handle of a selected one, under its bar
}

TEST_F(CCRollTest, DraggingTheStartPointKeepsTheEndTickAndALengthOfOne) {
    Add(0, Ramp(48, 64, 24, 64));  // start point (224, 78), end tick 72
    Drag({224, 78}, {248, 78});
    EXPECT_EQ(Track(0)[0], Ramp(60, 64, 12, 64));
    EXPECT_TRUE(Track(0)[0].selected);
    EXPECT_EQ(LastCommand(), "コントロールチェンジ変形");
    Drag({248, 78}, {420, 78});
    EXPECT_EQ(Track(0)[0], Ramp(71, 64, 1, 64));
    // The end point changes the length and the end value.
    Drag({272, 78}, {320, 46});  // to tick 96 with the value 96
    EXPECT_EQ(Track(0)[0], Ramp(71, 64, 25, 96));
    EXPECT_EQ(Commands(), 3);
}

TEST_F(CCRollTest, BandSelectsByTimeAloneAndRecordsNothing) {
    Add(0, Single(24, 127));
    Add(0, Single(48, 0));
    Add(0, Single(120, 64));
    Add(0, Single(130, 64, true));
    QTest::mousePress(Box(), Qt::LeftButton, {}, QPoint(168, 60));
    EXPECT_EQ(Roll().DragMode(), CCPartEmpty);
    QTest::mouseMove(Box(), QPoint(250, 61));
    EXPECT_EQ(Status(1), "ﾏｳｽｶｰｿﾙ/ＣＣ選択：2個");
    QTest::mouseRelease(Box(), Qt::LeftButton, {}, QPoint(250, 61));
    EXPECT_TRUE(Track(0)[0].selected);
    EXPECT_TRUE(Track(0)[1].selected);
    EXPECT_FALSE(Track(0)[2].selected);
    EXPECT_FALSE(Track(0)[3].selected);  // the press cleared the selection
    EXPECT_EQ(Commands(), 0);
    EXPECT_EQ(Roll().DragMode(), 0);
    EXPECT_EQ(Status(0), "ｷｰｶｰｿﾙ/ＣＣロール：時間(1:1:12)");  // tick 20 snapped down
}

TEST_F(CCRollTest, DigitsCreateOrSetTheValuesOfTheKind) {
    ShowKind(1);
    const int before = Commands();
    Key(Qt::Key_5);
    ASSERT_EQ(Track(1).Count(), 1);
    EXPECT_EQ(Track(1)[0].position, 0);
    EXPECT_EQ(Track(1)[0].value, 0);  // index 4 of -64..63
    EXPECT_TRUE(Track(1)[0].selected);
    EXPECT_EQ(LastCommand(), "コントロールチェンジ作成");
    Key(Qt::Key_5);  // the same digit again does nothing
    EXPECT_EQ(Commands(), before + 1);
    Key(Qt::Key_9);
    EXPECT_EQ(Track(1)[0].value, 63);
    EXPECT_EQ(LastCommand(), "コントロールチェンジ値変更");
    EXPECT_EQ(Track(1).Count(), 1);
}

TEST_F(CCRollTest, DeleteWithNothingSelectedStillRecords) {
    Add(0, Single(24, 64));
    Key(Qt::Key_Delete);
    EXPECT_EQ(Commands(), 1);
    EXPECT_EQ(LastCommand(), "コントロールチェンジ削除");
    EXPECT_EQ(Track(0).Count(), 1);
    Track(0)[0].selected = true;
    Key(Qt::Key_0);
    EXPECT_EQ(Track(0).Count(), 0);
    EXPECT_EQ(Commands(), 2);
}

TEST_F(CCRollTest, CopiedExpressionIsNotPastedIntoPanpot) {
    Add(0, Single(24, 64, true));
    Add(0, Ramp(36, 10, 24, 20, true, 3));
    EditMenu(editor->MitCopy);
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(),
              "Quintavard\r\nPhraseEditor\r\nControlChanges0\r\nCC 0,0,0,64,12,64,2\r\nCC 0,1,12,10,24,20,3\r\n");

    ShowKind(1);
    const int before = Commands();
    EditMenu(editor->MitPaste);
    EXPECT_FALSE(editor->MitPaste->isEnabled());
    Roll().Paste();
    EXPECT_TRUE(Track(1).empty());
    EXPECT_EQ(Commands(), before);

    // Into expression it replaces the selection, at the key cursor.
    ShowKind(0);
    Roll().SetCursorTick(96);
    EditMenu(editor->MitPaste);
    EXPECT_EQ(LastCommand(), "ＣＣを貼り付け");
    ASSERT_EQ(Track(0).Count(), 2);
    EXPECT_EQ(Track(0)[0].position, 96);
    EXPECT_EQ(Track(0)[1], Ramp(108, 10, 24, 20, true, 3));
    EXPECT_TRUE(Track(0)[0].selected && Track(0)[1].selected);

    // A malformed line pastes nothing and says so.
    QApplication::clipboard()->setText("Quintavard\r\nPhraseEditor\r\nControlChanges0\r\nCC 0,0,x,1,1,1,1\r\n");
    owner.dialogs.Answer(TModalResult::Ok);
    const int count = Commands();
    EditMenu(editor->MitPaste);
    EXPECT_EQ(Commands(), count);
    ASSERT_FALSE(owner.dialogs.Messages().empty());
    EXPECT_EQ(owner.dialogs.Messages().back(),
              (std::pair<std::string, std::string>{"クリップボード読み取りエラー", "フレーズエディタ"}));
}

TEST_F(CCRollTest, MovingPastTheEndAsksAndCancelRecordsNothing) {
    Add(0, Single(372, 64));
    editor->SetHorizontalScroll(12);  // tick 288 at x 128: the point is at (296, 78)
    ASSERT_EQ(Roll().View().scroll, 12);
    owner.dialogs.Answer(TModalResult::Cancel);
    Drag({296, 78}, {336, 78});
    ASSERT_EQ(owner.dialogs.Messages().size(), 1u);
    EXPECT_EQ(owner.dialogs.Messages()[0], (std::pair<std::string, std::string>{kLeftText, kLeftCaption}));
    EXPECT_EQ(owner.dialogs.Requests()[0].buttons, TMsgButtons::OkCancel);
    EXPECT_EQ(Commands(), 0);
    ASSERT_EQ(Track(0).Count(), 1);
    EXPECT_EQ(Track(0)[0].position, 372);

    owner.dialogs.Answer(TModalResult::Ok);
    Drag({296, 78}, {336, 78});
    EXPECT_TRUE(Track(0).empty());
    EXPECT_EQ(LastCommand(), "コントロールチェンジ移動＆値変更");

    // Reshaping never asks: a ramp's end may reach past the phrase.
    Add(0, Ramp(360, 64, 12, 64, true));
    Drag({296, 78}, {464, 78});  // its end point, to tick 456
    EXPECT_EQ(Track(0)[0].length, 96);
    EXPECT_EQ(LastCommand(), "コントロールチェンジ変形");
    EXPECT_EQ(owner.dialogs.Messages().size(), 2u);
}

TEST_F(CCRollTest, StatusPanelsDescribeWhatIsUnderTheMouseAndTheDrag) {
    Add(0, Single(24, 16));
    Add(0, Ramp(96, 16, 48, 96));
    struct Case {
        QPoint at;
        const char* text;
        Qt::CursorShape pointer;
    };
    const Case cases[] = {
        {{176, 126}, "ﾏｳｽｶｰｿﾙ/点-単CC：時間(1:1:24),値(16)", Qt::SizeAllCursor},
        {{177, 135}, "ﾏｳｽｶｰｿﾙ/棒-単CC：時間(1:1:24),値(16)", Qt::SizeHorCursor},
        {{368, 120}, "ﾏｳｽｶｰｿﾙ/内部-連続CC：時間(1:3:0),開始値(16),長さ(48),終了値(96),間隔(2)", Qt::PointingHandCursor},
        {{417, 100}, "ﾏｳｽｶｰｿﾙ/右線-連続CC：時間(1:4:0),開始値(16),長さ(48),終了値(96),間隔(2)", Qt::SizeHorCursor},
        {{368, 87}, "ﾏｳｽｶｰｿﾙ/上線-連続CC：時間(1:3:0),開始値(16),長さ(48),終了値(96),間隔(2)", Qt::SizeVerCursor},
        {{250, 60}, "ﾏｳｽｶｰｿﾙ/ＣＣロール：時間(1:2:13),値(82)", Qt::ArrowCursor},
        {{60, 60}, "ﾏｳｽｶｰｿﾙ/余白", Qt::ArrowCursor},
    };
    for (const Case& c : cases) {
        QTest::mouseMove(Box(), c.at);
        EXPECT_EQ(Status(1), c.text);
        EXPECT_EQ(Box()->cursor().shape(), c.pointer) << c.text;
    }

    QTest::mousePress(Box(), Qt::LeftButton, {}, QPoint(176, 126));
    EXPECT_EQ(Status(0), "ｷｰｶｰｿﾙ/単ＣＣ：時間(1:1:24),値(16)");
    QTest::mouseMove(Box(), QPoint(201, 88));
    EXPECT_EQ(Status(1), "ﾏｳｽｶｰｿﾙ/移動＆開始値変更：時間(1:1:36)[12],値(48)[32]");
    QTest::mouseRelease(Box(), Qt::LeftButton, {}, QPoint(201, 88));
    EXPECT_EQ(LastCommand(), "コントロールチェンジ移動＆値変更");

    QTest::mousePress(Box(), Qt::LeftButton, {}, QPoint(322, 124));
    EXPECT_EQ(Status(0), "ｷｰｶｰｿﾙ/連続ＣＣ：時間(1:3:0),開始値(16),長さ(48),終了値(96),間隔(2)");
    QTest::mouseMove(Box(), QPoint(300, 124));
    EXPECT_EQ(Status(1), "ﾏｳｽｶｰｿﾙ/開始位置変更：時間(1:2:36)[-12],値(16)[0]");
    QTest::mouseRelease(Box(), Qt::LeftButton, {}, QPoint(300, 124));
    EXPECT_EQ(Track(0)[1], Ramp(84, 16, 60, 96, true));

    editor->SetActiveControl(editor->CmbCCSelect);
    EXPECT_EQ(Status(0), "ｷｰｶｰｿﾙ/");
}

TEST_F(CCRollTest, ArrowsMoveTheCursorAndSelectOrGatherAnEditCommittedByAPlainArrow) {
    Add(0, Single(12, 64));
    Add(0, Ramp(24, 0, 48, 127));
    Key(Qt::Key_Right);
    EXPECT_EQ(Roll().CursorTick(), 12);
    EXPECT_TRUE(Track(0)[0].selected);
    Key(Qt::Key_Right);
    EXPECT_EQ(Roll().CursorTick(), 24);
    EXPECT_FALSE(Track(0)[0].selected);
    EXPECT_TRUE(Track(0)[1].selected);
    EXPECT_EQ(Status(0), "ｷｰｶｰｿﾙ/連続ＣＣ：時間(1:1:24),開始値(0),長さ(48),終了値(127),間隔(2)");

    Key(Qt::Key_Right, Qt::ShiftModifier);
    Key(Qt::Key_Right, Qt::ShiftModifier);
    Key(Qt::Key_Left, Qt::ControlModifier);
    Key(Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(Roll().CursorTick(), 48);
    EXPECT_EQ(Roll().WorkingTrack()[1], Ramp(48, 0, 47, 112, true));
    EXPECT_EQ(Commands(), 0);
    Key(Qt::Key_Left);  // a plain arrow commits at once and leaves the cursor where it is
    EXPECT_EQ(Commands(), 1);
    EXPECT_EQ(LastCommand(), "コントロールチェンジ移動＆値変更");
    EXPECT_EQ(Track(0)[1], Ramp(48, 0, 47, 112, true));
    EXPECT_EQ(Roll().CursorTick(), 48);
    EXPECT_FALSE(Roll().KeyEditPending());

    // The cursor stays inside the roll and keeps itself in view.
    for (int i = 0; i < 40; ++i) Key(Qt::Key_Right);
    EXPECT_EQ(Roll().CursorTick(), 384);
    EXPECT_GT(editor->ScbPianoRollH->value(), 0);
    EXPECT_EQ(Roll().View().scroll, editor->ScbPianoRollH->value());
}

TEST_F(CCRollTest, DragsScrollAtTheEdgesAndTheWheelScrolls) {
    Add(0, Single(24, 64));
    QTest::mousePress(Box(), Qt::LeftButton, {}, QPoint(176, 78));
    QTest::mouseMove(Box(), QPoint(Box()->width() + 10, 78));
    Roll().TimerStep();  // the delay starts at 1
    EXPECT_EQ(editor->ScbPianoRollH->value(), 0);
    Roll().TimerStep();
    EXPECT_EQ(editor->ScbPianoRollH->value(), 1);
    QTest::mouseRelease(Box(), Qt::LeftButton, {}, QPoint(Box()->width() + 10, 78));
    EXPECT_EQ(Roll().DragMode(), 0);

    Roll().Wheel(-120);
    EXPECT_EQ(editor->ScbPianoRollH->value(), 2);
    Roll().Wheel(120);
    Roll().Wheel(120);
    Roll().Wheel(120);
    EXPECT_EQ(editor->ScbPianoRollH->value(), 0);
}

TEST_F(CCRollTest, PopupItemsFollowThePlaceAndTheClipboard) {
    Add(0, Single(24, 64));
    const auto& items = editor->PomCCRollItems;
    auto enabled = [&] {
        std::string s;
        for (QAction* item : items) s += item->isEnabled() ? '1' : '0';
        return s;
    };
    QApplication::clipboard()->setText("Quintavard\r\nPhraseEditor\r\nControlChanges3\r\n");
    QTest::mouseMove(Box(), QPoint(176, 78));
    Roll().PopupOpening();
    EXPECT_EQ(enabled(), "1111110");
    QTest::mouseMove(Box(), QPoint(300, 60));
    Roll().PopupOpening();
    EXPECT_EQ(enabled(), "0100101");
    QApplication::clipboard()->setText("Quintavard\r\nPhraseEditor\r\nNotes\r\n");
    Roll().PopupOpening();
    EXPECT_EQ(enabled(), "0100001");
    QTest::mouseMove(Box(), QPoint(60, 60));
    Roll().PopupOpening();
    EXPECT_EQ(enabled(), "0000000");

    // "新規ＣＣ(&N)" makes one at the key cursor with the value under the mouse.
    QTest::mousePress(Box(), Qt::RightButton, {}, QPoint(300, 62));
    QTest::mouseRelease(Box(), Qt::RightButton, {}, QPoint(300, 62));
    EXPECT_EQ(Roll().CursorTick(), 84);
    Roll().PopupOpening();
    items[6]->trigger();
    EXPECT_EQ(LastCommand(), "コントロールチェンジ作成");
    ASSERT_EQ(Track(0).Count(), 2);
    EXPECT_EQ(Track(0)[1].position, 84);
    EXPECT_EQ(Track(0)[1].value, 80);
    EXPECT_TRUE(Track(0)[1].selected);
    EXPECT_FALSE(Track(0)[0].selected);
}

TEST_F(CCRollTest, PropertyDialogChangesAreRecordedOnOk) {
    Add(0, Single(24, 64, true));
    owner.dialogs.RunWindow([](QDialog& window) {
        auto& dialog = static_cast<TFrmCCProp&>(window);
        EXPECT_EQ(dialog.LblInformation->text(), "1個のエクスプレッションが選択されています");
        dialog.CmbCCType->setCurrentIndex(2);
        emit dialog.CmbCCType->activated(2);
        dialog.BtnOK->click();
    });
    QTest::mouseMove(Box(), QPoint(176, 78));
    Roll().PopupOpening();
    editor->PomCCRollItems[0]->trigger();
    EXPECT_EQ(LastCommand(), "ＣＣプロパティ設定");
    EXPECT_TRUE(Track(0)[0].IsContinuous());
    EXPECT_TRUE(Roll().CursorEnabled());

    owner.dialogs.RunWindow([](QDialog& window) { static_cast<TFrmCCProp&>(window).BtnOK->click(); });
    Roll().PopupOpening();
    editor->PomCCRollItems[0]->trigger();  // nothing changed: nothing recorded
    EXPECT_EQ(Commands(), 1);
}

TEST_F(CCRollTest, TempoKindOfASequencePhrase) {
    editor->Open(2000);
    ShowKind(5);
    EXPECT_EQ(Roll().Kind(), 5);
    // Zero line at y 142, five tempo units to two pixels, grid lines every 20 (8 pixels).
    QTest::mouseDClick(Box(), Qt::LeftButton, {}, QPoint(176, 94));
    ASSERT_EQ(Track(5).Count(), 1);
    EXPECT_EQ(Track(5)[0].value, 120);
    QTest::mouseDClick(Box(), Qt::LeftButton, {}, QPoint(224, 140));
    EXPECT_EQ(Track(5)[1].value, 30);  // the slowest tempo
    Track(5).DeselectAll();
    Roll().SetCursorTick(96);
    Key(Qt::Key_9);
    EXPECT_EQ(Track(5)[2].value, 280);
}

TEST_F(CCRollTest, ChangingTheKindCommitsAPendingEditAndIsUndoneLikeEveryEditorSetting) {
    Add(0, Single(0, 64, true));
    Key(Qt::Key_Right, Qt::ShiftModifier);
    ASSERT_TRUE(Roll().KeyEditPending());
    ShowKind(1);
    EXPECT_FALSE(Roll().KeyEditPending());
    EXPECT_EQ(Track(0)[0].position, 12);  // the edit stays with the kind it was made in
    EXPECT_TRUE(Track(1).empty());
    ShowKind(4);
    EXPECT_EQ(Roll().Kind(), 4);
    editor->History().Undo();
    EXPECT_EQ(Phrase().GetEDCCID(), 1);
    EXPECT_EQ(Roll().Kind(), 1);
    EXPECT_EQ(editor->CmbCCSelect->currentIndex(), 1);
}

TEST_F(CCRollTest, PlayFromTheCursorStartsAtItsBeatAndSendsTheCurve) {
    Phrase().SetTempo(280);
    Add(0, Single(0, 100));
    Add(0, Ramp(48, 0, 48, 96, false, 12));
    QTest::mousePress(Box(), Qt::LeftButton, {}, QPoint(250, 30));  // tick 61, snapped to 60
    QTest::mouseRelease(Box(), Qt::LeftButton, {}, QPoint(250, 30));
    EXPECT_EQ(Roll().CursorTick(), 60);
    editor->MitPlayFromCursor->trigger();
    ASSERT_EQ(owner.testPlays.size(), 1u);
    EXPECT_EQ(owner.testPlays[0].startTick, 48);
    EXPECT_EQ(owner.testPlays[0].phrase, &Phrase());

    owner.recorder->Clear();
    {
        TTrdPlayPhrase play(*owner.midi, *owner.testPlays[0].phrase, owner.testPlays[0].startTick);
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (!play.finished() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(5ms);
        ASSERT_TRUE(play.finished());
        EXPECT_FALSE(play.error().has_value());
    }
    const auto clockStart = *owner.midi->TickCountStart();
    std::vector<std::pair<int, int>> heard;  // value, milliseconds after the clock started
    bool startValueSent = false;
    for (const TRecordedMsg& m : owner.recorder->Messages()) {
        if (m.bytes.size() != 3 || m.bytes[0] != 0xB0 || m.bytes[1] != 11) continue;
        if (m.time < clockStart) {
            startValueSent = startValueSent || m.bytes[2] == 100;
            continue;
        }
        heard.emplace_back(m.bytes[2], static_cast<int>(std::chrono::duration_cast<std::chrono::microseconds>(
                                                            m.time - clockStart).count()));
    }
    EXPECT_TRUE(startValueSent) << "the value in force at the start goes out with the set-up block";
    const std::vector<int> values = {0, 24, 48, 72, 96};  // ticks 48, 60, 72, 84 and the end, 96
    ASSERT_EQ(heard.size(), values.size());
    for (size_t i = 0; i < values.size(); ++i) {
        EXPECT_EQ(heard[i].first, values[i]);
        // 280 quarters a minute: 4.46 ms a tick; never before the tick.
        const double due = 12.0 * static_cast<double>(i) * 60000.0 / (280 * 48) * 1000.0;
        EXPECT_GE(heard[i].second + 1000, static_cast<int>(due)) << i;
    }
}

}  // namespace
