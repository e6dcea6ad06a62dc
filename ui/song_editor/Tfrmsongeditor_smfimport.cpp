// The song editor's SMF import: a Standard MIDI File in place of the song, with the analysis the
// person chooses (the scale and chord rows read from the notes, tracks turned into degrees).
#include <QAction>
#include <QMenu>

#include "exchange/Tsmfimport.h"
#include "model/Tqverr.h"
#include "song/Tcmddegree.h"
#include "song/Tsong.h"
#include "ui/common/Tdialogs.h"
#include "ui/song_editor/Tfrmsmfimport.h"
#include "ui/song_editor/Tfrmsongeditor.h"

namespace {

constexpr const char* kSmfImportTitle = "SMFインポート";

}  // namespace

void TFrmSongEditor::BuildSmfImportItem() {
    // Beside "開く": both replace the song.
    MitSmfImport = new QAction(QStringLiteral("SMFインポート(&I)..."), MitFile);
    MitSmfImport->setObjectName(QStringLiteral("MitSmfImport"));
    MitFile->insertAction(MitSave, MitSmfImport);
    connect(MitSmfImport, &QAction::triggered, this, &TFrmSongEditor::MitSmfImportClick);
}

void TFrmSongEditor::MitSmfImportClick() {
    if (!SongCloseQuery()) return;
    TFileRequest request;
    request.title = kSmfImportTitle;
    request.filter = std::string(SmfFileFilter) + "|*.mid;*.midi";
    const std::optional<std::string> path = dialogs_.OpenFileName(request);
    if (path) ImportSmfSong(*path);
}

bool TFrmSongEditor::ImportSmfSong(const std::string& path) {
    // A first reading without the analysis: a damaged file says so before any question, and the
    // dialog lists the tracks the file gives.
    TSmfImportOptions options;
    options.harmony = false;
    const TSmfImportResult preview = ImportSmfFile(path, options, &ToneLookup());
    if (preview.error) {
        dialogs_.MessageBox(preview.error->text, preview.error->caption);
        return false;
    }
    TFrmSmfImport dialog(SmfImportTracks(*preview.song), this);
    if (dialogs_.ShowModal(dialog) != TModalResult::Ok) return false;
    const TSmfImportChoice choice = dialog.Choice();

    options.harmony = choice.harmony;
    options.chords = choice.chords;
    const TSmfImportResult result = ImportSmfFile(path, options, &ToneLookup());
    if (result.error) {  // the file changed since the first reading
        dialogs_.MessageBox(result.error->text, result.error->caption);
        return false;
    }
    {
        const TSubject::THold hold(*song_);
        song_->Adopt(*result.song);
        song_->SetModified(true);
    }
    SongReplaced("");

    // The conversions belong to the import: they start no history.
    std::string converted;
    for (const int track : choice.degreeTracks) {
        try {
            TCmdDegree command(song_.get(), track, choice.mode);
            command.Execute();
            converted += "\nトラック「" + song_->getSequencerTrack(track)->GetName() + "」: " +
                         std::to_string(command.ConvertedSegments()) + "小節を度数に変換しました";
            if (command.KeptSegments() > 0)
                converted += "（" + std::to_string(command.KeptSegments()) + "小節はそのまま）";
            converted += "。";
        } catch (const TQvErr& error) {
            ShowSongError(error.Message());
        }
    }
    recorder_.LoseSavedMark();
    UpdateCaption();

    const std::optional<TSongFileNotice> report = result.ReportNotice();
    if (report || !converted.empty())
        dialogs_.MessageBox(result.report.Text() + converted, SongMessageCaption);
    return true;
}
