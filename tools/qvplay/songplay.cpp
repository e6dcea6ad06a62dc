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
#include "stop.h"

namespace {

// Prints the events as they are turned into text; a stop signal ends the printing.
int printSongEvents(const TSongEvents& events) {
    int error = 0;
    const bool whole = writeSongEventsText(events, [&error](std::string_view piece) {
        if (StopSignal()) return false;
        if (std::fwrite(piece.data(), 1, piece.size(), stdout) == piece.size()) return true;
        error = errno;
        return false;
    });
    if (StopSignal()) return StopExitCode();
    if (whole && std::fflush(stdout) == 0 && !std::ferror(stdout)) return 0;
    if (error == 0) error = errno ? errno : EIO;
    std::fprintf(stderr, "qvplay: cannot write the events to standard output: %s\n", std::strerror(error));
    return 1;
}

}  // namespace

int RunSongPlay(const std::string& file, const TSongPlayOptions& o, const TToneLookup* tones) {
    const std::unique_ptr<TSong> read = ReadSongReporting(file, tones);
    if (!read) return 1;
    return PlaySong(*read, o);
}

int PlaySong(const TSong& song, const TSongPlayOptions& o) {
    try {
        if (o.smfPath || o.events) {
            TSongEventOptions options;
            options.cancel = &StopFlag();
            TSmfContent content;
            {
                const TSongEvents events = buildSongEvents(song, o.smfPath ? 0 : o.from, options);
                if (events.cancelled) return StopExitCode();
                if (o.events) return printSongEvents(events);
                content = smfContentOfSong(song, events);
            }  // the events go before the file's bytes are made
            if (const auto why = WriteSmf(*o.smfPath, content)) {
                std::fprintf(stderr, "qvplay: %s: %s\n", o.smfPath->c_str(), why->c_str());
                return 1;
            }
            return 0;
        }
        return PlayList([&song, &o](const std::atomic<bool>& stop) { return songPlayList(song, o.from, &stop); }, o.from,
                        o.out, o.dump);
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
