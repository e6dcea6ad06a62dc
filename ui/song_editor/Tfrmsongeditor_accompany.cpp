// The song editor's accompaniment: "伴奏の生成..." in the Edit menu (a style over the grid's range
// or the whole song, through TFrmAccompany) and "スタイルとして読み込む..." in the File menu, after
// the imports (a Standard MIDI File made into a style file for that list).
#include <QAction>
#include <QFileInfo>
#include <QMenu>
#include <algorithm>
#include <filesystem>

#include "exchange/Tsmfimport.h"
#include "exchange/Tsmfstyle.h"
#include "model/Tphrasefile.h"
#include "song/Tsong.h"
#include "song/Tstyle.h"
#include "ui/common/Tdialogs.h"
#include "ui/song_editor/Tfrmaccompany.h"
#include "ui/song_editor/Tfrmsongeditor.h"
#include "ui/song_editor/grid/Tsepanebase.h"

namespace {

constexpr const char* kStyleImportCaption = "スタイルとして読み込む";
// The measures of the file a style takes unless the person says otherwise.
constexpr int kStyleMeasures = 4;

}  // namespace

void TFrmSongEditor::BuildAccompanyMenus() {
    MitStyleImport = new QAction(QString::fromUtf8(StyleFromSmfMenuItem), MitFile);
    MitStyleImport->setObjectName(QStringLiteral("MitStyleImport"));
    MitFile->insertAction(MitSave, MitStyleImport);
    MitAccompany = new QAction(QString::fromUtf8(AccompanyMenuItem), MitEdit);
    MitAccompany->setObjectName(QStringLiteral("MitAccompany"));
    // After Transpose, both acting on the range or the whole song.
    MitEdit->insertAction(MitSelectAll, MitAccompany);
    MitEdit->insertSeparator(MitSelectAll);
    connect(MitStyleImport, &QAction::triggered, this, &TFrmSongEditor::MitStyleImportClick);
    connect(MitAccompany, &QAction::triggered, this, &TFrmSongEditor::MitAccompanyClick);
}

void TFrmSongEditor::MitAccompanyClick() {
    const TSong& song = session_.Song();
    const int measures = song.getMeasureCount();
    if (measures <= 0) return;
    // The whole measures that cover the range, or the whole song.
    int first = 0, end = measures;
    if (!grid_->SelectedRange().Empty()) {
        const auto [from, count] = grid_->CoveredMeasures();
        first = from;
        end = from + count;
    }
    if (first >= end) return;
    const bool whole = first == 0 && end == measures;
    TFrmAccompany dialog(session_, dialogs_, first, end, whole, this);
    if (dialogs_.ShowModal(dialog) != TModalResult::Ok) return;
    UpdateCaption();
    UpdateView();
}

void TFrmSongEditor::MitStyleImportClick() {
    TFileRequest request;
    request.title = kStyleImportCaption;
    request.filter = std::string(SmfFileFilter) + "|*.mid;*.midi";
    const std::optional<std::string> path = dialogs_.OpenFileName(request);
    if (path) ImportStyleFromSmf(*path);
}

bool TFrmSongEditor::ImportStyleFromSmf(const std::string& path) {
    const std::optional<std::string> typed = dialogs_.InputText(
        {kStyleImportCaption, "スタイルにする小節数(1～16):", std::to_string(kStyleMeasures), 2});
    if (!typed) return false;
    int measures = 0;
    try {
        size_t used = 0;
        measures = std::stoi(*typed, &used);
        if (used != typed->size()) measures = 0;
    } catch (const std::exception&) {
        measures = 0;  // the core says what it takes
    }
    TSmfStyleResult made = StyleFromSmfFile(path, measures, &session_.Tones());
    if (!made.style) {
        dialogs_.MessageBox("[" + path + "]をスタイルにできませんでした。\r\n" + made.error, kStyleImportCaption);
        return false;
    }

    // The user's style folder is where the style list looks; it is made when it is missing.
    const std::string folder = UserStyleFolder();
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    TFileRequest request;
    request.title = "スタイルの保存";
    request.filter = std::string(StyleFileFilter) + "|*." + StyleFileExtension;
    request.defaultExt = StyleFileExtension;
    request.initialDir = folder;
    request.fileName = made.style->name + "." + StyleFileExtension;
    const std::optional<std::string> out = dialogs_.SaveFileName(request);
    if (!out) return false;
    if (QFileInfo::exists(QString::fromStdString(*out)) &&
        dialogs_.MessageBox(PhraseFileOverwriteQuestion, PhraseFileOverwriteCaption, TMsgButtons::OkCancel,
                            TModalResult::Cancel) != TModalResult::Ok)
        return false;
    // The style is named as its file.
    const std::string name = std::filesystem::path(*out).stem().string();
    if (!name.empty()) made.style->name = name;
    if (const std::optional<std::string> why = WriteStyleFile(*out, *made.style)) {
        dialogs_.MessageBox(*why, kStyleImportCaption);
        return false;
    }
    std::string report = "スタイル「" + made.style->name + "」を保存しました。「" + AccompanyMenuItem + "」で選べます。";
    const std::filesystem::path savedIn = std::filesystem::path(*out).parent_path();
    if (!std::filesystem::equivalent(savedIn, folder, ec) && !std::filesystem::equivalent(savedIn, DefaultStyleFolder(), ec))
        report = "スタイル「" + made.style->name + "」を保存しました。「" + AccompanyMenuItem + "」の一覧には、スタイルフォルダ(" +
                 folder + ")のスタイルが出ます。";
    for (const std::string& track : made.tracks) report += "\r\n" + track;
    dialogs_.MessageBox(report, kStyleImportCaption);
    return true;
}
