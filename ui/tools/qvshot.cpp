// qvshot: renders the program's windows offscreen into PNG files, so that anyone can look at the
// user interface without a display.  Usage: qvshot OUTPUT_FOLDER
#include <QApplication>
#include <QDir>
#include <QListWidget>
#include <QTabBar>
#include <QImage>
#include <QWidget>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "model/Tphrase.h"
#include "play/Tmidiout.h"
#include "play/Tsynthes.h"
#include "song/Tsong.h"
#include "ui/common/Tdialogs.h"
#include "ui/common/Tfonts.h"
#include "ui/common/Tqtdialogs.h"
#include "ui/phrase_editor/Tfrmphraseeditor.h"
#include "ui/phrase_editor/ccroll/Tpeccrollshot.h"
#include "ui/phrase_editor/pianoroll/Tpepianorollshot.h"
#include "ui/phrase_editor/Tpeowner.h"
#include "ui/palettes/Tpalletshot.h"
#include "ui/play/Tplayscreens.h"
#include "session/Tsongsession.h"
#include "ui/song_editor/Tfrmaccompany.h"
#include "ui/song_editor/Tfrmsongeditor.h"
#include "ui/song_editor/Tfrmstartup.h"
#include "ui/song_editor/grid/Tsegridshot.h"

namespace {
// Every question is answered with its default, without a window.
class QuietDialogs : public TDialogs {
protected:
    TModalResult AskMessage(const TMessageRequest& request) override {
        std::fprintf(stderr, "qvshot: [%s] %s\n", request.caption.c_str(), request.text.c_str());
        return request.defaultButton;
    }
    std::optional<std::string> AskFileName(TFileDialogKind, const TFileRequest&) override { return std::nullopt; }
    TModalResult RunModal(QDialog&) override { return TModalResult::Cancel; }
};

bool Save(const QImage& image, const QDir& dir, const QString& name) {
    const QString path = dir.filePath(name + QStringLiteral(".png"));
    if (!image.save(path)) {
        std::fprintf(stderr, "qvshot: cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

QImage Grab(QWidget& w) {
    w.show();
    QApplication::processEvents();
    return w.grab().toImage();
}
}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: qvshot OUTPUT_FOLDER\n");
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    InstallFontSubstitutes();
    QDir dir(QString::fromLocal8Bit(argv[1]));
    if (!dir.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "qvshot: cannot create %s\n", argv[1]);
        return 1;
    }
    QuietDialogs dialogs;
    TProgramDialogsScope scope(dialogs);
    TMidiOut midiOut("none");
    TSongSession session(midiOut);

    TFrmSongEditor::Options options;
    options.tonesFolder = TSynthes::DefaultFolder();
    options.startupWaitMs = 0;
    options.showSplash = false;
    TFrmSongEditor songEditor(session, dialogs, options);

    bool ok = true;
    TFrmStartup splash(nullptr);
    ok &= Save(Grab(splash), dir, QStringLiteral("splash"));
    splash.hide();

    // The phrase editor on an ordinary, a rhythm and a sequence phrase: the window as opened, then
    // with notes, a selection and the key cursor in the piano roll and control changes in the
    // control-change roll.
    TFrmPhraseEditor& editor = songEditor.PhraseEditor(0);
    const struct { int number; const char* name; } phrases[] = {
        {0, "phrase_00"}, {1005, "rhythm_1005"}, {2000, "sequence_2000"}};
    for (const auto& p : phrases) {
        const QString name = QString::fromLatin1(p.name);
        editor.Open(p.number);
        ok &= Save(Grab(editor), dir, QStringLiteral("phrase_editor_") + name);
        const QImage roll = PianoRollScreenshot(editor, p.number);
        if (!roll.isNull()) ok &= Save(roll, dir, QStringLiteral("piano_roll_") + name);
        AddSampleControlChanges(editor.Phrase());
        editor.UpdateView();
        ok &= Save(Grab(editor), dir, QStringLiteral("phrase_editor_") + name + QStringLiteral("_edited"));
    }

    // The control-change roll for expression, panpot and pitch bend, single and continuous
    // control changes, one of each selected.
    TPhrase ccPhrase(&session.Song(), TPhrase::TypePhrase);
    AddSampleControlChanges(ccPhrase);
    const struct { int kind; const char* name; } kinds[] = {{0, "expression"}, {1, "panpot"}, {4, "pitch_bend"}};
    for (const auto& k : kinds) {
        ok &= Save(RenderCCRoll(ccPhrase, k.kind, 480, 0, 48), dir,
                   QStringLiteral("cc_roll_") + QString::fromLatin1(k.name));
    }

    // The song grid of the start-up song, the cursor on an arranger track with two digits typed.
    ok &= Save(SongGridScreenshot(session.Song(), 900, 360), dir, QStringLiteral("song_grid"));

    // The song editor: the phrase list on a phrase tab, the tab holding the library's end marker and
    // a rhythm tab (with a rhythm phrase in it), each with an entry selected; the grid beside it.
    {
        TSong& song = session.Song();
        auto rhythm = std::make_unique<TPhrase>(&song, TPhrase::TypeRhythm);
        rhythm->SetName("リズム見本");
        song.SetPhrase(1000, std::move(rhythm));
        songEditor.resize(900, 560);
        const struct { int tab; int entry; const char* name; } tabs[] = {
            {0, 0, "phrases_00"}, {4, 19, "phrases_80"}, {5, 0, "rhythms_R00"}};
        for (const auto& t : tabs) {
            songEditor.TbsPhraseTab->setCurrentIndex(t.tab);
            songEditor.LstPhraseList->setCurrentRow(t.entry);
            ok &= Save(Grab(songEditor), dir, QStringLiteral("song_editor_") + QString::fromLatin1(t.name));
        }
        ok &= Save(songEditor.PbxSongEditor->grab().toImage(), dir, QStringLiteral("song_editor_grid"));
        songEditor.hide();
    }

    TToneChoice tone;
    tone.toneName = "Acoustic Grand Piano";
    ok &= Save(ProgSelScreenshot(session.ToneDatabase(), tone), dir, QStringLiteral("tone_dialog"));
    const TPhrase* first = session.Song().GetPhrase(0);
    if (first != nullptr) ok &= Save(PlayPhraseScreenshot(*first, 0), dir, QStringLiteral("test_play"));
    for (const auto& [name, picture] : PalletScreenshots(session.Song())) ok &= Save(picture, dir, name);

    // The song editor with the example song opened from its file.
    if (songEditor.OpenSongFile(QV_SOURCE_DIR "/examples/Sunset.QVSong")) {
        songEditor.resize(900, 560);
        songEditor.TbsPhraseTab->setCurrentIndex(0);
        songEditor.show();
        ok &= Save(Grab(songEditor), dir, QStringLiteral("song_editor_sunset"));
        songEditor.hide();
        // The accompaniment dialog over the example song: a style chosen, four sections listed.
        TFrmAccompany accompany(session, dialogs, 0, session.Song().getMeasureCount(), true, nullptr);
        accompany.SelectStyle("BossaNova");
        accompany.SetMarks({{0, TStyleSection::Intro}, {1, TStyleSection::MainA}, {4, TStyleSection::MainB},
                            {7, TStyleSection::Ending}});
        ok &= Save(Grab(accompany), dir, QStringLiteral("accompany_dialog"));
    } else {
        ok = false;
    }
    return ok ? 0 : 1;
}
