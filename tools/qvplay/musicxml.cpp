/*
 * Links qvplay to score exchange: it writes the session's song as MusicXML and imports a score in
 * two steps. ReadScore gives a preview with its sequencer tracks, the --degrees tracks are checked
 * against that preview, and then ImportScore applies the choice. A stop signal after either step
 * ends the import without a message.
 */
#include "musicxml.h"

#include <cstdio>

#include "exchange/Tmusicxml.h"
#include "exchange/Tmusicxmlimport.h"
#include "model/Tqverr.h"
#include "session/Tsongsession.h"
#include "song/Tsong.h"
#include "smf.h"
#include "stop.h"

int WriteMusicXmlReporting(const TSong& song, const std::string& out) {
    try {
        // A reason answered by WriteSongMusicXml and a thrown TQvErr both end with 1.
        if (const auto why = WriteSongMusicXml(out, song)) {
            std::fprintf(stderr, "qvplay: %s: %s\n", out.c_str(), why->c_str());
            return 1;
        }
    } catch (const TQvErr& e) {
        std::fprintf(stderr, "qvplay: %s\n", e.Message().c_str());
        return 1;
    }
    OutputWritten();
    return 0;
}

bool ImportMusicXmlReporting(TSongSession& session, const std::string& file, const TSmfImportChoice& choice) {
    TScorePreview preview = session.ReadScore(file);
    if (StopSignal()) return false;
    if (!preview.song) {
        std::fprintf(stderr, "qvplay: %s: %s\n", file.c_str(), preview.error->text.c_str());
        return false;
    }
    if (!DegreeTracksExist(file, preview.tracks, choice)) return false;
    const TSessionImport imported = session.ImportScore(preview, choice);
    if (StopSignal()) return false;
    if (!imported.report.empty()) std::fprintf(stderr, "qvplay: %s: %s\n", file.c_str(), imported.report.c_str());
    return true;
}
