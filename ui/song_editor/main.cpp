// Quintavard: the MIDI port first (its failure box comes before any window), then the song editor,
// which builds everything else, then the message loop.
//   quintavard [SONG.QVSong]    opens that song in the song editor in place of the start-up song
#include <QApplication>
#include <QFile>
#include <QStringList>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>

#include "model/Tqverr.h"
#include "platform/Tnotice.h"
#include "play/Tmidiout.h"
#include "play/Tsynthes.h"
#include "session/Tsongsession.h"
#include "ui/common/Tdialogs.h"
#include "ui/common/Tfonts.h"
#include "ui/common/Tkeptsettings.h"
#include "ui/common/Tqtdialogs.h"
#include "ui/common/Tqttranslations.h"
#include "ui/song_editor/Tfrmsongeditor.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    InstallFontSubstitutes();
    InstallQtTranslations(app);
    TQtDialogs dialogs;
    TProgramDialogsScope dialogsScope(dialogs);

    try {
        const char* choice = std::getenv("QUINTAVARD_MIDI_OUT");
        TMidiOut midiOut(choice != nullptr ? choice : "synth");
        TSongSession session(midiOut);

        TFrmSongEditor::Options options;
        options.tonesFolder = TSynthes::DefaultFolder();
        options.settingsFile = TKeptSettings::UserFile();
        TFrmSongEditor songEditor(session, dialogs, options);
        songEditor.show();
        // The synthesizer loaded its SoundFont while the splash was up: one that would not load
        // leaves the port silent, which is said as for a port that does not open (once the windows
        // have painted, since asking waits for a load still running).
        QTimer::singleShot(0, &songEditor, [&midiOut] {
            if (!midiOut.OutputFailure().empty()) ShowNotice("MIDI出力ポートを開けません", "エラー");
        });
        // Qt has taken its own options out of the arguments: what is left names the song.
        const QStringList arguments = QCoreApplication::arguments();
        if (arguments.size() > 1) songEditor.OpenStartupSong(QFile::encodeName(arguments.at(1)).toStdString());
        return app.exec();
    } catch (const TQvErr& e) {
        dialogs.MessageBox(e.Message(), "クインタバード");
    } catch (const std::exception& e) {
        dialogs.MessageBox(e.what(), "クインタバード");
    } catch (...) {
        dialogs.MessageBox("", "クインタバード");
    }
    return 1;
}
