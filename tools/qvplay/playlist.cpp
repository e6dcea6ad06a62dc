#include "playlist.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/Tmidisink.h"
#include "play/Tmidiout.h"
#include "play/Tplayeventtrack.h"
#include "play/Tsongevents.h"
#include "play/Ttrdplayphrase.h"
#include "stop.h"

namespace {

// The synthesizer on the audio output; its WAV render renders what rings on closing instead.
bool liveSynthesizerChoice(const std::string& choice) { return choice.empty() || choice == "synth"; }

}  // namespace

int PlayList(const TTrdPlayPhrase::TBuild& build, int startTick, const std::optional<std::string>& out, bool dump) {
    if (StopSignal()) return StopExitCode();
    const std::string choice = out ? *out : MidiSinkChoiceFromEnvironment();
    std::string why;
    std::unique_ptr<TMidiSink> sink = CreateMidiSink(choice, &why);
    if (!sink) {
        std::fprintf(stderr, "qvplay: %s\n", why.c_str());
        return 1;
    }

    TMidiOut* port = nullptr;  // the dump listener reads the clock of the port that owns it
    std::mutex printMutex;
    std::atomic<bool> dumpFailed{false};
    std::string dumpError;  // guarded by printMutex
    if (dump) {
        sink = std::make_unique<TTapSink>(std::move(sink), [&](const uint8_t* data, std::size_t length) {
            const int tick = port ? port->GetTick() : startTick;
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
            std::printf("%d %s %s\n", tick, ms.c_str(), hexBytes(data, length).c_str());
            if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
                dumpError = std::strerror(errno ? errno : EIO);
                dumpFailed = true;
            }
        });
    }

    TMidiOut midiOut(std::move(sink));
    if (!midiOut.IsOpen()) {
        std::fprintf(stderr, "qvplay: no sound through %s: %s\n", midiOut.SinkName().c_str(), midiOut.OpenError().c_str());
        return 1;
    }
    port = &midiOut;

    int code = 0;
    std::string failure;  // the one thing said about a failed output
    {
        TTrdPlayPhrase player(midiOut, build, startTick);
        // A stop signal wakes this loop at once: the play thread stops before its next message.
        while (!player.stopped()) {
            if (StopSignal() || dumpFailed || !midiOut.OutputFailure().empty()) {
                player.Stop();
                break;
            }
            WaitForStop(std::chrono::milliseconds(50));
        }
        if (const auto error = player.error()) failure = error->Message();
    }
    // Let the synthesizer's last notes ring out before the port closes.
    const bool lost = dumpFailed || !midiOut.OutputFailure().empty();
    if (!StopSignal() && !lost && failure.empty() && liveSynthesizerChoice(choice))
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
        code = 1;
    } else if (StopSignal()) {
        code = StopExitCode();
    }
    return code;
}
