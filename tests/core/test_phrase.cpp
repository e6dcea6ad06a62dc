/*
 * Checks TPhrase: its defaults with and without an owner, the range checks of its setters and the
 * TQvErr each one raises, a name length counted in UTF-16 units, the editor property table,
 * conversions between ticks and time positions, the pitch-class mask over a span of eighths,
 * Assign, and the order of notifications. Errors are captured with Raised and compared by kind,
 * location and message, with Kind1 composing the text of kind-1 errors. DumpPhrase renders a
 * phrase's state as one string, so a rejected set or an assignment is checked against every field
 * at once. TestPhraseOwner provides scale, chord and measure tables, a name, and a log shared with
 * LoggingObserver.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "PhraseDump.h"
#include "TestPhraseOwner.h"
#include "model/Tphrase.h"
#include "model/Tqverr.h"

namespace {

// Kind-1 errors carry this fixed text, followed by " in " and the location that raised them.
std::string Kind1(const std::string& location) { return "引数値が正しくありません in " + location; }

// Concatenates n copies of s; any n of zero or less gives an empty string.
std::string Repeat(const std::string& s, int n) {
    std::string r;
    for (int i = 0; i < n; ++i) r += s;
    return r;
}

// Runs `f`, which must raise TQvErr, and answers it.
TQvErr Raised(const std::function<void()>& f) {
    // Only TQvErr is caught; any other exception leaves Raised and fails the test.
    try {
        f();
    } catch (const TQvErr& e) {
        return e;
    }
    // When f returns normally, the failure is recorded without stopping the test, and an empty
    // TQvErr is returned so the caller's checks still run.
    ADD_FAILURE() << "no TQvErr raised";
    return TQvErr("", 0);
}

}  // namespace

TEST(TPhrase, NewPhraseHasEveryDefault) {
    TestPhraseOwner owner;
    TPhrase p(&owner, TPhrase::TypePhrase);

    EXPECT_EQ(p.GetOwner(), &owner);
    // TypePhrase has type code 1, which later tests pass as a plain number.
    EXPECT_EQ(p.GetType(), 1);
    EXPECT_EQ(p.GetName(), "フレーズ");
    EXPECT_EQ(p.GetNumerator(), 4);
    EXPECT_EQ(p.GetDenominator(), 4);
    EXPECT_EQ(p.GetMode(), 2);
    EXPECT_EQ(p.GetOctave(), 3);
    EXPECT_EQ(p.GetMeasureCnt(), 2);
    EXPECT_EQ(p.GetTestTempo(), 120);
    EXPECT_FALSE(p.GetLoop());
    EXPECT_FALSE(p.GetChdCngNoteDiv());
    EXPECT_EQ(p.GetRollHeight(), 16);

    EXPECT_FALSE(p.GetInitValEnable());
    EXPECT_EQ(p.GetBankMSB(), 0);
    EXPECT_EQ(p.GetBankLSB(), 0);
    EXPECT_EQ(p.GetProgramNumber(), 0);
    EXPECT_EQ(p.GetToneName(), "Acoustic Grand Piano");
    // These unset controllers read -1, the lowest value their setters accept.
    for (int8_t v : {p.GetVolume(), p.GetExpression(), p.GetReverb(), p.GetChorus(), p.GetPitchBendSense(),
                     p.GetModuration(), p.GetMonophonic(), p.GetPortamento(), p.GetPortamentoTime()})
        EXPECT_EQ(v, -1);
    // These read -65, the lowest value their setters accept.
    for (int8_t v : {p.GetPanpot(), p.GetHarmonicContent(), p.GetBrightness(), p.GetAttackTime(), p.GetReleaseTime()})
        EXPECT_EQ(v, -65);
    // Pitch bend defaults to -8193, its lowest accepted value.
    EXPECT_EQ(p.GetPitchBend(), -8193);

    // Default of each of the 17 editor properties by index; index 3 is the piano roll's horizontal
    // zoom, as a later test shows.
    const int ed[17] = {1, 1, 2, 2, 12, 1, 1, 1, 12, 6, 0, 12, 2, 0, 16, 1, 1};
    for (int i = 0; i < 17; ++i) EXPECT_EQ(p.GetEDProperty(i), ed[i]) << "index " << i;

    // The test scale and chord stand on the owner's tables: C MAJOR and the C major triad.
    EXPECT_EQ(p.GetScaleScene().getPallet(), &owner.scales);
    EXPECT_EQ(p.GetChordScene().getPallet(), &owner.chords);
    EXPECT_EQ(p.GetScaleScene().getDisplayText(), "C MAJOR");
    EXPECT_EQ(p.GetChordScene().getID(), 12);
    EXPECT_EQ(p.GetChordScene().getRootID(), 0);

    EXPECT_TRUE(p.GetNoteTrack().empty());
    // There are six controller tracks, kinds 0 to 5; GetCCTrack raises for any other kind.
    for (int k = 0; k < 6; ++k) EXPECT_TRUE(p.GetCCTrack(k).empty());
    // All 16 rhythm tones equal the default tone, whose note number is -1 and whose name is
    // "none".
    for (int i = 0; i < 16; ++i) EXPECT_EQ(p.GetRhythmTones().getTone(i), TRhythmTone{});
    EXPECT_EQ(p.GetRhythmTones().getTone(15).noteNumber, -1);
    EXPECT_EQ(p.GetRhythmTones().getTone(15).name, "none");
    EXPECT_FALSE(p.IsModified());
}

TEST(TPhrase, PhraseWithoutOwnerHasScenesWithoutTables) {
    TPhrase p(nullptr, TPhrase::TypePhrase);
    EXPECT_EQ(p.GetOwner(), nullptr);
    EXPECT_EQ(p.GetScaleScene().getPallet(), nullptr);
    // Without an owner the chord scene has no bits, and reading bit 0 answers false.
    EXPECT_EQ(p.GetChordScene().getBits(), 0);
    EXPECT_FALSE(p.GetChordScene().getBit(0));
    p.Notify();  // nobody to tell; must not crash
}

TEST(TPhrase, CCTrackOfUnknownKindRaises) {
    TPhrase p(nullptr, 1);
    // Kind 6 is one past the last kind and -1 one before the first; both raise kind 1 at
    // GetCCTrack.
    EXPECT_EQ(Raised([&] { p.GetCCTrack(6); }).Message(), Kind1("TPhrase::GetCCTrack"));
    EXPECT_EQ(Raised([&] { p.GetCCTrack(-1); }).Location(), "TPhrase::GetCCTrack");
}

// Each checked setter accepts both bounds and rejects the values just outside them with its own
// error, leaving the whole phrase as it was.
TEST(TPhrase, CheckedSettersAcceptBoundsAndRejectJustOutside) {
    struct Case {
        const char* location;
        int low, high;
        std::function<void(TPhrase&, int)> set;
        std::function<int(const TPhrase&)> get;
        std::string message;  // empty: the kind-1 text with the location
    };
    // For setters whose upper bound is 127, high + 1 narrows to the byte -128, which is still
    // below every lower bound here.
    auto b = [](int v) { return static_cast<int8_t>(v); };  // the byte a caller passes
    const std::string tempoMsg = "テンポは30～280の範囲で入力して下さい。";
    const std::vector<Case> cases = {
        {"TPhrase::SetMode", 0, 2, [&](TPhrase& p, int v) { p.SetMode(b(v)); }, [](const TPhrase& p) { return int(p.GetMode()); }, ""},
        {"TPhrase::SetOctave", 0, 7, [&](TPhrase& p, int v) { p.SetOctave(b(v)); }, [](const TPhrase& p) { return int(p.GetOctave()); }, ""},
        {"TPhrase::SetMeasureCnt", 1, 200, [](TPhrase& p, int v) { p.SetMeasureCnt(int16_t(v), false); }, [](const TPhrase& p) { return int(p.GetMeasureCnt()); }, ""},
        {"TPhrase::SetTempo", 30, 280, [](TPhrase& p, int v) { p.SetTempo(int16_t(v)); }, [](const TPhrase& p) { return int(p.GetTestTempo()); }, tempoMsg},
        {"TPhrase::SetRollHeight", 1, 128, [](TPhrase& p, int v) { p.SetRollHeight(int16_t(v)); }, [](const TPhrase& p) { return int(p.GetRollHeight()); }, ""},
        {"TRhythmInitVal::SetBankMSB", 0, 127, [&](TPhrase& p, int v) { p.SetBankMSB(b(v)); }, [](const TPhrase& p) { return int(p.GetBankMSB()); }, ""},
        {"TRhythmInitVal::SetBankLSB", 0, 127, [&](TPhrase& p, int v) { p.SetBankLSB(b(v)); }, [](const TPhrase& p) { return int(p.GetBankLSB()); }, ""},
        {"TRhythmInitVal::SetProgramNumber", -1, 127, [&](TPhrase& p, int v) { p.SetProgramNumber(b(v)); }, [](const TPhrase& p) { return int(p.GetProgramNumber()); }, ""},
        {"TRhythmInitVal::SetVolume", -1, 127, [&](TPhrase& p, int v) { p.SetVolume(b(v)); }, [](const TPhrase& p) { return int(p.GetVolume()); }, ""},
        {"TRhythmInitVal::SetExpression", -1, 127, [&](TPhrase& p, int v) { p.SetExpression(b(v)); }, [](const TPhrase& p) { return int(p.GetExpression()); }, ""},
        {"TRhythmInitVal::SetPanpot", -65, 63, [&](TPhrase& p, int v) { p.SetPanpot(b(v)); }, [](const TPhrase& p) { return int(p.GetPanpot()); }, ""},
        {"TRhythmInitVal::SetReverbt", -1, 127, [&](TPhrase& p, int v) { p.SetReverbt(b(v)); }, [](const TPhrase& p) { return int(p.GetReverb()); }, ""},
        {"TRhythmInitVal::SetChorus", -1, 127, [&](TPhrase& p, int v) { p.SetChorus(b(v)); }, [](const TPhrase& p) { return int(p.GetChorus()); }, ""},
        {"TSequenceInitVal::SetPitchBendSense", -1, 127, [&](TPhrase& p, int v) { p.SetPitchBendSense(b(v)); }, [](const TPhrase& p) { return int(p.GetPitchBendSense()); }, ""},
        {"TSequenceInitVal::SetPitchBend", -8193, 8191, [](TPhrase& p, int v) { p.SetPitchBend(int16_t(v)); }, [](const TPhrase& p) { return int(p.GetPitchBend()); }, ""},
        {"TSequenceInitVal::SetModuration", -1, 127, [&](TPhrase& p, int v) { p.SetModuration(b(v)); }, [](const TPhrase& p) { return int(p.GetModuration()); }, ""},
        {"TSequenceInitVal::SetHarmonicContent", -65, 63, [&](TPhrase& p, int v) { p.SetHarmonicContent(b(v)); }, [](const TPhrase& p) { return int(p.GetHarmonicContent()); }, ""},
        {"TSequenceInitVal::SetBrightness", -65, 63, [&](TPhrase& p, int v) { p.SetBrightness(b(v)); }, [](const TPhrase& p) { return int(p.GetBrightness()); }, ""},
        {"TSequenceInitVal::SetMonophonic", -1, 1, [&](TPhrase& p, int v) { p.SetMonophonic(b(v)); }, [](const TPhrase& p) { return int(p.GetMonophonic()); }, ""},
        {"TSequenceInitVal::SetPortamento", -1, 1, [&](TPhrase& p, int v) { p.SetPortamento(b(v)); }, [](const TPhrase& p) { return int(p.GetPortamento()); }, ""},
        {"TSequenceInitVal::SetPortamentoTime", -1, 127, [&](TPhrase& p, int v) { p.SetPortamentoTime(b(v)); }, [](const TPhrase& p) { return int(p.GetPortamentoTime()); }, ""},
        {"TSequenceInitVal::SetAttackTime", -65, 63, [&](TPhrase& p, int v) { p.SetAttackTime(b(v)); }, [](const TPhrase& p) { return int(p.GetAttackTime()); }, ""},
        {"TSequenceInitVal::SetReleaseTime", -65, 63, [&](TPhrase& p, int v) { p.SetReleaseTime(b(v)); }, [](const TPhrase& p) { return int(p.GetReleaseTime()); }, ""},
    };

    TestPhraseOwner owner;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.location);
        // Only tempo has its own message, and it raises kind 2; every other setter raises kind 1
        // with Kind1's text.
        const int kind = c.message.empty() ? 1 : 2;
        const std::string message = c.message.empty() ? Kind1(c.location) : c.message;
        // Each case starts from a fresh phrase, so one setter's values don't carry into the next.
        TPhrase p(&owner, 1);
        for (int v : {c.low, c.high}) {
            c.set(p, v);
            EXPECT_EQ(c.get(p), v);
        }
        // The dump taken after the accepted bounds is the reference: a rejected value must change
        // no field at all, not only the one being set.
        const std::string before = DumpPhrase(p);
        for (int v : {c.low - 1, c.high + 1}) {
            TQvErr e = Raised([&] { c.set(p, v); });
            EXPECT_EQ(e.Kind(), kind) << v;
            EXPECT_EQ(e.Location(), c.location) << v;
            EXPECT_EQ(e.Message(), message) << v;
            EXPECT_EQ(DumpPhrase(p), before) << v;
        }
    }
}

TEST(TPhrase, ByteSettersJudgeTheirArgumentAsSigned) {
    TPhrase p(nullptr, 1);
    p.SetVolume(static_cast<int8_t>(uint8_t{255}));  // the byte 255 is -1: not set
    EXPECT_EQ(p.GetVolume(), -1);
    p.SetPanpot(static_cast<int8_t>(uint8_t{191}));  // -65
    EXPECT_EQ(p.GetPanpot(), -65);
    // 200 is the byte -56, below BankMSB's lower bound of 0, so the call raises.
    EXPECT_THROW(p.SetBankMSB(static_cast<int8_t>(uint8_t{200})), TQvErr);
    // 128 is the byte -128, below the lower bound of -1.
    EXPECT_THROW(p.SetProgramNumber(static_cast<int8_t>(uint8_t{128})), TQvErr);
    // Both rejected calls left their fields at the default 0.
    EXPECT_EQ(p.GetBankMSB(), 0);
    EXPECT_EQ(p.GetProgramNumber(), 0);
}

TEST(TPhrase, SetNameCountsUtf16CodeUnits) {
    TPhrase p(nullptr, 1);
    // Message of the kind-2 error raised for a name longer than 32 UTF-16 code units.
    const std::string tooLong = "フレーズ名は半角３２文字(全角１６文字)以内で入力して下さい";
    struct Case { std::string name; bool accepted; };
    // The limit counts code units, not bytes: "あ" takes three bytes in UTF-8 but one unit, and
    // U+1F3B5 takes two units as a surrogate pair, so 16 of them reach exactly 32.
    const Case cases[] = {
        {"a", true},
        {Repeat("a", 32), true},
        {Repeat("あ", 32), true},      // full-width characters are one unit each
        {Repeat("a", 33), false},
        {Repeat("あ", 33), false},
        {Repeat("\U0001F3B5", 16), true},  // beyond the basic plane: two units each
        {Repeat("\U0001F3B5", 16) + "a", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh phrase for each case, so a rejected name can be checked against the default.
        TPhrase q(nullptr, 1);
        if (c.accepted) {
            q.SetName(c.name);
            EXPECT_EQ(q.GetName(), c.name);
        } else {
            TQvErr e = Raised([&] { q.SetName(c.name); });
            EXPECT_EQ(e.Kind(), 2);
            EXPECT_EQ(e.Location(), "TPhrase::SetName");
            EXPECT_EQ(e.Message(), tooLong);
            EXPECT_EQ(q.GetName(), "フレーズ");
        }
    }
    // An empty name is rejected with its own kind-2 message and leaves the default name.
    TQvErr empty = Raised([&] { p.SetName(""); });
    EXPECT_EQ(empty.Kind(), 2);
    EXPECT_EQ(empty.Message(), "フレーズ名は必須入力項目です");
    EXPECT_EQ(p.GetName(), "フレーズ");
}

TEST(TPhrase, SetEDPropertyReportsAndStoresChanges) {
    TPhrase p(nullptr, 1);
    // Returns whether the stored value changed; setting the value already there returns false.
    EXPECT_FALSE(p.SetEDProperty(3, 2));  // already 2
    EXPECT_TRUE(p.SetEDProperty(3, 4));
    EXPECT_EQ(p.GetEDProperty(3), 4);
    // Index 3 and GetEDPianoRollHZoom read the same field.
    EXPECT_EQ(p.GetEDPianoRollHZoom(), 4);
    // Indexes outside 0 to 16 change nothing and read back as 0.
    EXPECT_FALSE(p.SetEDProperty(17, 1));
    EXPECT_FALSE(p.SetEDProperty(-1, 1));
    EXPECT_EQ(p.GetEDProperty(17), 0);
    EXPECT_EQ(p.GetEDProperty(-1), 0);

    // Flags store 0 or 1: 5 on a set flag is a change (5 is not its low byte 1) that stores 1.
    EXPECT_TRUE(p.SetEDProperty(15, 0));
    EXPECT_FALSE(p.GetEDScaleBG());
    EXPECT_TRUE(p.SetEDProperty(15, 5));
    EXPECT_EQ(p.GetEDProperty(15), 1);
    EXPECT_FALSE(p.SetEDProperty(15, 1));

    // The unsigned bytes read back as 0..255.
    EXPECT_TRUE(p.SetEDProperty(8, 192));
    // 192 reads back as 192 here, unlike indexes 10 and 14 below.
    EXPECT_EQ(p.GetEDProperty(8), 192);
    // Index 10 widens the byte as signed to 32 bits, index 14 to 16 bits.
    EXPECT_TRUE(p.SetEDProperty(10, 255));
    // 255 is stored as the byte -1 and read back widened with its sign.
    EXPECT_EQ(p.GetEDNewCCType(), -1);
    EXPECT_EQ(p.GetEDProperty(10), -1);
    EXPECT_FALSE(p.SetEDProperty(10, 255));  // the low byte of -1 is 255
    EXPECT_TRUE(p.SetEDProperty(14, 200));
    // 200 is the byte -56 widened to 16 bits.
    EXPECT_EQ(p.GetEDTopNoteNum(), -56);
    EXPECT_FALSE(p.SetEDProperty(14, 200));
}

TEST(TPhrase, TimePositionsUseThePhrasesOwnSignature) {
    TPhrase p(nullptr, 1);
    p.SetTimes(3, 4, false);
    // In 3/4 a beat is a quarter of 48 ticks and a measure is 144 ticks: 2 × 144 + 1 × 48 + 5 =
    // 341.
    EXPECT_EQ(p.phraseTimePosToTick(TTimePos(2, 1, 5)), 341);
    EXPECT_EQ(p.phraseTickToTimePos(341), TTimePos(2, 1, 5));
    p.SetTimes(6, 8, false);
    // In 6/8 a beat is an eighth of 24 ticks and a measure is 144 ticks: 144 + 2 × 24 + 3 = 195.
    EXPECT_EQ(p.phraseTimePosToTick(TTimePos(1, 2, 3)), 195);
    // 100 ticks make no whole measure: 4 eighths of 24, with 4 ticks left over.
    EXPECT_EQ(p.phraseTickToTimePos(100), TTimePos(0, 4, 4));
    // Negative ticks round down: -1 falls 143 ticks into measure -1, which is beat 5, tick 23.
    EXPECT_EQ(p.phraseTickToTimePos(-1), TTimePos(-1, 5, 23));
}

TEST(TPhrase, SequencePhraseTakesItsPositionsFromTheSong) {
    TestPhraseOwner owner;
    owner.measures.clearMeasures();
    for (int id : {0, 6, 1}) owner.measures.addMeasure(TMeasure(id));  // 3/4, 7/8, 4/4
    TPhrase seq(&owner, TPhrase::TypeSequence);
    // The song's measures hold 144, 168 and 192 ticks; tick 311 is 167 ticks into the second one,
    // which is 6 eighths of 24 plus 23 ticks.
    EXPECT_EQ(seq.phraseTickToTimePos(311), TTimePos(1, 6, 23));
    EXPECT_EQ(seq.phraseTickToTimePos(312), TTimePos(2, 0, 0));
    // 504 is the sum of all three measures, past the end, and gives the zero position.
    EXPECT_EQ(seq.phraseTickToTimePos(504), TTimePos(0, 0, 0));
    // Back to ticks it uses its own 4/4 whatever the song's measures are.
    EXPECT_EQ(seq.phraseTimePosToTick(TTimePos(1, 6, 23)), (4 + 6) * 48 + 23);

    // Eighths are summed over the song's measures: 3/4 has 6, 7/8 has 7 and 4/4 has 8.
    EXPECT_EQ(seq.GetTotalEighths(), 6 + 7 + 8);

    TPhrase ownerless(nullptr, TPhrase::TypeSequence);
    // Without an owner a sequence phrase has no measures, so every tick gives the zero position
    // and the total is 0.
    EXPECT_EQ(ownerless.phraseTickToTimePos(500), TTimePos(0, 0, 0));
    EXPECT_EQ(ownerless.GetTotalEighths(), 0);
}

TEST(TPhrase, TotalEighthsCountTheMeasuresOfItsOwnSignature) {
    TestPhraseOwner owner;  // 8 measures of 4/4; not the phrase's
    TPhrase p(&owner, TPhrase::TypeRhythm);
    // Two measures of the default 4/4 give 16 eighths; the owner's 8 measures play no part.
    EXPECT_EQ(p.GetTotalEighths(), 16);
    p.SetTimes(7, 8, false);
    p.SetMeasureCnt(3, false);
    // Three measures of 7/8 give 21 eighths, and one measure is 7 × 24 = 168 ticks.
    EXPECT_EQ(p.GetTotalEighths(), 21);
    EXPECT_EQ(p.MeasureTicks(), 168);
    EXPECT_EQ(p.BeatTicks(), 24);
}

TEST(TPhrase, PitchClassMaskCoversTheEighthsFromFirstToFirstPlusWidth) {
    TPhrase p(nullptr, 1);
    EXPECT_EQ(p.GetPitchClassMask(0, 100), 0);
    auto& notes = p.GetNoteTrack();
    notes.Add(TNote(0, 0, 24, 96, false));
    notes.Add(TNote(24, 4, 24, 96, false));
    notes.Add(TNote(48, 7, 24, 96, false));
    notes.Add(TNote(72, 12, 24, 96, false));
    // Eighths 1 and 2 hold the notes starting at 24 and 48, rows 4 and 7; the bit is the row
    // modulo 12.
    EXPECT_EQ(p.GetPitchClassMask(1, 1), (1 << 4) | (1 << 7));
    EXPECT_EQ(p.GetPitchClassMask(0, 0), 1 << 0);
    EXPECT_EQ(p.GetPitchClassMask(3, 0), 1 << 0);  // row 12 is C again
    // Eighths 2 to 7 reach the notes at 48 and 72, and nothing starts after 72.
    EXPECT_EQ(p.GetPitchClassMask(2, 5), (1 << 7) | (1 << 0));
    EXPECT_EQ(p.GetPitchClassMask(4, 3), 0);
    notes.Add(TNote(47, 11, 1, 96, false));  // eighth 1 (47 / 24)
    // A note counts toward the eighth its start falls in, not toward the eighths where it sounds.
    EXPECT_EQ(p.GetPitchClassMask(1, 0), (1 << 4) | (1 << 11));
}

namespace {

// A phrase with every field away from its default.
void FillEveryField(TPhrase& p) {
    p.SetInitValEnable(true);
    p.SetBankMSB(5);
    p.SetBankLSB(6);
    p.SetProgramNumber(-1);
    p.SetToneName("Harpsichord");
    p.SetVolume(100);
    p.SetExpression(90);
    p.SetPanpot(-64);
    p.SetReverbt(40);
    p.SetChorus(0);
    p.SetPitchBendSense(12);
    p.SetPitchBend(-8192);
    p.SetModuration(7);
    p.SetHarmonicContent(10);
    p.SetBrightness(-10);
    p.SetMonophonic(1);
    p.SetPortamento(0);
    p.SetPortamentoTime(33);
    p.SetAttackTime(-3);
    p.SetReleaseTime(63);
    p.SetEDPropertyVisible(false);
    p.SetEDCCVisible(false);
    p.SetEDPianoRollVZoom(5);
    p.SetEDPianoRollHZoom(6);
    p.SetEDVLineInterval(24);
    p.SetEDPianoRollFitVL(false);
    p.SetEDCCRollFitVL(false);
    p.SetEDCCRollFitHL(false);
    p.SetEDNewNoteLength(192);
    p.SetEDNewNoteVelosity(8);
    p.SetEDNewCCType(1);
    p.SetEDNewCCLength(48);
    p.SetEDNewCCInterval(4);
    p.SetEDCCID(4);
    p.SetRollHeight(100);
    p.SetEDTopNoteNum(72);
    p.SetEDScaleBG(false);
    p.SetEDChordBG(false);
    p.SetName("コピー元");
    p.SetTimes(7, 8, false);
    p.SetMode(1);
    p.SetOctave(5);
    p.SetMeasureCnt(9, false);
    p.SetTempo(200);
    p.SetLoop(true);
    p.SetChdCngNoteDiv(true);
    // The type changes too, so the checks below show whether Assign copies it.
    p.SetType(TPhrase::TypeRhythm);
    p.GetScaleScene().setID(7);
    p.GetScaleScene().setRootID(9);
    p.GetScaleScene().setShift(-2);
    p.GetChordScene().setID(23);
    p.GetChordScene().setRootID(3);
    p.GetChordScene().setShift(4);
    // Each rhythm tone gets its own note number and name, counting up from 35.
    for (int i = 0; i < TRhythmSet::Count; ++i)
        p.GetRhythmTones().setTone(i, TRhythmTone{static_cast<int8_t>(35 + i), "tone " + std::to_string(i)});
    p.GetNoteTrack().Add(TNote(0, 3, 48, 100, true));
    p.GetNoteTrack().Add(TNote(96, 5, 12, 64, false));
    // One moment per controller kind leaves every CC track non-empty; the independence checks
    // below index into these.
    for (int k = 0; k < TPhrase::CCKindCount; ++k)
        p.GetCCTrack(k).Add(TCCMoment(k % 2, 10 * k, int16_t(k + 1), false, 24, int16_t(50 + k), 2));
}

}  // namespace

TEST(TPhrase, AssignCopiesEveryFieldButOwnerObserversAndModifiedFlag) {
    std::vector<std::string> log;
    TestPhraseOwner sourceOwner, targetOwner;
    targetOwner.name = "target owner";
    targetOwner.log = &log;
    TPhrase source(&sourceOwner, 1);
    FillEveryField(source);
    TPhrase fresh(&targetOwner, 1);
    // If filling had changed nothing the dump shows, the equality checked after Assign would prove
    // nothing.
    ASSERT_NE(DumpPhrase(source), DumpPhrase(fresh));

    TPhrase target(&targetOwner, 1);
    LoggingObserver view(&log, "view");
    target.Attach(&view);
    // The modified flag is set before Assign and must survive it.
    target.SetModified(true);
    target.Assign(source);

    EXPECT_EQ(DumpPhrase(target), DumpPhrase(source));
    EXPECT_EQ(target.GetEDCCID(), 4);
    EXPECT_EQ(target.GetRhythmTones(), source.GetRhythmTones());
    // The scenes keep the table they were copied with, as every other scene field.
    EXPECT_EQ(target.GetScaleScene().getPallet(), &sourceOwner.scales);
    EXPECT_EQ(target.GetOwner(), &targetOwner);
    EXPECT_TRUE(target.IsModified());
    target.Notify();
    // Observers attached before Assign are kept, and they are told after the target's own owner.
    EXPECT_EQ(log, (std::vector<std::string>{"target owner", "view"}));

    // The copy is independent of its source, and the source of the copy.
    const std::string copied = DumpPhrase(target);
    // Edits to the source's notes, CC tracks, rhythm tones and scene must not show in the target.
    source.GetNoteTrack()[0].position = 1;
    source.GetNoteTrack().Add(TNote(120, 1, 1, 1, false));
    source.GetCCTrack(5).Clear();
    source.GetCCTrack(0)[0].value = 77;
    source.GetRhythmTones().getTone(3).name = "changed";
    source.GetScaleScene().setID(1);
    EXPECT_EQ(DumpPhrase(target), copied);
    const std::string changedSource = DumpPhrase(source);
    // Edits to the target must not reach the source either.
    target.GetNoteTrack().Clear();
    target.GetCCTrack(2)[0].endValue = 1;
    EXPECT_EQ(DumpPhrase(source), changedSource);

    // Assigning a fresh phrase resets every field.
    target.Assign(fresh);
    EXPECT_EQ(DumpPhrase(target), DumpPhrase(fresh));
    // Self-assignment leaves every field as it was.
    target.Assign(target);
    EXPECT_EQ(DumpPhrase(target), DumpPhrase(fresh));
}

TEST(TPhrase, NotifyTellsTheOwnerFirstAndSettersTellNobody) {
    std::vector<std::string> log;
    TestPhraseOwner owner;
    owner.log = &log;
    TPhrase p(&owner, 1);
    LoggingObserver first(&log, "first"), second(&log, "second");
    p.Attach(&first);
    p.Attach(&second);

    // Setters, even ones that change values, neither notify anyone nor mark the phrase modified.
    p.SetTempo(90);
    p.SetName("x");
    p.SetMeasureCnt(1, false);
    p.SetEDProperty(3, 9);
    EXPECT_TRUE(log.empty());
    EXPECT_FALSE(p.IsModified());

    p.Notify();
    // The owner hears first, then the observers in the order they were attached.
    EXPECT_EQ(log, (std::vector<std::string>{"owner", "first", "second"}));
    log.clear();
    TSubject& subject = p;  // through the base, as the commands call it
    subject.Notify();
    EXPECT_EQ(log, (std::vector<std::string>{"owner", "first", "second"}));
}
