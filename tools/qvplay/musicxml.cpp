#include "musicxml.h"

#include <cstdio>
#include <memory>

#include "exchange/Tmusicxml.h"
#include "model/Tqverr.h"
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
