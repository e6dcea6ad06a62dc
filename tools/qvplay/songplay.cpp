/*
 * Turns the session's song into events and plays them, prints them as text or writes them as a
 * Standard MIDI File, and maps each outcome to an exit code. PlaySong builds one TPlayRequest from
 * the options, with the global stop flag as its cancel flag. Printing and the file share a single
 * build of the events. Otherwise PlayList gets a callback that rebuilds the play list against
 * PlayList's own stop flag. A TQvErr thrown on the way becomes exit code 1.
 */
#include "songplay.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "model/Tqverr.h"
#include "exchange/Tsmfwriter.h"
#include "play/Tsongevents.h"
#include "playlist.h"
#include "session/Tsongsession.h"
#include "song/Tsong.h"
#include "song/Tsongfile.h"
#include "stop.h"

namespace {

// Prints the events as they are turned into text; a stop signal ends the printing.
int printSongEvents(const TSongEvents& events) {
    int error = 0;
    // The writer calls this for each piece of text and stops when it answers false; a short fwrite
    // keeps its errno for the message.
    const bool whole = writeSongEventsText(events, [&error](std::string_view piece) {
        if (StopSignal()) return false;
        if (std::fwrite(piece.data(), 1, piece.size(), stdout) == piece.size()) return true;
        error = errno;
        return false;
    });
    // The signal is checked first, so printing cut short by a stop answers 128 + the signal, not a
    // write error.
    if (StopSignal()) return StopExitCode();
    // fflush and ferror catch write errors that stdio buffered after each fwrite seemed to
    // succeed.
    if (whole && std::fflush(stdout) == 0 && !std::ferror(stdout)) return 0;
    // When no errno was captured, the current errno is used, and EIO when that is 0, so the
    // message always names a failure.
    if (error == 0) error = errno ? errno : EIO;
    std::fprintf(stderr, "qvplay: cannot write the events to standard output: %s\n", std::strerror(error));
    return 1;
}

}  // namespace

int PlaySong(const TSongSession& session, const TSongPlayOptions& o) {
    TPlayRequest request;
    request.startTick = o.from;
    request.honourListening = !o.allTracks;
    request.cancel = &StopFlag();
    try {
        // When both are set, the events printed are the file's: the smfPath branch below moves the
        // start to tick 0 and includes every track before the events are built.
        if (o.smfPath || o.events) {
            TSmfContent content;
            {
                if (o.smfPath) {
                    // A file for other programs: every track, from the start.
                    request.startTick = 0;
                    request.honourListening = false;
                }
                const TSongEvents events = session.Events(request);
                // cancelled is set when the stop flag ended the build; the exit code then reports
                // the signal.
                if (events.cancelled) return StopExitCode();
                if (o.events) return printSongEvents(events);
                content = smfContentOfSong(session.Song(), events);
            }  // the events go before the file's bytes are made
            // WriteSmf answers a reason only on failure; OutputWritten is reached only after a
            // file was written whole.
            if (const auto why = WriteSmf(*o.smfPath, content)) {
                std::fprintf(stderr, "qvplay: %s: %s\n", o.smfPath->c_str(), why->c_str());
                return 1;
            }
            OutputWritten();
            return 0;
        }
        return PlayList(
            [&session, request](const std::atomic<bool>& stop) {
                TPlayRequest r = request;
                r.cancel = &stop;
                return session.PlayList(r);
            },
            o.from, o.out, o.dump);
    } catch (const TQvErr& e) {
        std::fprintf(stderr, "qvplay: %s\n", e.Message().c_str());
        return 1;
    }
}

// Follows the same pattern as the file branch of PlaySong: a reason or a TQvErr gives 1, and
// success marks the output written and gives 0.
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
    OutputWritten();
    return 0;
}
