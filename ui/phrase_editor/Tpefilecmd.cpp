// Export and import of phrase files from the phrase editor's File menu.
#include <QComboBox>
#include <QFileInfo>

#include "model/Tphrase.h"
#include "model/Tphrasefile.h"
#include "play/Tmidiout.h"
#include "song/Tcmdphrase.h"
#include "ui/common/Tdialogs.h"
#include "ui/phrase_editor/Tfrmphraseeditor.h"
#include "ui/phrase_editor/Tpeowner.h"

namespace {

TFileRequest FileRequest(const TPhraseFileKind& kind, const char* title) {
    TFileRequest request;
    request.title = title;
    request.filter = kind.filter;
    request.defaultExt = kind.extension;
    return request;
}

}  // namespace

void TFrmPhraseEditor::MitPEExportClick() {
    SetActiveControl(CmbPianoRoll);
    const TPhraseFileKind* kind = PhraseFileKind(phrase_->GetType());
    if (!kind) return;
    const std::optional<std::string> path = Dialogs().SaveFileName(FileRequest(*kind, kind->saveTitle));
    if (path) {
        const bool exists = QFileInfo::exists(QString::fromStdString(*path));
        if (!exists || Dialogs().MessageBox(PhraseFileOverwriteQuestion, PhraseFileOverwriteCaption,
                                            TMsgButtons::OkCancel, TModalResult::Cancel) == TModalResult::Ok) {
            if (const std::optional<TPhraseFileNotice> failure = WritePhraseFile(*path, *phrase_))
                Dialogs().MessageBox(failure->text, failure->caption);
        }
    }
    raise();
    activateWindow();
}

void TFrmPhraseEditor::MitPEImportClick() {
    const TPhraseFileKind* kind = PhraseFileKind(phrase_->GetType());
    if (!kind) return;
    const std::optional<std::string> path = Dialogs().OpenFileName(FileRequest(*kind, kind->openTitle));
    if (!path) return;
    // The file is read into a copy; the import is one command, so that undo gives back the phrase
    // as it was and the commands before it still find the phrase they were made on.
    TPhrase imported(phrase_->GetOwner(), phrase_->GetType());
    imported.Assign(*phrase_);
    const TPhraseFileResult result = ReadPhraseFile(*path, imported, &owner_.ToneLookup());
    if (result.status != TPhraseFileStatus::Read) {
        if (result.notice) Dialogs().MessageBox(result.notice->text, result.notice->caption);
        return;
    }
    RecordCommand(std::make_unique<TCmdPhrImport>(&Song(), phrase_.get(), imported));
    SendPhraseTone();
    raise();
    activateWindow();
}

void TFrmPhraseEditor::SendPhraseTone() {
    TMidiOut& port = owner_.MidiOut();
    if (!port.IsOpen()) return;
    for (uint32_t message : ImportToneMessages(*phrase_)) port.ShortMsg(message);
}
