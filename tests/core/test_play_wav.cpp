#include <gtest/gtest.h>

#include <unistd.h>

#include <thread>

#include "TestPhraseOwner.h"
#include "TsanOpenMp.h"
#include "WavPitch.h"
#include "model/Tphrase.h"
#include "platform/Tmidisinksynth.h"
#include "play/Tmidiout.h"
#include "play/Ttrdplayphrase.h"

using namespace std::chrono_literals;

// Test play end to end: a scale-tone phrase in C major rendered by the synthesizer into a WAV
// file, and the fundamentals heard in it, in order.
TEST(PlayThroughWavRender, ScaleTonePhraseInCMajorSoundsItsDegrees) {
    TestPhraseOwner owner;
    TPhrase phrase(&owner, TPhrase::TypePhrase);
    phrase.SetMode(TPhrase::ModeScaleTone);
    phrase.SetOctave(4);
    phrase.SetTempo(150);
    phrase.SetProgramNumber(73);  // flute: its fundamental is the strongest partial
    phrase.SetVolume(110);
    for (int degree = 0; degree < 5; ++degree) {
        phrase.GetNoteTrack().Add(TNote(48 * degree, static_cast<int8_t>(degree), 40, 110, false));
    }

    const std::string path = testing::TempDir() + "play_c_major_" + std::to_string(::getpid()) + ".wav";
    {
        TMidiOut out(std::make_unique<TSynthSink>(path));
        ASSERT_TRUE(out.IsOpen()) << out.OpenError();
        TTrdPlayPhrase play(out, phrase, 0);
        const auto until = std::chrono::steady_clock::now() + 20s;
        while (!play.stopped() && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(10ms);
        ASSERT_TRUE(play.stopped());
        EXPECT_FALSE(play.error().has_value());
        std::this_thread::sleep_for(150ms);  // the last note's release
    }

    WavAudio audio;
    ASSERT_TRUE(ReadWav(path, &audio));
    const auto heard = HeardNotes(audio);
    const int expectedNotes[] = {60, 62, 64, 65, 67};
    ASSERT_EQ(heard.size(), 5u);
    for (std::size_t i = 0; i < heard.size(); ++i) {
        const double hz = 440.0 * std::pow(2.0, (expectedNotes[i] - 69) / 12.0);
        EXPECT_EQ(heard[i].note, expectedNotes[i]) << i;
        EXPECT_NEAR(heard[i].hz, hz, hz * 0.01) << i;  // a sixth of a semitone
    }
    std::remove(path.c_str());
}
