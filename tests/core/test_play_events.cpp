/*
 * Tests how a phrase becomes timed MIDI play events and outgoing messages. buildPlayEvents turns
 * notes and controller moments into a TPlayEventTrack ordered by insertEvent. Each note's row
 * becomes a note number through realisePitch, based on the phrase type, the tone mode and a scene.
 * The same build returns the controller values in force at the start tick. Those values, with the
 * phrase's initial settings, feed setupBlock and sendSetupBlock, which send a paced setup sequence
 * through TMidiOut. playEventMessage maps single events to short messages, and TSceneNotes caches
 * note numbers per scene and must agree with TToneBitsScene::getNoteNumber.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include "TestPhraseOwner.h"
#include "model/Tchord.h"
#include "model/Tphrase.h"
#include "model/Tqverr.h"
#include "model/Tscale.h"
#include "platform/Tmidisinkrecorder.h"
#include "play/Tmidiout.h"
#include "play/Tpitch.h"
#include "play/Tplayeventtrack.h"

using namespace std::chrono_literals;
using Bytes = std::vector<uint8_t>;

namespace {

// Ev is a comparable, printable copy of the fields the tests check on a TPlayEvent, so whole
// tracks can be compared in one EXPECT_EQ.
struct Ev {
    int tick;
    int kind;
    int value;
    int velocity;
    bool operator==(const Ev&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Ev& e) {
    return os << "{" << e.tick << "," << e.kind << "," << e.value << "," << e.velocity << "}";
}

// Copies the track in its iteration order, so the tests also check event order.
std::vector<Ev> events(const TPlayEventTrack& track) {
    std::vector<Ev> out;
    for (const TPlayEvent& e : track) out.push_back({e.tick, e.kind, e.value, e.velocity});
    return out;
}

// ShortMsgBytes reports how many of the three bytes the message uses, for example 2 for a program
// change, so the vector holds only the real bytes.
Bytes bytesOf(uint32_t packed) {
    uint8_t b[3];
    const std::size_t n = ShortMsgBytes(packed, b);
    return Bytes(b, b + n);
}

// A chromatic phrase at octave 4 (row r is note 60 + r) unless a test says otherwise.
struct PlayFixture : testing::Test {
    TestPhraseOwner owner;
    TPhrase phrase{&owner, TPhrase::TypePhrase};
    PlayFixture() {
        phrase.SetMode(TPhrase::ModeChromatic);
        phrase.SetOctave(4);
        phrase.SetMeasureCnt(8, false);
    }
    void note(int position, int row, int length, int velocity = 100) {
        phrase.GetNoteTrack().Add(TNote(position, static_cast<int8_t>(row), length, static_cast<uint8_t>(velocity), false));
    }
    // Adds a single moment of the given value. The first argument 0 is the moment type; ramps use
    // 1, with an end value and interval.
    void cc(int kind, int position, int value) {
        phrase.GetCCTrack(kind).Add(TCCMoment(0, position, static_cast<int16_t>(value), false, 12, 0, 1));
    }
    // Realises a row against the phrase's own test scene, as the editor's test playback does.
    int testPitch(int row) { return realisePitch(phrase, row, phraseTestScene(phrase)); }
    // Builds from the given start tick. If asked, it also hands back the controller values in
    // force at that tick.
    std::vector<Ev> build(int start, TCCStartValues* startValues = nullptr) {
        TPlayEventTrack track;
        const TCCStartValues v = buildPlayEvents(phrase, start, track);
        if (startValues) *startValues = v;
        return events(track);
    }
};

}  // namespace

// Events are sorted first by tick, then by the order field, then by kind, then by insertion. At
// tick 10, value 5 (kind 0) comes before 4 (kind 4), then 1, 2 and 6 (kind 6) in insertion order.
// Value 7 is kind 0 but has order 1, so it comes last.
TEST(PlayEventTrack, InsertKeepsTickOrderKindOrderAndInsertionOrder) {
    TPlayEventTrack track;
    auto ev = [](int tick, int kind, int value, int order = 0) {
        TPlayEvent e;
        e.tick = tick;
        e.kind = static_cast<uint8_t>(kind);
        e.value = static_cast<int16_t>(value);
        e.order = static_cast<uint8_t>(order);
        return e;
    };
    insertEvent(track, ev(10, 6, 1));
    insertEvent(track, ev(10, 6, 2));
    insertEvent(track, ev(0, 6, 3));
    insertEvent(track, ev(10, 4, 4));
    insertEvent(track, ev(10, 0, 5));
    insertEvent(track, ev(10, 6, 6));
    insertEvent(track, ev(10, 0, 7, 1));
    insertEvent(track, ev(5, 6, 8));
    std::vector<int> values;
    for (const TPlayEvent& e : track) values.push_back(e.value);
    EXPECT_EQ(values, (std::vector<int>{3, 8, 5, 4, 1, 2, 6, 7}));
    // A default event is a note-kind event (kind 6) with value and velocity both 64.
    const TPlayEvent fresh;
    EXPECT_EQ(fresh.kind, 6);
    EXPECT_EQ(fresh.tick, 0);
    EXPECT_EQ(fresh.value, 64);
    EXPECT_EQ(fresh.velocity, 64);
    EXPECT_EQ(fresh.order, 0);
}

TEST_F(PlayFixture, RealisesPitchByTypeAndToneMode) {
    struct Case { int type; int mode; int octave; int row; int expected; };
    // In chromatic mode the note is 12 × (octave + 1) + row: octave 7, row 20 gives 116. Results
    // outside 0 to 127 become -1, such as octave 7, row 32 (128) or octave 0, row -13 (-1). In
    // scale mode the rows step through the scale.
    const Case cases[] = {
        // chromatic tone
        {1, 0, 4, 0, 60}, {1, 0, 4, 11, 71}, {1, 0, 7, 20, 116}, {1, 0, 7, 32, -1}, {1, 0, 0, -13, -1},
        // scale tone, C MAJOR
        {1, 1, 4, 0, 60}, {1, 1, 4, 1, 62}, {1, 1, 4, 2, 64}, {1, 1, 4, 3, 65},
        {1, 1, 4, 4, 67}, {1, 1, 4, 5, 69}, {1, 1, 4, 6, 71}, {1, 1, 4, 7, 72},
        // sequence: the row is the note; no negative notes
        {3, 0, 3, 64, 64}, {3, 2, 0, 0, 0}, {3, 0, 3, -1, -1},
        // unknown type
        {4, 0, 4, 0, -1},
    };
    // The same fixture phrase is reused for every case, so each case sets type, mode and octave
    // afresh.
    for (const Case& c : cases) {
        phrase.SetType(c.type);
        phrase.SetMode(static_cast<int8_t>(c.mode));
        phrase.SetOctave(static_cast<int8_t>(c.octave));
        EXPECT_EQ(testPitch(static_cast<int8_t>(c.row)), c.expected)
            << "type " << c.type << " mode " << c.mode << " octave " << c.octave << " row " << c.row;
    }

    phrase.SetType(TPhrase::TypePhrase);
    phrase.SetMode(TPhrase::ModeScaleTone);
    phrase.SetOctave(4);
    phrase.GetScaleScene().setShift(1);
    // A scale-scene shift of 1 moves row 0 from 60 to 62.
    EXPECT_EQ(testPitch(0), 62);

    // A m7 at octave 3.
    phrase.SetMode(TPhrase::ModeChordTone);
    phrase.SetOctave(3);
    phrase.GetChordScene().setID(16);
    phrase.GetChordScene().setRootID(9);
    // Root 9 at octave 3 puts row 0 at 12 × 4 + 9 = 57. The rows after it climb through the
    // chord's tones.
    const int chordNotes[] = {57, 60, 64, 67, 69};
    for (int row = 0; row < 5; ++row) {
        EXPECT_EQ(testPitch(static_cast<int8_t>(row)), chordNotes[row]) << row;
    }
}

TEST_F(PlayFixture, RhythmRowsSoundTheirSlotsOnChannel10) {
    phrase.SetType(TPhrase::TypeRhythm);
    // Roll height 20 gives rows past the sixteen tone slots. Those rows must still sound nothing.
    phrase.SetRollHeight(20);
    phrase.GetRhythmTones().setTone(2, {38, "Acoustic Snare"});
    phrase.GetRhythmTones().setTone(15, {49, "Crash Cymbal 1"});
    struct Case { int row; int expected; };
    // Only slots with a tone sound: row 0 has no tone, and rows 16 and 19 are past the slots.
    for (const Case& c : {Case{2, 38}, Case{15, 49}, Case{0, -1}, Case{16, -1}, Case{19, -1}}) {
        EXPECT_EQ(testPitch(static_cast<int8_t>(c.row)), c.expected) << c.row;
    }
    note(0, 2, 12, 90);
    note(0, 16, 12, 90);  // beyond the sixteen slots: no note
    // The note on row 16 produces no events at all, and the note on row 2 sounds slot 2's note 38.
    EXPECT_EQ(build(0), (std::vector<Ev>{{0, 6, 38, 90}, {12, 6, 38, 0}}));
    // Rhythm plays on zero-based channel 9, so a note-on goes out with status 0x99. A sequence
    // phrase plays on channel 0.
    EXPECT_EQ(playChannel(phrase), 9);
    TPlayEvent on;
    on.value = 38;
    on.velocity = 90;
    EXPECT_EQ(bytesOf(*playEventMessage(on, playChannel(phrase))), (Bytes{0x99, 38, 90}));
    phrase.SetType(TPhrase::TypeSequence);
    EXPECT_EQ(playChannel(phrase), 0);
}

TEST_F(PlayFixture, NotesMergeReleaseBeforeSoundingAndStartMidNote) {
    struct Case {
        const char* what;
        std::vector<TNote> notes;
        int start;
        std::vector<Ev> expected;
    };
    // The cases show that a note held over by an overlapping note on the same row is merged into
    // one sounding. A release at a tick comes before a new sounding there. A note running over the
    // start tick is sounded from the start. Notes outside MIDI range are dropped. A length that
    // would overflow is held only to INT32_MAX.
    const Case cases[] = {
        {"overlapping notes of one row play as one", {{0, 5, 96, 100, false}, {48, 5, 96, 80, false}}, 0,
         {{0, 6, 65, 100}, {144, 6, 65, 0}}},
        {"touching notes stay two; the release at 48 comes first", {{0, 5, 48, 100, false}, {48, 5, 48, 80, false}}, 0,
         {{0, 6, 65, 100}, {48, 6, 65, 0}, {48, 6, 65, 80}, {96, 6, 65, 0}}},
        {"start inside a note sounds it from the start; an ended note is left out",
         {{0, 7, 96, 100, false}, {48, 5, 96, 90, false}}, 96, {{96, 6, 65, 90}, {144, 6, 65, 0}}},
        {"a note ending exactly at the start is left out", {{0, 5, 96, 100, false}}, 96, {}},
        {"a note too high for MIDI is left out", {{0, 70, 48, 100, false}, {0, 0, 48, 100, false}}, 0,
         {{0, 6, 60, 100}, {48, 6, 60, 0}}},
        {"velocity 0 sounds as two releases", {{0, 0, 24, 0, false}}, 0, {{0, 6, 60, 0}, {24, 6, 60, 0}}},
        {"a length reaching past the last tick (a file may hold one) holds to the last tick",
         {{100, 0, INT32_MAX, 100, false}}, 0, {{100, 6, 60, 100}, {INT32_MAX, 6, 60, 0}}},
    };
    for (const Case& c : cases) {
        phrase.GetNoteTrack().Clear();
        for (const TNote& n : c.notes) phrase.GetNoteTrack().Add(n);
        EXPECT_EQ(build(c.start), c.expected) << c.what;
    }
    // The phrase itself is not merged.
    EXPECT_EQ(phrase.GetNoteTrack().Count(), 1);
}

// Events at the same tick are ordered by kind: controller kinds 0 to 5 come before the kind-6
// note. Kind 1 keeps its stored value of -5 in the event; conversion to MIDI happens only in
// playEventMessage.
TEST_F(PlayFixture, ControllersGoBeforeNotesByKindAndExpandTheirRamps) {
    note(0, 0, 48);
    cc(4, 0, 100);
    cc(0, 0, 90);
    cc(2, 0, 10);
    cc(1, 0, -5);
    cc(3, 0, 20);
    cc(5, 0, 33);
    phrase.GetCCTrack(0).Add(TCCMoment(1, 24, 0, false, 12, 120, 6));  // 24: 0, 30: 60, 36: 120
    // The ramp from 24 to 36 with interval 6 gives three points. It interpolates 0 to 120, so the
    // middle point at 30 is 60.
    EXPECT_EQ(build(0), (std::vector<Ev>{{0, 0, 90, 0},
                                         {0, 1, -5, 0},
                                         {0, 2, 10, 0},
                                         {0, 3, 20, 0},
                                         {0, 4, 100, 0},
                                         {0, 5, 33, 0},
                                         {0, 6, 60, 100},
                                         {24, 0, 0, 0},
                                         {30, 0, 60, 0},
                                         {36, 0, 120, 0},
                                         {48, 6, 60, 0}}));
}

TEST_F(PlayFixture, ControllerCurvesEndAtTheLaterOfThePhraseEndAndTheLastNoteEnd) {
    // A ramp as long as a file may state it, with interval 1: only what can still sound is made.
    struct Case { const char* why; int32_t type; int noteAt, noteLength; int64_t bound; };
    // The song's end in ticks is 24 per eighth times the owner's total eighths.
    const int64_t songEnd = int64_t{24} * owner.getTotalEighths();
    const Case cases[] = {
        {"the phrase's two measures", TPhrase::TypePhrase, 0, 96, 384},
        {"a note that ends after the phrase", TPhrase::TypePhrase, 300, 200, 500},
        {"a sequence phrase: the song's end", TPhrase::TypeSequence, 0, 96, songEnd},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        TPhrase p(&owner, c.type);
        p.SetMeasureCnt(2, false);
        p.GetNoteTrack().Add(TNote(c.noteAt, 0, c.noteLength, 100, false));
        // The ramp is 2000000000 ticks long with interval 1. Only its points up to SoundingEnd may
        // be built, or the track would explode.
        p.GetCCTrack(0).Add(TCCMoment(1, 0, 0, false, 2000000000, 127, 1));
        ASSERT_EQ(p.SoundingEnd(), c.bound);
        TPlayEventTrack track;
        buildPlayEvents(p, 0, track);
        int64_t last = -1;
        int controllers = 0;
        for (const TPlayEvent& e : track) {
            if (e.kind == TPlayEvent::KindNote) continue;
            ++controllers;
            last = e.tick;
        }
        // With interval 1 from tick 0, the points fill every tick from 0 to the bound. That makes
        // bound + 1 controller events, the last one at the bound.
        EXPECT_EQ(last, c.bound);
        EXPECT_EQ(controllers, c.bound + 1);
    }
}

TEST_F(PlayFixture, ControllerStartValuesComeFromBeforeTheStartOrFromTheInitialValues) {
    cc(0, 0, 100);
    cc(0, 96, 50);
    phrase.SetExpression(70);
    phrase.SetPanpot(-64);
    phrase.SetPitchBend(8191);
    // TCCStartValues holds one start value per controller kind 0 to 4, with kNoStartValue where
    // none applies.
    TCCStartValues start{};
    EXPECT_EQ(build(48, &start), (std::vector<Ev>{{96, 0, 50, 0}}));
    // Starting at 48, expression takes 100 from the moment at 0, which lies before the start. Pan
    // and pitch bend take their initial settings. Kinds 2 and 3 have neither.
    EXPECT_EQ(start, (TCCStartValues{100, -64, kNoStartValue, kNoStartValue, 8191}));
    // From the start nothing lies before it: the initial value stands, and the moment at 0 plays.
    EXPECT_EQ(build(0, &start), (std::vector<Ev>{{0, 0, 100, 0}, {96, 0, 50, 0}}));
    // When building from 0, no moment lies before the start, so expression falls back to the
    // initial value 70. The moment at 0 is played as an event instead.
    EXPECT_EQ(start[0], 70);
    phrase.SetExpression(-1);
    build(0, &start);
    // An initial setting of -1 means none, so the start value becomes kNoStartValue.
    EXPECT_EQ(start, (TCCStartValues{kNoStartValue, -64, kNoStartValue, kNoStartValue, 8191}));
    // The last of several moments before the start wins, ramps included.
    phrase.GetCCTrack(3).Add(TCCMoment(1, 0, -64, false, 48, 63, 12));
    build(40, &start);
    // The ramp from -64 to 63 over 48 ticks steps every 12 ticks. The last point before 40 is at
    // 36: -64 + 127 × 36 / 48 = 31.25, rounded to 31.
    EXPECT_EQ(start[3], static_cast<int16_t>(std::lround((-64.0 * 12 + 63.0 * 36) / 48)));
}

TEST(PlayEventMessage, EachKindSendsItsMessage) {
    struct Case { int kind; int value; int velocity; Bytes expected; };
    // Kind 0 goes to control 11, kind 1 to control 10, kind 2 to control 1 and kind 3 to control
    // 74. Kinds 1 and 3 add 64, so -64 becomes 0. Kind 4 is pitch bend: value + 8192 split into a
    // low and a high 7-bit byte, so 0 gives 0, 64. A note with velocity 0 goes out as a note-off.
    const std::vector<Case> cases = {
        {0, 100, 0, {0xB3, 11, 100}},
        {1, -64, 0, {0xB3, 10, 0}},
        {1, 63, 0, {0xB3, 10, 127}},
        {2, 5, 0, {0xB3, 1, 5}},
        {3, 0, 0, {0xB3, 74, 64}},
        {4, -8192, 0, {0xE3, 0, 0}},
        {4, 8191, 0, {0xE3, 127, 127}},
        {4, 0, 0, {0xE3, 0, 64}},
        {6, 61, 99, {0x93, 61, 99}},
        {6, 61, 0, {0x83, 61, 0}},
        // Stored values beyond the range go out at its ends.
        {0, 300, 0, {0xB3, 11, 127}},
        {4, 9000, 0, {0xE3, 127, 127}},
        {6, 61, 200, {0x93, 61, 127}},
    };
    for (const Case& c : cases) {
        TPlayEvent e;
        e.kind = static_cast<uint8_t>(c.kind);
        e.value = static_cast<int16_t>(c.value);
        e.velocity = static_cast<uint8_t>(c.velocity);
        const auto msg = playEventMessage(e, 3);
        ASSERT_TRUE(msg.has_value()) << c.kind;
        EXPECT_EQ(bytesOf(*msg), c.expected) << c.kind << " " << c.value;
    }
    TPlayEvent tempo;
    tempo.kind = 5;
    // Kind 5 has no MIDI message, so the result is empty.
    EXPECT_FALSE(playEventMessage(tempo, 0).has_value());
}

TEST_F(PlayFixture, SetupBlockSendsTheInitialValuesByteForByteWithItsPauses) {
    phrase.SetBankMSB(1);
    phrase.SetBankLSB(2);
    phrase.SetProgramNumber(5);
    phrase.SetVolume(100);
    phrase.SetChorus(20);
    phrase.SetPitchBendSense(12);
    phrase.SetHarmonicContent(-10);
    phrase.SetMonophonic(1);
    phrase.SetPortamento(0);
    phrase.SetAttackTime(63);
    phrase.SetExpression(90);
    phrase.SetBrightness(-64);
    phrase.SetPitchBend(-8192);
    cc(2, 0, 7);
    cc(2, 24, 9);
    TPlayEventTrack track;
    // Starting at 48 puts both brightness moments, at 0 and 24, before the start. So the start
    // value for kind 2 is 9, the later one.
    const TCCStartValues start = buildPlayEvents(phrase, 48, track);

    auto recorder = std::make_unique<TRecorderSink>();
    TRecorderSink& rec = *recorder;
    TMidiOut out(std::move(recorder));
    std::vector<int> pauses;
    const auto began = std::chrono::steady_clock::now();
    // No pause function is passed here, so the real pauses are taken and the timings below can be
    // measured.
    sendSetupBlock(out, phrase, start);
    const auto took = std::chrono::steady_clock::now() - began;

    // The expected order is: the system-exclusive message, then bank, bank and program, then
    // volume, chorus, and the RPN sequence with bend sense 12. Harmonic content -10 gives 54 and
    // monophonic gives control 126. Then come portamento, attack 63 as 127, expression 90, the
    // brightness start value 9, brightness -64 as 0, and pitch bend -8192 as 0, 0.
    const std::vector<Bytes> expected = {
        {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7},
        {0xB0, 0, 1}, {0xB0, 32, 2}, {0xC0, 5},
        {0xB0, 7, 100},
        {0xB0, 93, 20},
        {0xB0, 101, 0}, {0xB0, 100, 0}, {0xB0, 6, 12}, {0xB0, 38, 0},
        {0xB0, 71, 54},
        {0xB0, 126, 0},
        {0xB0, 65, 0},
        {0xB0, 73, 127},
        {0xB0, 11, 90},
        {0xB0, 1, 9},
        {0xB0, 74, 0},
        {0xE0, 0, 0},
    };
    const auto msgs = rec.Messages();
    ASSERT_EQ(msgs.size(), expected.size());
    for (std::size_t i = 0; i < msgs.size(); ++i) EXPECT_EQ(msgs[i].bytes, expected[i]) << i;
    // The pauses total 300 + 16 × 10 = 460 ms, so sending takes at least that long.
    EXPECT_GE(took, 460ms);
    EXPECT_GE(msgs[1].time - msgs[0].time, 300ms);
    EXPECT_GE(msgs[4].time - msgs[3].time, 10ms);
    // From the first message to the last come the 300 ms pause, the tone's 10 ms and 14 step
    // pauses: 300 + 15 × 10.
    EXPECT_GE(msgs.back().time - msgs.front().time, 300ms + 15 * 10ms);

    // The same block as steps: one pause of 300, then one of 10 after the tone and after each of
    // the fifteen steps, sent or not.
    for (const TSetupStep& s : setupBlock(phrase, start)) {
        if (s.kind == TSetupStep::Pause) pauses.push_back(s.pauseMs);
    }
    // There are seventeen pauses: 300 after the system-exclusive message, then 10 after the tone
    // and 10 after each of the fifteen steps.
    std::vector<int> expectedPauses(17, 10);
    expectedPauses[0] = 300;
    EXPECT_EQ(pauses, expectedPauses);
}

TEST_F(PlayFixture, SetupBlockOfADefaultPhraseAndProgramMinusOne) {
    auto stepsBytes = [&](const TCCStartValues& start) {
        std::vector<Bytes> out;
        for (const TSetupStep& s : setupBlock(phrase, start)) {
            if (s.kind == TSetupStep::Long) out.push_back(s.bytes);
            if (s.kind == TSetupStep::Short) out.push_back(bytesOf(s.packed));
        }
        return out;
    };
    // With no start values and a default phrase, every step is skipped. Only the system-exclusive
    // message, bank and program are sent.
    TCCStartValues none;
    none.fill(kNoStartValue);
    EXPECT_EQ(stepsBytes(none), (std::vector<Bytes>{{0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7}, {0xB0, 0, 0}, {0xB0, 32, 0}, {0xC0, 0}}));
    // Program -1 drops the program change. Monophonic 0 goes out as control 127, and portamento 1
    // as control 65 with 127. Release -64 becomes 0, and start values of 63 for pan and 8191 for
    // bend become 127 and 127, 127.
    phrase.SetProgramNumber(-1);
    phrase.SetMonophonic(0);
    phrase.SetPortamento(1);
    phrase.SetReleaseTime(-64);
    phrase.SetReverbt(0);
    phrase.SetPortamentoTime(127);
    TCCStartValues bend = none;
    bend[4] = 8191;
    bend[1] = 63;
    EXPECT_EQ(stepsBytes(bend), (std::vector<Bytes>{{0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7},
                                                    {0xB0, 0, 0},
                                                    {0xB0, 32, 0},
                                                    {0xB0, 91, 0},
                                                    {0xB0, 127, 0},
                                                    {0xB0, 65, 127},
                                                    {0xB0, 5, 127},
                                                    {0xB0, 72, 0},
                                                    {0xB0, 10, 127},
                                                    {0xE0, 127, 127}}));
}

TEST_F(PlayFixture, SetupBlockOnAPortThatDidNotOpenRaisesTheLongMessageError) {
    // A TMidiOut built with a null sink stands in for a port that failed to open.
    TMidiOut out(std::unique_ptr<TMidiSink>{});
    TCCStartValues none;
    none.fill(kNoStartValue);
    try {
        // The fourth argument is a callback taking an int that does nothing. The test checks the
        // error raised when the first long message cannot be sent.
        sendSetupBlock(out, phrase, none, [](int) {});
        FAIL() << "no error";
    } catch (const TQvErr& e) {
        EXPECT_EQ(e.Kind(), 3);
        EXPECT_EQ(e.Message(), "ヘッダ作成に失敗しました");
    }
}

TEST_F(PlayFixture, ScaleIdBeyondTheTableRaisesWhileBuilding) {
    phrase.SetMode(TPhrase::ModeScaleTone);
    // Scale IDs run from 0 to 11, so 12 is past the table.
    phrase.GetScaleScene().setID(12);
    note(0, 0, 48);
    TPlayEventTrack track;
    try {
        buildPlayEvents(phrase, 0, track);
        FAIL() << "no error";
    } catch (const TQvErr& e) {
        // The error is raised during the build, and its location names the scale lookup.
        EXPECT_EQ(e.Kind(), 1);
        EXPECT_EQ(e.Location(), "TScalePallet::getScale");
    }
}

// Song play remembers the notes of scenes by what they are: across scene changes back and forth,
// over scenes of equal content at other places, and past the number of tables it keeps, every
// answer is the scene's own note number, and a scene outside its table still raises.
TEST(SceneNotes, RemembersNotesAcrossSceneChangesAsTheScenesRealiseThem) {
    // Scenes are built for 26 chord IDs × 3 roots × 3 shifts × 2 identical copies, 468 chord
    // scenes, plus 12 scale scenes. The copies check that the cache matches scenes by content, not
    // by address.
    TChordPallet chords;
    TScalePallet scales;
    std::vector<std::unique_ptr<TToneBitsScene>> scenes;
    for (int id = 0; id < 26; ++id) {
        for (const int root : {0, 5, 11}) {
            for (const int shift : {-2, 0, 3}) {
                for (int copy = 0; copy < 2; ++copy) {
                    auto c = std::make_unique<TChordScene>(&chords);
                    c->setID(static_cast<uint8_t>(id));
                    c->setRootID(root);
                    c->setShift(shift);
                    scenes.push_back(std::move(c));
                }
            }
        }
    }
    for (int id = 0; id < 12; ++id) {
        auto s = std::make_unique<TScaleScene>(&scales);
        s->setID(static_cast<uint8_t>(id));
        s->setRootID(id % 12);
        scenes.push_back(std::move(s));
    }
    // The fixed seed 26 makes the 200000 queries the same on every run.
    TSceneNotes memo;
    std::mt19937 random(26);
    int sounding = 0;
    for (int i = 0; i < 200000; ++i) {
        // Runs of one scene, as the notes of a step meet it, between jumps to any other.
        const TToneBitsScene& scene = *scenes[random() % scenes.size()];
        // Each run holds one scene for 1 to 4 queries, with rows from -128 to 127 and octaves from
        // 0 to 7.
        for (int run = static_cast<int>(random() % 4); run >= 0; --run) {
            const int row = static_cast<int>(random() % 256) - 128;
            const int octave = static_cast<int>(random() % 8);
            const int expected = scene.getNoteNumber(row, octave);
            // The cached answer must equal the scene's own getNoteNumber, including -1 for notes
            // out of range.
            const int got = memo.noteOf(scene, row, octave);
            if (got != expected) {
                ADD_FAILURE() << "query " << i << ": scene " << int(scene.getID()) << " root " << scene.getRootID() << " shift "
                              << int(scene.getShift()) << " row " << row << " octave " << octave << ": " << got
                              << " != " << expected;
                return;
            }
            sounding += expected >= 0;
        }
    }
    // More than 10000 answers must be sounding notes, so the check is not passing only on -1
    // results.
    EXPECT_GT(sounding, 10000);

    // Chord ID 26 is past the 26 chord IDs used above.
    TChordScene outside(&chords);
    outside.setID(26);
    EXPECT_THROW(memo.noteOf(outside, 0, 4), TQvErr);
    // The failed lookup must not disturb the cache: a known scene still answers correctly
    // afterward.
    EXPECT_EQ(memo.noteOf(*scenes[0], 0, 4), scenes[0]->getNoteNumber(0, 4));
}
