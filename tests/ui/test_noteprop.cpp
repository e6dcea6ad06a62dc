// The note property dialog: what it shows for the selected notes, its presets, the checks of
// typed values with their messages, Enter and Escape, and what "決定" writes into the copy.
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <memory>

#include "ScriptedDialogs.h"
#include "ui/phrase_editor/properties/Tfrmnoteprop.h"

namespace {

// Narrows the row to int8_t and the velocity to uint8_t for the TNote constructor; notes are
// selected by default.
TNote Note(int tick, int row, int length, int velocity, bool selected = true) {
    return TNote(tick, static_cast<int8_t>(row), length, static_cast<uint8_t>(velocity), selected);
}

class NotePropTest : public testing::Test {
protected:
    // The label count sets the valid pitch range (16 rows allow 0 to 15, and 128 rows allow 127).
    // The ASSERT waits for activation because the focus checks and key clicks need an active
    // window.
    void Open(std::initializer_list<TNote> notes, int rows = 16) {
        for (int r = 0; r < rows; ++r) labels.push_back(std::to_string(r));
        for (const TNote& n : notes) track.Add(n);
        dialog = std::make_unique<TFrmNoteProp>(labels, track, dialogs);
        dialog->show();
        QApplication::setActiveWindow(dialog.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
    }
    // Types into a field and leaves it with Enter, as the user does.
    void Type(QLineEdit* edit, const QString& text) {
        // Focus is set first so that leaving with Enter runs the field's check, and the ASSERT
        // confirms the field really holds it.
        edit->setFocus(Qt::OtherFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), edit);
        edit->setText(text);
        QTest::keyClick(edit, Qt::Key_Return);
    }
    static void Pick(QComboBox* combo, int index) {
        // setCurrentIndex does not emit activated, so the signal is emitted by hand to match a
        // user's pick.
        combo->setCurrentIndex(index);
        emit combo->activated(index);
    }
    TModalResult ClickOK() {
        QTest::mouseClick(dialog->BtnOK, Qt::LeftButton);
        // A dialog still visible after the click means a check refused a value, which is reported
        // as None.
        return dialog->isVisible() ? TModalResult::None : ModalResultOf(dialog->result());
    }

    // Queued answers reply to message boxes, and every message shown is recorded with its caption.
    ScriptedDialogs dialogs;
    std::vector<std::string> labels;
    TNoteTrack track;
    std::unique_ptr<TFrmNoteProp> dialog;
};

// Three notes are selected and one is not. Velocities 96 and 100 differ, so the velocity shows
// empty as 無指定, while the shared pitch 3 and length 24 are shown. After only the length is picked,
// each note keeps its own velocity and the unselected note is untouched.
TEST_F(NotePropTest, MixedVelocitiesAreNotSpecifiedAndStayAsTheyWere) {
    Open({Note(0, 3, 24, 96), Note(24, 3, 24, 96), Note(48, 3, 24, 100), Note(72, 9, 12, 50, false)});
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("音符のプロパティ"));
    EXPECT_EQ(dialog->LblInformation->text(), QStringLiteral("3個の音符が選択されています"));
    EXPECT_EQ(dialog->EdtVelosity->text(), QString());
    EXPECT_EQ(dialog->CmbVelosity->currentText(), QStringLiteral("無指定"));
    EXPECT_EQ(dialog->EdtNoteNum->text(), QStringLiteral("3"));
    EXPECT_EQ(dialog->CmbNoteNum->currentText(), QStringLiteral("3"));
    EXPECT_EQ(dialog->CmbLength->currentText(), QStringLiteral("８分音符 [24]"));

    Pick(dialog->CmbLength, 1);  // 全音符 [192]
    EXPECT_EQ(dialog->EdtLength->text(), QStringLiteral("192"));
    EXPECT_EQ(ClickOK(), TModalResult::Ok);
    EXPECT_EQ(track[0], Note(0, 3, 192, 96));
    EXPECT_EQ(track[1], Note(24, 3, 192, 96));
    EXPECT_EQ(track[2], Note(48, 3, 192, 100));
    EXPECT_EQ(track[3], Note(72, 9, 12, 50)) << "an unselected note";
    EXPECT_TRUE(dialogs.Messages().empty());
}

// Only velocities on a level get a level entry: 112 is ７ and 127 is ８, index 3 sets 48, and 100
// falls under その他. Index 0 clears the velocity.
TEST_F(NotePropTest, VelocitiesOffTheLevelsShowOther) {
    Open({Note(0, 3, 24, 100)});
    EXPECT_EQ(dialog->EdtVelosity->text(), QStringLiteral("100"));
    EXPECT_EQ(dialog->CmbVelosity->currentText(), QStringLiteral("その他"));
    Type(dialog->EdtVelosity, "112");
    EXPECT_EQ(dialog->CmbVelosity->currentText(), QStringLiteral("７ [112]"));
    Type(dialog->EdtVelosity, "127");
    EXPECT_EQ(dialog->CmbVelosity->currentText(), QStringLiteral("８ [127]"));
    Pick(dialog->CmbVelosity, 3);
    EXPECT_EQ(dialog->Velocity(), 48);
    EXPECT_EQ(dialog->EdtVelosity->text(), QStringLiteral("48"));
    Pick(dialog->CmbVelosity, 0);
    EXPECT_EQ(dialog->Velocity(), TFrmNoteProp::kVelocityNotSet);
    EXPECT_EQ(dialog->EdtVelosity->text(), QString());
    // "その他" hands the focus to the edit box.
    Pick(dialog->CmbVelosity, 9);
    EXPECT_EQ(QApplication::focusWidget(), dialog->EdtVelosity);
}

TEST_F(NotePropTest, AStoredVelocityOfZeroShowsOther) {
    Open({Note(0, 3, 24, 0)});
    EXPECT_EQ(dialog->EdtVelosity->text(), QStringLiteral("0"));
    EXPECT_EQ(dialog->CmbVelosity->currentText(), QStringLiteral("その他"));
}

// Answer queues the OK reply for the message box. The refused 128 leaves Pitch at 3, while 127 is
// accepted without a second message.
TEST_F(NotePropTest, PitchOutOfRangeForTheRowsIsRefused) {
    Open({Note(0, 3, 24, 96)}, 128);
    dialogs.Answer(TModalResult::Ok);
    Type(dialog->EdtNoteNum, "128");
    ASSERT_EQ(dialogs.Messages().size(), 1u);
    EXPECT_EQ(dialogs.Messages()[0],
              std::make_pair(std::string("音程が範囲外です\r\n（ESCキーで値を元に戻します）"), std::string("音程")));
    EXPECT_EQ(QApplication::focusWidget(), dialog->EdtNoteNum) << "the focus returns to the field";
    EXPECT_EQ(dialog->Pitch(), 3);
    Type(dialog->EdtNoteNum, "127");
    EXPECT_EQ(dialog->Pitch(), 127);
    EXPECT_EQ(dialog->CmbNoteNum->currentText(), QStringLiteral("127"));
    EXPECT_EQ(dialogs.Messages().size(), 1u);
    EXPECT_EQ(ClickOK(), TModalResult::Ok);
    EXPECT_EQ(track[0].row, 127);
}

// With 16 rows, a pitch of 16 is out of range, velocities are checked against the range 1 to 127,
// and lengths must be at least 1. Each refusal shows the message with the Escape hint under the
// field's caption.
TEST_F(NotePropTest, RefusedValuesWithTheirMessages) {
    Open({Note(0, 3, 24, 96)});
    struct Case {
        QLineEdit* edit;
        QString text;
        std::string message, caption;
    };
    const Case cases[] = {
        {dialog->EdtNoteNum, "x", "音程は数値で入力して下さい", "音程"},
        {dialog->EdtNoteNum, "-1", "音程が範囲外です", "音程"},
        {dialog->EdtNoteNum, "16", "音程が範囲外です", "音程"},
        {dialog->EdtVelosity, "9.5", "強度は数値で入力して下さい", "強度"},
        {dialog->EdtVelosity, "128", "強度が範囲外です", "強度"},
        {dialog->EdtVelosity, "0", "強度が範囲外です", "強度"},
        {dialog->EdtLength, "abc", "音長は数値で入力して下さい", "音長"},
        {dialog->EdtLength, "0", "音長は１より小さく出来ません", "音長"},
    };
    for (const Case& c : cases) {
        dialogs.Answer(TModalResult::Ok);
        Type(c.edit, c.text);
        ASSERT_FALSE(dialogs.Messages().empty());
        EXPECT_EQ(dialogs.Messages().back(), std::make_pair(c.message + "\r\n（ESCキーで値を元に戻します）", c.caption))
            << c.text.toStdString();
        EXPECT_EQ(QApplication::focusWidget(), c.edit);
        // Escape shows the stored value again.
        QTest::keyClick(c.edit, Qt::Key_Escape);
        EXPECT_TRUE(dialog->isVisible()) << "Escape does not close the dialog";
    }
    // Exactly one message per case, and after each Escape the stored values are back, so OK writes
    // nothing new.
    EXPECT_EQ(dialogs.Messages().size(), std::size(cases));
    EXPECT_EQ(dialog->EdtNoteNum->text(), QStringLiteral("3"));
    EXPECT_EQ(dialog->EdtVelosity->text(), QStringLiteral("96"));
    EXPECT_EQ(dialog->EdtLength->text(), QStringLiteral("24"));
    EXPECT_EQ(ClickOK(), TModalResult::Ok);
    EXPECT_EQ(track[0], Note(0, 3, 24, 96));
}

// The two notes differ in pitch and length, so both combos start at index 0. A cleared velocity
// becomes not set, and OK leaves both notes as they were.
TEST_F(NotePropTest, EmptiedFieldsAreNotSpecifiedAndNothingChanges) {
    Open({Note(0, 3, 24, 96), Note(24, 5, 48, 64)});
    EXPECT_EQ(dialog->CmbNoteNum->currentIndex(), 0);
    EXPECT_EQ(dialog->CmbLength->currentIndex(), 0);
    Type(dialog->EdtVelosity, "");
    EXPECT_EQ(dialog->Velocity(), TFrmNoteProp::kVelocityNotSet);
    EXPECT_EQ(ClickOK(), TModalResult::Ok);
    EXPECT_EQ(track[0], Note(0, 3, 24, 96));
    EXPECT_EQ(track[1], Note(24, 5, 48, 64));
}

TEST_F(NotePropTest, TypedValuesAndPresetsReachEverySelectedNote) {
    Open({Note(0, 3, 24, 96), Note(24, 5, 48, 64)});
    EXPECT_EQ(dialog->CmbLength->count(), 17);
    EXPECT_EQ(dialog->CmbLength->itemText(16), QStringLiteral("その他"));
    EXPECT_EQ(dialog->CmbLength->itemText(13), QStringLiteral("三連８分音符 [16]"));
    // 50 matches no preset length, so the combo shows その他.
    Type(dialog->EdtLength, "50");
    EXPECT_EQ(dialog->CmbLength->currentText(), QStringLiteral("その他"));
    // Index 8 gives pitch 7, one below the index, as index 0 holds the not-specified entry.
    Pick(dialog->CmbNoteNum, 8);
    EXPECT_EQ(dialog->EdtNoteNum->text(), QStringLiteral("7"));
    // A value typed and confirmed with the button is checked on the way.
    dialog->EdtVelosity->setFocus(Qt::OtherFocusReason);
    dialog->EdtVelosity->setText("70");
    // The velocity was typed without Enter; the OK click still checks it and writes 70.
    EXPECT_EQ(ClickOK(), TModalResult::Ok);
    EXPECT_EQ(track[0], Note(0, 7, 50, 70));
    EXPECT_EQ(track[1], Note(24, 7, 50, 70));
}

TEST_F(NotePropTest, EnterMovesOnAndCancelLeavesTheCopy) {
    Open({Note(0, 3, 24, 96)});
    dialog->EdtNoteNum->setFocus(Qt::OtherFocusReason);
    // Enter on a valid field moves the focus on to the next control instead of closing the dialog.
    QTest::keyClick(dialog->EdtNoteNum, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), dialog->CmbNoteNum);
    QTest::keyClick(dialog->CmbNoteNum, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), dialog->EdtVelosity);
    dialog->EdtVelosity->setText("5");
    // Cancel closes the dialog with the typed 5 unused, and the note is unchanged.
    QTest::mouseClick(dialog->BtnCancel, Qt::LeftButton);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(ModalResultOf(dialog->result()), TModalResult::Cancel);
    EXPECT_EQ(track[0], Note(0, 3, 24, 96));
}

}  // namespace
