// Qt's own texts in Japanese, and the open dialog that leaves a missing file to the program: the
// dialog seam's Qt implementation driven offscreen, alone and under the phrase editor's import.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>

#include "PhraseEditorFixture.h"
#include "model/Tphrase.h"
#include "model/Tphrasetext.h"
#include "ui/common/Tqtdialogs.h"
#include "ui/common/Tqttranslations.h"

namespace {

// Runs `act` on the modal widget of type W as soon as one is up (the caller then blocks in exec).
// The watch ends when it has acted, or when the answer is deleted.
template <class W>
QPointer<QTimer> OnModal(std::function<void(W*)> act) {
    auto* poll = new QTimer;
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, [poll, act] {
        if (auto* w = dynamic_cast<W*>(QApplication::activeModalWidget())) {
            poll->stop();
            poll->deleteLater();
            act(w);
        }
    });
    poll->start();
    return poll;
}

// The texts of the labels and buttons a person sees in a window.
QStringList ShownTexts(const QWidget& window) {
    QStringList texts;
    for (const QLabel* label : window.findChildren<QLabel*>())
        if (label->isVisibleTo(&window) && !label->text().isEmpty()) texts << label->text();
    for (const QAbstractButton* button : window.findChildren<QAbstractButton*>())
        if (button->isVisibleTo(&window) && !button->text().isEmpty()) texts << button->text();
    return texts;
}

// Types a file name into the dialog's name field and presses Enter there, as a person does.
void TypeFileName(QFileDialog& dialog, const QString& name) {
    auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(edit, nullptr);
    edit->setFocus();
    QTest::keyClicks(edit, name);
    QTest::keyClick(edit, Qt::Key_Return);
}

class QtJapanese : public testing::Test {
protected:
    static void SetUpTestSuite() {
        static const bool installed = InstallQtTranslations(*qApp);
        ASSERT_TRUE(installed) << "qtbase_ja.qm is missing: install qt6-translations-l10n";
    }
    QTemporaryDir dir;
};

TEST_F(QtJapanese, FileDialogsSpeakJapanese) {
    ASSERT_TRUE(dir.isValid());
    TQtDialogs d;
    const TFileRequest request{"フレーズの読み込み", "クインタバード フレーズ(*.QVPhrase)|*.QVPhrase", "QVPhrase",
                               dir.path().toStdString(), ""};
    struct Case {
        TFileDialogKind kind;
        const char* button;
    };
    for (const Case& c : {Case{TFileDialogKind::Open, "開く(&O)"}, Case{TFileDialogKind::Save, "保存(&S)"}}) {
        QStringList shown;
        OnModal<QFileDialog>([&](QFileDialog* f) {
            shown = ShownTexts(*f);
            f->reject();
        });
        c.kind == TFileDialogKind::Open ? d.OpenFileName(request) : d.SaveFileName(request);
        const QString all = shown.join(QStringLiteral(" | "));
        for (const char* japanese : {"ファイル名(&N):", "ファイルの種類:", "キャンセル", c.button})
            EXPECT_TRUE(shown.contains(QString::fromUtf8(japanese))) << japanese << " not in " << all.toStdString();
        for (const char* english : {"Look in:", "File name:", "Files of type:", "&Open", "&Save", "Cancel"})
            EXPECT_FALSE(shown.contains(QString::fromUtf8(english))) << english << " in " << all.toStdString();
    }
}

TEST_F(QtJapanese, TheOpenDialogTakesATypedNameThatDoesNotExist) {
    ASSERT_TRUE(dir.isValid());
    TQtDialogs d;
    const TFileRequest request{"フレーズの読み込み", "クインタバード フレーズ(*.QVPhrase)|*.QVPhrase", "QVPhrase",
                               dir.path().toStdString(), ""};
    QStringList boxes;  // a box of the dialog's own ("File not found") fails the test
    QPointer<QTimer> boxWatch;
    OnModal<QFileDialog>([&](QFileDialog* f) {
        boxWatch = OnModal<QMessageBox>([&boxes, f](QMessageBox* box) {
            boxes << box->text();
            box->accept();
            QTimer::singleShot(0, f, [f] { f->reject(); });
        });
        TypeFileName(*f, QStringLiteral("missing"));
    });
    const std::optional<std::string> chosen = d.OpenFileName(request);
    delete boxWatch.data();
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(chosen, std::optional<std::string>(dir.filePath(QStringLiteral("missing.QVPhrase")).toStdString()));
}

// The song editor's stand-in with the real Qt dialogs in place of the scripted ones.
class QtDialogsOwner : public TestEditorOwner {
public:
    TDialogs& Dialogs() override { return qtDialogs; }
    TQtDialogs qtDialogs;
};

TEST_F(QtJapanese, ImportOfATypedMissingFileShowsTheProgramsMessage) {
    ASSERT_TRUE(dir.isValid());
    QtDialogsOwner owner;
    TFrmPhraseEditor editor(owner);
    editor.Open(0);
    const std::string before = Phrase2Text(editor.Phrase());

    QString text, caption;
    OnModal<QFileDialog>([&](QFileDialog* f) {
        EXPECT_EQ(f->windowTitle(), QStringLiteral("フレーズの読み込み"));
        f->setDirectory(dir.path());
        // Then the program's message box, answered with its OK button.
        OnModal<QMessageBox>([&, dialog = QPointer<QFileDialog>(f)](QMessageBox* box) {
            text = box->text();
            caption = box->windowTitle();
            box->accept();
            // Were it the file dialog's own box, the dialog would still be open.
            if (dialog) QTimer::singleShot(0, dialog, [dialog] { dialog->reject(); });
        });
        TypeFileName(*f, QStringLiteral("none"));
    });
    editor.MitPEImport->trigger();
    EXPECT_EQ(text, QStringLiteral("指定したファイルはありません"));
    EXPECT_EQ(caption, QStringLiteral("エラー"));
    EXPECT_EQ(Phrase2Text(editor.Phrase()), before);
    EXPECT_EQ(editor.History().Count(), 0);
}

}  // namespace
