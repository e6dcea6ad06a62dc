#include "smf.h"

#include <cstdio>

#include "exchange/Tsmfimport.h"
#include "musicxml.h"
#include "play/Tsongevents.h"
#include "song.h"
#include "song/Tsong.h"
#include "song/Tsongfile.h"
#include "stop.h"

int RunSmfFile(const std::string& file, const TSmfRunOptions& o, const TToneLookup* tones) {
    TSmfImportOptions options;
    options.harmony = o.harmony;
    options.chords = o.chords;
    const TSmfImportResult r = ImportSmfFile(file, options, tones);
    if (StopSignal()) return StopExitCode();
    if (!r.song) {
        std::fprintf(stderr, "qvplay: %s: %s\n", file.c_str(), r.error->text.c_str());
        return 1;
    }
    if (const auto notice = r.ReportNotice()) std::fprintf(stderr, "qvplay: %s: %s\n", file.c_str(), notice->text.c_str());
    if (o.exportPath) {
        if (const auto failed = WriteSongFile(*o.exportPath, *r.song)) {
            std::fprintf(stderr, "qvplay: %s\n", failed->text.c_str());
            return 1;
        }
        return 0;
    }
    if (o.musicXmlPath) return WriteMusicXmlReporting(*r.song, *o.musicXmlPath);
    if (o.render) {
        const TSong& song = *r.song;
        const int from = o.play.from;
        return RenderToFile([&song, from] { return songPlayList(song, from, &StopFlag()); }, from, *o.render);
    }
    if (o.summary) {
        PrintSongSummary(*r.song);
        return 0;
    }
    return PlaySong(*r.song, o.play);
}
