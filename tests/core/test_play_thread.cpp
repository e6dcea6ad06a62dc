/*
 * Tests TTrdPlayPhrase, which plays a phrase on its own thread into a TMidiOut whose TRecorderSink
 * keeps each message with the time it was sent. The fixture builds a chromatic phrase at tempo
 * 280. Its helpers rebuild what play should send, using buildPlayEvents, setupBlock and
 * playEventMessage, so the recorded messages can be checked in order: the set-up block, then each
 * event no earlier than its tick's due time on the out's tick clock, then an all notes off. Other
 * tests stop play during the set-up block, the build and a long release, and check that errors
 * raised before the clock starts are kept.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "NoticeRecorder.h"
#include "TestPhraseOwner.h"
#include "model/Tphrase.h"
#include "platform/Tmidisinkrecorder.h"
#include "play/Tmidiout.h"
#include "play/Tplayeventtrack.h"
#include "play/Ttrdplayphrase.h"

using namespace std::chrono_literals;
using Bytes = std::vector<uint8_t>;

namespace {

// ShortMsgBytes fills up to three bytes and returns how many it used, so two-byte messages give a
// two-element vector.
Bytes bytesOf(uint32_t packed) {
    uint8_t b[3];
    const std::size_t n = ShortMsgBytes(packed, b);
    return Bytes(b, b + n);
}

// Controller 123 on channel 0.
const Bytes kAllNotesOff = {0xB0, 123, 0};

// Polls every 5 ms and returns false after the limit, so a play that never stops fails the test
// instead of hanging it.
bool waitUntilStopped(const TTrdPlayPhrase& play, std::chrono::milliseconds limit = 20s) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!play.stopped()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

struct ThreadFixture : testing::Test {
    TestPhraseOwner owner;
    TPhrase phrase{&owner, TPhrase::TypePhrase};
    // Points into the sink that out owns after the move, so it is valid only while out lives.
    TRecorderSink* rec = nullptr;
    std::unique_ptr<TMidiOut> out;

    ThreadFixture() {
        phrase.SetMode(TPhrase::ModeChromatic);
        phrase.SetOctave(4);
        phrase.SetTempo(280);
        auto recorder = std::make_unique<TRecorderSink>();
        // The pointer is taken before ownership passes into the TMidiOut.
        rec = recorder.get();
        out = std::make_unique<TMidiOut>(std::move(recorder));
    }
    void note(int position, int row, int length) {
        phrase.GetNoteTrack().Add(TNote(position, static_cast<int8_t>(row), length, 100, false));
    }
    // Messages in the set-up block when playing from startTick.
    std::size_t setupCount(int startTick = 0) const {
        TPlayEventTrack events;
        std::size_t n = 0;
        for (const TSetupStep& s : setupBlock(phrase, buildPlayEvents(phrase, startTick, events))) {
            // Pauses send nothing, so only the message steps count toward what the recorder holds.
            n += s.kind != TSetupStep::Pause;
        }
        return n;
    }
    std::size_t count(const Bytes& bytes) const {
        std::size_t n = 0;
        // Each match adds 1 through the bool-to-integer conversion.
        for (const TRecordedMsg& m : rec->Messages()) n += m.bytes == bytes;
        return n;
    }
};

}  // namespace

TEST_F(ThreadFixture, SendsEveryEventInOrderNeverBeforeItsTickThenAllNotesOff) {
    // Eight 12-tick notes on rows 0, 1 and 2 in turn, plus a row-7 note held over all 96 ticks.
    for (int i = 0; i < 8; ++i) note(12 * i, i % 3, 12);
    note(0, 7, 96);
    phrase.GetCCTrack(0).Add(TCCMoment(1, 0, 0, false, 48, 127, 1));
    phrase.GetCCTrack(4).Add(TCCMoment(1, 24, -8192, false, 24, 8191, 2));
    phrase.GetCCTrack(5).Add(TCCMoment(0, 100, 5, false, 12, 0, 1));  // sends nothing, but play lasts until it

    // The start at tick 30 drops earlier events and moves their state into the set-up block, which
    // setupCount(startTick) accounts for.
    for (int startTick : {0, 30}) {
        rec->Clear();
        TPlayEventTrack events;
        buildPlayEvents(phrase, startTick, events);
        std::vector<std::pair<int, Bytes>> expected;  // tick, bytes
        for (const TPlayEvent& e : events) {
            // Events that give no message are left out of expected, but they still count in
            // eventsSent.
            if (const auto msg = playEventMessage(e, 0)) expected.emplace_back(e.tick, bytesOf(*msg));
        }
        {
            TTrdPlayPhrase play(*out, phrase, startTick);
            EXPECT_EQ(play.lastTick(), startTick);
            ASSERT_TRUE(waitUntilStopped(play));
            while (!play.finished()) std::this_thread::sleep_for(1ms);
            EXPECT_FALSE(play.error().has_value());
            EXPECT_EQ(play.stats().eventsSent, static_cast<long>(events.size()));
            // The silent CC moment at tick 100 keeps play running until that tick.
            EXPECT_GE(play.lastTick(), 100);
        }
        EXPECT_FALSE(out->TickCountRunning());
        EXPECT_GE(out->GetTick(), 100);

        const auto msgs = rec->Messages();
        const std::size_t setup = setupCount(startTick);
        // The set-up messages, one message per event that has one, and the final all notes off.
        ASSERT_EQ(msgs.size(), setup + expected.size() + 1) << "start " << startTick;
        const auto clockStart = *out->TickCountStart();
        for (std::size_t i = 0; i < expected.size(); ++i) {
            const TRecordedMsg& m = msgs[setup + i];
            EXPECT_EQ(m.bytes, expected[i].second) << "event " << i;
            // The exact time at which tempo 280 reaches the tick (4.46 ms a tick).
            const int64_t ticks = expected[i].first - startTick;
            // Rounds the due time up to whole nanoseconds, counted from the start tick. From tick
            // 0, tick 30 is due at 30 × 60e9 / 13440 ≈ 133928571.4 ns, so 133928572 ns after
            // clockStart.
            const auto due = clockStart + std::chrono::nanoseconds((ticks * 60'000'000'000LL + 280 * 48 - 1) / (280 * 48));
            EXPECT_GE(m.time, due) << "event " << i << " at tick " << expected[i].first;
        }
        EXPECT_EQ(msgs.back().bytes, kAllNotesOff);
    }
}

TEST_F(ThreadFixture, PhraseWithoutEventsEndsRightAfterTheSetupBlock) {
    TTrdPlayPhrase play(*out, phrase, 0);
    ASSERT_TRUE(waitUntilStopped(play));
    const auto msgs = rec->Messages();
    // Nothing but the set-up block and the closing all notes off, the first of these being the
    // long System On message.
    ASSERT_EQ(msgs.size(), setupCount() + 1);
    EXPECT_EQ(msgs.front().bytes, (Bytes{0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7}));
    EXPECT_EQ(msgs.back().bytes, kAllNotesOff);
    // 460 ms is the sum of the set-up pauses seen in qvplay's listing: 300 + 10 + 15 × 10.
    EXPECT_GE(msgs.back().time - msgs.front().time, 460ms);
    // -1 means the clock never reached any tick.
    EXPECT_EQ(play.lastTick(), -1);
}

// Stop ends the set-up block between two messages, waking from its pause: after the all notes off
// nothing else is sent, and the clock never starts.
TEST_F(ThreadFixture, StopDuringTheSetupBlockSendsNothingAfterTheAllNotesOff) {
    // A hand-made play list: System On, then 200 programs, each followed by a 10 ms pause.
    TPlayList list;
    list.setup.push_back({TSetupStep::Long, kSystemOn, 0, 0});
    for (int i = 0; i < 200; ++i) {
        list.setup.push_back({TSetupStep::Short, {}, PackShortMsg(0xC0, static_cast<uint8_t>(i % 128)), 0});
        list.setup.push_back({TSetupStep::Pause, {}, 0, 10});  // two seconds in all
    }
    list.events.push_back({0, PackShortMsg(0x90, 60, 100)});
    list.endChannels = {0};
    {
        // This constructor takes a callable that builds the play list instead of a phrase.
        TTrdPlayPhrase play(*out, [&list] { return list; }, 0);
        ASSERT_TRUE(rec->WaitForCount(3, 10s));  // System On and two programs
        play.Stop();
        EXPECT_TRUE(play.stopped());
    }
    const auto msgs = rec->Messages();
    const auto stop = std::find_if(msgs.begin(), msgs.end(), [](const TRecordedMsg& m) { return m.bytes == kAllNotesOff; });
    ASSERT_NE(stop, msgs.end());
    // The stop's all notes off must be the last recorded message.
    EXPECT_EQ(msgs.end() - stop, 1) << "nothing after the stop's all notes off";
    // The full block would have sent 201 messages.
    EXPECT_LT(msgs.size(), 100u) << "the set-up block was cut short";
    EXPECT_EQ(count({0x90, 60, 100}), 0u);
    EXPECT_FALSE(out->TickCountRunning());
    EXPECT_EQ(out->TickCountStart(), std::nullopt);
}

// A build handed the stop flag gives up once it is set: nothing of its play list is sent, only
// the stop's all notes off on channel 0, and play ends without an error.
TEST_F(ThreadFixture, StopDuringTheBuildTellsTheBuildToGiveUp) {
    std::atomic<bool> sawStop{false};
    std::atomic<bool> building{false};
    {
        TTrdPlayPhrase play(
            *out,
            TTrdPlayPhrase::TBuild([&](const std::atomic<bool>& stop) {
                building = true;
                // Sleeps up to about 10 s, ending early once the stop flag is set.
                for (int i = 0; i < 2000 && !stop.load(); ++i) std::this_thread::sleep_for(5ms);
                sawStop = stop.load();
                return phrasePlayList(phrase, 0);  // dropped
            }),
            0);
        while (!building) std::this_thread::sleep_for(1ms);
        play.Stop();
    }
    EXPECT_TRUE(sawStop);
    ASSERT_EQ(rec->Count(), 1u);
    EXPECT_EQ(rec->Messages().front().bytes, kAllNotesOff);
    EXPECT_FALSE(out->TickCountRunning());
}

TEST_F(ThreadFixture, StopDuringTheReleaseLoopWakesTheSleepingThread) {
    // At tempo 30 a tick lasts 60000 / (30 × 48) ≈ 41.7 ms, so 3072 ticks take about 128 s.
    phrase.SetTempo(30);
    phrase.SetMeasureCnt(20, false);
    note(0, 0, 192 * 16);  // its release lies two minutes away
    auto play = std::make_unique<TTrdPlayPhrase>(*out, phrase, 0);
    // The set-up block and the note-on, after which the thread sleeps until the release.
    ASSERT_TRUE(rec->WaitForCount(setupCount() + 1, 10s));
    EXPECT_EQ(rec->Messages().back().bytes, (Bytes{0x90, 60, 100}));
    std::this_thread::sleep_for(20ms);
    EXPECT_FALSE(play->stopped());
    const auto stopAt = std::chrono::steady_clock::now();
    play->Stop();
    play.reset();
    // Ending within 2 s shows that Stop woke the sleep rather than waiting out the note.
    EXPECT_LT(std::chrono::steady_clock::now() - stopAt, 2s);
    EXPECT_EQ(count(kAllNotesOff), 2u);
    // The held note is never released by its own note-off.
    EXPECT_EQ(count({0x80, 60, 0}), 0u);
    EXPECT_FALSE(out->TickCountRunning());
}

TEST_F(ThreadFixture, ErrorBeforeTheClockStartsEndsPlayAndIsKept) {
    note(0, 0, 48);
    {
        NoticeRecorder notices;  // the port that cannot open says so once
        // A null sink gives an output that cannot open, and it posts exactly one notice.
        TMidiOut closed(std::unique_ptr<TMidiSink>{});
        EXPECT_EQ(notices.notices.size(), 1u);
        TTrdPlayPhrase play(closed, phrase, 0);
        ASSERT_TRUE(waitUntilStopped(play));
        const auto error = play.error();
        ASSERT_TRUE(error.has_value());
        // The first set-up step is the long System On message, so the failure comes from LongMsg
        // before the clock starts.
        EXPECT_EQ(error->Kind(), 3);
        EXPECT_EQ(error->Location(), "TMidiOut::LongMsg");
        EXPECT_EQ(error->Message(), "ヘッダ作成に失敗しました");
        EXPECT_FALSE(closed.TickCountRunning());
        EXPECT_EQ(closed.TickCountStart(), std::nullopt);
    }
    phrase.SetMode(TPhrase::ModeScaleTone);
    // Scale ID 12 fails inside the build, so the error is kept and nothing reaches the recorder.
    phrase.GetScaleScene().setID(12);
    TTrdPlayPhrase play(*out, phrase, 0);
    ASSERT_TRUE(waitUntilStopped(play));
    ASSERT_TRUE(play.error().has_value());
    EXPECT_EQ(play.error()->Location(), "TScalePallet::getScale");
    EXPECT_EQ(rec->Count(), 0u);
}
