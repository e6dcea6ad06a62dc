// The control-change property dialog: presets per kind, fields that the selection disagrees on,
// enabling by shape, the checks of typed values with their messages, and applying only what is
// specified.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "ScriptedDialogs.h"
#include "ui/phrase_editor/properties/Tfrmccprop.h"

namespace {

// Suffix that every check message in these tests carries after a CRLF, below the message's own
// text.
const std::string kHint = "（ESCキーで値を元に戻します）";

// Builds a single control change (type 0) with length 12, end value equal to its value and
// interval 2. A single still holds ramp fields, which later tests expect the dialog to show or
// keep. Unlike the roll tests, it is selected by default.
TCCMoment Single(int tick, int value, bool selected = true) { return TCCMoment(0, tick, value, selected, 12, value, 2); }

// Builds a continuous control change (type 1). Its arguments follow the same order as the
// constructor: tick, start value, selected, length, end value, interval.
TCCMoment Ramp(int tick, int value, int length, int endValue, int interval, bool selected = true) {
    return TCCMoment(1, tick, value, selected, length, endValue, interval);
}

// `dialogs` answers each modal message with the next queued result and records its text and
// caption. `track` is the data the dialog edits. Each `Open` replaces and destroys the previous
// dialog.
class CCPropTest : public ::testing::Test {
protected:
    // Shows the dialog for `kind` over the track, active, so that focus changes reach it.
    TFrmCCProp& Open(int kind) {
        // `kind` picks the presets and range. These tests use 0–3 for the 0..127 and -64..63
        // kinds, 4 for pitch bend and 5 for tempo.
        dialog = std::make_unique<TFrmCCProp>(dialogs, kind, track);
        dialog->show();
        QApplication::setActiveWindow(dialog.get());
        // EXPECT rather than ASSERT, because gtest's fatal assertions only compile in functions
        // returning void.
        EXPECT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
        return *dialog;
    }

    // Types `text` into an edit box and moves the focus on to `next`, as a person leaving it.
    void Type(QLineEdit* edit, const QString& text, QWidget* next) {
        // The field must hold the focus before the text changes, so that moving the focus on is
        // what triggers the dialog's check of the typed value.
        edit->setFocus(Qt::TabFocusReason);
        edit->setText(text);
        next->setFocus(Qt::TabFocusReason);
    }

    // `setCurrentIndex` alone does not emit `activated`, which Qt sends only for a user's choice.
    // Emitting it runs the dialog's handler as a click would.
    static void Choose(QComboBox* combo, int index) {
        combo->setCurrentIndex(index);
        emit combo->activated(index);
    }

    ScriptedDialogs dialogs;
    TCCTrack track;
    std::unique_ptr<TFrmCCProp> dialog;
};

TEST_F(CCPropTest, PitchBendPresetsAreTheSemitonesAndATypedValueBetweenThemIsOther) {
    track.Add(Single(0, 682));
    TFrmCCProp& d = Open(4);
    // 27 items are "unspecified", 25 semitone presets from -12 to +12, and "other".
    ASSERT_EQ(d.CmbValue->count(), 27);
    EXPECT_EQ(d.CmbValue->itemText(0), "無指定");
    EXPECT_EQ(d.CmbValue->itemText(1), "-12半音[-8192]");
    EXPECT_EQ(d.CmbValue->itemText(13), "+0半音[0]");
    EXPECT_EQ(d.CmbValue->itemText(25), "+12半音[8191]");
    EXPECT_EQ(d.CmbValue->itemText(26), "その他");
    EXPECT_EQ(d.LblInformation->text(), "1個のピッチベンドが選択されています");

    EXPECT_EQ(d.EdtValue->text(), "682");
    // 682 is exactly the +1 semitone preset, so the combo shows that item rather than "other".
    EXPECT_EQ(d.CmbValue->currentText(), "+1半音[682]");

    Type(d.EdtValue, "700", d.CmbCCType);
    EXPECT_EQ(d.StoredValue(), 700);
    EXPECT_EQ(d.CmbValue->currentText(), "その他");
    EXPECT_TRUE(dialogs.Messages().empty());

    // The answer is queued before typing, because the refusal message is modal and needs it to
    // return.
    dialogs.Answer(TModalResult::Ok);
    Type(d.EdtValue, "8192", d.CmbCCType);
    ASSERT_EQ(dialogs.Messages().size(), 1u);
    EXPECT_EQ(dialogs.Messages()[0].first, "開始値が範囲外です\r\n" + kHint);
    EXPECT_EQ(dialogs.Messages()[0].second, "開始値");
    // A refused value leaves the stored 700 in place and puts the focus back in the field.
    EXPECT_EQ(d.StoredValue(), 700);
    EXPECT_EQ(QApplication::focusWidget(), d.EdtValue);
}

TEST_F(CCPropTest, ValuePresetsAndRangeFollowTheKind) {
    struct Case {
        int kind;
        const char* first;
        const char* last;
        const char* name;
        const char* belowRange;
        const char* lowest;
    };
    const Case cases[] = {
        {0, "1[0]", "9[127]", "エクスプレッション", "-1", "0"},
        {1, "1[-64]", "9[63]", "パンポット", "-65", "-64"},
        {2, "1[0]", "9[127]", "モジュレーション", "-1", "0"},
        {3, "1[-64]", "9[63]", "ブライトネス", "-65", "-64"},
        {5, "1[30]", "9[280]", "テンポ", "29", "30"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        track.Clear();
        // Tempo starts at 120, because 16 is below its lowest value of 30.
        track.Add(Single(0, c.kind == 5 ? 120 : 16));
        TFrmCCProp& d = Open(c.kind);
        // 11 items are "unspecified", nine presets 1–9, and "other".
        ASSERT_EQ(d.CmbValue->count(), 11);
        EXPECT_EQ(d.CmbValue->itemText(1), c.first);
        EXPECT_EQ(d.CmbEndValue->itemText(9), c.last);
        EXPECT_EQ(d.LblInformation->text(), QString("1個の") + c.name + "が選択されています");

        // `dialogs` outlives each loop pass, so messages from earlier kinds are counted first.
        const size_t asked = dialogs.Messages().size();
        dialogs.Answer(TModalResult::Ok);
        Type(d.EdtValue, c.belowRange, d.CmbCCType);
        ASSERT_EQ(dialogs.Messages().size(), asked + 1);
        EXPECT_EQ(dialogs.Messages().back().first, "開始値が範囲外です\r\n" + kHint);
        Type(d.EdtValue, c.lowest, d.CmbCCType);
        EXPECT_EQ(d.StoredValue(), QString(c.lowest).toInt());
        // The lowest value is preset 1, so index 1 is chosen.
        EXPECT_EQ(d.CmbValue->currentIndex(), 1);
        // Destroys the dialog before the next pass clears the track it was built over.
        dialog.reset();
    }
}

TEST_F(CCPropTest, ChoosingContinuousForASingleOneEnablesItsStoredRampFields) {
    // An unselected ramp that the dialog must not touch.
    track.Add(Ramp(48, 40, 36, 100, 3, false));
    TCCMoment single = Single(24, 64);
    single.length = 36;
    single.endValue = 100;
    single.interval = 3;
    track.Add(single);
    TFrmCCProp& d = Open(0);
    EXPECT_EQ(d.CmbCCType->currentText(), "単独ｺﾝﾄﾛｰﾙﾁｪﾝｼﾞ");
    for (QWidget* w : std::initializer_list<QWidget*>{d.EdtLength, d.CmbLength, d.EdtEndValue, d.CmbEndValue,
                                                      d.EdtInterval, d.CmbInterval})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    EXPECT_TRUE(d.EdtValue->isEnabled());

    Choose(d.CmbCCType, 2);
    for (QWidget* w : std::initializer_list<QWidget*>{d.EdtLength, d.CmbLength, d.EdtEndValue, d.CmbEndValue,
                                                      d.EdtInterval, d.CmbInterval})
        EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();
    EXPECT_EQ(d.EdtLength->text(), "36");
    // 36 ticks matches a preset, while the end value 100 matches none.
    EXPECT_EQ(d.CmbLength->currentText(), "付点８分音符 [36]");
    EXPECT_EQ(d.EdtEndValue->text(), "100");
    EXPECT_EQ(d.CmbEndValue->currentText(), "その他");
    EXPECT_EQ(d.EdtInterval->text(), "3");
    EXPECT_EQ(d.CmbInterval->currentText(), "3");

    d.BtnOK->click();
    EXPECT_EQ(ModalResultOf(d.result()), TModalResult::Ok);
    ASSERT_EQ(track.Count(), 2);
    // Although the ramp at tick 48 was added first, index 0 is now the moment at tick 24.
    EXPECT_EQ(track[0], Ramp(24, 64, 36, 100, 3));
    EXPECT_TRUE(track[0].IsContinuous());
    EXPECT_EQ(track[1], Ramp(48, 40, 36, 100, 3));  // not selected: untouched
}

TEST_F(CCPropTest, IntervalFiveIsOtherAndZeroOrFortyThousandAreRefused) {
    track.Add(Ramp(0, 0, 24, 127, 2));
    TFrmCCProp& d = Open(0);
    Type(d.EdtInterval, "5", d.CmbCCType);
    EXPECT_EQ(d.StoredInterval(), 5);
    EXPECT_EQ(d.EdtInterval->text(), "5");
    EXPECT_EQ(d.CmbInterval->currentText(), "その他");

    // Three answers are queued, one for each refused entry below.
    dialogs.Answer(TModalResult::Ok).Answer(TModalResult::Ok).Answer(TModalResult::Ok);
    // Both values lie outside 1..32767, so both get the same range message.
    for (const char* bad : {"0", "40000"}) {
        Type(d.EdtInterval, bad, d.CmbCCType);
        EXPECT_EQ(d.StoredInterval(), 5) << bad;
        EXPECT_EQ(QApplication::focusWidget(), d.EdtInterval) << bad;
    }
    // Non-numeric text gets a different message from an out-of-range number.
    Type(d.EdtInterval, "x1", d.CmbCCType);
    const auto messages = dialogs.Messages();
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[0].first, "間隔は1～32767の範囲で入力して下さい\r\n" + kHint);
    EXPECT_EQ(messages[1].first, messages[0].first);
    EXPECT_EQ(messages[2].first, "間隔は数値で入力して下さい\r\n" + kHint);
    for (const auto& m : messages) EXPECT_EQ(m.second, "間隔");

    // Escape in the refused field gives back the stored value, as the message promises.
    QTest::keyClick(d.EdtInterval, Qt::Key_Escape);
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(d.EdtInterval->text(), "5");
    EXPECT_EQ(d.CmbInterval->currentText(), "その他");
    EXPECT_EQ(QApplication::focusWidget(), d.EdtInterval);
}

TEST_F(CCPropTest, EnterMovesOnCheckingTheFieldAndEscapeRestoresWithoutClosing) {
    track.Add(Ramp(0, 20, 24, 127, 2));
    TFrmCCProp& d = Open(0);

    // Enter leaves a field for the next control, which checks and keeps the typed value.
    d.EdtValue->setFocus(Qt::TabFocusReason);
    // The text is set without leaving the field; Return does the leaving.
    d.EdtValue->setText("30");
    QTest::keyClick(d.EdtValue, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), d.CmbValue);
    EXPECT_EQ(d.StoredValue(), 30);
    // Enter on a combo also moves on, here from the value combo to the length field.
    QTest::keyClick(d.CmbValue, Qt::Key_Enter);
    EXPECT_EQ(QApplication::focusWidget(), d.EdtLength);

    // A refused value keeps the focus in its field; Escape then shows the stored value again.
    dialogs.Answer(TModalResult::Ok);
    // Length 0 is refused because lengths start at 1.
    d.EdtLength->setText("0");
    QTest::keyClick(d.EdtLength, Qt::Key_Return);
    ASSERT_EQ(dialogs.Messages().size(), 1u);
    EXPECT_EQ(dialogs.Messages()[0].first, "長さは１より小さく出来ません\r\n" + kHint);
    EXPECT_EQ(QApplication::focusWidget(), d.EdtLength);
    QTest::keyClick(d.EdtLength, Qt::Key_Escape);
    EXPECT_EQ(d.EdtLength->text(), "24");
    QTest::keyClick(d.EdtLength, Qt::Key_Return);  // the restored value passes
    EXPECT_EQ(dialogs.Messages().size(), 1u);
    EXPECT_EQ(QApplication::focusWidget(), d.CmbLength);

    // Typed but not yet left: Escape gives it up; no key closes the dialog, on a button neither.
    d.EdtEndValue->setFocus(Qt::TabFocusReason);
    // Escape here restores the stored value without checking the typed one and without raising a
    // message.
    d.EdtEndValue->setText("5");
    QTest::keyClick(d.EdtEndValue, Qt::Key_Escape);
    EXPECT_EQ(d.EdtEndValue->text(), "127");
    EXPECT_EQ(d.StoredEndValue(), 127);
    d.BtnOK->setFocus(Qt::TabFocusReason);
    // Return on OK only moves the focus to Cancel; it does not press the button.
    QTest::keyClick(d.BtnOK, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), d.BtnCancel);
    QTest::keyClick(d.BtnCancel, Qt::Key_Escape);
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(track[0], Ramp(0, 20, 24, 127, 2)) << "only 決定 writes the copy";
}

TEST_F(CCPropTest, LengthChecksAndPresets) {
    track.Add(Ramp(0, 0, 24, 127, 2));
    TFrmCCProp& d = Open(0);
    // 17 items are "unspecified", 15 note-length presets, and "other" at index 16.
    EXPECT_EQ(d.CmbLength->count(), 17);
    EXPECT_EQ(d.CmbLength->itemText(1), "全音符 [192]");
    EXPECT_EQ(d.CmbLength->itemText(15), "三連３２分音符 [4]");
    dialogs.Answer(TModalResult::Ok).Answer(TModalResult::Ok);
    Type(d.EdtLength, "0", d.CmbCCType);
    Type(d.EdtLength, "abc", d.CmbCCType);
    const auto messages = dialogs.Messages();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].first, "長さは１より小さく出来ません\r\n" + kHint);
    EXPECT_EQ(messages[1].first, "長さは数値で入力して下さい\r\n" + kHint);
    EXPECT_EQ(messages[1].second, "長さ");
    // Both refusals left the stored 24 in place.
    EXPECT_EQ(d.StoredLength(), 24);

    Choose(d.CmbLength, 1);
    EXPECT_EQ(d.StoredLength(), 192);
    EXPECT_EQ(d.EdtLength->text(), "192");
    Choose(d.CmbLength, 16);  // その他 only moves the focus
    EXPECT_EQ(d.StoredLength(), 192);
    EXPECT_EQ(QApplication::focusWidget(), d.EdtLength);
}

TEST_F(CCPropTest, FieldsTheSelectionDisagreesOnAreLeftAloneOnEveryOne) {
    track.Add(Ramp(0, 10, 24, 100, 2));
    track.Add(Ramp(96, 20, 24, 90, 2));
    // The values 10, 20 and 30 disagree, so the value field starts blank and "unspecified".
    track.Add(Single(48, 30));
    // Unselected, so it is not among the 3 counted and keeps its end value of 99.
    track.Add(Single(72, 99, false));
    TFrmCCProp& d = Open(0);
    EXPECT_EQ(d.LblInformation->text(), "3個のエクスプレッションが選択されています");
    EXPECT_EQ(d.CmbCCType->currentIndex(), 0);
    EXPECT_TRUE(d.EdtValue->text().isEmpty());
    EXPECT_EQ(d.CmbValue->currentText(), "無指定");
    EXPECT_EQ(d.EdtInterval->text(), "2");  // all three agree (the singles keep an interval too)
    EXPECT_TRUE(d.EdtLength->isEnabled());  // not specified is not "single"

    // Only the end value is specified, so only that field changes on each selected moment.
    Choose(d.CmbEndValue, 9);  // 9[127]
    d.BtnOK->click();
    ASSERT_EQ(track.Count(), 4);
    EXPECT_EQ(track[0], Ramp(0, 10, 24, 127, 2));
    // The selected single stays type 0 but still receives the end value 127.
    EXPECT_EQ(track[1], TCCMoment(0, 48, 30, true, 12, 127, 2));
    EXPECT_EQ(track[2], TCCMoment(0, 72, 99, false, 12, 99, 2));
    EXPECT_EQ(track[3], Ramp(96, 20, 24, 127, 2));
}

TEST_F(CCPropTest, NothingSpecifiedChangesNothingAndCancelLeavesTheCopy) {
    track.Add(Single(0, 10));
    // Two singles share tick 0, so the track accepts duplicate positions.
    track.Add(Single(0, 20));
    track.Add(Ramp(24, 0, 12, 5, 1));
    const TCCTrack before = track;
    TFrmCCProp& d = Open(0);
    // An emptied field counts as unspecified and is not refused.
    Type(d.EdtInterval, "", d.CmbCCType);  // emptied: not specified
    EXPECT_EQ(d.StoredInterval(), TFrmCCProp::NotSpecified);
    // Index 0 sets the length back to "unspecified".
    Choose(d.CmbLength, 0);
    d.BtnOK->click();
    EXPECT_EQ(track, before);

    TFrmCCProp& again = Open(0);
    // A preset is chosen, but Cancel must discard it.
    Choose(again.CmbValue, 5);
    again.BtnCancel->click();
    EXPECT_EQ(ModalResultOf(again.result()), TModalResult::Cancel);
    EXPECT_EQ(track, before);
}

TEST_F(CCPropTest, OkChecksTheFieldBeingTypedIn) {
    track.Add(Single(0, 10));
    // Kind 1 has the range -64..63, so 100 below is refused.
    TFrmCCProp& d = Open(1);
    d.EdtValue->setFocus(Qt::TabFocusReason);
    d.EdtValue->setText("100");
    dialogs.Answer(TModalResult::Ok);
    // Clicking does not run the focus-out check, so OK itself checks the field that still has the
    // focus, refuses 100 and keeps the dialog open.
    d.BtnOK->click();  // the button takes no focus from a click
    ASSERT_EQ(dialogs.Messages().size(), 1u);
    EXPECT_EQ(dialogs.Messages()[0].first, "開始値が範囲外です\r\n" + kHint);
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(track[0].value, 10);

    d.EdtValue->setText("-20");
    d.BtnOK->click();
    // Once the value passes, OK hides the dialog and writes -20 into the track.
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(track[0].value, -20);
}

}  // namespace
