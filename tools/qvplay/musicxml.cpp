#include "musicxml.h"

#include <cstdio>
#include <memory>

#include "exchange/Tmusicxml.h"
#include "model/Tqverr.h"
#include "song.h"
#include "song/Tsong.h"

int RunSongMusicXml(const std::string& file, const std::string& out, const TToneLookup* tones) {
    const std::unique_ptr<TSong> song = ReadSongReporting(file, tones);
    if (!song) return 1;
    return WriteMusicXmlReporting(*song, out);
}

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
    return 0;
}
