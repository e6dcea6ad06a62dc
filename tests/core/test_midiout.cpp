/*
 * Checks TMidiOut's tick clock and its port handling. Clock tests pass FakeTime's hand-advanced
 * clock as the time source, so tick and time arithmetic can be checked to the nanosecond, with
 * TRecorderSink as a silent sink. Port tests use TRecorderSink to compare the bytes sent, or
 * ScriptedSink to choose whether the port opens and how a long message ends. NoticeRecorder
 * catches the notices shown on failure. longMsgError turns a LongMsg exception into its message
 * text.
 */
#include <gtest/gtest.h>

#include <thread>

#include "NoticeRecorder.h"
#include "model/Tqverr.h"
#include "platform/Tmidisinkrecorder.h"
#include "play/Tmidiout.h"
#include "play/Tplayeventtrack.h"

using namespace std::chrono_literals;
using Clock = TMidiOut::Clock;

namespace {

// A hand-turned monotonic clock for the tick arithmetic.
struct FakeTime {
    Clock::time_point now = Clock::time_point(1000h);
    TMidiOut::TimeSource source() {
        // The lambda captures `this`, so the FakeTime must outlive every TMidiOut using this
        // source.
        return [this] { return now; };
    }
};

// A sink whose opening and system-exclusive answers a test chooses; counts what reaches it.
class ScriptedSink : public TMidiSink {
public:
    ScriptedSink(bool opens, LongResult longAnswer) : opens_(opens), longAnswer_(longAnswer) {}
    bool Open() override {
        // The error text set here is what TMidiOut reports through OpenError.
        if (!opens_) lastError_ = "scripted failure";
        open_ = opens_;
        return opens_;
    }
    void Close() override { open_ = false; }
    bool IsOpen() const override { return open_; }
    // The counter is shared so the test can keep reading it after the sink itself has been moved
    // into TMidiOut.
    void ShortMsg(uint32_t) override { ++*shortCount; }
    LongResult LongMsg(const uint8_t*, std::size_t, std::chrono::milliseconds timeout) override {
        // Recording the timeout lets tests check that TMidiOut passes kLongMsgTimeout.
        lastTimeout = timeout;
        return longAnswer_;
    }
    std::string Name() const override { return "scripted"; }

    std::shared_ptr<int> shortCount = std::make_shared<int>(0);
    std::chrono::milliseconds lastTimeout{0};

private:
    bool opens_;
    bool open_ = false;
    LongResult longAnswer_;
};

// Returns "" when LongMsg does not throw. A TQvErr must be kind 3 raised at "TMidiOut::LongMsg";
// other exception types pass through.
std::string longMsgError(TMidiOut& out, const std::vector<uint8_t>& msg) {
    try {
        out.LongMsg(msg.data(), static_cast<uint16_t>(msg.size()));
    } catch (const TQvErr& e) {
        EXPECT_EQ(e.Kind(), 3);
        EXPECT_EQ(e.Location(), "TMidiOut::LongMsg");
        return e.Message();
    }
    return "";
}

const std::vector<uint8_t> kGmOn = {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7};

}  // namespace

// tick = floor(elapsed_ms * tempo * 48 / 60000). For example, at 120, 999 ms gives 95.904, so 95,
// and 10 ms gives 0.96, so 0. At 280, 200 measures are 38400 ticks lasting 171428.57 ms, so 171428
// ms still reads 38399.
TEST(TMidiOutClock, AdvancesByTempoTimes48PerMinuteFromTheExactElapsedTime) {
    struct Case { int16_t tempo; Clock::duration elapsed; int tick; };
    const Case cases[] = {
        {120, 1000ms, 96}, {120, 999ms, 95}, {120, 10ms, 0}, {120, 11ms, 1},
        {60, 1000ms, 48},  {280, 1000ms, 224}, {30, 2500ms, 60},
        // Between whole milliseconds the clock is finer: a tick at 120 lasts 10416.67 us.
        {120, 10416us, 0}, {120, 10417us, 1}, {120, 10999us, 1}, {120, 20833us, 1}, {120, 20834us, 2},
        {280, 4464us, 0}, {280, 4465us, 1},
        // 200 measures of 4/4 at 280 take 171428.57 ms; no drift over the whole length.
        {280, 171428ms, 38399}, {280, 171429ms, 38400},
    };
    for (const Case& c : cases) {
        FakeTime time;
        TMidiOut out(std::make_unique<TRecorderSink>(), time.source());
        out.SetTick(0);
        out.BeginTickCount(c.tempo);
        // Whatever the tempo, the timer period is 1.
        EXPECT_EQ(out.TimerPeriod(), 1);
        EXPECT_DOUBLE_EQ(out.TickIncrement(), c.tempo * 48.0 / 60000.0);
        time.now += c.elapsed;
        EXPECT_EQ(out.GetTick(), c.tick) << "tempo " << c.tempo;
    }
}

TEST(TMidiOutClock, StartsFromSetTickAndKeepsItsValueAfterEnd) {
    FakeTime time;
    TMidiOut out(std::make_unique<TRecorderSink>(), time.source());
    EXPECT_EQ(out.GetTick(), 0);
    // Ending a clock that is not running does nothing, and TickCountStart stays empty.
    out.EndTickCount();  // not running: nothing happens
    EXPECT_FALSE(out.TickCountRunning());
    EXPECT_EQ(out.TickCountStart(), std::nullopt);

    out.SetTick(96);
    out.BeginTickCount(120);
    EXPECT_EQ(out.GetTick(), 96);
    EXPECT_EQ(out.TickCountStart(), time.now);
    time.now += 500ms;
    // 96 plus 0.5 s at 96 ticks per second gives 144.
    EXPECT_EQ(out.GetTick(), 144);
    out.EndTickCount();
    out.EndTickCount();
    time.now += 10s;
    EXPECT_EQ(out.GetTick(), 144);
    // A stopped clock has no time for any tick.
    EXPECT_EQ(out.TimeOfTick(200), std::nullopt);

    // The fraction accumulated before the stop is kept: 0.96 + 0.96 passes a whole tick.
    out.SetTick(0);
    out.BeginTickCount(120);
    time.now += 10ms;
    out.EndTickCount();
    EXPECT_EQ(out.GetTick(), 0);
    // Starting again without SetTick carries on from the kept fraction.
    out.BeginTickCount(120);
    time.now += 10ms;
    EXPECT_EQ(out.GetTick(), 1);

    // SetTick on a running clock moves it; it goes on counting from there.
    out.SetTick(1000);
    EXPECT_EQ(out.GetTick(), 1000);
    time.now += 1s;
    // 1000 plus one second at 96 ticks per second gives 1096.
    EXPECT_EQ(out.GetTick(), 1096);
}

// Ticks at or before the start tick map to the start time. Later ticks map to their exact time
// rounded up to the nanosecond, so GetTick reaches the tick at that instant but not 1 ns earlier.
// At 120, tick 49 lies 60e9 / 5760 = 10416666.67 ns after the start, so 10416667. Tempo 37 checks
// the rounding where the division does not come out even.
TEST(TMidiOutClock, TimeOfTickIsTheExactMusicalTimeOfTheTick) {
    for (int16_t tempo : {30, 37, 120, 280}) {
        FakeTime time;
        TMidiOut out(std::make_unique<TRecorderSink>(), time.source());
        out.SetTick(48);
        out.BeginTickCount(tempo);
        const Clock::time_point start = time.now;
        EXPECT_EQ(out.TimeOfTick(10), start);
        EXPECT_EQ(out.TimeOfTick(48), start);
        for (int tick : {49, 50, 59, 96, 97, 1000, 38448}) {
            const auto at = out.TimeOfTick(tick);
            ASSERT_TRUE(at.has_value());
            time.now = *at;
            EXPECT_GE(out.GetTick(), tick) << tempo << " " << tick;
            time.now = *at - 1ns;
            EXPECT_LT(out.GetTick(), tick) << tempo << " " << tick;
            // The exact time of the tick, rounded up to the nanosecond.
            const int64_t exactNs = ((tick - 48) * 60'000'000'000LL + tempo * 48 - 1) / (tempo * 48);
            EXPECT_EQ(*at - start, std::chrono::nanoseconds(exactNs)) << tempo << " " << tick;
        }
    }
    FakeTime time;
    TMidiOut still(std::make_unique<TRecorderSink>(), time.source());
    still.BeginTickCount(0);
    // At tempo 0 the clock never advances, so any later tick lies at the largest time point.
    EXPECT_EQ(still.TimeOfTick(1), Clock::time_point::max());
}

TEST(TMidiOutClock, TempoChangesTakeEffectAtTheirTicksWithoutLosingTime) {
    FakeTime time;
    TMidiOut out(std::make_unique<TRecorderSink>(), time.source());
    out.SetTick(96);
    // Ticks 96..192 at 120 (1 s), 192..240 at 60 (1 s), from 240 at 240 (a tick every 5.2 ms).
    // Changes at or before the start are ignored; of two at one tick the later wins.
    out.BeginTickCount(120, {{50, 30}, {96, 30}, {192, 200}, {192, 60}, {240, 240}});
    const Clock::time_point start = time.now;
    struct Case { Clock::duration at; int tick; int16_t tempo; };
    // At 1.5 s: 192 plus 0.5 s at 48 ticks per second gives 216. After 2 s the clock counts 192
    // ticks per second, so 3 s reaches 432.
    const Case cases[] = {
        {0ms, 96, 120},     {500ms, 144, 120},   {999999999ns, 191, 120}, {1s, 192, 60},
        {1500ms, 216, 60},  {1999999999ns, 239, 60}, {2s, 240, 240},       {3s, 432, 240},
    };
    for (const Case& c : cases) {
        time.now = start + c.at;
        EXPECT_EQ(out.GetTick(), c.tick) << c.at.count();
        EXPECT_EQ(out.CurrentTempo(), c.tempo) << c.at.count();
    }
    EXPECT_EQ(out.TimeOfTick(192), start + 1s);
    EXPECT_EQ(out.TimeOfTick(216), start + 1500ms);
    EXPECT_EQ(out.TimeOfTick(240), start + 2s);
    EXPECT_EQ(out.TimeOfTick(432), start + 3s);

    // Stopping keeps the position and the tempo in force; starting again without changes keeps
    // the given tempo from there.
    out.EndTickCount();
    EXPECT_EQ(out.GetTick(), 432);
    EXPECT_EQ(out.CurrentTempo(), 240);
    // A restart given no changes drops the old list: 1 s at 60 adds 48, giving 480.
    out.BeginTickCount(60);
    time.now += 1s;
    EXPECT_EQ(out.GetTick(), 480);

    // SetTick on a running clock keeps the changes that still lie ahead of the new tick.
    out.SetTick(0);
    out.BeginTickCount(120, {{96, 60}});
    // The change at 96 still lies ahead: 500 ms at 120 adds 48 and reaches 96. The next 500 ms at
    // 60 add 24, giving 120.
    out.SetTick(48);
    time.now += 500ms;
    EXPECT_EQ(out.GetTick(), 96);
    time.now += 500ms;
    EXPECT_EQ(out.GetTick(), 120);
}

TEST(TMidiOutClock, ReadersOnOtherThreadsSeeAMonotonicTick) {
    // With no time source given, the clock reads real time, so this test exercises actual
    // concurrency.
    TMidiOut out(std::make_unique<TRecorderSink>());
    out.SetTick(0);
    out.BeginTickCount(280);
    std::thread reader([&] {
        int last = 0;
        for (int i = 0; i < 2000; ++i) {
            const int t = out.GetTick();
            EXPECT_GE(t, last);
            last = t;
        }
    });
    // Restarts from where the clock is, as a tempo change during play does. (SetTick(GetTick()) would
    // race itself: the tick read may be a tick old by the time it is set, a real step back.)
    for (int i = 0; i < 100; ++i) out.BeginTickCount(i % 2 ? 280 : 140);
    reader.join();
    out.EndTickCount();
}

TEST(TMidiOutPort, SendsNotesAndShortMessagesAsBytes) {
    auto recorder = std::make_unique<TRecorderSink>();
    TRecorderSink& rec = *recorder;
    NoticeRecorder notices;
    // A sink that opens gives an open port and no notice.
    TMidiOut out(std::move(recorder));
    EXPECT_TRUE(out.IsOpen());
    EXPECT_TRUE(notices.notices.empty());
    out.NoteOn(60, 0);
    out.NoteOff(60, 0);
    out.NoteOn(38, 9);
    out.ShortMsg(PackShortMsg(0xB0, 123, 0));
    out.ShortMsg(PackShortMsg(0xC0, 73));
    out.ShortMsg(0x00403FE0);  // pitch bend, bytes 3F 40
    out.LongMsg(kGmOn.data(), static_cast<uint16_t>(kGmOn.size()));
    const std::vector<std::vector<uint8_t>> expected = {
        {0x90, 60, 64}, {0x80, 60, 64}, {0x99, 38, 64}, {0xB0, 123, 0}, {0xC0, 73}, {0xE0, 0x3F, 0x40}, kGmOn};
    const auto got = rec.Messages();
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i].bytes, expected[i]) << i;
}

// The status decides the length. 0xC_, 0xD_ and F3 send two bytes, FF sends one, and the rest send
// three. Extra data is dropped (C5 loses 99), and data bytes are cut to 7 bits (FF becomes 7F).
TEST(TMidiOutPort, ShortMessageLengthsFollowTheStatus) {
    struct Case { uint32_t packed; std::vector<uint8_t> bytes; };
    const Case cases[] = {
        {PackShortMsg(0x93, 61, 100), {0x93, 61, 100}}, {PackShortMsg(0xB0, 7, 127), {0xB0, 7, 127}},
        {PackShortMsg(0xC5, 12, 99), {0xC5, 12}},       {PackShortMsg(0xD0, 5), {0xD0, 5}},
        {PackShortMsg(0xF2, 1, 2), {0xF2, 1, 2}},       {PackShortMsg(0xF3, 4), {0xF3, 4}},
        {PackShortMsg(0xFF), {0xFF}},                   {0x00FFFF90, {0x90, 0x7F, 0x7F}},
    };
    for (const Case& c : cases) {
        uint8_t b[3];
        const std::size_t n = ShortMsgBytes(c.packed, b);
        EXPECT_EQ(std::vector<uint8_t>(b, b + n), c.bytes) << std::hex << c.packed;
    }
}

TEST(TMidiOutPort, PortThatCannotOpenShowsTheNoticeOnceAndDropsMessages) {
    NoticeRecorder notices;
    auto sink = std::make_unique<ScriptedSink>(false, TMidiSink::LongResult::Sent);
    auto count = sink->shortCount;
    // Opening fails inside the constructor, which shows one notice.
    TMidiOut out(std::move(sink));
    EXPECT_FALSE(out.IsOpen());
    EXPECT_EQ(out.OpenError(), "scripted failure");
    ASSERT_EQ(notices.notices.size(), 1u);
    EXPECT_EQ(notices.notices[0].first, "MIDI出力ポートを開けません");
    EXPECT_EQ(notices.notices[0].second, "エラー");
    out.NoteOn(60, 0);
    out.NoteOff(60, 0);
    out.ShortMsg(PackShortMsg(0xB0, 123, 0));
    // Short messages on a closed port are dropped, not sent to the sink.
    EXPECT_EQ(*count, 0);
    EXPECT_EQ(longMsgError(out, kGmOn), "ヘッダ作成に失敗しました");
    // The failed LongMsg throws but adds no second notice.
    EXPECT_EQ(notices.notices.size(), 1u);
}

TEST(TMidiOutPort, UnknownOrMissingSinkTakesTheFailurePath) {
    NoticeRecorder notices;
    // An unknown sink name fails to open, and its OpenError lists the accepted names. A null sink
    // fails too, and each failure shows its own notice.
    TMidiOut unknown(std::string("speaker"));
    EXPECT_FALSE(unknown.IsOpen());
    EXPECT_NE(unknown.OpenError().find("synth, wav:PATH, alsa, alsa:CLIENT:PORT or none"), std::string::npos);
    TMidiOut none(std::unique_ptr<TMidiSink>{});
    EXPECT_FALSE(none.IsOpen());
    ASSERT_EQ(notices.notices.size(), 2u);
    EXPECT_EQ(notices.notices[1], std::make_pair(std::string("MIDI出力ポートを開けません"), std::string("エラー")));
    EXPECT_EQ(longMsgError(none, kGmOn), "ヘッダ作成に失敗しました");
}

// Every LongResult other than Sent becomes a kind 3 TQvErr with its own text. Sent raises nothing,
// and every call passes kLongMsgTimeout.
TEST(TMidiOutPort, LongMessageFailuresAreKind3WithTheStepsText) {
    struct Case { TMidiSink::LongResult answer; const char* message; };
    const Case cases[] = {
        {TMidiSink::LongResult::NotOpen, "ヘッダ作成に失敗しました"},
        {TMidiSink::LongResult::Failed, "エクスクルーシブ出力に失敗しました"},
        {TMidiSink::LongResult::TimedOut, "ヘッダ後処理に失敗しました"},
        {TMidiSink::LongResult::Sent, ""},
    };
    for (const Case& c : cases) {
        auto sink = std::make_unique<ScriptedSink>(true, c.answer);
        ScriptedSink& s = *sink;
        TMidiOut out(std::move(sink));
        EXPECT_EQ(longMsgError(out, kGmOn), c.message);
        EXPECT_EQ(s.lastTimeout, TMidiOut::kLongMsgTimeout);
    }
}
