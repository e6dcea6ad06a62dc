#pragma once
// The dialog seam on Qt: message boxes with the usual Japanese button captions, Qt's file dialogs,
// and QDialog::exec for modal windows. Boxes are owned by the active window, as the toolkit's are.
#include <QStringList>
#include <string>

#include "ui/common/Tdialogs.h"

class TQtDialogs : public TDialogs {
protected:
    TModalResult AskMessage(const TMessageRequest& request) override;
    std::optional<std::string> AskFileName(TFileDialogKind kind, const TFileRequest& request) override;
    TModalResult RunModal(QDialog& window) override;
    std::optional<std::string> AskText(const TTextRequest& request) override;
};

// "description|pattern;pattern|..." as Qt name filters ("description (pattern pattern)"). A
// description that already ends with its patterns in brackets is kept as it is.
QStringList QtNameFilters(const std::string& filter);

// The caption of a message-box button ("OK", "キャンセル", "はい(&Y)", ...).
QString ButtonCaption(TModalResult button);
