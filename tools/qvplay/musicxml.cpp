#include "musicxml.h"

#include <cstdio>
#include <memory>

#include "exchange/Tmusicxml.h"
#include "exchange/Tmusicxmlimport.h"
#include "model/Tqverr.h"
#include "session/Tsongsession.h"
#include "song/Tcmddegree.h"
#include "song/Tsong.h"
#include "stop.h"

int WriteMusicXmlReporting(const TSong& song, const std::string& out) {
    try {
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
    TMusicXmlImportResult imported = ImportMusicXmlFile(file, &session.Tones());
    if (StopSignal()) return false;
    if (!imported.song) {
        std::fprintf(stderr, "qvplay: %s: %s\n", file.c_str(), imported.error->text.c_str());
        return false;
    }
    const int tracks = imported.song->getSequencerTrackCount();
    for (const int track : choice.degreeTracks) {
        if (track >= tracks) {
            std::fprintf(stderr, "qvplay: %s: --degrees: the import makes %d sequencer tracks (0 to %d)\n", file.c_str(), tracks,
                         tracks > 0 ? tracks - 1 : 0);
            return false;
        }
    }
    session.Change([&] { session.Song().Adopt(*imported.song); });
    std::string converted;
    for (const int track : choice.degreeTracks) {
        try {
            auto command = std::make_unique<TCmdDegree>(&session.Song(), track, choice.mode);
            const TCmdDegree& done = *command;
            session.Record(std::move(command));
            converted += "\nトラック「" + session.Song().getSequencerTrack(track)->GetName() + "」: " + std::to_string(done.ConvertedSegments()) +
                         "小節を度数に変換しました。";
        } catch (const TQvErr& error) {
            converted += "\n" + error.Message();
        }
    }
    if (StopSignal()) return false;
    if (imported.ReportNotice() || !converted.empty()) std::fprintf(stderr, "qvplay: %s: %s\n", file.c_str(), (imported.report.Text() + converted).c_str());
    return true;
}
