// The song editor's File menu: a new song, opening and saving song files, the caption that names
// the file and marks a modified song, and the question before the song is replaced or the
// program ends.
#include <QAction>
#include <QFileInfo>
#include <QMenu>
#include <QTimer>

#include "exchange/Tmusicxml.h"
#include "model/Tphrasefile.h"
#include "play/Tplayrequest.h"
#include "play/Tsongevents.h"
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

void TFrmSongEditor::BuildFileMenu() {
    MitNew = new QAction(QStringLiteral("新規作成(&N)"), MitFile);
    MitNew->setObjectName(QStringLiteral("MitNew"));
    MitNew->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    MitNew->setShortcutContext(Qt::WindowShortcut);
    MitFile->insertAction(MitOpen, MitNew);
    MitOpen->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    MitOpen->setShortcutContext(Qt::WindowShortcut);
    connect(MitNew, &QAction::triggered, this, &TFrmSongEditor::MitNewClick);
    connect(MitOpen, &QAction::triggered, this, &TFrmSongEditor::MitOpenClick);
    connect(MitSave, &QAction::triggered, this, [this] { MitSaveClick(); });
    connect(MitSaveAs, &QAction::triggered, this, [this] { MitSaveAsClick(); });
    BuildSmfImportItem();
    UpdateCaption();
}

bool TFrmSongEditor::SongModified() const { return !recorder_.IsAtSaved(); }

void TFrmSongEditor::UpdateCaption() {
    const QString caption = QString::fromStdString(SongEditorCaption(songPath_, SongModified()));
    if (windowTitle() != caption) setWindowTitle(caption);
}

bool TFrmSongEditor::SongCloseQuery() {
    // Every question first; the editors close only once the last one is answered.
    if (!AskPhraseEditors()) return false;
    // A phrase written back just now has made the song modified.
    if (SongModified()) {
        const TModalResult answer = dialogs_.MessageBox(SongModifiedQuestion, SongMessageCaption,
                                                        TMsgButtons::YesNoCancel, TModalResult::Cancel);
        if (answer == TModalResult::Yes ? !MitSaveClick() : answer != TModalResult::No) return false;
    }
    HidePhraseEditors();
    return true;
}

void TFrmSongEditor::MitNewClick() {
    if (!SongCloseQuery()) return;
    MakeNewSong(*song_);
    SongReplaced("");
}

void TFrmSongEditor::MitOpenClick() {
    if (!SongCloseQuery()) return;
    const std::optional<std::string> path = dialogs_.OpenFileName(SongFileRequest(songPath_));
    if (path) OpenSongFile(*path);
}

bool TFrmSongEditor::OpenSongFile(const std::string& path) {
    const TSongReadResult result = LoadSongFile(path, *song_, &ToneLookup());
    if (result.error) {
        dialogs_.MessageBox(result.error->text, result.error->caption);
        return false;
    }
    SongReplaced(path);
    if (const std::optional<TSongFileNotice> skipped = result.SkippedNotice())
        dialogs_.MessageBox(skipped->text, skipped->caption);
    return true;
}

bool TFrmSongEditor::OpenStartupSong(const std::string& path) {
    // The song editor goes on screen before the phrase editors leave it, so that the program
    // always has a window.
    const TSongReadResult check = ReadSongFile(path, &ToneLookup());
    if (check.error) {
        dialogs_.MessageBox(check.error->text, check.error->caption);
        return false;
    }
    ShowSongEditor();
    if (splash_ != nullptr && splash_->TimWait->isActive()) {
        // The splash leaves by itself and no longer takes the song editor with it.
        disconnect(splash_->TimWait, nullptr, splash_, nullptr);
        TFrmStartup* splash = splash_;
        connect(splash_->TimWait, &QTimer::timeout, splash_, [splash] {
            splash->TimWait->stop();
            splash->hide();
        });
    }
    return OpenSongFile(path);
}

bool TFrmSongEditor::MitSaveClick() {
    if (songPath_.empty()) return MitSaveAsClick();
    return SaveSongTo(songPath_);
}

bool TFrmSongEditor::MitSaveAsClick() {
    const std::optional<std::string> path = dialogs_.SaveFileName(SongFileRequest(songPath_));
    if (!path) return false;
    if (*path != songPath_ && QFileInfo::exists(QString::fromStdString(*path)) &&
        dialogs_.MessageBox(PhraseFileOverwriteQuestion, PhraseFileOverwriteCaption, TMsgButtons::OkCancel,
                            TModalResult::Cancel) != TModalResult::Ok)
        return false;
    return SaveSongTo(*path);
}

void TFrmSongEditor::MitMusicXmlExportClick() {
    const TSong& song = *song_;
    ExportFile(dialogs_, kMusicXmlExportFile, [&song](const std::string& path) { return WriteSongMusicXml(path, song); });
}

void TFrmSongEditor::MitAudioExportClick() {
    const TSong& song = *song_;
    ExportAudio(dialogs_, this, [&song] { return songRequestPlayList(song, {}); }, 0);
}

bool TFrmSongEditor::SaveSongTo(const std::string& path) {
    if (const std::optional<TSongFileNotice> failure = WriteSongFile(path, *song_)) {
        dialogs_.MessageBox(failure->text, failure->caption);
        return false;
    }
    songPath_ = path;
    recorder_.MarkSaved();
    song_->SetModified(false);
    return true;
}

void TFrmSongEditor::SongReplaced(const std::string& path) {
    // The editors' working phrases and every command in either history belong to the old song.
    for (auto& editor : phraseEditors_) {
        editor->hide();
        editor->History().Clear();
    }
    recorder_.Clear();
    songPath_ = path;
    grid_->KeepCursorValid();
    FormResize();
    song_->Notify();
    SyncPalettes(true, true);
    UpdateCaption();
}
