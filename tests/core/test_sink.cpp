/*
 * Tests the MIDI sinks that playback writes to: a factory turns a choice string, or the
 * environment variable, into a sink with a readable name; a recorder keeps timed messages sent
 * from several threads; a tap reports each message its inner sink takes; and the ALSA and synth
 * sinks either fail with a reason when there is no device or render a note into a WAV file. The
 * tests also check that a sink that is not open drops short messages and answers long ones with
 * NotOpen.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <thread>

#include "NoticeRecorder.h"
#include "TsanOpenMp.h"
#include "WavPitch.h"
#include "platform/Tmidisinkalsa.h"
#include "platform/Tmidisinkrecorder.h"
#include "platform/Tmidisinksynth.h"
#include "play/Tmidiout.h"

using namespace std::chrono_literals;

namespace {
// A successful stat means the device node exists, and the device tests then skip because Open
// could succeed there.
bool exists(const char* path) {
    struct stat st;
    return ::stat(path, &st) == 0;
}
// Framed by F0 and F7, so sinks take it as SysEx; the synth sink refuses a long message that does
// not start with F0.
const std::vector<uint8_t> kGmOn = {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7};
}  // namespace

TEST(MidiSinkFactory, ChoicesNameTheirSinks) {
    struct Case { const char* choice; const char* name; };
    const Case cases[] = {
        {"", "FluidSynth"},
        {"synth", "FluidSynth"},
        {"wav:/tmp/x.wav", "FluidSynth WAV render /tmp/x.wav"},
        {"alsa", "ALSA sequencer"},
        {"alsa:128:0", "ALSA sequencer 128:0"},
        {"none", "none"},
    };
    // An empty choice names the same sink as "synth", and no valid choice leaves an error text.
    for (const Case& c : cases) {
        std::string error;
        auto sink = CreateMidiSink(c.choice, &error);
        ASSERT_NE(sink, nullptr) << c.choice;
        EXPECT_EQ(sink->Name(), c.name);
        EXPECT_TRUE(error.empty());
    }
    // Matching is case-sensitive ("Synth"), a "wav:" or "alsa:" prefix needs a path or a port, and
    // every refusal gives the same list of accepted forms.
    for (const char* bad : {"wav:", "alsa:", "Synth", "file:/tmp/x.wav"}) {
        std::string error;
        EXPECT_EQ(CreateMidiSink(bad, &error), nullptr) << bad;
        EXPECT_EQ(error, std::string("unknown MIDI output \"") + bad +
                             "\" (use synth, wav:PATH, alsa, alsa:CLIENT:PORT or none)");
    }
}

TEST(MidiSinkFactory, EnvironmentChoosesTheSinkAndDefaultsToTheSynth) {
    // The variable is saved here and restored at the end, so later tests see the environment
    // unchanged.
    const char* old = std::getenv("QUINTAVARD_MIDI_OUT");
    const std::string saved = old ? old : "";
    unsetenv("QUINTAVARD_MIDI_OUT");
    EXPECT_EQ(MidiSinkChoiceFromEnvironment(), "synth");
    setenv("QUINTAVARD_MIDI_OUT", "alsa:20:0", 1);
    EXPECT_EQ(MidiSinkChoiceFromEnvironment(), "alsa:20:0");
    if (old) setenv("QUINTAVARD_MIDI_OUT", saved.c_str(), 1); else unsetenv("QUINTAVARD_MIDI_OUT");
}

TEST(RecorderSink, KeepsEveryMessageWithMonotonicTimesFromSeveralThreads) {
    TRecorderSink rec;
    // Sent before Open, so it is not kept: this is why the total below is 1001 and not 1002.
    rec.ShortMsg(PackShortMsg(0x90, 60, 1));  // not open yet: dropped
    ASSERT_TRUE(rec.Open());
    auto send = [&](uint8_t channel) {
        for (int i = 0; i < 500; ++i) rec.ShortMsg(PackShortMsg(static_cast<uint8_t>(0x90 | channel), 60, 1));
    };
    // WaitForCount blocks until 1000 messages are kept or ten seconds pass, while the two threads
    // still run.
    std::thread a(send, 0), b(send, 1);
    EXPECT_TRUE(rec.WaitForCount(1000, 10s));
    a.join();
    b.join();
    EXPECT_EQ(rec.LongMsg(kGmOn.data(), kGmOn.size(), 1s), TMidiSink::LongResult::Sent);
    const auto msgs = rec.Messages();
    ASSERT_EQ(msgs.size(), 1001u);
    int perChannel[2] = {0, 0};
    // The two threads interleave, but the recorded times never go backwards; the channel is read
    // from the low bit of the status byte.
    for (std::size_t i = 0; i < 1000; ++i) {
        ++perChannel[msgs[i].bytes[0] & 1];
        if (i > 0) EXPECT_LE(msgs[i - 1].time, msgs[i].time);
    }
    EXPECT_EQ(perChannel[0], 500);
    EXPECT_EQ(perChannel[1], 500);
    EXPECT_EQ(msgs.back().bytes, kGmOn);
    rec.Close();
    EXPECT_EQ(rec.LongMsg(kGmOn.data(), kGmOn.size(), 1s), TMidiSink::LongResult::NotOpen);
    // Once the sink is closed the count stays at 1001, so waiting for one more times out after 1
    // ms.
    EXPECT_FALSE(rec.WaitForCount(1002, 1ms));
}

TEST(TapSink, TellsTheListenerWhatWentOut) {
    auto inner = std::make_unique<TRecorderSink>();
    TRecorderSink& rec = *inner;
    std::vector<std::vector<uint8_t>> heard;
    TTapSink tap(std::move(inner), [&](const uint8_t* d, std::size_t n) { heard.emplace_back(d, d + n); });
    tap.ShortMsg(PackShortMsg(0xB0, 7, 100));  // inner closed: nothing goes, nothing is heard
    EXPECT_TRUE(heard.empty());
    ASSERT_TRUE(tap.Open());
    EXPECT_EQ(tap.Name(), "recorder");
    tap.ShortMsg(PackShortMsg(0xC0, 5, 99));
    EXPECT_EQ(tap.LongMsg(kGmOn.data(), kGmOn.size(), 1s), TMidiSink::LongResult::Sent);
    // The two-byte program change is heard as two bytes, not as the three of a packed message.
    EXPECT_EQ(heard, (std::vector<std::vector<uint8_t>>{{0xC0, 5}, kGmOn}));
    // The inner sink holds only the two messages sent after Open.
    EXPECT_EQ(rec.Count(), 2u);
}

TEST(AlsaSink, FailsCleanlyWithoutASequencerDevice) {
    if (exists("/dev/snd/seq")) GTEST_SKIP() << "this machine has an ALSA sequencer";
    TAlsaSink sink;
    EXPECT_FALSE(sink.Open());
    EXPECT_FALSE(sink.IsOpen());
    EXPECT_EQ(sink.LastError().rfind("cannot open the ALSA sequencer: ", 0), 0u) << sink.LastError();
    sink.ShortMsg(PackShortMsg(0x90, 60, 100));
    EXPECT_EQ(sink.LongMsg(kGmOn.data(), kGmOn.size(), 1s), TMidiSink::LongResult::NotOpen);

    NoticeRecorder notices;
    // Opening an ALSA port through TMidiOut fails with exactly one user notice, a Japanese message
    // and caption.
    TMidiOut out(std::string("alsa:128:0"));
    EXPECT_FALSE(out.IsOpen());
    ASSERT_EQ(notices.notices.size(), 1u);
    EXPECT_EQ(notices.notices[0].first, "MIDI出力ポートを開けません");
    EXPECT_EQ(notices.notices[0].second, "エラー");
}

TEST(SynthSink, WithoutASoundDeviceFailsCleanlyAndSaysWhy) {
    if (exists("/dev/snd")) GTEST_SKIP() << "this machine has a sound device";
    TSynthSink sink;
    EXPECT_FALSE(sink.Open());
    EXPECT_FALSE(sink.IsOpen());
    EXPECT_EQ(sink.LastError().rfind("no audio output device", 0), 0u) << sink.LastError();
    sink.ShortMsg(PackShortMsg(0x90, 60, 100));
    EXPECT_EQ(sink.LongMsg(kGmOn.data(), kGmOn.size(), 1s), TMidiSink::LongResult::NotOpen);
}

TEST(SynthSink, RendersANoteIntoAWavFileAtItsPitch) {
    // The process id in the name keeps parallel test runs from sharing a file.
    const std::string path = testing::TempDir() + "sink_a4_" + std::to_string(::getpid()) + ".wav";
    {
        // The sink exists only inside this block, so the WAV file is read after the sink is gone.
        TSynthSink sink(path);
        ASSERT_TRUE(sink.Open()) << sink.LastError();
        EXPECT_EQ(sink.LongMsg(kGmOn.data(), kGmOn.size(), 1s), TMidiSink::LongResult::Sent);
        const uint8_t notSysex[] = {0x7E, 0x01};
        EXPECT_EQ(sink.LongMsg(notSysex, sizeof notSysex, 1s), TMidiSink::LongResult::Failed);
        sink.ShortMsg(PackShortMsg(0xC0, 73));  // flute: a strong fundamental
        sink.ShortMsg(PackShortMsg(0x90, 69, 110));
        // The note is held for 600 ms and its release gets 100 ms more, so a pitch can be
        // measured.
        std::this_thread::sleep_for(600ms);
        sink.ShortMsg(PackShortMsg(0x90, 69, 0));
        std::this_thread::sleep_for(100ms);
    }
    WavAudio audio;
    ASSERT_TRUE(ReadWav(path, &audio));
    EXPECT_EQ(audio.sampleRate, 44100);
    const auto notes = HeardNotes(audio);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].note, 69);
    // Note 69 is A4, 440 Hz; the measured pitch may be off by 4 Hz.
    EXPECT_NEAR(notes[0].hz, 440.0, 4.0);
    std::remove(path.c_str());
}
