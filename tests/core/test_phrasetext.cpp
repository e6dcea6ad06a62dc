#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "PhraseDump.h"
#include "PhraseFactory.h"
#include "TestPhraseOwner.h"
#include "model/Tphrase.h"
#include "model/Tphrasetext.h"
#include "model/Tqverr.h"

namespace {

using Items = std::vector<std::string>;

TEST(SplitItems, FollowsTheCommaTextRules) {
    const std::pair<std::string, Items> cases[] = {
        {"Note 0,7,48,96", {"Note", "0", "7", "48", "96"}},
        {"Name \"フレーズ\"", {"Name", "フレーズ"}},
        {"Name \"a\"\",b\"", {"Name", "a\",b"}},          // doubled quote, comma inside quotes
        {"  \t Times 4,4", {"Times", "4", "4"}},          // blanks before the first item
        {"a,,b", {"a", "", "b"}},
        {",a", {"", "a"}},
        {"a,", {"a", ""}},                                // a comma at the very end
        {"a, ", {"a"}},                                   // ...but not before blanks
        {"a , b", {"a", "b"}},
        {"a\tb\x01" "c", {"a", "b", "c"}},                // control characters separate
        {"\"abc\"def", {"abc", "def"}},                   // the next item starts after the quote
        {"\"open, to the end ", {"open, to the end "}},
        {"\"\"", {""}},
        {"\"\",\"\"", {"", ""}},
        {"x\"y", {"x\"y"}},                               // a quote inside an item is a character
        {"", {}},
        {"   ", {}},
        {std::string("a,b\0c", 5), {"a", "b"}},           // NUL ends the text
    };
    for (const auto& [text, items] : cases) EXPECT_EQ(SplitItems(text), items) << text;
    EXPECT_EQ(QuoteItem("a\",b"), "\"a\"\",b\"");
    EXPECT_EQ(SplitItems("K " + QuoteItem("x\"\"y, \"z")), (Items{"K", "x\"\"y, \"z"}));
}

class LineReaders : public ::testing::Test {
protected:
    TestPhraseOwner owner;
    TPhrase phrase{&owner, TPhrase::TypePhrase};  // 2 measures of 4/4, 16 rows

    std::string NoteError(const std::string& line) {
        try {
            Line2NewNote(phrase, line, 0);
        } catch (const TQvErr& e) {
            EXPECT_EQ(e.Kind(), 2);
            EXPECT_EQ(e.Location(), "Line2NewNote");
            return e.Message();
        }
        return "no error";
    }
    std::string CCError(const std::string& line, bool withKind = true) {
        int16_t kind = 0;
        try {
            Line2NewCC(phrase, line, 0, withKind ? &kind : nullptr);
        } catch (const TQvErr& e) {
            EXPECT_EQ(e.Kind(), 2);
            EXPECT_EQ(e.Location(), "Line2NewCC");
            return e.Message();
        }
        return "no error";
    }
};

TEST_F(LineReaders, NoteLines) {
    const auto note = Line2NewNote(phrase, "Note 0,7,48,96", 0);
    ASSERT_TRUE(note);
    EXPECT_EQ(*note, TNote(0, 7, 48, 96, false));
    EXPECT_FALSE(note->selected);
    EXPECT_EQ(Line2NewNote(phrase, Note2Line(TNote(383, 15, 1, 127, true)), 0), TNote(383, 15, 1, 127, false));

    // Out of place: none, without an error.
    for (const char* line : {"Note -5,0,24,96", "Note 384,0,24,96", "Note 0,16,24,96", "Note 0,-1,24,96",
                             "Note 12582912,0,24,96",  // 65536 measures: must not wrap to measure 0
                             "Note 0,7,48", "Note 0,7,48,96,1", "Notes 0,7,48,96", "note 0,7,48,96", ""}) {
        EXPECT_EQ(Line2NewNote(phrase, line, 0), std::nullopt) << line;
    }
    // The offset moves the line's position.
    EXPECT_EQ(Line2NewNote(phrase, "Note 100,0,24,96", 200)->position, 300);
    EXPECT_EQ(Line2NewNote(phrase, "Note 100,0,24,96", 284), std::nullopt);
    EXPECT_EQ(Line2NewNote(phrase, "Note 100,0,24,96", -101), std::nullopt);
    EXPECT_EQ(Line2NewNote(phrase, "Note 2147483647,0,24,96", 1), std::nullopt);

    EXPECT_EQ(NoteError("Note 0,7,0,96"), "音符データ(音長)異常");
    EXPECT_EQ(NoteError("Note 0,7,-3,96"), "音符データ(音長)異常");
    EXPECT_EQ(NoteError("Note 0,7,48,128"), "音符データ(強度)異常");
    EXPECT_EQ(NoteError("Note 0,7,48,0"), "音符データ(強度)異常");
    EXPECT_EQ(NoteError("Note x,7,48,96"), "音符データ(位置)異常");
    EXPECT_EQ(NoteError("Note 0,x,48,96"), "音符データ(音程)異常");
    EXPECT_EQ(NoteError("Note 0,7,4x,96"), "音符データ(音長)異常");
    EXPECT_EQ(NoteError("Note 0,7,48,"), "音符データ(強度)異常");
    EXPECT_EQ(NoteError("Note 0,7,48,99999999999"), "音符データ(強度)異常");
    // The checks run in field order: an out-of-place row answers none before the length is read.
    EXPECT_EQ(NoteError("Note 0,16,0,96"), "no error");
}

TEST_F(LineReaders, ControlChangeLines) {
    int16_t kind = -1;
    const auto m = Line2NewCC(phrase, "CC 3,1,0,64,96,127,2", 0, &kind);
    ASSERT_TRUE(m);
    EXPECT_EQ(kind, 3);
    EXPECT_EQ(*m, TCCMoment(1, 0, 64, false, 96, 127, 2));
    EXPECT_EQ(CC2Line(3, *m), "CC 3,1,0,64,96,127,2");

    // Intervals up to 32767 come back: the property dialog accepts them.
    EXPECT_EQ(Line2NewCC(phrase, "CC 0,1,10,0,96,127,5", 0)->interval, 5);
    EXPECT_EQ(Line2NewCC(phrase, "CC 0,1,10,0,96,127,32767", 0)->interval, 32767);
    EXPECT_EQ(CCError("CC 0,1,10,0,96,127,0"), "ＣＣデータ(間隔)異常");
    EXPECT_EQ(CCError("CC 0,1,10,0,96,127,32768"), "ＣＣデータ(間隔)異常");

    EXPECT_EQ(Line2NewCC(phrase, "CC 0,2,0,64,96,127,2", 0), std::nullopt);    // type 2
    EXPECT_EQ(Line2NewCC(phrase, "CC 0,256,0,64,96,127,2", 0)->type, 0);       // low 8 bits
    EXPECT_EQ(Line2NewCC(phrase, "CC 0,-1,0,64,96,127,2", 0)->type, -1);       // continuous
    EXPECT_EQ(Line2NewCC(phrase, "CC 0,0,-1,64,96,127,2", 0), std::nullopt);
    EXPECT_EQ(Line2NewCC(phrase, "CC 0,0,384,64,96,127,2", 0), std::nullopt);
    EXPECT_TRUE(Line2NewCC(phrase, "CC 0,0,383,64,96,127,2", 0));
    EXPECT_EQ(Line2NewCC(phrase, "CC 0,0,383,64,96,127,2", 1), std::nullopt);
    EXPECT_EQ(Line2NewCC(phrase, "CC 0,0,0,70000,96,-70000,2", 0)->value, 4464);  // 16 bits
    EXPECT_EQ(Line2NewCC(phrase, "CC 0,0,0,64,96,127", 0), std::nullopt);
    EXPECT_EQ(Line2NewCC(phrase, "Note 0,0,0,64,96,127,2", 0), std::nullopt);

    // The kind is read only into a given place, and never range-checked there.
    EXPECT_EQ(CCError("CC x,1,0,64,96,127,2"), "ＣＣデータ(ＣＣ種類)異常");
    EXPECT_EQ(CCError("CC x,1,0,64,96,127,2", false), "no error");
    EXPECT_TRUE(Line2NewCC(phrase, "CC 7,1,0,64,96,127,2", 0, &kind));
    EXPECT_EQ(kind, 7);

    EXPECT_EQ(CCError("CC 0,x,0,64,96,127,2"), "ＣＣデータ(タイプ)異常");
    EXPECT_EQ(CCError("CC 0,1,x,64,96,127,2"), "ＣＣデータ(位置)異常");
    EXPECT_EQ(CCError("CC 0,1,0,x,96,127,2"), "ＣＣデータ(開始値)異常");
    EXPECT_EQ(CCError("CC 0,1,0,64,0,127,2"), "ＣＣデータ(長さ)異常");
    EXPECT_EQ(CCError("CC 0,1,0,64,x,127,2"), "ＣＣデータ(長さ)異常");
    EXPECT_EQ(CCError("CC 0,1,0,64,96,x,2"), "ＣＣデータ(終了値)異常");
}

TEST_F(LineReaders, SequencePhrasePositionsAreTheSongsAndStayAsRead) {
    // Song 3/4, 7/8, 4/4 (504 ticks) under a sequence phrase that still says 4/4.
    owner.measures.clearMeasures();
    for (int id : {0, 6, 1}) owner.measures.addMeasure(TMeasure(id));
    TPhrase seq(&owner, TPhrase::TypeSequence);
    seq.SetRollHeight(128);
    // 200 lies in the 7/8 measure; converting through the song and back through 4/4 would move it.
    EXPECT_EQ(Line2NewNote(seq, "Note 200,60,24,96", 0)->position, 200);
    EXPECT_EQ(Line2NewNote(seq, "Note 150,60,24,96", 50)->position, 200);
    EXPECT_EQ(Line2NewNote(seq, "Note 503,60,24,96", 0)->position, 503);
    EXPECT_EQ(Line2NewNote(seq, "Note 504,60,24,96", 0), std::nullopt);
    EXPECT_EQ(Line2NewNote(seq, "Note 600,127,24,96", 0), std::nullopt);  // past a 2-measure phrase, inside no song
    EXPECT_EQ(Line2NewCC(seq, "CC 5,0,503,120,12,0,1", 0)->position, 503);
    // At the song's end the song's conversion answers measure 0; the end still bounds the moment.
    EXPECT_EQ(Line2NewCC(seq, "CC 5,0,504,120,12,0,1", 0), std::nullopt);
    EXPECT_EQ(Line2NewCC(seq, "CC 5,0,5000,120,12,0,1", 0), std::nullopt);

    TPhrase orphan(nullptr, TPhrase::TypeSequence);  // no song: no measures
    EXPECT_EQ(Line2NewNote(orphan, "Note 0,0,24,96", 0), std::nullopt);
}

// The body of the new phrase of the format's example, without the file's header lines.
const char* const ExampleBody =
    "Name \"フレーズ\"\r\nType 1\r\nTimes 4,4\r\nMode 2\r\nOctave 3\r\nMeasureCnt 2\r\nRollHeight 16\r\n"
    "TestScale 0,0\r\nTestChord 12,0\r\nTestTempo 120\r\nLoop 0\r\nChdCngNoteDiv 0\r\nInitValEnable 0\r\n"
    "BankMSB 0\r\nBankLSB 0\r\nProgramNumber 0\r\nEDPropertyVisible 1\r\nEDCCVisible 1\r\n"
    "EDPianoRollVZoom 2\r\nEDPianoRollHZoom 2\r\nEDVLineInterval 12\r\nEDPianoRollFitVL 1\r\n"
    "EDCCRollFitVL 1\r\nEDCCRollFitHL 1\r\nEDNewNoteLength 12\r\nEDNewNoteVelosity 6\r\nEDNewCCType 0\r\n"
    "EDNewCCLength 12\r\nEDNewCCInterval 2\r\nEDCCID 0\r\nEDTopNoteNum 16\r\nEDScaleBG 1\r\nEDChordBG 1\r\n"
    "Volume 100\r\nNote 0,7,48,96\r\nNote 48,4,24,96\r\nCC 0,1,0,64,96,127,2\r\n";

TEST(Phrase2Text, WritesTheExampleAndEveryKindOfLine) {
    TestPhraseOwner owner;
    TPhrase p(&owner, TPhrase::TypePhrase);
    p.SetVolume(100);
    p.GetNoteTrack().Add(TNote(0, 7, 48, 96, false));
    p.GetNoteTrack().Add(TNote(48, 4, 24, 96, false));
    p.GetCCTrack(0).Add(TCCMoment(1, 0, 64, false, 96, 127, 2));
    EXPECT_EQ(Phrase2Text(p), ExampleBody);

    // Unsigned bytes, signed words, every set initial value, rhythm slots, notes before moments.
    p.SetName("a\",b");
    p.SetEDNewCCType(-3);
    p.SetEDTopNoteNum(-200);
    p.SetEDProperty(TRhythmInitVal::EDIdxNewNoteLength, 250);
    p.SetProgramNumber(-1);
    p.SetPanpot(-64);
    p.SetPitchBend(-8192);
    p.SetReleaseTime(0);
    p.GetRhythmTones().setTone(2, TRhythmTone{-128, "Snare \"2\", tight"});
    p.GetRhythmTones().setTone(0, TRhythmTone{36, "ｷｯｸ"});
    p.GetCCTrack(5).Add(TCCMoment(0, 12, 140, false, 12, 0, 1));
    const std::string text = Phrase2Text(p);
    for (const char* line : {"Name \"a\"\",b\"\r\n", "EDNewCCType -3\r\n", "EDTopNoteNum -200\r\n",
                             "EDNewNoteLength 250\r\n", "ProgramNumber -1\r\n", "Panpot -64\r\n",
                             "PitchBend -8192\r\n", "ReleaseTime 0\r\n",
                             "RhythmTone 0,36,\"ｷｯｸ\"\r\nRhythmTone 2,-128,\"Snare \"\"2\"\", tight\"\r\nNote 0,7",
                             "CC 0,1,0,64,96,127,2\r\nCC 5,0,12,140,12,0,1\r\n"}) {
        EXPECT_NE(text.find(line), std::string::npos) << line;
    }
    EXPECT_EQ(text.find("Expression"), std::string::npos);  // not set: left out
    EXPECT_EQ(text.find("AttackTime"), std::string::npos);
}

class Text2PhraseTest : public ::testing::Test {
protected:
    TestPhraseOwner owner;
    FakeToneLookup tones;
    TPhrase p{&owner, TPhrase::TypePhrase};

    void Read(const std::string& body) { Text2Phrase(p, body, &tones); }
};

TEST_F(Text2PhraseTest, ReadsTheExampleBackAndResetsFirst) {
    p.SetType(TPhrase::TypeRhythm);
    p.SetName("old");
    p.GetNoteTrack().Add(TNote(5, 1, 1, 1, false));
    p.GetRhythmTones().setTone(4, TRhythmTone{40, "x"});
    p.SetModified(true);
    Read(ExampleBody);
    TPhrase expected(&owner, TPhrase::TypePhrase);
    expected.SetVolume(100);
    expected.GetNoteTrack().Add(TNote(0, 7, 48, 96, false));
    expected.GetNoteTrack().Add(TNote(48, 4, 24, 96, false));
    expected.GetCCTrack(0).Add(TCCMoment(1, 0, 64, false, 96, 127, 2));
    EXPECT_EQ(DumpPhrase(p), DumpPhrase(expected));
    EXPECT_EQ(p.GetOwner(), &owner);
    EXPECT_TRUE(p.IsModified());  // reading does not touch the flag; the import sets it

    Read("Name \"only\"");
    TPhrase fresh(&owner, TPhrase::TypePhrase);
    fresh.SetName("only");
    EXPECT_EQ(DumpPhrase(p), DumpPhrase(fresh));
}

TEST_F(Text2PhraseTest, BadLinesAreSkippedAndKeepEarlierValues) {
    Read("Volume 50\r\n"
         "Volume 200\r\n"          // 200 is -56 as a signed byte: out of range
         "Expression 356\r\n"      // low 8 bits: 100
         "Mode 3\r\n"
         "Octave x\r\n"
         "Panpot 10,5\r\n"         // wrong item count
         "Times 4\r\n"
         "Times 0,4\r\n"           // no time signature of 0 beats
         "Times 5,2\r\n"
         "TestTempo 281\r\n"
         "RollHeight 129\r\n"
         "MeasureCnt 0\r\n"
         "Type 7\r\n"              // not a phrase type
         "Unknown 1\r\n"
         "TestScale 3,12\r\n"      // the id stays set, the root does not
         "TestChord x,5\r\n"
         "RhythmTone 16,40,\"x\"\r\n"
         "RhythmTone -1,40,\"x\"\r\n"
         "RhythmTone 3,300,\"Tom\"\r\n"  // note number: low 8 bits
         "RhythmTone 4,x,\"Tom\"\r\n"
         "Name \"\"\r\n"
         "Name \"" + std::string(33, 'n') + "\"\r\n"
         "EDNewNoteLength 300\r\n" // unchecked: low 8 bits
         "EDScaleBG 0\r\n"
         "EDChordBG 7\r\n"
         "Loop -2\r\n");
    EXPECT_EQ(p.GetVolume(), 50);
    EXPECT_EQ(p.GetExpression(), 100);
    EXPECT_EQ(p.GetPanpot(), -65);
    EXPECT_EQ(p.GetMode(), 2);
    EXPECT_EQ(p.GetOctave(), 3);
    EXPECT_EQ(std::pair(int(p.GetNumerator()), int(p.GetDenominator())), std::pair(4, 4));
    EXPECT_EQ(p.GetTestTempo(), 120);
    EXPECT_EQ(p.GetRollHeight(), 16);
    EXPECT_EQ(p.GetMeasureCnt(), 2);
    EXPECT_EQ(p.GetType(), 1);
    EXPECT_EQ(p.GetScaleScene().getID(), 3);
    EXPECT_EQ(p.GetScaleScene().getRootID(), 0);
    EXPECT_EQ(p.GetChordScene().getID(), 12);
    EXPECT_EQ(p.GetRhythmTones().getTone(3), (TRhythmTone{44, "Tom"}));
    EXPECT_EQ(p.GetRhythmTones().getTone(4), TRhythmTone{});
    EXPECT_EQ(p.GetName(), "フレーズ");
    EXPECT_EQ(p.GetEDNewNoteLength(), 44);
    EXPECT_FALSE(p.GetEDScaleBG());
    EXPECT_TRUE(p.GetEDChordBG());
    EXPECT_TRUE(p.GetLoop());
}

// Whatever the order of the lines, the notes and moments are checked against the properties the
// whole body leaves, as they are when the phrase is written again (properties first) and read back.
TEST_F(Text2PhraseTest, NotesAndMomentsAreCheckedAgainstTheLastProperties) {
    // The Times line after the notes: two measures of 3/4 end at tick 288.
    std::vector<int> skipped;
    Text2Phrase(p, "Note 300,0,24,96\nTimes 3,4\nNote 300,1,24,96\r\nNote 287,1,24,96", nullptr, &skipped);
    ASSERT_EQ(p.GetNoteTrack().size(), 1u);
    EXPECT_EQ(p.GetNoteTrack()[0], TNote(287, 1, 24, 96, false));
    EXPECT_EQ(p.GetNumerator(), 3);
    EXPECT_EQ(skipped, (std::vector<int>{0, 2}));

    Read("RollHeight 4\rNote 0,3,24,96\rNote 0,4,24,96\rNote 0,2,0,96\rNote 10,2,5,90\r"
         "CC 0,1,10,0,96,127,5\rCC 7,0,0,1,12,0,1\rCC 5,0,0,1,12,0,1\rCC 2,2,0,1,12,0,1\rCC 1,0,0,1,12,0,0");
    ASSERT_EQ(p.GetNoteTrack().size(), 2u);  // row 4 is outside, length 0 is skipped
    EXPECT_EQ(p.GetNoteTrack()[1], TNote(10, 2, 5, 90, false));
    EXPECT_EQ(p.GetCCTrack(0).size(), 1u);    // interval 5 is kept
    EXPECT_EQ(p.GetCCTrack(5).size(), 1u);
    for (int k : {1, 2, 3, 4}) EXPECT_TRUE(p.GetCCTrack(k).empty()) << k;  // kind 7 and type 2 dropped

    // A MeasureCnt or RollHeight after the notes decides what fits, both ways; the lines that do
    // not fit are skipped, in line order among the others.
    skipped.clear();
    Text2Phrase(p, "MeasureCnt 4\nNote 700,0,24,96\nBogus\nCC 0,0,500,1,12,0,1\nNote 100,20,24,96\nMeasureCnt 2\n"
                   "RollHeight 24", nullptr, &skipped);
    ASSERT_EQ(p.GetNoteTrack().size(), 1u);
    EXPECT_EQ(p.GetNoteTrack()[0], TNote(100, 20, 24, 96, false));
    EXPECT_TRUE(p.GetCCTrack(0).empty());
    EXPECT_EQ(skipped, (std::vector<int>{1, 2, 3}));
    const std::string written = Phrase2Text(p);
    TPhrase again(&owner, TPhrase::TypePhrase);
    skipped.clear();
    Text2Phrase(again, written, nullptr, &skipped);
    EXPECT_TRUE(skipped.empty());
    EXPECT_EQ(Phrase2Text(again), written);
}

// A sequence phrase ends where the song ends. Summing the song's measures is linear in them, so a
// body asks for the song's length a fixed number of times, not once per note or moment.
TEST(Text2PhraseSequence, AsksTheSongsLengthOncePerBodyNotPerNote) {
    struct CountingOwner : TestPhraseOwner {
        mutable int lengthAsked = 0;
        int getTotalEighths() const override {
            ++lengthAsked;
            return TestPhraseOwner::getTotalEighths();
        }
    };
    const auto asksFor = [](int notes) {
        CountingOwner owner;  // 8 measures of 4/4: 1536 ticks
        TPhrase seq(&owner, TPhrase::TypeSequence);
        std::string body = "Type 3\r\nRollHeight 128\r\n";
        for (int i = 0; i < notes; ++i) {
            body += "Note " + std::to_string(i * 3) + ",60,12,96\r\n";
            body += "CC 5,0," + std::to_string(i * 3) + ",120,12,0,1\r\n";
        }
        owner.lengthAsked = 0;
        std::vector<int> skipped;
        Text2Phrase(seq, body, nullptr, &skipped);
        // Notes from tick 1536 on lie past the song's end and are skipped, with their moments.
        const int inside = std::min(notes, 512);
        EXPECT_EQ(seq.GetNoteTrack().Count(), inside);
        EXPECT_EQ(seq.GetCCTrack(5).Count(), inside);
        EXPECT_EQ(skipped.size(), static_cast<size_t>(2 * (notes - inside)));
        return owner.lengthAsked;
    };
    const int few = asksFor(4);
    EXPECT_GE(few, 1);
    EXPECT_EQ(asksFor(600), few);
}

// A stop flag set before the reading ends it at the first line: the caller throws the phrase away.
TEST(Text2PhraseSequence, AStopFlagEndsTheReading) {
    TestPhraseOwner owner;
    TPhrase seq(&owner, TPhrase::TypeSequence);
    const std::string body = "Type 3\r\nRollHeight 128\r\nNote 0,60,12,96\r\n";
    std::atomic<bool> stop{true};
    Text2Phrase(seq, body, nullptr, nullptr, &stop);
    EXPECT_TRUE(seq.GetNoteTrack().empty());
    stop = false;
    Text2Phrase(seq, body, nullptr, nullptr, &stop);
    EXPECT_EQ(seq.GetNoteTrack().Count(), 1);
}

TEST_F(Text2PhraseTest, NamesTheToneThroughTheLookUp) {
    Read("ProgramNumber 40");
    EXPECT_EQ(p.GetToneName(), "Violin");
    Read("BankMSB 5\nBankLSB 3\nProgramNumber 127");
    EXPECT_EQ(p.GetToneName(), "Bank 5/3 \"last\", one");
    Read("ProgramNumber 41");
    EXPECT_EQ(p.GetToneName(), "未定義");
    Text2Phrase(p, "", nullptr);
    EXPECT_EQ(p.GetToneName(), "未定義");
}

TEST(PhraseTextRoundTrip, RandomPhrasesComeBackEqual) {
    PhraseFactory make(20240611);
    FakeToneLookup tones;
    for (int i = 0; i < 400; ++i) {
        TestPhraseOwner owner;
        TPhrase original(&owner, TPhrase::TypePhrase);
        make.Fill(original, owner);
        original.SetToneName(tones.FindToneName(original.GetBankMSB(), original.GetBankLSB(), original.GetProgramNumber())
                                 .value_or("未定義"));
        TPhrase back(&owner, TPhrase::TypeRhythm);
        Text2Phrase(back, Phrase2Text(original), &tones);
        ASSERT_EQ(DumpPhrase(back), DumpPhrase(original)) << "phrase " << i << "\n" << Phrase2Text(original);
    }
}

}  // namespace
