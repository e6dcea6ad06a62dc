// The dialog seam: the scripted answers the tests rely on, the program-wide seam with the core's
// notices, and the Qt implementation driven offscreen.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QMainWindow>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <stdexcept>
#include <thread>

#include "ScriptedDialogs.h"
#include "ui/common/Tfonts.h"
#include "ui/common/Tqtdialogs.h"

namespace {
// Runs `act` on the modal widget of type W as soon as one is up (the caller then blocks in exec).
template <class W>
void OnModal(std::function<void(W*)> act) {
    // A timer polls every 5 ms because the caller is about to block in exec, so the check has to
    // run from inside that modal's event loop. It has no parent and frees itself once it has
    // acted.
    auto* poll = new QTimer;
    poll->setInterval(5);
    // Each tick asks for the active modal widget and casts it to W. While nothing modal is up, or
    // the modal is of another type, the cast gives null and the tick does nothing.
    QObject::connect(poll, &QTimer::timeout, [poll, act] {
        if (auto* w = dynamic_cast<W*>(QApplication::activeModalWidget())) {
            // The timer stops before act runs. act can click, type or spin events while the modal
            // is still up, and a later tick would otherwise run act a second time on the same
            // window.
            poll->stop();
            // deleteLater, not delete, because this code is running inside the timer's own timeout
            // signal.
            poll->deleteLater();
            act(w);
        }
    });
    // Started before the caller opens the modal; the first ticks only find nothing, or the wrong
    // type, until exec has shown it.
    poll->start();
}

// A small modal window with the two buttons the windows use.
struct TwoButtonWindow : QDialog {
    // Both buttons are children of the dialog, so the dialog owns and destroys them.
    QPushButton* ok = new QPushButton(QStringLiteral("決定"), this);
    QPushButton* cancel = new QPushButton(QStringLiteral("キャンセル"), this);
    TwoButtonWindow() {
        // The object name and title are what ScriptedDialogs records as the window name and
        // caption, as checked further down.
        setObjectName(QStringLiteral("FrmTwoButtons"));
        setWindowTitle(QStringLiteral("音色選択"));
        // Moved so the buttons do not overlap and a click at the centre of cancel reaches cancel,
        // not ok.
        cancel->move(100, 0);
        // Each button closes the modal with its own result, which ShowModal is expected to return.
        connect(ok, &QPushButton::clicked, this, [this] { CloseModal(*this, TModalResult::Ok); });
        connect(cancel, &QPushButton::clicked, this, [this] { CloseModal(*this, TModalResult::Cancel); });
    }
};
}  // namespace

TEST(ScriptedDialogs, RecordsEveryQuestionAndAnswersInOrder) {
    ScriptedDialogs d;
    // Three answers are queued and used in call order: Cancel by the first box, the path by the
    // save question, Ok by the second box.
    d.Answer(TModalResult::Cancel).AnswerFile("/tmp/a.QVPhrase").Answer(TModalResult::Ok);

    EXPECT_EQ(d.MessageBox("フレーズが更新されていますが、ソングに反映しますか？", "終了", TMsgButtons::YesNoCancel,
                           TModalResult::Cancel),
              TModalResult::Cancel);
    TFileRequest save{"フレーズの保存", "クインタバード フレーズ(*.QVPhrase)|*.QVPhrase", "QVPhrase", "", ""};
    EXPECT_EQ(d.SaveFileName(save), std::optional<std::string>("/tmp/a.QVPhrase"));
    // No buttons are named, so this box has only Ok, and Ok is what is recorded as its default.
    EXPECT_EQ(d.MessageBox("小節数は数値で入力して下さい。\r\n（ESCキーで値を元に戻します）", "入力チェック"), TModalResult::Ok);

    ASSERT_EQ(d.Requests().size(), 3u);
    const ScriptedRequest& close = d.Requests()[0];
    EXPECT_EQ(close.buttons, TMsgButtons::YesNoCancel);
    EXPECT_EQ(close.defaultButton, TModalResult::Cancel);
    EXPECT_EQ(d.Requests()[1].kind, ScriptedRequest::Kind::SaveFile);
    EXPECT_EQ(d.Requests()[1].caption, "フレーズの保存");
    EXPECT_EQ(d.Requests()[1].file.defaultExt, "QVPhrase");
    // Without a named default button the first one is the default.
    EXPECT_EQ(d.Requests()[2].defaultButton, TModalResult::Ok);
    using Message = std::pair<std::string, std::string>;
    // Messages keeps only the text and caption of message boxes; the save question in between is
    // not among them.
    EXPECT_EQ(d.Messages(), (std::vector<Message>{
                                {"フレーズが更新されていますが、ソングに反映しますか？", "終了"},
                                {"小節数は数値で入力して下さい。\r\n（ESCキーで値を元に戻します）", "入力チェック"}}));
    // Every scripted answer was used; any left over would be reported when d is destroyed, as the
    // last case of the next test shows.
    EXPECT_EQ(d.PendingAnswers(), 0u);
}

TEST(ScriptedDialogs, FailsLoudlyAndAnswersLikeClosingTheBox) {
    ScriptedDialogs d;
    TModalResult r = TModalResult::None;
    // With no answer queued the box fails the test, naming the caption in brackets and the quoted
    // text. It then returns what Escape gives for its buttons: Cancel for YesNoCancel, No for
    // YesNo.
    EXPECT_NONFATAL_FAILURE(r = d.MessageBox("q", "c", TMsgButtons::YesNoCancel), "no scripted answer for message box [c] \"q\"");
    EXPECT_EQ(r, TModalResult::Cancel);
    EXPECT_NONFATAL_FAILURE(r = d.MessageBox("q", "c", TMsgButtons::YesNo), "no scripted answer");
    EXPECT_EQ(r, TModalResult::No);

    // Yes is not one of OkCancel's buttons, so the answer is refused with a failure and the box
    // returns Cancel.
    d.Answer(TModalResult::Yes);
    EXPECT_NONFATAL_FAILURE(r = d.MessageBox("q", "c", TMsgButtons::OkCancel), "is not in message box");
    EXPECT_EQ(r, TModalResult::Cancel);

    // A message-box answer is waiting when an open-file question arrives: the kinds differ, so the
    // test fails and the question returns no path.
    d.Answer(TModalResult::Ok);
    std::optional<std::string> path = "unchanged";
    EXPECT_NONFATAL_FAILURE(path = d.OpenFileName({}), "another kind of question than open dialog");
    EXPECT_EQ(path, std::nullopt);

    // The braces destroy the object inside the macro, which is where the count of unused answers
    // is reported.
    EXPECT_NONFATAL_FAILURE(
        {
            ScriptedDialogs leftover;
            leftover.Answer(TModalResult::Ok);
        },
        "1 scripted answer(s) left unused");
}

TEST(ScriptedDialogs, ModalWindowsRunOrAnswerAtOnce) {
    ScriptedDialogs d;
    TwoButtonWindow window;
    // AnswerWindow returns Ok without showing the window, so it is still hidden afterwards.
    d.AnswerWindow(TModalResult::Ok);
    EXPECT_EQ(d.ShowModal(window), TModalResult::Ok);
    EXPECT_FALSE(window.isVisible());

    // RunWindow with an action really shows the window and runs the action. The result is whatever
    // CloseModal set from the clicked button.
    d.RunWindow([](QDialog& w) { QTest::mouseClick(static_cast<TwoButtonWindow&>(w).cancel, Qt::LeftButton); });
    EXPECT_EQ(d.ShowModal(window), TModalResult::Cancel);
    d.RunWindow([](QDialog& w) { QTest::mouseClick(static_cast<TwoButtonWindow&>(w).ok, Qt::LeftButton); });
    EXPECT_EQ(d.ShowModal(window), TModalResult::Ok);
    // Escape and the close box reject the window: Cancel.
    d.RunWindow([](QDialog& w) { QTest::keyClick(&w, Qt::Key_Escape); });
    EXPECT_EQ(d.ShowModal(window), TModalResult::Cancel);
    // A window that closes itself (the test-play window does) runs until it does.
    d.RunWindow();
    QTimer::singleShot(30, &window, [&window] { CloseModal(window, TModalResult::Yes); });
    EXPECT_EQ(d.ShowModal(window), TModalResult::Yes);
    EXPECT_FALSE(window.isVisible());

    // One request per ShowModal call, answered ones included; each carries the window's object
    // name and title.
    ASSERT_EQ(d.Requests().size(), 5u);
    EXPECT_EQ(d.Requests()[1].kind, ScriptedRequest::Kind::Window);
    EXPECT_EQ(d.Requests()[1].windowName, "FrmTwoButtons");
    EXPECT_EQ(d.Requests()[1].caption, "音色選択");
}

TEST(TDialogs, DefaultButtonMustBeOneOfTheButtons) {
    ScriptedDialogs d;
    // The box is refused before anything is recorded, so Requests stays empty.
    EXPECT_THROW(d.MessageBox("q", "c", TMsgButtons::OkCancel, TModalResult::Yes), std::invalid_argument);
    EXPECT_TRUE(d.Requests().empty());
    // For each button set: the result Escape gives, how many buttons it has, and that the Escape
    // result is one of those buttons.
    struct Case { TMsgButtons buttons; TModalResult escape; size_t count; };
    for (const Case& c : {Case{TMsgButtons::Ok, TModalResult::Ok, 1}, Case{TMsgButtons::OkCancel, TModalResult::Cancel, 2},
                          Case{TMsgButtons::YesNo, TModalResult::No, 2},
                          Case{TMsgButtons::YesNoCancel, TModalResult::Cancel, 3},
                          Case{TMsgButtons::AbortRetryIgnore, TModalResult::Abort, 3},
                          Case{TMsgButtons::RetryCancel, TModalResult::Cancel, 2}}) {
        EXPECT_EQ(EscapeResult(c.buttons), c.escape);
        EXPECT_EQ(ButtonsOf(c.buttons).size(), c.count);
        EXPECT_TRUE(HasButton(c.buttons, c.escape));
    }
    // Rejected maps to Cancel, Accepted to Ok, and the code 7 to No.
    EXPECT_EQ(ModalResultOf(QDialog::Rejected), TModalResult::Cancel);
    EXPECT_EQ(ModalResultOf(QDialog::Accepted), TModalResult::Ok);
    EXPECT_EQ(ModalResultOf(7), TModalResult::No);
}

TEST(TProgramDialogsScope, CoreNoticesBecomeOkBoxesOnTheProgramSeam) {
    std::vector<std::string> before;
    // SetNoticeHandler returns the handler it replaces; that handler is kept and put back at the
    // end. The new one records each notice's text.
    TNoticeHandler outer = SetNoticeHandler([&before](const std::string& t, const std::string&) { before.push_back(t); });
    // With no scope open there is no program seam, and asking for it throws.
    EXPECT_THROW(ProgramDialogs(), std::logic_error);
    {
        ScriptedDialogs d;
        // For the scope's lifetime d is the program's seam, and core notices are asked on it as
        // boxes with only Ok.
        TProgramDialogsScope scope(d);
        EXPECT_EQ(&ProgramDialogs(), &d);
        d.Answer(TModalResult::Ok);
        // On this thread the notice is asked at once and uses the queued Ok.
        ShowNotice("MIDI出力ポートを開けません", "エラー");
        ASSERT_EQ(d.Requests().size(), 1u);
        EXPECT_EQ(d.Requests()[0].text, "MIDI出力ポートを開けません");
        EXPECT_EQ(d.Requests()[0].caption, "エラー");
        EXPECT_EQ(d.Requests()[0].buttons, TMsgButtons::Ok);

        // From another thread the notice waits for the user-interface thread's event loop.
        d.Answer(TModalResult::Ok);
        // The other thread's call returns before the box is asked: after join there is still one
        // request. The notice is only asked on this thread once processEvents delivers it.
        std::thread([] { ShowNotice("*.QVMelTonが読めません。", "初期化中"); }).join();
        EXPECT_EQ(d.Requests().size(), 1u);
        QCoreApplication::processEvents();
        ASSERT_EQ(d.Requests().size(), 2u);
        EXPECT_EQ(d.Requests()[1].caption, "初期化中");
    }
    // Leaving the scope removes the seam. Notices then go back to the handler that was set before
    // it, here the one that records into before.
    EXPECT_THROW(ProgramDialogs(), std::logic_error);
    ShowNotice("after", "c");
    EXPECT_EQ(before, std::vector<std::string>{"after"});
    // Restores the handler that was in place before this test.
    SetNoticeHandler(outer);
}

// Each description|patterns pair becomes one Qt filter. As the cases show, a description already
// ending in the parenthesised, space-separated patterns is kept as it is. Otherwise that list is
// appended, so a semicolon list in the description does not count. An empty string, or one with no
// pattern part, gives no filters.
TEST(QtNameFilters, ToolkitFiltersBecomeQtFilters) {
    EXPECT_EQ(QtNameFilters("クインタバード フレーズ(*.QVPhrase)|*.QVPhrase"),
              QStringList{QStringLiteral("クインタバード フレーズ(*.QVPhrase)")});
    EXPECT_EQ(QtNameFilters("Text|*.txt;*.csv|All|*.*"),
              (QStringList{QStringLiteral("Text (*.txt *.csv)"), QStringLiteral("All (*.*)")}));
    EXPECT_EQ(QtNameFilters("Both (*.a;*.b)|*.a;*.b"), QStringList{QStringLiteral("Both (*.a;*.b) (*.a *.b)")});
    EXPECT_TRUE(QtNameFilters("").isEmpty());
    EXPECT_TRUE(QtNameFilters("no pattern").isEmpty());
}

TEST(TQtDialogs, MessageBoxShowsTextCaptionAndJapaneseButtons) {
    TQtDialogs d;
    QString title, text;
    QStringList captions;
    QString defaultCaption;
    // Armed before the blocking call. It records what the box shows, then clicks No.
    OnModal<QMessageBox>([&](QMessageBox* box) {
        title = box->windowTitle();
        text = box->text();
        for (QAbstractButton* b : box->buttons()) captions << b->text();
        defaultCaption = box->defaultButton()->text();
        for (QAbstractButton* b : box->buttons()) {
            if (b->text() == QStringLiteral("いいえ(&N)")) b->click();
        }
    });
    // The CR LF becomes a plain newline, and the tags are kept as literal text because the box
    // shows plain text.
    EXPECT_EQ(d.MessageBox("<b>一行目</b>\r\n二行目", "終了", TMsgButtons::YesNoCancel, TModalResult::Cancel), TModalResult::No);
    EXPECT_EQ(title, QStringLiteral("終了"));
    EXPECT_EQ(text, QStringLiteral("<b>一行目</b>\n二行目"));
    // Sorted so the check does not depend on the order in which the box lays out its buttons.
    captions.sort();
    EXPECT_EQ(captions, (QStringList{QStringLiteral("いいえ(&N)"), QStringLiteral("はい(&Y)"), QStringLiteral("キャンセル")}));
    EXPECT_EQ(defaultCaption, QStringLiteral("キャンセル"));

    OnModal<QMessageBox>([](QMessageBox* box) {
        EXPECT_EQ(box->textFormat(), Qt::PlainText);
        QTest::keyClick(box, Qt::Key_Escape);
    });
    EXPECT_EQ(d.MessageBox("上書き", "上書き確認", TMsgButtons::OkCancel, TModalResult::Cancel), TModalResult::Cancel);
    // Return presses the default button; with no buttons named that is Ok.
    OnModal<QMessageBox>([](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Return); });
    EXPECT_EQ(d.MessageBox("ok", "エラー"), TModalResult::Ok);
}

TEST(TQtDialogs, FileDialogsCarryTheRequestAndAddTheDefaultExtension) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TQtDialogs d;
    TFileRequest request{"フレーズの保存", "クインタバード フレーズ(*.QVPhrase)|*.QVPhrase", "QVPhrase",
                         dir.path().toStdString(), ""};
    // The request's title, filter, default extension and directory all reach the dialog. The
    // dialog itself does not confirm overwriting.
    OnModal<QFileDialog>([&](QFileDialog* f) {
        EXPECT_EQ(f->windowTitle(), QStringLiteral("フレーズの保存"));
        EXPECT_EQ(f->nameFilters(), QStringList{QStringLiteral("クインタバード フレーズ(*.QVPhrase)")});
        EXPECT_EQ(f->defaultSuffix(), QStringLiteral("QVPhrase"));
        // Canonical paths, so a temporary directory reached through a symbolic link still compares
        // equal.
        EXPECT_EQ(QDir(f->directory()).canonicalPath(), QDir(dir.path()).canonicalPath());
        EXPECT_EQ(f->acceptMode(), QFileDialog::AcceptSave);
        EXPECT_TRUE(f->testOption(QFileDialog::DontConfirmOverwrite));
        // A name typed without an extension gets the default suffix, hence 曲.QVPhrase.
        f->selectFile(dir.filePath(QStringLiteral("曲")));
        static_cast<QDialog*>(f)->accept();  // QFileDialog::accept is protected
    });
    std::optional<std::string> saved = d.SaveFileName(request);
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(QString::fromStdString(*saved), dir.filePath(QStringLiteral("曲.QVPhrase")));

    const QString existing = dir.filePath(QStringLiteral("a.QVPhrase"));
    QFile file(existing);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // An empty title makes an open dialog use 開く as its caption.
    request.title.clear();
    OnModal<QFileDialog>([&](QFileDialog* f) {
        EXPECT_EQ(f->windowTitle(), QStringLiteral("開く"));
        // A typed name that does not exist is the window's to report, not the dialog's.
        EXPECT_EQ(f->fileMode(), QFileDialog::AnyFile);
        // The dialog is Qt-drawn, so it is a QFileDialog widget that OnModal can find and drive.
        EXPECT_TRUE(f->testOption(QFileDialog::DontUseNativeDialog));
        f->selectFile(existing);
        static_cast<QDialog*>(f)->accept();  // QFileDialog::accept is protected
    });
    EXPECT_EQ(d.OpenFileName(request), std::optional<std::string>(existing.toStdString()));

    // Rejecting the dialog gives no path.
    OnModal<QFileDialog>([](QFileDialog* f) { f->reject(); });
    EXPECT_EQ(d.OpenFileName(request), std::nullopt);
}

TEST(TQtDialogs, ShowModalReturnsTheWindowsResult) {
    TQtDialogs d;
    TwoButtonWindow window;
    OnModal<TwoButtonWindow>([](TwoButtonWindow* w) { QTest::mouseClick(w->ok, Qt::LeftButton); });
    EXPECT_EQ(d.ShowModal(window), TModalResult::Ok);
    // Closing the window without a button rejects it, which ShowModal reports as Cancel.
    OnModal<TwoButtonWindow>([](TwoButtonWindow* w) { w->close(); });
    EXPECT_EQ(d.ShowModal(window), TModalResult::Cancel);
}

TEST(TQtDialogs, TextQuestionStartsWithTheTextAndCancelGivesNothing) {
    TQtDialogs d;
    QString title, label, start;
    int maxLength = -1;
    QStringList captions;
    // Records the caption, prompt, starting text, buttons and length limit, then types a new name
    // and presses Return to accept it.
    OnModal<QInputDialog>([&](QInputDialog* box) {
        title = box->windowTitle();
        label = box->labelText();
        start = box->textValue();
        captions << box->okButtonText() << box->cancelButtonText();
        auto* field = box->findChild<QLineEdit*>();
        ASSERT_NE(field, nullptr);
        maxLength = field->maxLength();
        field->setText(QStringLiteral("ベース"));
        QTest::keyClick(field, Qt::Key_Return);
    });
    EXPECT_EQ(d.InputText({"トラック名の変更", "トラック名:", "伴奏", 32}), std::optional<std::string>("ベース"));
    EXPECT_EQ(title, QStringLiteral("トラック名の変更"));
    EXPECT_EQ(label, QStringLiteral("トラック名:"));
    EXPECT_EQ(start, QStringLiteral("伴奏"));
    EXPECT_EQ(maxLength, 32);
    EXPECT_EQ(captions, (QStringList{QStringLiteral("OK"), QStringLiteral("キャンセル")}));

    // Escape cancels the question, and InputText returns nothing.
    OnModal<QInputDialog>([](QInputDialog* box) { QTest::keyClick(box, Qt::Key_Escape); });
    EXPECT_EQ(d.InputText({"チャンネルの設定", "チャンネル:", "03", 0}), std::nullopt);
}

// The questions that the edits ask (a tempo, a transpose) come up whole over the song editor: both
// buttons and the field inside the window, nothing cut at its bottom edge. QV_SHOT_DIR keeps a
// picture of each.
TEST(TQtDialogs, TextQuestionsAreSizedToTheirContent) {
    // The owner gets the pixel font, a size and focus, so the question comes up over an active
    // window set up as the test's comment describes.
    QMainWindow owner;
    owner.setFont(PixelFont(QStringLiteral("Tahoma"), 11));
    owner.resize(640, 480);
    owner.show();
    owner.activateWindow();
    QApplication::setActiveWindow(&owner);
    // Three prompts of different lengths, each limited to three characters.
    const TTextRequest requests[] = {{"テンポの設定", "テンポ(30～280):", "120", 3},
                                     {"移調", "ソング全体を移調する半音数(-12～12):", "0", 3},
                                     {"移調", "範囲を移調する半音数(-12～12):", "0", 3}};
    TQtDialogs d;
    int shot = 0;
    for (const TTextRequest& request : requests) {
        SCOPED_TRACE(request.prompt);
        QStringList outside;
        OnModal<QInputDialog>([&](QInputDialog* box) {
            // Lets pending layout and resize events finish before anything is measured.
            QCoreApplication::processEvents();
            // Exactly the content's size: no smaller, and no larger than a window manager's guess.
            if (box->size() != box->sizeHint())
                outside << QStringLiteral("window %1x%2 for %3x%4")
                               .arg(box->width()).arg(box->height()).arg(box->sizeHint().width()).arg(box->sizeHint().height());
            // The field, the label and every button are checked; a part that is missing or hidden
            // is skipped.
            const QList<QWidget*> parts = {box->findChild<QLineEdit*>(), box->findChild<QLabel*>()};
            QList<QWidget*> all(parts);
            for (QPushButton* button : box->findChildren<QPushButton*>()) all << button;
            for (QWidget* part : all) {
                if (part == nullptr || !part->isVisible()) continue;
                // Each part's rectangle in the box's coordinates must lie inside the box and be no
                // shorter than its minimum size hint; otherwise it is cut off.
                const QRect at(part->mapTo(box, QPoint(0, 0)), part->size());
                if (!box->rect().contains(at) || at.height() < part->minimumSizeHint().height())
                    outside << part->metaObject()->className() + QStringLiteral(" ") +
                                   QString::number(at.bottom()) + QStringLiteral("/") + QString::number(box->height());
            }
            const QString dir = qEnvironmentVariable("QV_SHOT_DIR");
            if (!dir.isEmpty()) box->grab().save(dir + QStringLiteral("/text_question_%1.png").arg(shot));
            // Escape closes each question, so InputText is expected to return nothing.
            QTest::keyClick(box, Qt::Key_Escape);
        });
        EXPECT_EQ(d.InputText(request), std::nullopt);
        ++shot;
        // The joined list is empty when every window and part fit, and otherwise names each
        // problem.
        EXPECT_EQ(outside.join(QStringLiteral(", ")).toStdString(), "");
    }
}

TEST(ScriptedDialogs, TextQuestionsAreRecordedAndAnsweredInOrder) {
    ScriptedDialogs d;
    // Answering with nullopt scripts a cancelled question.
    d.AnswerText("12").AnswerText(std::nullopt);
    EXPECT_EQ(d.InputText({"チャンネルの設定", "チャンネル:", "03", 0}), std::optional<std::string>("12"));
    EXPECT_EQ(d.InputText({"小節の挿入", "小節数:", "1", 0}), std::nullopt);
    ASSERT_EQ(d.Requests().size(), 2u);
    EXPECT_EQ(d.Requests()[0].kind, ScriptedRequest::Kind::Text);
    EXPECT_EQ(d.Requests()[0].caption, "チャンネルの設定");
    EXPECT_EQ(d.Requests()[0].prompt, "チャンネル:");
    // For text questions the recorded text is the starting text.
    EXPECT_EQ(d.Requests()[0].text, "03");
    // A text question where a message box is expected fails the test and is cancelled.
    d.Answer(TModalResult::Ok);
    std::optional<std::string> answer = "unset";
    // A text question meets a queued message-box answer, so the test fails and the question
    // returns no text.
    EXPECT_NONFATAL_FAILURE(answer = d.InputText({"a", "b", "", 0}), "another kind of question");
    EXPECT_EQ(answer, std::nullopt);
}
