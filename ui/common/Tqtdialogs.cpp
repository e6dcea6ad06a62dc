/*
 * Implements TDialogs' hooks with Qt's own dialogs, parented to the active window, with captions
 * from ButtonCaption. A message box maps each clicked button back to its TModalResult. The file
 * dialog takes typed names that do not exist and converts the filter syntax through QtNameFilters.
 * The text dialog sizes itself to its contents.
 */
#include "ui/common/Tqtdialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <utility>
#include <vector>

namespace {
// Abort and Cancel fall to the default and get RejectRole, as does None.
QMessageBox::ButtonRole RoleOf(TModalResult button) {
    switch (button) {
        case TModalResult::Ok:
        case TModalResult::Retry:
        case TModalResult::Ignore: return QMessageBox::AcceptRole;
        case TModalResult::Yes: return QMessageBox::YesRole;
        case TModalResult::No: return QMessageBox::NoRole;
        default: return QMessageBox::RejectRole;
    }
}

QString FromUtf8(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }
}  // namespace

QString ButtonCaption(TModalResult button) {
    switch (button) {
        case TModalResult::Ok: return QStringLiteral("OK");
        case TModalResult::Cancel: return QStringLiteral("キャンセル");
        case TModalResult::Abort: return QStringLiteral("中止(&A)");
        case TModalResult::Retry: return QStringLiteral("再試行(&R)");
        case TModalResult::Ignore: return QStringLiteral("無視(&I)");
        case TModalResult::Yes: return QStringLiteral("はい(&Y)");
        case TModalResult::No: return QStringLiteral("いいえ(&N)");
        case TModalResult::None: break;
    }
    return {};
}

TModalResult TQtDialogs::AskMessage(const TMessageRequest& request) {
    // With no active window the parent is null and the box is a top-level window.
    QMessageBox box(QApplication::activeWindow());
    box.setWindowTitle(FromUtf8(request.caption));
    box.setTextFormat(Qt::PlainText);  // a file name with '<' must not turn into markup
    // "\r\n" becomes "\n" so each pair shows as one line break.
    box.setText(FromUtf8(request.text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    std::vector<std::pair<QAbstractButton*, TModalResult>> results;
    for (TModalResult b : ButtonsOf(request.buttons)) {
        QPushButton* button = box.addButton(ButtonCaption(b), RoleOf(b));
        results.emplace_back(button, b);
        if (b == request.defaultButton) box.setDefaultButton(button);
        // The escape button is the one EscapeResult picks, so Escape gives the same answer as
        // closing the box.
        if (b == EscapeResult(request.buttons)) box.setEscapeButton(button);
    }
    box.exec();
    // clickedButton() is matched against the buttons added above; when the box closed without a
    // click, none matches and the escape answer is returned.
    for (const auto& [button, result] : results) {
        if (button == box.clickedButton()) return result;
    }
    return EscapeResult(request.buttons);
}

std::optional<std::string> TQtDialogs::AskFileName(TFileDialogKind kind, const TFileRequest& request) {
    const bool save = kind == TFileDialogKind::Save;
    QFileDialog dialog(QApplication::activeWindow());
    dialog.setWindowTitle(!request.title.empty() ? FromUtf8(request.title)
                          : save                 ? QStringLiteral("名前を付けて保存")
                                                 : QStringLiteral("開く"));
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // The open dialog takes a typed name that does not exist, too: the window decides what a
    // missing file means and says so in its own words. Qt's own dialog, not the desktop's, so that
    // this holds on every desktop.
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    // Overwrite confirmation is turned off only for saving; the windows ask that themselves.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, save);
    const QStringList filters = QtNameFilters(request.filter);
    // An empty or unpaired filter string gives no filters, leaving Qt's default.
    if (!filters.isEmpty()) dialog.setNameFilters(filters);
    if (!request.defaultExt.empty()) dialog.setDefaultSuffix(FromUtf8(request.defaultExt));
    if (!request.initialDir.empty()) dialog.setDirectory(FromUtf8(request.initialDir));
    if (!request.fileName.empty()) dialog.selectFile(FromUtf8(request.fileName));
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty()) return std::nullopt;
    // Only the first selected path is returned, as UTF-8 from toStdString.
    return chosen.first().toStdString();
}

TModalResult TQtDialogs::RunModal(QDialog& window) { return ModalResultOf(window.exec()); }

std::optional<std::string> TQtDialogs::AskText(const TTextRequest& request) {
    QInputDialog dialog(QApplication::activeWindow());
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setWindowTitle(FromUtf8(request.caption));
    dialog.setLabelText(FromUtf8(request.prompt));
    dialog.setTextValue(FromUtf8(request.text));
    dialog.setOkButtonText(ButtonCaption(TModalResult::Ok));
    dialog.setCancelButtonText(ButtonCaption(TModalResult::Cancel));
    if (request.maxLength > 0) {
        // The limit reaches the line edit inside the input dialog, and applies only when maxLength
        // is positive.
        if (QLineEdit* field = dialog.findChild<QLineEdit*>()) field->setMaxLength(request.maxLength);
    }
    // The window takes exactly what its prompt, field and buttons need, whatever the fonts and the
    // window manager's first guess; nothing is cut at its bottom edge.
    if (QLayout* layout = dialog.layout()) layout->setSizeConstraint(QLayout::SetFixedSize);
    dialog.adjustSize();
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.textValue().toStdString();
}

QStringList QtNameFilters(const std::string& filter) {
    const QStringList parts = FromUtf8(filter).split(QLatin1Char('|'));
    QStringList result;
    // Parts are taken in description/pattern pairs; a trailing description with no pattern is
    // dropped.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString& description = parts[i];
        // SkipEmptyParts drops empty patterns, so "*.mid;;*.midi" gives "*.mid *.midi".
        const QString patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts).join(QLatin1Char(' '));
        // Qt reads the patterns from the last brackets, separated by spaces.
        const bool named = description.endsWith(QLatin1Char('(') + patterns + QLatin1Char(')'));
        // "Songs|*.QVSong;*.txt" gives "Songs (*.QVSong *.txt)", while "MIDI (*.mid)|*.mid" stays
        // as it is.
        result << (named ? description : description + QStringLiteral(" (") + patterns + QLatin1Char(')'));
    }
    return result;
}
