#include "playlist.h"

#include <signal.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/Tmidisink.h"
#include "play/Tmidiout.h"
#include "play/Tplayeventtrack.h"
#include "play/Tsongevents.h"
#include "play/Ttrdplayphrase.h"

namespace {

volatile sig_atomic_t gInterrupted = 0;
void onInterrupt(int) { gInterrupted = 1; }

bool synthesizerChoice(const std::string& choice) {
    return choice.empty() || choice == "synth" || choice.rfind("wav:", 0) == 0;
}

}  // namespace

int PlayList(const std::function<TPlayList()>& build, int startTick, const std::optional<std::string>& out, bool dump) {
    const std::string choice = out ? *out : MidiSinkChoiceFromEnvironment();
    std::string why;
    std::unique_ptr<TMidiSink> sink = CreateMidiSink(choice, &why);
    if (!sink) {
        std::fprintf(stderr, "qvplay: %s\n", why.c_str());
        return 1;
    }

    TMidiOut* port = nullptr;  // the dump listener reads the clock of the port that owns it
    std::mutex printMutex;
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
            std::printf("%d %s %s\n", tick, ms.c_str(), hexBytes(data, length).c_str());
            std::fflush(stdout);
        });
    }

    TMidiOut midiOut(std::move(sink));
    if (!midiOut.IsOpen()) {
        std::fprintf(stderr, "qvplay: no sound through %s: %s\n", midiOut.SinkName().c_str(), midiOut.OpenError().c_str());
        return 1;
    }
    port = &midiOut;

    struct sigaction sa {};
    sa.sa_handler = onInterrupt;
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);

    int code = 0;
    {
        TTrdPlayPhrase player(midiOut, build, startTick);
        while (!player.stopped()) {
            if (gInterrupted) {
                player.Stop();
                code = 130;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        if (const auto error = player.error()) {
            std::fprintf(stderr, "qvplay: %s\n", error->Message().c_str());
            code = 1;
        }
    }
    // Let the synthesizer's last notes ring out before the port closes.
    if (code == 0 && synthesizerChoice(choice)) std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    port = nullptr;
    return code;
}
