// The song editor's imports: a Standard MIDI File or a MusicXML score in place of the song, with the
// analysis the person chooses (the scale and chord rows read from the notes, tracks turned into
// degrees; a score brings its own chords and keys).
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>

#include "exchange/Tmusicxmlimport.h"
#include "exchange/Tsmfimport.h"
#include "song/Tsongfile.h"
#include "ui/common/Tdialogs.h"
#include "ui/song_editor/Tfrmsmfimport.h"
#include "ui/song_editor/Tfrmsongeditor.h"

namespace {

constexpr const char* kSmfImportTitle = "SMFインポート";
constexpr const char* kMusicXmlImportTitle = "MusicXMLインポート";

}  // namespace

void TFrmSongEditor::MitSmfImportClick() {
    if (!SongCloseQuery()) return;
    TFileRequest request;
    request.title = kSmfImportTitle;
    request.filter = std::string(SmfFileFilter) + "|*.mid;*.midi";
    const std::optional<std::string> path = dialogs_.OpenFileName(request);
    if (path) ImportSmfSong(*path);
}

bool TFrmSongEditor::ImportSmfSong(const std::string& path) {
    // The file is read once: a damaged file says so before any question, and the dialog lists
    // the tracks it gives.
    const TSmfPreview preview = session_.ReadSmf(path);
    if (preview.error) {
        dialogs_.MessageBox(preview.error->text, preview.error->caption);
        return false;
    }
    TFrmSmfImport dialog(preview.tracks, this);
    if (dialogs_.ShowModal(dialog) != TModalResult::Ok) return false;
    const TSessionImport imported = session_.Import(preview, dialog.Choice());
    if (imported.error) {
        dialogs_.MessageBox(imported.error->text, imported.error->caption);
        return false;
    }
    if (!imported.report.empty()) dialogs_.MessageBox(imported.report, SongMessageCaption);
    return true;
}

void TFrmSongEditor::MitMusicXmlImportClick() {
    if (!SongCloseQuery()) return;
    TFileRequest request;
    request.title = kMusicXmlImportTitle;
    request.filter = std::string(MusicXmlFileFilter) + "|*.musicxml;*.mxl;*.xml";
    const std::optional<std::string> path = dialogs_.OpenFileName(request);
    if (path) ImportScoreSong(*path);
}

bool TFrmSongEditor::ImportScoreSong(const std::string& path) {
    TScorePreview preview = session_.ReadScore(path);
    if (preview.error) {
        dialogs_.MessageBox(preview.error->text, preview.error->caption);
        return false;
    }
    TFrmSmfImport dialog(preview.tracks, this);
    dialog.setWindowTitle(QString::fromUtf8(kMusicXmlImportTitle));
    dialog.ChkHarmony->setEnabled(false);
    dialog.LblChords->setEnabled(false);
    dialog.CmbChords->setEnabled(false);
    if (dialogs_.ShowModal(dialog) != TModalResult::Ok) return false;
    const TSessionImport imported = session_.ImportScore(preview, dialog.Choice());
    if (imported.error) {
        dialogs_.MessageBox(imported.error->text, imported.error->caption);
        return false;
    }
    if (!imported.report.empty()) dialogs_.MessageBox(imported.report, SongMessageCaption);
    return true;
}
