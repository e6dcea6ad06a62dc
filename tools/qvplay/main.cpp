// qvplay: plays a phrase file as test play does, prints what test play would send, or writes the
// phrase back as the program writes phrase files. The headless front end of qvcore.
#include <signal.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "model/Tphrase.h"
#include "model/Tphrasefile.h"
#include "model/Tqverr.h"
#include "platform/Tmidisink.h"
#include "platform/Tnotice.h"
#include "play/Tmidiout.h"
#include "play/Tplayeventtrack.h"
#include "play/Tsynthes.h"
#include "play/Ttrdplayphrase.h"
#include "song/Tsong.h"

namespace {

const char* const kUsage =
    "usage: qvplay FILE [--from TICK] [--out SINK] [--dump]\n"
    "       qvplay FILE --events [--from TICK]\n"
    "       qvplay FILE --export OUT\n"
    "\n"
    "  FILE          a phrase file (.QVPhrase, .QVRhythm, .QVSequence)\n"
    "  --from TICK   start at this tick (default 0)\n"
    "  --out SINK    synth, wav:PATH, alsa, alsa:CLIENT:PORT or none\n"
    "                (default: $QUINTAVARD_MIDI_OUT, else synth)\n"
    "  --dump        while playing, print each message: tick, ms since the clock started, bytes\n"
    "  --events      print what test play would send, without sound and without waiting\n"
    "  --export OUT  write the phrase as the program writes phrase files\n";

struct Options {
    std::string file;
    int from = 0;
    std::optional<std::string> out;
    bool dump = false;
    bool events = false;
    std::optional<std::string> exportPath;
};

enum ExitCode { kOk = 0, kFailed = 1, kBadUsage = 2 };

// The signal that ends play (SIGINT, SIGTERM, SIGHUP), or 0. Play then stops with all notes off
// and the program exits with 128 + the signal's number, as a shell reports a process it ended.
volatile sig_atomic_t gStopSignal = 0;
void onStopSignal(int sig) { gStopSignal = sig; }

// Standard output that could not be written (a full disk, /dev/full): said once, exit 1.
bool outputFailed(const char* what) {
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return false;
    std::fprintf(stderr, "qvplay: cannot write %s to standard output: %s\n", what, std::strerror(errno ? errno : EIO));
    return true;
}

int usageError(const std::string& why) {
    std::fprintf(stderr, "qvplay: %s\n%s", why.c_str(), kUsage);
    return kBadUsage;
}

bool parseTick(const char* text, int* tick) {
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || v < 0 || v > 0x7FFFFFFF) return false;
    *tick = static_cast<int>(v);
    return true;
}

// Returns kOk and fills options, or the exit code after printing why.
int parseOptions(int argc, char** argv, Options* o) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        if (arg == "-h" || arg == "--help") {
            std::fputs(kUsage, stdout);
            std::exit(kOk);
        } else if (arg == "--from") {
            const char* v = value();
            if (!v || !parseTick(v, &o->from)) return usageError("--from needs a tick of 0 or more");
        } else if (arg == "--out") {
            const char* v = value();
            if (!v) return usageError("--out needs a sink");
            o->out = v;
        } else if (arg == "--dump") {
            o->dump = true;
        } else if (arg == "--events") {
            o->events = true;
        } else if (arg == "--export") {
            const char* v = value();
            if (!v) return usageError("--export needs a file name");
            o->exportPath = v;
        } else if (!arg.empty() && arg[0] == '-') {
            return usageError("unknown option " + arg);
        } else if (o->file.empty()) {
            o->file = arg;
        } else {
            return usageError("one phrase file at a time");
        }
    }
    if (o->file.empty()) return usageError("no phrase file given");
    if (o->exportPath && (o->events || o->dump || o->out)) return usageError("--export goes alone");
    if (o->events && (o->dump || o->out)) return usageError("--events neither plays nor dumps");
    return kOk;
}

std::string hex(const uint8_t* data, std::size_t length) {
    std::string s;
    char buf[4];
    for (std::size_t i = 0; i < length; ++i) {
        std::snprintf(buf, sizeof buf, "%s%02X", i ? " " : "", data[i]);
        s += buf;
    }
    return s;
}

std::string hexShort(uint32_t packed) {
    uint8_t b[3];
    const std::size_t n = ShortMsgBytes(packed, b);
    return hex(b, n);
}

int printEvents(const TPhrase& phrase, int from) {
    TPlayEventTrack events;
    const TCCStartValues startValues = buildPlayEvents(phrase, from, events);
    for (const TSetupStep& step : setupBlock(phrase, startValues)) {
        switch (step.kind) {
        case TSetupStep::Long: std::printf("setup %s\n", hex(step.bytes.data(), step.bytes.size()).c_str()); break;
        case TSetupStep::Short: std::printf("setup %s\n", hexShort(step.packed).c_str()); break;
        case TSetupStep::Pause: std::printf("pause %d\n", step.pauseMs); break;
        }
    }
    const uint8_t channel = playChannel(phrase);
    for (const TPlayEvent& e : events) {
        if (const auto msg = playEventMessage(e, channel)) std::printf("%d %s\n", e.tick, hexShort(*msg).c_str());
        if (std::ferror(stdout)) break;
    }
    std::printf("end %s\n", hexShort(PackShortMsg(0xB0, 123, 0)).c_str());
    return outputFailed("the events") ? kFailed : kOk;
}

bool synthesizerChoice(const std::string& choice) {
    return choice.empty() || choice == "synth" || choice.rfind("wav:", 0) == 0;
}

int play(const TPhrase& phrase, const Options& o) {
    const std::string choice = o.out ? *o.out : MidiSinkChoiceFromEnvironment();
    std::string why;
    std::unique_ptr<TMidiSink> sink = CreateMidiSink(choice, &why);
    if (!sink) {
        std::fprintf(stderr, "qvplay: %s\n", why.c_str());
        return kFailed;
    }

    TMidiOut* port = nullptr;  // the dump listener reads the clock of the port that owns it
    std::mutex printMutex;
    std::atomic<bool> dumpFailed{false};
    std::string dumpError;  // guarded by printMutex
    if (o.dump) {
        sink = std::make_unique<TTapSink>(std::move(sink), [&](const uint8_t* data, std::size_t length) {
            const int tick = port ? port->GetTick() : o.from;
            const auto start = port ? port->TickCountStart() : std::nullopt;
            std::string ms = "-";
            if (start) {
                char buf[32];
                const double elapsed =
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - *start).count();
                std::snprintf(buf, sizeof buf, "%.3f", elapsed);
                ms = buf;
            }
            std::lock_guard<std::mutex> lock(printMutex);
            if (dumpFailed) return;
            std::printf("%d %s %s\n", tick, ms.c_str(), hex(data, length).c_str());
            if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
                dumpError = std::strerror(errno ? errno : EIO);
                dumpFailed = true;
            }
        });
    }

    TMidiOut midiOut(std::move(sink));
    if (!midiOut.IsOpen()) {
        std::fprintf(stderr, "qvplay: no sound through %s: %s\n", midiOut.SinkName().c_str(), midiOut.OpenError().c_str());
        return kFailed;
    }
    port = &midiOut;

    struct sigaction sa {};
    sa.sa_handler = onStopSignal;
    for (const int sig : {SIGINT, SIGTERM, SIGHUP}) sigaction(sig, &sa, nullptr);

    int code = kOk;
    std::string failure;  // the one thing said about a failed output
    {
        TTrdPlayPhrase player(midiOut, phrase, o.from);
        while (!player.stopped()) {
            if (gStopSignal || dumpFailed || !midiOut.OutputFailure().empty()) {
                player.Stop();
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        if (const auto error = player.error()) failure = error->Message();
    }
    // Let the synthesizer's last notes ring out before the port closes.
    const bool lost = dumpFailed || !midiOut.OutputFailure().empty();
    if (!gStopSignal && !lost && failure.empty() && synthesizerChoice(choice))
        std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    midiOut.Close();
    port = nullptr;

    // A lost output is the cause of anything else that went wrong: it alone is said.
    if (!midiOut.OutputFailure().empty()) {
        failure = midiOut.OutputFailure();
    } else if (dumpFailed) {
        std::lock_guard<std::mutex> lock(printMutex);
        failure = "cannot write the messages to standard output: " + dumpError;
    }
    if (!failure.empty()) {
        std::fprintf(stderr, "qvplay: %s\n", failure.c_str());
        code = kFailed;
    } else if (gStopSignal) {
        code = 128 + gStopSignal;
    }
    return code;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (const int code = parseOptions(argc, argv, &o); code != kOk) return code;

    // Notices (a tone file that cannot be read, a port that cannot open) go to stderr.
    SetNoticeHandler([](const std::string& text, const std::string& caption) {
        std::fprintf(stderr, "qvplay: %s: %s\n", caption.c_str(), text.c_str());
    });

    const TSynthes tones(TSynthes::DefaultFolder());
    TSong song;  // eight measures of 4/4: where a sequence phrase's positions count from
    TPhrase phrase(&song, TPhrase::TypePhrase);
    const TPhraseFileResult read = ReadPhraseFile(o.file, phrase, &tones);
    if (read.status != TPhraseFileStatus::Read) {
        const std::string text = read.notice ? read.notice->text : std::string("cannot read the file");
        std::fprintf(stderr, "qvplay: %s: %s\n", o.file.c_str(), text.c_str());
        return kFailed;
    }

    if (o.exportPath) {
        if (const auto notice = WritePhraseFile(*o.exportPath, phrase)) {
            std::fprintf(stderr, "qvplay: %s\n", notice->text.c_str());
            return kFailed;
        }
        return kOk;
    }
    try {
        return o.events ? printEvents(phrase, o.from) : play(phrase, o);
    } catch (const TQvErr& e) {
        std::fprintf(stderr, "qvplay: %s\n", e.Message().c_str());
        return kFailed;
    }
}
