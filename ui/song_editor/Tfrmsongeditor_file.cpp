// The song editor's File menu: a new song, opening and saving song files through the session, the
// exports, the caption that names the file and marks a modified song, and the question before the
// song is replaced or the program ends.
#include <QAction>
#include <QFileInfo>
#include <QMenu>
#include <QTimer>

#include "exchange/Tmusicxml.h"
#include "exchange/Tsmfwriter.h"
#include "model/Tphrasefile.h"
#include "song/Tsong.h"
#include "song/Tsongfile.h"
#include "ui/common/Tdialogs.h"
#include "ui/phrase_editor/Tfrmphraseeditor.h"
#include "ui/play/Texportcmd.h"
#include "ui/play/Tfrmaudioexport.h"
#include "ui/song_editor/Tfrmsongeditor.h"
#include "ui/song_editor/Tfrmstartup.h"
#include "ui/song_editor/grid/Tsepanebase.h"

namespace {

TFileRequest SongFileRequest(const std::string& currentPath) {
    TFileRequest request;
    request.filter = std::string(SongFileFilter) + "|*." + SongFileExtension;
    request.defaultExt = SongFileExtension;
    if (!currentPath.empty()) {
        const QFileInfo info(QString::fromStdString(currentPath));
        request.initialDir = info.absolutePath().toStdString();
        request.fileName = info.fileName().toStdString();
    }
    return request;
}

}  // namespace

void TFrmSongEditor::UpdateCaption() {
    const QString caption = QString::fromStdString(SongEditorCaption(session_.Path(), session_.Modified()));
    if (windowTitle() != caption) setWindowTitle(caption);
}

bool TFrmSongEditor::SongCloseQuery() {
    // Every question first; the editors close only once the last one is answered.
    if (!AskPhraseEditors()) return false;
    // A phrase written back just now has made the song modified.
    if (session_.Modified()) {
        const TModalResult answer = dialogs_.MessageBox(SongModifiedQuestion, SongMessageCaption,
                                                        TMsgButtons::YesNoCancel, TModalResult::Cancel);
        if (answer == TModalResult::Yes ? !MitSaveClick() : answer != TModalResult::No) return false;
    }
    HidePhraseEditors();
    return true;
}

void TFrmSongEditor::MitNewClick() {
    if (!SongCloseQuery()) return;
    session_.New();
}

void TFrmSongEditor::MitOpenClick() {
    if (!SongCloseQuery()) return;
    const std::optional<std::string> path = dialogs_.OpenFileName(SongFileRequest(session_.Path()));
    if (path) OpenSongFile(*path);
}

bool TFrmSongEditor::OpenSongFile(const std::string& path) {
    const TSessionOpen opened = session_.Open(path);
    if (opened.error) {
        dialogs_.MessageBox(opened.error->text, opened.error->caption);
        return false;
    }
    if (opened.skipped) dialogs_.MessageBox(opened.skipped->text, opened.skipped->caption);
    return true;
}

bool TFrmSongEditor::OpenStartupSong(const std::string& path) {
    // The song editor comes on screen as the song replaces the start-up song (SongReplaced), before
    // the phrase editors leave it, so that the program always has a window.
    if (!OpenSongFile(path)) return false;
    if (splash_ != nullptr && splash_->TimWait->isActive()) {
        // The splash leaves by itself and no longer takes the song editor with it.
        disconnect(splash_->TimWait, nullptr, splash_, nullptr);
        TFrmStartup* splash = splash_;
        connect(splash_->TimWait, &QTimer::timeout, splash_, [splash] {
            splash->TimWait->stop();
            splash->hide();
        });
    }
    return true;
}

bool TFrmSongEditor::MitSaveClick() {
    if (session_.Path().empty()) return MitSaveAsClick();
    return SaveSongTo(session_.Path());
}

bool TFrmSongEditor::MitSaveAsClick() {
    const std::optional<std::string> path = dialogs_.SaveFileName(SongFileRequest(session_.Path()));
    if (!path) return false;
    if (*path != session_.Path() && QFileInfo::exists(QString::fromStdString(*path)) &&
        dialogs_.MessageBox(PhraseFileOverwriteQuestion, PhraseFileOverwriteCaption, TMsgButtons::OkCancel,
                            TModalResult::Cancel) != TModalResult::Ok)
        return false;
    return SaveSongTo(*path);
}

bool TFrmSongEditor::SaveSongTo(const std::string& path) {
    if (const std::optional<TSongFileNotice> failure = session_.Save(path)) {
        dialogs_.MessageBox(failure->text, failure->caption);
        return false;
    }
    UpdateCaption();
    return true;
}

// ---- exports: SMF and MusicXML carry every track; the audio is what song play sends ----

void TFrmSongEditor::MitSmfExportClick() {
    const TSong& song = session_.Song();
    ExportSmf(dialogs_, [&song](const std::string& path) { return WriteSongSmf(path, song); });
}

void TFrmSongEditor::MitMusicXmlExportClick() {
    const TSong& song = session_.Song();
    ExportFile(dialogs_, kMusicXmlExportFile, [&song](const std::string& path) { return WriteSongMusicXml(path, song); });
}

void TFrmSongEditor::MitAudioExportClick() {
    const TSongSession& session = session_;
    ExportAudio(dialogs_, this, [&session] { return session.PlayList({}); }, 0);
}

// ---- the session's news ----

void TFrmSongEditor::SongReplaced() {
    // The phrase editors go with the old song: the song editor takes the screen first, so that
    // the program always has a window.
    if (!isVisible()) ShowSongEditor();
    // The editors' working phrases and every command of their histories belong to the old song.
    for (auto& editor : phraseEditors_) {
        editor->hide();
        editor->History().Clear();
    }
    // The grid shows the new song from its start, with no range of the old one.
    grid_->ClearRange();
    grid_->SetFirstStep(0);
    grid_->SetFirstLine(0);
    grid_->PlaceCursor(grid_->GetCursorKind(), grid_->GetCursorIndex(), 0);
    FormResize();
    SyncPalettes(true, true);
    UpdateCaption();
}

void TFrmSongEditor::HistoryChanged() {
    // The caption's modified mark, and the status bar's name of the scene under the cursor (an undo
    // may take that scene away).
    UpdateCaption();
    if (grid_) ShowSceneName(grid_->GetCursorKind(), grid_->GetCursorIndex(), grid_->GetCursorStep());
    // The chord palette's marks of suggested chords follow the history.
    RepaintPalettes();
}
