/*
 * Runs one export through the dialogs. It asks for a save path with the kind's title, filter and
 * extension, and asks again before replacing a file that exists. It then calls the writer and
 * shows either the reason the writer answers or the message of a TQvErr it throws.
 */
#include "ui/play/Texportcmd.h"

#include <QFileInfo>

#include "model/Tphrasefile.h"
#include "model/Tqverr.h"
#include "platform/Tatomicfile.h"
#include "ui/common/Tdialogs.h"

namespace {
const char* const kErrorCaption = "エラー";
}  // namespace

std::optional<std::string> ExportFile(TDialogs& dialogs, const TExportFileKind& kind, const TExportWriter& write) {
    TFileRequest request;
    request.title = kind.title;
    request.filter = kind.filter;
    request.defaultExt = kind.extension;
    const std::optional<std::string> path = dialogs.SaveFileName(request);
    if (!path) return std::nullopt;
    if (QFileInfo::exists(QString::fromStdString(*path)) &&
        dialogs.MessageBox(PhraseFileOverwriteQuestion, PhraseFileOverwriteCaption, TMsgButtons::OkCancel,
                           TModalResult::Cancel) != TModalResult::Ok)
        return std::nullopt;
    try {
        // An answered reason means the write failed. Only an empty answer lets the path through as
        // written.
        if (const std::optional<std::string> why = write(*path)) {
            dialogs.MessageBox(WriteFailureText(*path, *why), kErrorCaption);
            return std::nullopt;
        }
    } catch (const TQvErr& error) {
        dialogs.MessageBox(error.Message(), kErrorCaption);
        return std::nullopt;
    }
    return path;
}
