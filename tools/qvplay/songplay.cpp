#include "songplay.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "model/Tqverr.h"
#include "exchange/Tsmfwriter.h"
#include "play/Tsongevents.h"
#include "playlist.h"
#include "song.h"
#include "song/Tsong.h"
#include "song/Tsongfile.h"

int RunSongPlay(const std::string& file, const TSongPlayOptions& o, const TToneLookup* tones) {
    const std::unique_ptr<TSong> read = ReadSongReporting(file, tones);
    if (!read) return 1;
    return PlaySong(*read, o);
}

int PlaySong(const TSong& song, const TSongPlayOptions& o) {
    try {
        if (o.smfPath) {
            if (const auto why = WriteSongSmf(*o.smfPath, song)) {
                std::fprintf(stderr, "qvplay: %s: %s\n", o.smfPath->c_str(), why->c_str());
                return 1;
            }
            return 0;
        }
        if (o.events) {
            std::fputs(songEventsText(buildSongEvents(song, o.from)).c_str(), stdout);
            if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return 0;
            std::fprintf(stderr, "qvplay: cannot write the events to standard output: %s\n", std::strerror(errno ? errno : EIO));
            return 1;
        }
        return PlayList([&song, &o] { return songPlayList(song, o.from); }, o.from, o.out, o.dump);
    } catch (const TQvErr& e) {
        std::fprintf(stderr, "qvplay: %s\n", e.Message().c_str());
        return 1;
    }
}

int WritePhraseSmfFile(const std::string& path, const TPhrase& phrase) {
    try {
        if (const auto why = WritePhraseSmf(path, phrase)) {
            std::fprintf(stderr, "qvplay: %s: %s\n", path.c_str(), why->c_str());
            return 1;
        }
    } catch (const TQvErr& e) {
        std::fprintf(stderr, "qvplay: %s\n", e.Message().c_str());
        return 1;
    }
    return 0;
}
