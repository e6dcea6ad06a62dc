// The song's events: small songs built in code and what they send.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <string_view>
#include <thread>
#include <tuple>

#include "SongBuilder.h"
#include "model/Myrandom.h"
#include "platform/Tmidisinkrecorder.h"
#include "play/Tplayrequest.h"
#include "play/Tmidiout.h"
#include "play/Tplayeventtrack.h"
#include "play/Ttrdplayphrase.h"
#include "song/Tsongfile.h"

using namespace std::chrono_literals;
using Lines = std::vector<std::string>;

namespace {

struct Case {
    const char* name;
    std::function<void(SongBuilder&)> build;
    int startTick;
    Lines events;
    Lines setup;  // empty: not checked
    int startTempo = 120;
};

// Chord C (id 12) at step 0; the phrase's note at 0, degree 0 at octave 4, two beats long.
void chordChange(SongBuilder& b, bool split) {
    TPhrase& p = b.phrase(0);
    p.SetChdCngNoteDiv(split);
    b.note(p, 0, 0, 192);
    b.chordAt(2, 12, 0);  // the same chord again: the same pitch, no split
    b.chordAt(4, 12, 5);  // F major
    b.arranger(1, {{0, 0}});
}

void scaleChange(SongBuilder& b, bool split) {
    TPhrase& p = b.phrase(0, TPhrase::ModeScaleTone);
    p.SetChdCngNoteDiv(split);
    b.note(p, 0, 2, 192);
    b.chordAt(2, 12, 5);  // chord scenes do not split scale tones
    b.scaleAt(4, 0, 2);   // D major
    b.arranger(1, {{0, 0}});
}

// A note sounding across the first span's start tick, and a ramp of expression 0..127 over a
// measure, sounded every beat: 0, 32, 64, 95, 127. A second track whose earlier span sent the
// controller values that the phrase in force at the start tick starts with.
void startInside(SongBuilder& b, bool split) {
    TPhrase& p = b.phrase(0);
    p.SetChdCngNoteDiv(split);
    b.note(p, 48, 0, 144);
    p.GetCCTrack(0).Add(TCCMoment(1, 0, 0, false, 192, 127, 48));
    b.chordAt(3, 12, 5);
    b.arranger(1, {{0, 0}});

    TPhrase& early = b.phrase(1, TPhrase::ModeChromatic);
    early.GetCCTrack(0).Add(TCCMoment(0, 24, 33, false, 12, 0, 1));
    early.GetCCTrack(1).Add(TCCMoment(0, 0, -10, false, 12, 0, 1));
    TPhrase& later = b.phrase(2, TPhrase::ModeChromatic);
    later.SetExpression(77);
    b.note(later, 0, 0, 48);
    b.arranger(2, {{0, 1}, {4, 2}});
}

const Case kCases[] = {
    {"chord change, hold", [](SongBuilder& b) { chordChange(b, false); }, 0, {"0 91 3C 64", "192 81 3C 00"}, {}},
    {"chord change, split",
     [](SongBuilder& b) { chordChange(b, true); }, 0,
     {"0 91 3C 64", "96 81 3C 00", "96 91 41 64", "192 81 41 00"}, {}},
    // Degree 7 at octave 7 is E8 (124) in C and beyond 127 in F: silent from the F to the next C.
    {"split into silence and back",
     [](SongBuilder& b) {
         TPhrase& p = b.phrase(0);
         p.SetChdCngNoteDiv(true);
         p.SetOctave(7);
         b.note(p, 0, 7, 192);
         b.chordAt(4, 12, 5);
         b.chordAt(6, 12, 0);
         b.arranger(1, {{0, 0}});
     },
     0, {"0 91 7C 64", "96 81 7C 00", "144 91 7C 64", "192 81 7C 00"}, {}},
    {"scale change, hold", [](SongBuilder& b) { scaleChange(b, false); }, 0, {"0 91 40 64", "192 81 40 00"}, {}},
    {"scale change, split",
     [](SongBuilder& b) { scaleChange(b, true); }, 0,
     {"0 91 40 64", "96 81 40 00", "96 91 42 64", "192 81 42 00"}, {}},
    // One measure looping in a span that index 99 ends at tick 408: instances at 0, 192 and 384,
    // each cut at its end as the span's end cuts the last: the note and the expression ramp
    // (0..127 from 96 over a measure, every beat) that reach past the phrase's end stop there.
    {"looping phrase cut at each instance's end",
     [](SongBuilder& b) {
         TPhrase& p = b.phrase(0, TPhrase::ModeChromatic);
         p.SetLoop(true);
         b.note(p, 0, 0, 48);
         b.note(p, 144, 2, 96);
         p.GetCCTrack(0).Add(TCCMoment(1, 96, 0, false, 192, 127, 48));
         b.arranger(1, {{0, 0}, {17, 99}});
     },
     0,
     {"0 91 3C 64", "48 81 3C 00", "96 B1 0B 00", "144 B1 0B 20", "144 91 3E 64", "192 81 3E 00", "192 91 3C 64",
      "240 81 3C 00", "288 B1 0B 00", "336 B1 0B 20", "336 91 3E 64", "384 81 3E 00", "384 91 3C 64", "408 81 3C 00"},
     {}},
    // Plays once, a note reaching past the phrase's end included; its control changes end at
    // its sounding end (240), as in test play: the ramp from 192 (0..120 over 96, every 24) is
    // cut after 60. An empty slot plays nothing.
    {"non-looping phrase shorter than its span, empty slot",
     [](SongBuilder& b) {
         TPhrase& p = b.phrase(0, TPhrase::ModeChromatic);
         b.note(p, 0, 0, 48);
         b.note(p, 96, 4, 144);
         p.GetCCTrack(0).Add(TCCMoment(1, 192, 0, false, 96, 120, 24));
         b.arranger(1, {{0, 0}, {16, 5}, {24, 0}});
     },
     0,
     {"0 91 3C 64", "48 81 3C 00", "96 91 40 64", "192 B1 0B 00", "216 B1 0B 1E", "240 B1 0B 3C", "240 81 40 00",
      "576 91 3C 64", "624 81 3C 00", "672 91 40 64", "768 B1 0B 00", "792 B1 0B 1E", "816 B1 0B 3C", "816 81 40 00"},
     {"B1 00 00", "B1 20 00", "C1 00", "|"}},
    {"rhythm track: slots, the end marker and beyond",
     [](SongBuilder& b) {
         TPhrase& p = b.phrase(1000);
         TRhythmTone snare = p.GetRhythmTones().getTone(2);
         snare.noteNumber = 38;
         p.GetRhythmTones().setTone(2, snare);
         p.SetLoop(true);
         p.SetMeasureCnt(1, false);
         b.note(p, 0, 2, 24);
         b.note(p, 96, 3, 24);  // an empty slot
         b.rhythm(9, {{0, 0}, {8, 39}, {16, 0}, {17, 50}});
     },
     0, {"0 99 26 64", "24 89 26 00", "384 99 26 64", "408 89 26 00"}, {}},
    // Set up at the start; again at the second span of the phrase that asks for it, not at the
    // third span, whose phrase does not.
    {"InitValEnable sends at later spans",
     [](SongBuilder& b) {
         TPhrase& p = b.phrase(0, TPhrase::ModeChromatic);
         p.SetInitValEnable(true);
         p.SetProgramNumber(5);
         p.SetVolume(90);
         b.note(p, 0, 0, 24);
         TPhrase& q = b.phrase(1, TPhrase::ModeChromatic);
         q.SetProgramNumber(7);
         q.SetVolume(10);
         b.note(q, 0, 0, 24);
         b.arranger(2, {{0, 0}, {8, 0}, {16, 1}});
     },
     0,
     {"0 92 3C 64", "24 82 3C 00", "192 B2 00 00", "192 B2 20 00", "192 C2 05", "192 B2 07 5A", "192 92 3C 64",
      "216 82 3C 00", "384 92 3C 64", "408 82 3C 00"},
     {"B2 00 00", "B2 20 00", "C2 05", "B2 07 5A", "|"}},
    // The first span's own set-up is not repeated when it starts after the start tick.
    {"first phrase placed after the start tick",
     [](SongBuilder& b) {
         TPhrase& p = b.phrase(0, TPhrase::ModeChromatic);
         p.SetInitValEnable(true);
         p.SetProgramNumber(-1);
         b.note(p, 0, 0, 24);
         b.arranger(2, {{8, 0}, {16, 0}});
     },
     48, {"192 92 3C 64", "216 82 3C 00", "384 B2 00 00", "384 B2 20 00", "384 92 3C 64", "408 82 3C 00"},
     {"B2 00 00", "B2 20 00", "|"}},
    // Tempo moments of sequencer phrases, clamped to 30..280; at one tick the later track wins.
    {"tempo map",
     [](SongBuilder& b) {
         TPhrase& seq = b.sequencer(0);
         b.note(seq, 0, 60, 48);
         seq.GetCCTrack(5).Add(TCCMoment(0, 96, 60, false, 12, 0, 1));
         seq.GetCCTrack(5).Add(TCCMoment(0, 192, 500, false, 12, 0, 1));
         seq.GetCCTrack(5).Add(TCCMoment(0, 1536, 90, false, 12, 0, 1));  // at the song's end
         TPhrase& second = b.sequencer(3);
         second.GetCCTrack(5).Add(TCCMoment(0, 192, 100, false, 12, 0, 1));
     },
     0, {"0 90 3C 64", "48 80 3C 00", "96 tempo 60", "192 tempo 280", "192 tempo 100"},
     {"B0 00 00", "B0 20 00", "C0 00", "|", "B3 00 00", "B3 20 00", "C3 00", "|"}},
    // A change to the tempo in force is none: left out, whichever track holds it.
    {"tempo that repeats the tempo in force",
     [](SongBuilder& b) {
         TPhrase& seq = b.sequencer(0);
         b.note(seq, 0, 60, 48);
         seq.GetCCTrack(5).Add(TCCMoment(0, 48, 120, false, 12, 0, 1));  // the start tempo
         seq.GetCCTrack(5).Add(TCCMoment(0, 96, 90, false, 12, 0, 1));
         seq.GetCCTrack(5).Add(TCCMoment(0, 144, 90, false, 12, 0, 1));
         seq.GetCCTrack(5).Add(TCCMoment(0, 192, 300, false, 12, 0, 1));  // clamped to 280
         seq.GetCCTrack(5).Add(TCCMoment(0, 240, 280, false, 12, 0, 1));
         TPhrase& second = b.sequencer(3);
         second.GetCCTrack(5).Add(TCCMoment(0, 96, 90, false, 12, 0, 1));
     },
     0, {"0 90 3C 64", "48 80 3C 00", "96 tempo 90", "192 tempo 280"},
     {"B0 00 00", "B0 20 00", "C0 00", "|", "B3 00 00", "B3 20 00", "C3 00", "|"}},
    {"tempo map from inside",
     [](SongBuilder& b) {
         TPhrase& seq = b.sequencer(0);
         b.note(seq, 0, 60, 48);
         seq.GetCCTrack(5).Add(TCCMoment(0, 96, 60, false, 12, 0, 1));
         seq.GetCCTrack(5).Add(TCCMoment(0, 192, 20, false, 12, 0, 1));
     },
     96, {"192 tempo 30"}, {}, 60},
    {"start inside a note and a ramp, hold",
     [](SongBuilder& b) { startInside(b, false); }, 100,
     {"100 91 3C 64", "100 92 3C 64", "144 B1 0B 5F", "144 82 3C 00", "192 B1 0B 7F", "192 81 3C 00"},
     {"B1 00 00", "B1 20 00", "C1 00", "B1 0B 40", "|", "B2 00 00", "B2 20 00", "C2 00", "B2 0B 21", "B2 0A 36", "|"}},
    {"start inside a note and a ramp, split",
     [](SongBuilder& b) { startInside(b, true); }, 100,
     {"100 91 41 64", "100 92 3C 64", "144 B1 0B 5F", "144 82 3C 00", "192 B1 0B 7F", "192 81 41 00"}, {}},
    // Key by key at one tick: tempo, span set-up, controllers (track, then kind), releases, starts.
    {"order at one tick",
     [](SongBuilder& b) {
         TPhrase& seq = b.sequencer(5);
         b.note(seq, 0, 60, 192);
         b.note(seq, 192, 62, 24);
         seq.GetCCTrack(1).Add(TCCMoment(0, 192, 0, false, 12, 0, 1));
         seq.GetCCTrack(0).Add(TCCMoment(0, 192, 10, false, 12, 0, 1));
         seq.GetCCTrack(5).Add(TCCMoment(0, 192, 90, false, 12, 0, 1));
         TPhrase& p = b.phrase(0, TPhrase::ModeChromatic);
         b.note(p, 0, 0, 192);
         TPhrase& q = b.phrase(1, TPhrase::ModeChromatic);
         q.SetInitValEnable(true);
         q.SetVolume(100);
         q.GetCCTrack(0).Add(TCCMoment(0, 0, 20, false, 12, 0, 1));
         b.note(q, 0, 0, 24);
         b.arranger(1, {{0, 0}, {8, 1}, {9, 99}});
     },
     0,
     {"0 95 3C 64", "0 91 3C 64", "192 tempo 90", "192 B1 00 00", "192 B1 20 00", "192 C1 00", "192 B1 07 64",
      "192 B5 0B 0A", "192 B5 0A 40", "192 B1 0B 14", "192 85 3C 00", "192 81 3C 00", "192 95 3E 64", "192 91 3C 64",
      "216 85 3E 00", "216 81 3C 00"},
     {}},
};

}  // namespace

TEST(SongEvents, SmallSongsSendTheirEventsInOrder) {
    for (const Case& c : kCases) {
        SongBuilder b;
        c.build(b);
        const TSongEvents e = buildSongEvents(b.song, c.startTick);
        EXPECT_EQ(eventLines(e), c.events) << c.name;
        if (!c.setup.empty()) EXPECT_EQ(setupLines(e), c.setup) << c.name;
        EXPECT_EQ(e.startTempo, c.startTempo) << c.name;
        EXPECT_EQ(e.songEnd, 1536) << c.name;
    }
}

namespace {

// A looping phrase of one 4/4 measure under a song of `measures` measures, with a note and an
// expression ramp that both last for ever, as a file may ask.
std::size_t loopingRampEvents(int measures) {
    SongBuilder b;
    b.song.clearMeasures();
    for (int m = 0; m < measures; ++m) b.song.addMeasure(TMeasure(1));
    b.song.setLength(b.song.getTotalEighths());
    TPhrase& p = b.phrase(0, TPhrase::ModeChromatic);
    p.SetLoop(true);
    b.note(p, 0, 0, INT32_MAX);
    p.GetCCTrack(0).Add(TCCMoment(1, 0, 0, false, INT32_MAX, 127, 1));
    b.arranger(1, {{0, 0}});
    return buildSongEvents(b.song, 0).events.size();
}

}  // namespace

// Each instance holds a control change per tick of its own measure and one note: twice the song,
// twice the events.
TEST(SongEvents, LoopingPhraseEventsGrowLinearlyWithTheSong) {
    EXPECT_EQ(loopingRampEvents(10), 10u * (192 + 2));
    EXPECT_EQ(loopingRampEvents(40), 4 * loopingRampEvents(10));
}

// A 4 KB file: a looping measure of 5/8 with an endless ramp under 300 measures of 6/4. One
// control change per tick of the song, every one on the track's channel before the song's end.
TEST(SongEvents, LoopingRampFileGivesOneControlChangePerTick) {
    const TSongReadResult r = ReadSongFile(std::string(QV_SOURCE_DIR) + "/tests/fixtures/loop_ramp_300m.QVSong", nullptr);
    ASSERT_TRUE(r.song);
    const TSongEvents e = buildSongEvents(*r.song, 0);
    ASSERT_EQ(e.songEnd, 300 * 288);
    EXPECT_EQ(e.events.size(), static_cast<std::size_t>(e.songEnd));
    for (std::size_t i = 0; i < e.events.size(); ++i) {
        ASSERT_EQ(e.events[i].tick, static_cast<int32_t>(i));
        ASSERT_EQ(e.events[i].cls, TSongEvent::Controller);
    }
}

TEST(SongEvents, SetupBlockEndChannelsAndPlayList) {
    SongBuilder b;
    startInside(b, false);
    b.arranger(7, {{60, 99}});  // places nothing: sends nothing
    TPhrase& seq = b.sequencer(4);
    seq.GetCCTrack(5).Add(TCCMoment(0, 120, 200, false, 12, 0, 1));
    const TSongEvents e = buildSongEvents(b.song, 100);
    EXPECT_EQ(e.endChannels, (std::vector<uint8_t>{1, 2, 4}));
    ASSERT_EQ(e.tracks.size(), 4u);
    EXPECT_EQ(e.tracks[0].kind, TSongTrackInfo::Sequencer);
    EXPECT_EQ(e.tracks[1].name, "arr");
    EXPECT_FALSE(e.tracks[3].sends);

    // System On, 300 ms, then each track's set-up and 10 ms.
    std::vector<std::string> block;
    for (const TSetupStep& s : songSetupBlock(e)) {
        block.push_back(s.kind == TSetupStep::Pause ? "pause " + std::to_string(s.pauseMs)
                        : s.kind == TSetupStep::Short ? hexShortMsg(s.packed)
                                                      : "sysex");
    }
    EXPECT_EQ(block, (Lines{"sysex", "pause 300", "B4 00 00", "B4 20 00", "C4 00", "pause 10", "B1 00 00", "B1 20 00",
                            "C1 00", "B1 0B 40", "pause 10", "B2 00 00", "B2 20 00", "C2 00", "B2 0B 21", "B2 0A 36",
                            "pause 10"}));

    const TPlayList list = songPlayList(e);
    EXPECT_EQ(list.tempo, 120);
    EXPECT_EQ(list.tempoChanges, (std::vector<TTempoChange>{{120, 200}}));
    EXPECT_EQ(list.events.size(), e.events.size() - 1);
    EXPECT_EQ(list.endChannels, e.endChannels);
}

TEST(SongEvents, BeatStartOfAStep) {
    SongBuilder b;
    b.song.clearMeasures();
    b.song.addMeasure(TMeasure(1));  // 4/4: steps 0..7
    b.song.addMeasure(TMeasure(5));  // 6/8: steps 8..13, beats of one step
    b.song.addMeasure(TMeasure(0));  // 3/4: steps 14..19
    const std::pair<int, int> cases[] = {{0, 0}, {1, 0}, {2, 48}, {7, 144}, {8, 192}, {9, 216}, {13, 312},
                                         {14, 336}, {15, 336}, {16, 384}, {19, 432}, {25, 600}};
    for (const auto& [step, tick] : cases) EXPECT_EQ(songBeatStartTick(b.song, step), tick) << step;
}

namespace {

struct SongPlayFixture : testing::Test {
    SongBuilder b;
    TRecorderSink* rec = nullptr;
    std::unique_ptr<TMidiOut> out;

    SongPlayFixture() {
        auto recorder = std::make_unique<TRecorderSink>();
        rec = recorder.get();
        out = std::make_unique<TMidiOut>(std::move(recorder));
    }
    std::unique_ptr<TTrdPlayPhrase> play(int startTick) {
        return std::make_unique<TTrdPlayPhrase>(*out, [this, startTick] { return songRequestPlayList(b.song, {.startTick = startTick}); }, startTick);
    }
    std::vector<std::string> sent() const {
        std::vector<std::string> lines;
        for (const TRecordedMsg& m : rec->Messages()) {
            if (m.bytes.size() > 3) continue;
            uint32_t packed = 0;
            for (std::size_t i = 0; i < m.bytes.size(); ++i) packed |= uint32_t{m.bytes[i]} << (8 * i);
            lines.push_back(hexShortMsg(packed));
        }
        return lines;
    }
};

bool waitUntilFinished(const TTrdPlayPhrase& p, std::chrono::milliseconds limit = 20s) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!p.finished()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

}  // namespace

// The play thread sends the set-up block, then every event not before its exact time with the
// tempo changing halfway, then all notes off on every used channel in ascending order.
TEST_F(SongPlayFixture, PlaysTheEventsThroughTheTempoChangeThenAllNotesOff) {
    TPhrase& seq = b.sequencer(3);
    seq.GetCCTrack(5).Add(TCCMoment(0, 0, 280, false, 12, 0, 1));
    seq.GetCCTrack(5).Add(TCCMoment(0, 48, 140, false, 12, 0, 1));
    b.note(seq, 24, 60, 72);
    TPhrase& p = b.phrase(0, TPhrase::ModeChromatic);
    b.note(p, 48, 0, 48);
    b.arranger(1, {{0, 0}});

    auto player = play(0);
    ASSERT_TRUE(waitUntilFinished(*player));
    EXPECT_FALSE(player->error().has_value());
    const TSongEvents e = buildSongEvents(b.song, 0);
    std::vector<std::string> expected;
    for (const TSetupStep& s : songSetupBlock(e)) {
        if (s.kind == TSetupStep::Short) expected.push_back(hexShortMsg(s.packed));
    }
    expected.insert(expected.end(), {"93 3C 64", "91 3C 64", "83 3C 00", "81 3C 00", "B1 7B 00", "B3 7B 00"});
    EXPECT_EQ(sent(), expected);

    // Ticks 0..48 at 280 (214.29 ms), then 140: the release at 96 is due 428.57 ms later.
    const auto start = *out->TickCountStart();
    const auto msgs = rec->Messages();
    const auto at = [&](const char* bytes) {
        for (const TRecordedMsg& m : msgs) {
            uint32_t packed = 0;
            for (std::size_t i = 0; i < m.bytes.size() && i < 3; ++i) packed |= uint32_t{m.bytes[i]} << (8 * i);
            if (m.bytes.size() <= 3 && hexShortMsg(packed) == bytes) return m.time - start;
        }
        return std::chrono::steady_clock::duration::max();
    };
    EXPECT_GE(at("93 3C 64"), 107142857ns);
    EXPECT_GE(at("91 3C 64"), 214285715ns);
    EXPECT_GE(at("81 3C 00"), 642857143ns);
}

TEST_F(SongPlayFixture, StopSendsAllNotesOffOnEveryUsedChannelAndNeverHangs) {
    TPhrase& p = b.phrase(0, TPhrase::ModeChromatic);
    b.note(p, 0, 0, 192);
    b.arranger(6, {{0, 0}});
    b.arranger(2, {{0, 0}});
    TPhrase& seq = b.sequencer(2);
    seq.GetCCTrack(5).Add(TCCMoment(0, 0, 30, false, 12, 0, 1));  // the note lasts 8 s

    auto player = play(0);
    ASSERT_TRUE(rec->WaitForCount(1 + 3 * 3 + 2, 10s));  // System On, three set-ups, two notes
    const auto stopAt = std::chrono::steady_clock::now();
    player->Stop();
    player.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - stopAt, 2s);
    const auto lines = sent();
    // Stop sends on channels 2 and 6, and the thread's end once more.
    const Lines tail(lines.end() - 4, lines.end());
    EXPECT_EQ(tail, (Lines{"B2 7B 00", "B6 7B 00", "B2 7B 00", "B6 7B 00"}));
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "86 3C 00"), 0);
    EXPECT_FALSE(out->TickCountRunning());
}

// Test play and song play realise a phrase through the same function: against the same scale and
// chord, both send the same notes at the same ticks, for each tone mode.
TEST(SongEvents, TestPlayAndSongPlaySoundTheSameNotes) {
    for (int mode : {TPhrase::ModeChromatic, TPhrase::ModeScaleTone, TPhrase::ModeChordTone}) {
        SongBuilder b;
        TPhrase& p = b.phrase(0, mode);
        p.SetOctave(3);
        for (int row = -3; row < 12; ++row) b.note(p, (row + 3) * 12, row, 12, 90);
        b.chordAt(0, 16, 9);  // A m7
        b.scaleAt(0, 2, 2);
        p.GetChordScene().setID(16);
        p.GetChordScene().setRootID(9);
        p.GetScaleScene().setID(2);
        p.GetScaleScene().setRootID(2);
        b.arranger(0, {{0, 0}});

        std::vector<std::pair<int, int>> played;  // tick, note (negative for a release)
        TPlayEventTrack track;
        buildPlayEvents(p, 0, track);
        for (const TPlayEvent& e : track) {
            if (e.kind == TPlayEvent::KindNote) played.emplace_back(e.tick, e.velocity ? e.value : -e.value);
        }
        std::vector<std::pair<int, int>> sung;
        for (const TSongEvent& e : buildSongEvents(b.song, 0).events) {
            const int status = e.msg & 0xF0, note = (e.msg >> 8) & 0x7F;
            if (e.cls == TSongEvent::Start) sung.emplace_back(e.tick, note);
            if (e.cls == TSongEvent::Release && status == 0x80) sung.emplace_back(e.tick, -note);
        }
        std::sort(played.begin(), played.end());
        std::sort(sung.begin(), sung.end());
        EXPECT_FALSE(played.empty());
        EXPECT_EQ(played, sung) << "mode " << mode;
    }
}

// A build handed a cancel flag that is set gives up: the events say so and hold nothing, and the
// play lists made from such a build are empty. An unset flag changes nothing.
TEST(SongEvents, ACancelledBuildGivesUpAndAnUnsetFlagChangesNothing) {
    SongBuilder b;
    startInside(b, true);
    TSongEventOptions options;
    std::atomic<bool> cancel{false};
    options.cancel = &cancel;
    const TSongEvents whole = buildSongEvents(b.song, 0);
    const TSongEvents flagged = buildSongEvents(b.song, 0, options);
    EXPECT_FALSE(flagged.cancelled);
    EXPECT_EQ(songEventsText(flagged), songEventsText(whole));

    cancel = true;
    const TSongEvents given = buildSongEvents(b.song, 0, options);
    EXPECT_TRUE(given.cancelled);
    EXPECT_TRUE(given.events.empty());
    EXPECT_TRUE(given.setup.empty());
    EXPECT_TRUE(given.tracks.empty());
    EXPECT_TRUE(given.endChannels.empty());
    for (const TPlayList& list : {songRequestPlayList(b.song, {.cancel = &cancel}), songRequestPlayList(b.song, {.loopEnd = 384, .cancel = &cancel})}) {
        EXPECT_TRUE(list.setup.empty());
        EXPECT_TRUE(list.events.empty());
        EXPECT_TRUE(list.endChannels.empty());
    }
}

// Sending order however many tracks meet at one tick: by tick, class, track and kind, equals in
// the order they were made (msg numbers them here), for ticks of a few events and of thousands. A
// set stop flag leaves the events as they were.
TEST(SongEvents, SortPutsManyTracksAtOneTickInOrderAndStopsWhenAsked) {
    TMyRandom rnd(20);
    for (const int perTick : {3, 16, 17, 5000}) {
        SCOPED_TRACE(perTick);
        std::vector<TSongEvent> events;
        for (int tick : {96, 0, 48}) {
            for (int i = 0; i < perTick; ++i) {
                events.push_back({tick, static_cast<uint8_t>(rnd.NextInt(5)), static_cast<uint8_t>(rnd.NextInt(2)),
                                  static_cast<uint16_t>(rnd.NextInt(perTick / 2 + 1)), static_cast<uint32_t>(events.size())});
            }
        }
        std::vector<TSongEvent> expected = events;
        std::stable_sort(expected.begin(), expected.end(), [](const TSongEvent& a, const TSongEvent& b) {
            return std::tie(a.tick, a.cls, a.track, a.kind) < std::tie(b.tick, b.cls, b.track, b.kind);
        });
        std::atomic<bool> stop{true};
        std::vector<TSongEvent> stopped = events;
        EXPECT_FALSE(sortSongEvents(stopped, &stop));
        EXPECT_EQ(stopped, events);
        stop = false;
        EXPECT_TRUE(sortSongEvents(events, &stop));
        EXPECT_EQ(events, expected);
    }
}

// The events' text handed on piece by piece: whole lines, pieces of bounded size, the same bytes
// as the text made whole; a writer that refuses a piece is handed no other.
TEST(SongEvents, EventsTextIsHandedOnInPiecesOfWholeLines) {
    SongBuilder b;
    TPhrase& p = b.phrase(0, TPhrase::ModeChromatic);
    p.SetLoop(true);
    for (int i = 0; i < 32; ++i) b.note(p, 6 * i, i % 12, 6);
    b.song.clearMeasures();
    for (int m = 0; m < 200; ++m) b.song.addMeasure(TMeasure(1));
    b.song.setLength(b.song.getTotalEighths());
    for (int channel = 0; channel < 4; ++channel) b.arranger(channel, {{0, 0}});
    const TSongEvents e = buildSongEvents(b.song, 0);
    const std::string text = songEventsText(e);
    ASSERT_GT(text.size(), 512u * 1024) << "several pieces";

    std::vector<std::string> pieces;
    EXPECT_TRUE(writeSongEventsText(e, [&pieces](std::string_view piece) {
        pieces.emplace_back(piece);
        return true;
    }));
    std::string joined;
    for (const std::string& piece : pieces) {
        EXPECT_EQ(piece.back(), '\n');
        EXPECT_LE(piece.size(), 80u * 1024);
        joined += piece;
    }
    EXPECT_GT(pieces.size(), 4u);
    EXPECT_EQ(joined, text);

    int calls = 0;
    EXPECT_FALSE(writeSongEventsText(e, [&calls](std::string_view) { return ++calls < 2; }));
    EXPECT_EQ(calls, 2);
}
