// The tone selection dialog: the grid of tones, selection writing the borrowed values, the arrow
// keys that cross columns, the audition on the space bar with its countdown, the unknown tone's
// warning, and the dialog run through the seam.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "NoticeRecorder.h"
#include "ScriptedDialogs.h"
#include "platform/Tmidisinkrecorder.h"
#include "play/Tmidiout.h"
#include "play/Tsynthes.h"
#include "ui/phrase_editor/Tpeowner.h"
#include "ui/play/Tfrmprogsel.h"
#include "ui/play/Tplayscreens.h"

namespace {

using Bytes = std::vector<uint8_t>;

const std::string kUnknownToneText = "存在しない音色が選択されています。音色を選択しなおして下さい。";

// A module of `count` tones: tone i has bank MSB i / 100, bank LSB i % 3, program i % 128 and
// the name "Tone i".
std::string MelTonFile(int count) {
    std::string text = "Quintavard tones\r\nTest Module,test\r\nBankMSB,BankLSB,Program,Name\r\n";
    for (int i = 0; i < count; ++i) {
        text += std::to_string(i / 100) + "," + std::to_string(i % 3) + "," + std::to_string(i % 128) + ",Tone " +
                std::to_string(i) + "\r\n";
    }
    return text;
}

TToneChoice ToneOf(int i) {
    return {"Tone " + std::to_string(i), static_cast<int8_t>(i % 128), static_cast<uint8_t>(i % 3),
            static_cast<uint8_t>(i / 100)};
}

class ProgSelTest : public testing::Test {
protected:
    void SetUp() override {
        auto sink = std::make_unique<TRecorderSink>();
        recorder = sink.get();
        midi = std::make_unique<TMidiOut>(std::move(sink));
    }
    void TearDown() override { form.reset(); }

    // A new database of one module with `count` tones (none: a module without tones).
    void LoadTones(int count) {
        form.reset();
        synthes = std::make_unique<TSynthes>();
        std::istringstream in(MelTonFile(count));
        synthes->LoadMelTon(in, "Test.QVMelTon");
    }
    // Builds the dialog on `tone` (a copy kept in `borrowed`).
    void Open(const TToneChoice& tone) {
        borrowed = tone;
        form = std::make_unique<TFrmProgSel>(*synthes, *midi, dialogs, borrowed.toneName, borrowed.programNumber,
                                             borrowed.bankLSB, borrowed.bankMSB);
    }
    // Shows it active, as when it runs modally, so that focus, layout and clicks are real.
    void ShowActive() {
        form->show();
        QApplication::setActiveWindow(form.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }
    QString Cell(int column, int row) const {
        const QTableWidgetItem* item = form->SgrTones->item(row, column);
        return item ? item->text() : QString();
    }
    std::pair<int, int> Current() const { return {form->SgrTones->currentColumn(), form->SgrTones->currentRow()}; }
    void Click(int column, int row) {
        const QRect cell = form->SgrTones->visualRect(form->SgrTones->model()->index(row, column));
        QTest::mouseClick(form->SgrTones->viewport(), Qt::LeftButton, {}, cell.center());
    }
    void Key(QWidget* target, Qt::Key key) { QTest::keyClick(target, key); }
    std::vector<Bytes> Sent() const {
        std::vector<Bytes> sent;
        for (const TRecordedMsg& m : recorder->Messages()) sent.push_back(m.bytes);
        return sent;
    }
    std::vector<QString> Labels() const {
        return {form->LblToneName->text(), form->LblBMSB->text(), form->LblBLSB->text(), form->LblPNum->text()};
    }

    std::unique_ptr<TSynthes> synthes = std::make_unique<TSynthes>();
    TRecorderSink* recorder = nullptr;
    std::unique_ptr<TMidiOut> midi;
    ScriptedDialogs dialogs;
    TToneChoice borrowed;
    std::unique_ptr<TFrmProgSel> form;
};

}  // namespace

TEST_F(ProgSelTest, LayoutCaptionsAndItems) {
    LoadTones(128);
    Open(ToneOf(0));
    EXPECT_EQ(form->objectName(), "FrmProgSel");
    EXPECT_EQ(form->windowTitle(), QStringLiteral("音色選択"));
    EXPECT_EQ(form->size(), QSize(789, 538));
    EXPECT_FALSE(form->windowFlags().testFlag(Qt::WindowCloseButtonHint));
    EXPECT_EQ(form->SgrTones->geometry(), QRect(4, 4, 781, 481));
    EXPECT_EQ(form->SgrTones->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(form->SgrTones->columnWidth(0), 128 + 1);

    struct TControl {
        QWidget* widget;
        const char* name;
        QPoint at;
        QString text;
    };
    const TControl controls[] = {
        {form->Label12, "Label12", {8, 492}, QStringLiteral("音色")},
        {form->LblToneName, "LblToneName", {104, 492}, QStringLiteral("Tone 0")},
        {form->Label2, "Label2", {264, 492}, QStringLiteral("BMSB")},
        {form->LblBMSB, "LblBMSB", {312, 492}, QStringLiteral("0")},
        {form->Label4, "Label4", {364, 492}, QStringLiteral("BLSB")},
        {form->LblBLSB, "LblBLSB", {412, 492}, QStringLiteral("0")},
        {form->Label1, "Label1", {464, 492}, QStringLiteral("PNUM")},
        {form->LblPNum, "LblPNum", {512, 492}, QStringLiteral("0")},
        {form->Label3, "Label3", {264, 520}, QStringLiteral("スペースキーで音色を試聴出来ます")},
        {form->BtnOK, "BtnOK", {588, 512}, QStringLiteral("決定")},
        {form->BtnCancel, "BtnCancel", {688, 512}, QStringLiteral("キャンセル")},
    };
    for (const TControl& c : controls) {
        EXPECT_EQ(c.widget->objectName(), c.name);
        EXPECT_EQ(c.widget->pos(), c.at) << c.name;
        const auto* label = qobject_cast<QLabel*>(c.widget);
        EXPECT_EQ(label ? label->text() : static_cast<QPushButton*>(c.widget)->text(), c.text) << c.name;
    }
    EXPECT_EQ(form->Label6->text(), QStringLiteral("試聴オクターブ"));
    EXPECT_EQ(form->CmbOctave->pos(), QPoint(100, 516));
    ASSERT_EQ(form->CmbOctave->count(), 8);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(form->CmbOctave->itemText(i), QString::number(i));
    EXPECT_EQ(form->CmbOctave->currentIndex(), 4);
    EXPECT_EQ(form->Timer1->interval(), 100);
    EXPECT_TRUE(form->Timer1->isActive());
}

TEST_F(ProgSelTest, TonesFillColumnsOfEighteenRows) {
    struct TCase {
        int tones;
        int columns;
    };
    for (const TCase c : {TCase{128, 8}, TCase{18, 1}, TCase{19, 2}, TCase{36, 2}}) {
        SCOPED_TRACE(c.tones);
        LoadTones(c.tones);
        Open(ToneOf(0));
        ASSERT_EQ(form->SgrTones->rowCount(), 18);
        ASSERT_EQ(form->SgrTones->columnCount(), c.columns);
        for (int i = 0; i < c.columns * 18; ++i) {
            EXPECT_EQ(Cell(i / 18, i % 18), i < c.tones ? QStringLiteral("Tone %1").arg(i) : QString()) << i;
        }
    }
    // 128 tones: the last column holds tones 126 and 127 in rows 0 and 1.
    EXPECT_TRUE(dialogs.Messages().empty());
}

TEST_F(ProgSelTest, TheBorrowedToneIsSelectedAndScrolledTo) {
    LoadTones(128);
    struct TCase {
        int tone;
        int column;
        int row;
        int leftColumn;
    };
    // Tone 40 of a module whose 41st tone has bank 0/1, program 40: column 2, row 4.
    for (const TCase c : {TCase{40, 2, 4, 0}, TCase{107, 5, 17, 0}, TCase{108, 6, 0, 1}, TCase{127, 7, 1, 2}}) {
        SCOPED_TRACE(c.tone);
        Open(ToneOf(c.tone));
        ShowActive();
        EXPECT_EQ(Current(), std::make_pair(c.column, c.row));
        EXPECT_EQ(form->SgrTones->LeftColumn(), c.leftColumn);
        const QString number = QString::number(c.tone % 128);
        EXPECT_EQ(Labels(), (std::vector<QString>{QStringLiteral("Tone %1").arg(c.tone), QString::number(c.tone / 100),
                                                  QString::number(c.tone % 3), number}));
        EXPECT_EQ(form->SgrTones->selectedItems().size(), 1);
        EXPECT_TRUE(form->SgrTones->item(c.row, c.column)->isSelected());
        EXPECT_EQ(form->focusWidget(), form->SgrTones);
    }
    EXPECT_TRUE(dialogs.Messages().empty());
}

TEST_F(ProgSelTest, SelectingACellWritesTheBorrowedValuesAndEmptyCellsAreRefused) {
    LoadTones(128);
    Open(ToneOf(0));
    ShowActive();

    Click(5, 3);  // tone 93
    EXPECT_EQ(Current(), std::make_pair(5, 3));
    EXPECT_EQ(borrowed.toneName, "Tone 93");
    EXPECT_EQ(borrowed.bankMSB, 0);
    EXPECT_EQ(borrowed.bankLSB, 0);
    EXPECT_EQ(borrowed.programNumber, 93);
    EXPECT_EQ(Labels(), (std::vector<QString>{"Tone 93", "0", "0", "93"}));

    // The keys select too: right from tone 93 is tone 111.
    Key(form->SgrTones, Qt::Key_Right);
    EXPECT_EQ(Current(), std::make_pair(6, 3));
    EXPECT_EQ(borrowed.toneName, "Tone 111");
    EXPECT_EQ(borrowed.bankMSB, 1);
    EXPECT_EQ(borrowed.bankLSB, 0);
    EXPECT_EQ(borrowed.programNumber, 111);

    // Row 2 of the last column has no tone: neither a click nor a key reaches it.
    const TToneChoice before = borrowed;
    Key(form->SgrTones, Qt::Key_Right);
    EXPECT_TRUE(form->SgrTones->item(3, 6)->isSelected());
    EXPECT_EQ(Current(), std::make_pair(6, 3));
    Click(7, 2);
    EXPECT_EQ(Current(), std::make_pair(6, 3));
    EXPECT_TRUE(form->SgrTones->item(3, 6)->isSelected());
    EXPECT_FALSE(form->SgrTones->item(2, 7)->isSelected());
    EXPECT_EQ(borrowed.toneName, before.toneName);
    EXPECT_EQ(borrowed.programNumber, before.programNumber);
    EXPECT_EQ(form->LblToneName->text(), "Tone 111");
    EXPECT_FALSE(form->SgrTonesSelectCell(7, 2));

    Click(7, 1);  // tone 127, bank 1/1
    EXPECT_EQ(Current(), std::make_pair(7, 1));
    EXPECT_EQ(borrowed.toneName, "Tone 127");
    EXPECT_EQ(borrowed.bankMSB, 1);
    EXPECT_EQ(borrowed.bankLSB, 1);
    EXPECT_EQ(borrowed.programNumber, 127);
    Key(form->SgrTones, Qt::Key_Down);
    EXPECT_EQ(Current(), std::make_pair(7, 1));
    // Typing a letter does not jump to a tone.
    Key(form->SgrTones, Qt::Key_T);
    EXPECT_EQ(Current(), std::make_pair(7, 1));
}

TEST_F(ProgSelTest, UpAndDownCrossColumnsAtTheEnds) {
    LoadTones(36);
    Open(ToneOf(0));
    ShowActive();
    struct TStep {
        Qt::Key key;
        int column;
        int row;
    };
    // From column 0, row 0 (tone 0).
    const TStep steps[] = {
        {Qt::Key_Up, 0, 0},     // the first column's top stays
        {Qt::Key_End, 1, 0},    // the grid's own keys still work (End: last column)
        {Qt::Key_Up, 0, 17},    // top of column 1 goes to the last row of column 0
        {Qt::Key_Down, 1, 0},   // last row of column 0 goes to the top of column 1
        {Qt::Key_Down, 1, 1},   // inside a column the grid moves as usual
        {Qt::Key_Up, 1, 0},
        {Qt::Key_Up, 0, 17},
        {Qt::Key_Right, 1, 17},
        {Qt::Key_Down, 1, 17},  // the last column's bottom stays
    };
    for (const TStep& s : steps) {
        Key(form->SgrTones, s.key);
        EXPECT_EQ(Current(), std::make_pair(s.column, s.row)) << "key " << s.key;
        EXPECT_EQ(borrowed.toneName, "Tone " + std::to_string(s.row + 18 * s.column));
    }
}

TEST_F(ProgSelTest, AnUnknownToneIsWarnedAboutAndKeepsItsValues) {
    LoadTones(20);
    dialogs.Answer(TModalResult::Ok).Answer(TModalResult::Ok);
    Open(TToneChoice{"未定義", 100, 0, 5});
    ASSERT_EQ(dialogs.Requests().size(), 1u);
    EXPECT_EQ(dialogs.Requests()[0].text, kUnknownToneText);
    EXPECT_EQ(dialogs.Requests()[0].caption, "要注意");
    EXPECT_EQ(dialogs.Requests()[0].buttons, TMsgButtons::Ok);
    EXPECT_EQ(Labels(), (std::vector<QString>{QStringLiteral("未定義"), "5", "0", "100"}));
    EXPECT_EQ(borrowed.toneName, "未定義");
    EXPECT_EQ(borrowed.programNumber, 100);
    EXPECT_EQ(borrowed.bankMSB, 5);
    // The grid starts on its first cell without selecting it for the caller.
    EXPECT_EQ(Current(), std::make_pair(0, 0));

    // A program number of -1 (none) shows as a signed number, and a module without tones warns too.
    LoadTones(0);
    Open(TToneChoice{"", -1, 0, 0});
    EXPECT_EQ(form->LblPNum->text(), "-1");
    EXPECT_EQ(form->SgrTones->columnCount(), 1);
    EXPECT_FALSE(form->SgrTonesSelectCell(0, 0));
    EXPECT_EQ(dialogs.Messages().size(), 2u);
    EXPECT_EQ(dialogs.Messages().back(), std::make_pair(kUnknownToneText, std::string("要注意")));
}

TEST_F(ProgSelTest, SpaceAuditionsTheBorrowedProgramUntilTheCountdownEnds) {
    LoadTones(128);
    Open(ToneOf(0));
    ShowActive();
    form->Timer1->stop();  // the countdown is stepped by hand here
    Click(2, 4);  // tone 40

    Key(form->SgrTones, Qt::Key_Space);
    EXPECT_EQ(Sent(), (std::vector<Bytes>{{0xC0, 40}, {0x90, 60, 100}}));
    EXPECT_EQ(form->AuditionCountdown(), 2);
    // Key repeat keeps the note: no new messages, the countdown starts again.
    form->Timer1Timer();
    EXPECT_EQ(form->AuditionCountdown(), 1);
    Key(form->SgrTones, Qt::Key_Space);
    EXPECT_EQ(form->AuditionCountdown(), 2);
    EXPECT_EQ(recorder->Count(), 2u);
    form->Timer1Timer();
    EXPECT_EQ(recorder->Count(), 2u);
    form->Timer1Timer();
    EXPECT_EQ(form->AuditionCountdown(), 0);
    EXPECT_EQ(Sent().back(), (Bytes{0x90, 60, 0}));
    form->Timer1Timer();
    EXPECT_EQ(recorder->Count(), 3u);

    // The octave list sets the note: item 0 plays note 12, item 7 note 96. Space on the list
    // auditions and leaves the list closed.
    struct TCase {
        int octave;
        uint8_t note;
    };
    for (const TCase c : {TCase{0, 12}, TCase{7, 96}, TCase{4, 60}}) {
        recorder->Clear();
        form->CmbOctave->setCurrentIndex(c.octave);
        form->CmbOctave->setFocus();
        Key(form->CmbOctave, Qt::Key_Space);
        EXPECT_EQ(Sent(), (std::vector<Bytes>{{0xC0, 40}, {0x90, c.note, 100}})) << c.octave;
        EXPECT_EQ(form->AuditionNote(), c.note);
        EXPECT_FALSE(form->CmbOctave->view()->isVisible());
        form->Timer1Timer();
        form->Timer1Timer();
        EXPECT_EQ(Sent().back(), (Bytes{0x90, c.note, 0}));
    }
}

TEST_F(ProgSelTest, WithoutAProgramTheAuditionSendsNoProgramChange) {
    LoadTones(128);
    dialogs.Answer(TModalResult::Ok);
    Open(TToneChoice{"", -1, 0, 0});
    ShowActive();
    Key(form->SgrTones, Qt::Key_Space);
    EXPECT_EQ(Sent(), (std::vector<Bytes>{{0x90, 60, 100}}));
    // Once a tone is picked its program goes first.
    form->Timer1Timer();
    form->Timer1Timer();
    recorder->Clear();
    Key(form->SgrTones, Qt::Key_Down);  // tone 1
    Key(form->SgrTones, Qt::Key_Space);
    EXPECT_EQ(Sent(), (std::vector<Bytes>{{0xC0, 1}, {0x90, 60, 100}}));
}

TEST_F(ProgSelTest, SpaceIsSilentOnTheButtonsAndWithoutAPort) {
    LoadTones(128);
    Open(ToneOf(0));
    ShowActive();
    for (QPushButton* button : {form->BtnOK, form->BtnCancel}) {
        button->setFocus();
        ASSERT_EQ(form->focusWidget(), button);
        TVclKey key = VK_SPACE;
        form->FormKeyDown(key, {});
        EXPECT_EQ(form->AuditionCountdown(), 0);
    }
    EXPECT_EQ(recorder->Count(), 0u);
    form.reset();

    // A port that did not open: no audition, no countdown.
    NoticeRecorder notices;
    TMidiOut closed(std::unique_ptr<TMidiSink>{});
    ASSERT_FALSE(closed.IsOpen());
    form = std::make_unique<TFrmProgSel>(*synthes, closed, dialogs, borrowed.toneName, borrowed.programNumber,
                                         borrowed.bankLSB, borrowed.bankMSB);
    ShowActive();
    Key(form->SgrTones, Qt::Key_Space);
    EXPECT_EQ(form->AuditionCountdown(), 0);
    form.reset();
}

TEST_F(ProgSelTest, TheTimerEndsTheAuditionAndClosingReleasesASoundingNote) {
    LoadTones(128);
    Open(ToneOf(5));
    ShowActive();
    Key(form->SgrTones, Qt::Key_Space);
    // 100 to 200 ms after the last press the release goes out by itself.
    ASSERT_TRUE(recorder->WaitForCount(2, std::chrono::milliseconds(1000)));
    EXPECT_TRUE(QTest::qWaitFor([&] { return recorder->Count() == 3; }, 2000));
    EXPECT_EQ(Sent(), (std::vector<Bytes>{{0xC0, 5}, {0x90, 60, 100}, {0x90, 60, 0}}));

    recorder->Clear();
    form->Timer1->stop();
    Key(form->SgrTones, Qt::Key_Space);
    form.reset();
    EXPECT_EQ(Sent(), (std::vector<Bytes>{{0xC0, 5}, {0x90, 60, 100}, {0x90, 60, 0}}));
}

TEST_F(ProgSelTest, RunThroughTheSeamAnswersWhetherItEndedWithOK) {
    LoadTones(128);
    const QWidget* shown = nullptr;
    dialogs.RunWindow([&](QDialog& window) {
        auto& dialog = static_cast<TFrmProgSel&>(window);
        shown = &window;
        EXPECT_EQ(window.objectName(), "FrmProgSel");
        dialog.SgrTones->MoveTo(1, 2);  // tone 20
        QTest::mouseClick(dialog.BtnOK, Qt::LeftButton);
    });
    TToneChoice tone = ToneOf(3);
    EXPECT_TRUE(RunProgSel(nullptr, *synthes, *midi, dialogs, tone));
    EXPECT_NE(shown, nullptr);
    EXPECT_EQ(tone.toneName, "Tone 20");
    EXPECT_EQ(tone.programNumber, 20);
    EXPECT_EQ(tone.bankLSB, 2);

    // Cancel: the caller ignores the values, which the dialog has written all the same.
    dialogs.RunWindow([](QDialog& window) {
        auto& dialog = static_cast<TFrmProgSel&>(window);
        dialog.SgrTones->MoveTo(0, 7);
        QTest::mouseClick(dialog.BtnCancel, Qt::LeftButton);
    });
    EXPECT_FALSE(RunProgSel(nullptr, *synthes, *midi, dialogs, tone));
    EXPECT_EQ(tone.toneName, "Tone 7");
    EXPECT_TRUE(dialogs.Messages().empty());
}

TEST_F(ProgSelTest, TheScreenshotShowsTheDialogAtItsSize) {
    LoadTones(128);
    const QImage picture = ProgSelScreenshot(*synthes, ToneOf(127));
    ASSERT_EQ(picture.size() / picture.devicePixelRatio(), QSize(789, 538));
    // The selected cell is painted in the highlight colour, which the rest of the grid is not.
    const QColor highlight = QApplication::palette().color(QPalette::Active, QPalette::Highlight);
    int highlighted = 0;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) highlighted += picture.pixelColor(x, y) == highlight;
    }
    EXPECT_GT(highlighted, 128 * 10);
    EXPECT_TRUE(dialogs.Messages().empty());
}
