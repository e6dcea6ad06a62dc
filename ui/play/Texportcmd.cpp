#include "ui/play/Tsmfexport.h"

#include <QFileInfo>

#include "model/Tphrasefile.h"
#include "model/Tqverr.h"
#include "ui/common/Tdialogs.h"

namespace {
const char* const kErrorCaption = "エラー";
}  // namespace

std::optional<std::string> ExportSmf(TDialogs& dialogs,
                                     const std::function<std::optional<std::string>(const std::string& path)>& write) {
    TFileRequest request;
    request.title = SmfFileTitle;
    request.filter = SmfFileFilter;
    request.defaultExt = SmfFileExtension;
    const std::optional<std::string> path = dialogs.SaveFileName(request);
    if (!path) return std::nullopt;
    if (QFileInfo::exists(QString::fromStdString(*path)) &&
        dialogs.MessageBox(PhraseFileOverwriteQuestion, PhraseFileOverwriteCaption, TMsgButtons::OkCancel,
                           TModalResult::Cancel) != TModalResult::Ok)
        return std::nullopt;
    try {
        if (write(*path)) {
            dialogs.MessageBox("[" + *path + "]に書き込めませんでした。", kErrorCaption);
            return std::nullopt;
        }
    } catch (const TQvErr& error) {
        dialogs.MessageBox(error.Message(), kErrorCaption);
        return std::nullopt;
    }
    return path;
}
