/*
 * Turns --render arguments into a render format and drives the offline render. formatOf is the one
 * validator: parseOptions reaches it through RenderArgsError to reject bad arguments early, and
 * RenderToFile calls it again to get the format. RenderToFile builds the play list, then renders
 * it with the stop flag as the cancel flag.
 */
#include "render.h"

#include <unistd.h>

#include <cstdio>
#include <memory>

#include "model/Tqverr.h"
#include "play/Tplayeventtrack.h"
#include "play/Trender.h"
#include "play/Tsongevents.h"
#include "session/Tsongsession.h"
#include "song/Tsong.h"
#include "stop.h"

namespace {

bool formatOf(const TRenderArgs& args, TRenderFormat* f, std::string* why) {
    const auto container = RenderContainerOf(args.out);
    // The comma operator stores the reason and answers false in one statement. A rate or bit depth
    // left out keeps TRenderFormat's default.
    if (!container) return *why = "--render writes a .wav or a .flac file", false;
    f->container = *container;
    if (args.rate) {
        if (*args.rate == "44100") f->sampleRate = 44100;
        else if (*args.rate == "48000") f->sampleRate = 48000;
        else return *why = "--rate is 44100 or 48000", false;
    }
    if (args.bits) {
        if (*args.bits == "16") f->sample = TRenderFormat::Pcm16;
        else if (*args.bits == "24") f->sample = TRenderFormat::Pcm24;
        else if (*args.bits == "float") f->sample = TRenderFormat::Float;
        else return *why = "--bits is 16, 24 or float", false;
    }
    *why = RenderFormatError(*f);
    return why->empty();
}

}  // namespace

std::string RenderArgsError(const TRenderArgs& args) {
    TRenderFormat f;
    std::string why;
    formatOf(args, &f, &why);
    return why;
}

int RenderToFile(const std::function<TPlayList()>& build, int startTick, const TRenderArgs& args) {
    TRenderFormat format;
    std::string why;
    if (!formatOf(args, &format, &why)) {
        std::fprintf(stderr, "qvplay: %s\n", why.c_str());
        // A bad format answers 2, like a usage error.
        return 2;
    }
    TPlayList list;
    try {
        list = build();
    } catch (const TQvErr& e) {
        std::fprintf(stderr, "qvplay: %s\n", e.Message().c_str());
        return 1;
    }
    if (StopSignal()) return StopExitCode();
    TRenderControl control;
    control.cancel = &StopFlag();
    // A progress line is drawn only on a terminal; "\r" rewrites it in place, and the newline
    // afterwards ends it.
    const bool terminal = ::isatty(STDERR_FILENO) == 1;
    if (terminal) {
        control.progress = [](double rendered, double total) {
            std::fprintf(stderr, "\rqvplay: rendered %.1f s of %.1f s", rendered, total);
        };
    }
    const TRenderResult r = RenderAudioFile(list, startTick, args.out, format, control);
    if (terminal) std::fputs("\n", stderr);
    // A cancelled render exits as the signal would.
    if (r.status == TRenderResult::Cancelled) return StopExitCode();
    if (r.status == TRenderResult::Failed) {
        std::fprintf(stderr, "qvplay: %s\n", r.error.c_str());
        return 1;
    }
    OutputWritten();
    return 0;
}

int RenderSong(const TSongSession& session, int startTick, bool allTracks, const TRenderArgs& args) {
    TPlayRequest request;
    request.startTick = startTick;
    // With allTracks, listening is ignored, so muted tracks are rendered too. The request is
    // captured by copy.
    request.honourListening = !allTracks;
    request.cancel = &StopFlag();
    return RenderToFile([&session, request] { return session.PlayList(request); }, startTick, args);
}
