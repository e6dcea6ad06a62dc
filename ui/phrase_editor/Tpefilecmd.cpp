// Export and import of phrase files, and export of test play as a Standard MIDI File, from the
// phrase editor's File menu.
#include "ui/phrase_editor/Tpefilecmd.h"

#include <QFileInfo>
#include <QWidget>
#include <memory>

#include "model/Tphrase.h"
#include "model/Tphrasefile.h"
#include "exchange/Tsmfwriter.h"
#include "song/Tcmdphrase.h"
#include "session/Tsongsession.h"
#include "ui/common/Tdialogs.h"
#include "play/Tplayeventtrack.h"
#include "ui/play/Texportcmd.h"
#include "ui/play/Tfrmaudioexport.h"
#include "ui/phrase_editor/Tpeowner.h"

namespace {

// Builds the file dialog's request from the phrase's file kind, so export and import offer the
// same filter and default extension and differ only in the title.
TFileRequest FileRequest(const TPhraseFileKind& kind, const char* title) {
    TFileRequest request;
    request.title = title;
    request.filter = kind.filter;
    request.defaultExt = kind.extension;
    return request;
}

// Called at the end of the export and import commands that get past the file-kind check, so the
// editor window is raised and active again after the modal dialogs close.
void BringToFront(TPEOwner& editor) {
    editor.Window().raise();
    editor.Window().activateWindow();
}

}  // namespace

void PhraseExportCommand(TPEOwner& editor) {
    // The piano roll's hidden keyboard combo box takes the focus before the dialogs open.
    editor.SetActiveControl(editor.PianoRollControls().keyControl);
    const TPhrase& phrase = editor.Phrase();
    const TPhraseFileKind* kind = PhraseFileKind(phrase.GetType());
    // A phrase type with no file kind ends the command with no dialog and without bringing the
    // window to the front.
    if (!kind) return;
    TDialogs& dialogs = editor.Dialogs();
    const std::optional<std::string> path = dialogs.SaveFileName(FileRequest(*kind, kind->saveTitle));
    if (path) {
        const bool exists = QFileInfo::exists(QString::fromStdString(*path));
        // The overwrite question is asked only when the file already exists; Cancel is its default
        // answer, and only Ok goes on to write.
        if (!exists || dialogs.MessageBox(PhraseFileOverwriteQuestion, PhraseFileOverwriteCaption,
                                          TMsgButtons::OkCancel, TModalResult::Cancel) == TModalResult::Ok) {
            // WritePhraseFile answers a notice only on failure; the notice's text and caption are
            // shown as they come.
            if (const std::optional<TPhraseFileNotice> failure = WritePhraseFile(*path, phrase))
                dialogs.MessageBox(failure->text, failure->caption);
        }
    }
    BringToFront(editor);
}

void PhraseSmfExportCommand(TPEOwner& editor) {
    editor.SetActiveControl(editor.PianoRollControls().keyControl);
    const TPhrase& phrase = editor.Phrase();
    // The lambda holds the phrase by reference, so ExportSmf must call it before this command
    // returns.
    ExportSmf(editor.Dialogs(), [&phrase](const std::string& path) { return WritePhraseSmf(path, phrase); });
    BringToFront(editor);
}

void PhraseAudioExportCommand(TPEOwner& editor) {
    editor.SetActiveControl(editor.PianoRollControls().keyControl);
    const TPhrase& phrase = editor.Phrase();
    // The play list is built from tick 0 only when ExportAudio calls the lambda.
    ExportAudio(editor.Dialogs(), &editor.Window(), [&phrase] { return phrasePlayList(phrase, 0); }, 0);
    BringToFront(editor);
}

void PhraseImportCommand(TPEOwner& editor) {
    TPhrase& phrase = editor.Phrase();
    const TPhraseFileKind* kind = PhraseFileKind(phrase.GetType());
    if (!kind) return;
    const std::optional<std::string> path = editor.Dialogs().OpenFileName(FileRequest(*kind, kind->openTitle));
    if (!path) return;
    // The file is read into a copy; the import is one command, so that undo gives back the phrase
    // as it was and the commands before it still find the phrase they were made on.
    TPhrase imported(phrase.GetOwner(), phrase.GetType());
    // The working phrase is left untouched until the command runs, so a failed read changes
    // nothing.
    imported.Assign(phrase);
    const TPhraseFileResult result = ReadPhraseFile(*path, imported, &editor.Owner().Session().Tones());
    // Any status other than Read ends the command without recording; a message appears only when
    // the result carries a notice.
    if (result.status != TPhraseFileStatus::Read) {
        if (result.notice) editor.Dialogs().MessageBox(result.notice->text, result.notice->caption);
        return;
    }
    // RecordCommand runs the command's Execute, so the working phrase takes the imported contents
    // here, and the tone sent next is the imported one.
    editor.RecordCommand(std::make_unique<TCmdPhrImport>(&editor.Song(), &phrase, imported));
    editor.SendPhraseTone();
    BringToFront(editor);
}
