// Ranges of the song: the clip and its text, clear, paste, measure duplicate, transpose; each as a
// command compared through the song file's text before, after, undone and redone.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>

#include "SongBuilder.h"
#include "model/Tqverr.h"
#include "play/Tsongevents.h"
#include "song/Tcmdrange.h"
#include "song/Tcmdstructure.h"
#include "song/Tsongfile.h"
#include "song/Tsongrange.h"

namespace {

using K = TRangeRowKind;

// Measures 4/4, 3/4, 4/4, 4/4: steps 0..7, 8..13, 14..21, 22..29.
struct RangeSong : SongBuilder {
    TPhrase* seq;
    RangeSong()
    {
        song.clearMeasures();
        for (int id : {1, 0, 1, 1}) song.addMeasure(TMeasure(id));
        song.setLength(song.getTotalEighths());
        phrase(0);
        phrase(1);
        chordAt(0, 16, 9);
        chordAt(10, 12, 5);
        chordAt(20, 12, 7);
        song.setText(2, "A");
        song.setText(9, "B");
        arranger(1, {{0, 0}, {12, 1}});
        seq = &sequencer(2);
        note(*seq, 0, 60, 48);
        note(*seq, 84, 62, 48);   // crosses step 4 (tick 96)
        note(*seq, 180, 64, 24);  // crosses step 8 (tick 192)
        seq->GetCCTrack(0).Add(TCCMoment(0, 120, 90, false, 12, 0, 1));
    }
    TSongRange range(int first, int count, std::vector<TRangeRow> rows) { return {first, count, std::move(rows)}; }
    std::string text() const { return Song2Text(song); }
};

std::string Clip(const std::vector<std::string>& body)
{
    std::string t = "Quintavard\r\nSongEditor\r\nRange\r\n";
    for (const auto& l : body) t += l + "\r\n";
    return t + "EndRange\r\n";
}

bool Has(const std::string& text, const std::string& line) { return text.find(line + "\r\n") != std::string::npos; }

}  // namespace

// Each range: the clip it copies, what a cut leaves, and the cut undone and redone.
TEST(SongRange, CopyAndCutTable)
{
    struct Case {
        const char* what;
        int first, count;
        std::vector<TRangeRow> rows;
        std::string clip;
        std::vector<std::string> afterCut;     // lines the song holds after the cut
        std::vector<std::string> goneAfterCut;  // lines it no longer holds
    };
    const std::vector<Case> cases = {
        {"across the signature change, the chord in force at the start comes along", 6, 6,
         {{K::Text, 0}, {K::Chord, 0}},
         Clip({"Steps 6", "Row Text", "Text 3,\"B\"", "Row Chord", "Scene 0,16,9,0", "Scene 4,12,5,0"}),
         {"Text 2,\"A\"", "Chord 12,12,5,0", "Chord 20,12,7,0"},
         {"Text 9,\"B\"", "Chord 10,12,5,0"}},
        {"across a span's start and end, the span after the range resumes", 6, 10, {{K::Arranger, 0}},
         Clip({"Steps 10", "Row Arranger,0,1,\"arr\"", "Scene 0,0", "Scene 6,1"}),
         {"Scene 0,0", "Scene 16,1"},
         {"Scene 12,1"}},
        {"notes crossing the edges are cut there and their outer parts kept", 4, 4, {{K::Sequencer, 0}},
         Clip({"Steps 4", "Row Sequencer,0,2,\"フレーズ\"", "Note 0,62,36,100", "Note 84,64,12,100", "CC 0,0,24,90,12,0,1"}),
         {"Note 0,60,48,100", "Note 84,62,12,100", "Note 192,64,12,100"},
         {"Note 84,62,48,100", "Note 180,64,24,100"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RangeSong s;
        const std::string before = s.text();
        const TSongRange range = s.range(c.first, c.count, c.rows);
        EXPECT_EQ(RangeClip2Text(CopyRange(s.song, range)), c.clip);

        TCommandRecorder rec;
        rec.Record(std::make_unique<TCmdRangeClear>(&s.song, range, kDescRangeCut));
        EXPECT_EQ(rec.UndoName(), kDescRangeCut);
        const std::string cut = s.text();
        for (const auto& l : c.afterCut) EXPECT_TRUE(Has(cut, l)) << l;
        for (const auto& l : c.goneAfterCut) EXPECT_FALSE(Has(cut, l)) << l;
        rec.Undo();
        EXPECT_EQ(s.text(), before);
        rec.Redo();
        EXPECT_EQ(s.text(), cut);
    }
}

TEST(SongRange, ClipTextReadsBackAndRefusesDamage)
{
    RangeSong s;
    const TRangeClip clip = CopyRange(s.song, WholeSongRange(s.song));
    const std::string text = RangeClip2Text(clip);
    ASSERT_TRUE(Text2RangeClip(text));
    EXPECT_EQ(*Text2RangeClip(text), clip);
    // LF line ends read the same.
    std::string lf = text;
    for (size_t p; (p = lf.find("\r\n")) != std::string::npos;) lf.erase(p, 1);
    EXPECT_EQ(Text2RangeClip(lf), clip);

    for (const std::string bad : {
             std::string("Quintavard\r\nSongEditor\r\nPhrase\r\nNull\r\n"),
             Clip({"Row Text"}),                                  // no Steps
             Clip({"Steps 4", "Row Text", "Text 4,\"x\""}),       // past the clip
             Clip({"Steps 4", "Row Chord", "Scene 0,12,12,0"}),   // root out of range
             Clip({"Steps 4", "Row Chord", "Scene 2,1,0,0", "Scene 1,1,0,0"}),  // not ascending
             Clip({"Steps 4", "Row Sequencer,0", "Note 0,128,24,100"}),
             Clip({"Steps 4", "Row Sequencer,0", "CC 6,0,0,1,1,1,1"}),
             Clip({"Steps 4", "Row Arranger,0", "Note 0,60,24,100"}),   // a note on a scene row
             Clip({"Steps 4", "Row Bass,0"}),
             Clip({"Steps x"}),
             Clip({"Steps 0"}),
             std::string("Quintavard\r\nSongEditor\r\nRange\r\nSteps 4\r\n"),  // no EndRange
         }) {
        EXPECT_FALSE(Text2RangeClip(bad)) << bad;
    }
}

// A clip from a song in 4/4 goes step for step into a song in 3/4 and back.
TEST(SongRange, PasteAcrossSignaturesStepForStepAndBack)
{
    RangeSong a;
    SongBuilder b;
    b.song.clearMeasures();
    for (int i = 0; i < 6; ++i) b.song.addMeasure(TMeasure(0));  // 3/4: 6 steps each
    b.song.setLength(b.song.getTotalEighths());
    b.arranger(1, {});
    b.sequencer(2);
    const std::string bBefore = Song2Text(b.song);

    const TSongRange range{0, 16, SongRows(a.song)};
    const TRangeClip clip = CopyRange(a.song, range);
    TCommandRecorder rec;
    rec.Record(std::make_unique<TCmdRangePaste>(&b.song, clip, 3, std::nullopt, false));
    EXPECT_EQ(rec.UndoName(), kDescRangePaste);
    const std::string pasted = Song2Text(b.song);
    for (const char* line : {"Text 5,\"A\"", "Text 12,\"B\"", "Chord 3,16,9,0", "Chord 13,12,5,0", "Scene 3,0", "Scene 15,1",
                             "Note 72,60,48,100", "Note 156,62,48,100", "CC 0,0,192,90,12,0,1"})
        EXPECT_TRUE(Has(pasted, line)) << line;
    rec.Undo();
    EXPECT_EQ(Song2Text(b.song), bBefore);
    rec.Redo();
    EXPECT_EQ(Song2Text(b.song), pasted);

    // Back: what was pasted copies out of b as it went in.
    EXPECT_EQ(CopyRange(b.song, {3, 16, SongRows(b.song)}).rows[4].notes, clip.rows[4].notes);
    EXPECT_EQ(RangeClip2Text(CopyRange(b.song, {3, 16, SongRows(b.song)})), RangeClip2Text(clip));
}

TEST(SongRange, PastePastTheEndGrowsOnlyWhenAsked)
{
    RangeSong s;
    const TRangeClip clip = CopyRange(s.song, {0, 10, SongRows(s.song)});
    ASSERT_TRUE(PasteRunsPastEnd(s.song, clip, 26));
    EXPECT_FALSE(PasteRunsPastEnd(s.song, clip, 20));
    const std::string before = s.text();

    TCommandRecorder rec;
    rec.Record(std::make_unique<TCmdRangePaste>(&s.song, clip, 26, std::nullopt, true));
    EXPECT_EQ(s.song.getMeasureCount(), 5);  // one more 4/4 measure covers steps 26..35
    EXPECT_EQ(s.song.getStepCount(), 38);
    EXPECT_EQ(*s.song.getText(28), "A");
    EXPECT_EQ(*s.song.getText(35), "B");
    const std::string grown = s.text();
    rec.Undo();
    EXPECT_EQ(s.text(), before);
    rec.Redo();
    EXPECT_EQ(s.text(), grown);
    rec.Undo();

    // Without the user's yes the paste stops at the end.
    rec.Record(std::make_unique<TCmdRangePaste>(&s.song, clip, 26, std::nullopt, false));
    EXPECT_EQ(s.song.getMeasureCount(), 4);
    EXPECT_EQ(*s.song.getText(28), "A");
    EXPECT_FALSE(Has(s.text(), "Text 35,\"B\""));
    EXPECT_FALSE(Has(s.text(), "Note 228,62,48,100"));  // a note past the end is not pasted
}

// The copy sounds as the measures it copies, and what followed them sounds after it as before.
TEST(SongRange, DuplicatedMeasuresPlayAgainAndTheSpansContinue)
{
    struct Case {
        int first, count;
    };
    for (const Case c : {Case{1, 1}, Case{0, 2}, Case{2, 2}}) {
        SCOPED_TRACE(c.first);
        RangeSong s;
        const std::string before = s.text();
        const int at = s.song.getMeasureStartEighth(c.first) * 24, end = s.song.getMeasureStartEighth(c.first + c.count) * 24;
        const int shift = end - at;
        const TSongEvents original = buildSongEvents(s.song, 0);

        TCommandRecorder rec;
        rec.Record(std::make_unique<TCmdMeaDuplicate>(&s.song, c.first, c.count));
        EXPECT_EQ(rec.UndoName(), kDescMeasureDuplicate);
        EXPECT_EQ(s.song.getMeasureCount(), 4 + c.count);
        EXPECT_EQ(s.song.getMeasure(c.first + c.count).getTimes(), s.song.getMeasure(c.first).getTimes());
        const TSongEvents doubled = buildSongEvents(s.song, 0);

        // Notes (on and off) by channel: the copied measures' and those after them, moved.
        const auto notesIn = [](const TSongEvents& e, int from, int to, int moveBy) {
            std::vector<std::string> lines;
            for (const TSongEvent& ev : e.events) {
                const uint32_t status = ev.msg & 0xF0;
                if (ev.cls == TSongEvent::Tempo || (status != 0x90 && status != 0x80)) continue;
                if (ev.tick >= from && ev.tick < to) lines.push_back(std::to_string(ev.tick + moveBy) + " " + hexShortMsg(ev.msg));
            }
            return lines;
        };
        // A note sounding into the copied measures starts again at the copy's start, cut there.
        std::vector<std::string> copied = notesIn(original, at, end, shift);
        if (c.first == 1) copied.insert(copied.begin(), "336 92 40 64");
        EXPECT_EQ(notesIn(doubled, end, end + shift, 0), copied);
        EXPECT_EQ(notesIn(doubled, end + shift, INT32_MAX, 0), notesIn(original, end, INT32_MAX, shift));

        const std::string after = s.text();
        rec.Undo();
        EXPECT_EQ(s.text(), before);
        rec.Redo();
        EXPECT_EQ(s.text(), after);
    }
}

// Removing measures keeps a span whose scene lay in them but which ran on past them.
TEST(SongRange, RemovedMeasureHandsItsRunningSpansOn)
{
    SongBuilder b;
    b.phrase(0);
    b.phrase(1);
    b.chordAt(0, 12, 0);
    b.chordAt(12, 12, 9);                          // in measure 1, runs to the end
    b.arranger(1, {{0, 0}, {10, 1}, {24, 0}});     // 1 starts in measure 1 and runs to 24
    b.arranger(2, {{0, 1}, {12, 0}, {16, 1}});     // the span of 12 ends at 16: nothing carried
    b.rhythm(9, {});
    const std::string before = Song2Text(b.song);

    TCommandRecorder rec;
    rec.Record(std::make_unique<TCmdMeaRemove>(&b.song, 1));  // steps 8..15
    EXPECT_EQ(b.song.getArrangerTrack(0)->GetScene(8)->GetPhraseIndex(), 1);
    EXPECT_EQ(b.song.getArrangerTrack(0)->GetScene(16)->GetPhraseIndex(), 0);
    EXPECT_EQ(b.song.getArrangerTrack(1)->GetScene(8)->GetPhraseIndex(), 1);  // its own scene of 16
    EXPECT_EQ(b.song.getChordSceneAt(8)->getRootID(), 9);
    // The carried span sounds from the cut on: channel 1 plays phrase 1's notes there.
    SongBuilder::note(*b.song.GetPhrase(1), 0, 0, 24);
    const TSongEvents e = buildSongEvents(b.song, 0);
    const bool soundsAtCut = std::any_of(e.events.begin(), e.events.end(), [](const TSongEvent& ev) {
        return ev.tick == 8 * 24 && (ev.msg & 0xFF) == 0x91;
    });
    EXPECT_TRUE(soundsAtCut);
    b.song.GetPhrase(1)->GetNoteTrack().Clear();
    rec.Undo();
    EXPECT_EQ(Song2Text(b.song), before);
}

TEST(SongRange, TransposeOfTheExampleSongAndItsInverse)
{
    const std::string path = std::string(QV_SOURCE_DIR) + "/examples/Sunset.QVSong";
    TSongReadResult read = ReadSongFile(path, nullptr);
    ASSERT_TRUE(read.song);
    TSong& song = *read.song;
    const std::string before = Song2Text(song);
    const TSongEvents original = buildSongEvents(song, 0);

    TCommandRecorder rec;
    rec.Record(std::make_unique<TCmdTranspose>(&song, WholeSongRange(song), 2));
    EXPECT_EQ(rec.UndoName(), "移調(+2)");
    const TSongEvents up = buildSongEvents(song, 0);
    ASSERT_EQ(up.events.size(), original.events.size());
    int moved = 0;
    for (size_t i = 0; i < up.events.size(); ++i) {
        const TSongEvent& a = original.events[i];
        TSongEvent expected = a;
        const uint32_t status = a.msg & 0xF0;
        if (a.cls != TSongEvent::Tempo && (status == 0x80 || status == 0x90) && (a.msg & 0x0F) != 9) {
            expected.msg += 2u << 8;
            ++moved;
        }
        EXPECT_EQ(up.events[i], expected) << i;
    }
    EXPECT_GT(moved, 100);

    rec.Undo();
    EXPECT_EQ(Song2Text(song), before);
    rec.Redo();
    rec.Record(std::make_unique<TCmdTranspose>(&song, WholeSongRange(song), -2));
    EXPECT_EQ(Song2Text(song), before);

    rec.Record(std::make_unique<TCmdTranspose>(&song, WholeSongRange(song), 5));
    EXPECT_NE(Song2Text(song), before);
    rec.Record(std::make_unique<TCmdTranspose>(&song, WholeSongRange(song), -5));
    EXPECT_EQ(Song2Text(song), before);
}

TEST(SongRange, TransposeOfARangeAndItsChromaticPhrases)
{
    SongBuilder b;
    TPhrase& only = b.phrase(3, TPhrase::ModeChromatic);   // placed only inside the range
    TPhrase& shared = b.phrase(4, TPhrase::ModeChromatic); // placed inside and outside
    b.phrase(0);                                           // slot 0 taken; slot 1 is free
    SongBuilder::note(only, 0, 5, 24);
    SongBuilder::note(shared, 0, 7, 24);
    b.chordAt(0, 12, 0);
    b.arranger(1, {{0, 4}, {16, 3}, {20, 4}, {32, 0}});
    b.arranger(9, {{16, 3}});  // drums: left as they are, and counted as outside
    TPhrase& seq = b.sequencer(2);
    SongBuilder::note(seq, 16 * 24 - 12, 60, 24);  // crosses the range's start
    const std::string before = Song2Text(b.song);
    const TSongRange range{16, 16, {{K::Chord, 0}, {K::Sequencer, 0}, {K::Arranger, 0}}};

    TCommandRecorder rec;
    auto cmd = std::make_unique<TCmdTranspose>(&b.song, range, 3);
    EXPECT_EQ(cmd->CopiedNotice(), "フレーズ(03)を(01)にコピーして移調しました\nフレーズ(04)を(02)にコピーして移調しました");
    rec.Record(std::move(cmd));
    const std::string up = Song2Text(b.song);
    for (const char* line : {"Chord 16,12,3,0", "Chord 32,12,0,0",         // the chord in force, and back after
                             "Note 372,60,12,100", "Note 384,63,12,100",    // cut at the start
                             "Scene 16,1", "Scene 20,2", "Scene 32,0"})
        EXPECT_TRUE(Has(up, line)) << line;
    EXPECT_EQ(b.song.GetPhrase(1)->GetNoteTrack()[0].row, 8);
    EXPECT_EQ(b.song.GetPhrase(2)->GetNoteTrack()[0].row, 10);
    EXPECT_EQ(b.song.GetPhrase(4)->GetNoteTrack()[0].row, 7);  // still played outside
    rec.Undo();
    EXPECT_EQ(Song2Text(b.song), before);
    rec.Redo();
    EXPECT_EQ(Song2Text(b.song), up);

    // Without the drum track phrase 3 is placed only inside: it moves in its own slot.
    SongBuilder c;
    SongBuilder::note(c.phrase(3, TPhrase::ModeChromatic), 0, 5, 24);
    c.arranger(1, {{0, 99}, {16, 3}, {32, 99}});
    TCmdTranspose inPlace(&c.song, {16, 16, {{K::Arranger, 0}}}, -2);
    inPlace.Execute();
    EXPECT_EQ(inPlace.CopiedNotice(), "");
    EXPECT_EQ(c.song.GetPhrase(3)->GetNoteTrack()[0].row, 3);
}

TEST(SongRange, TransposeRefusesNotesLeavingTheirRangeAndLeavesTheSong)
{
    SongBuilder b;
    TPhrase& seq = b.sequencer(2);
    SongBuilder::note(seq, 0, 60, 24);
    SongBuilder::note(seq, 48, 120, 24);
    const std::string before = Song2Text(b.song);
    try {
        TCmdTranspose cmd(&b.song, WholeSongRange(b.song), 12);
        FAIL() << "no error";
    } catch (const TQvErr& e) {
        EXPECT_EQ(e.Message(), kTransposeOutOfRange);
    }
    EXPECT_EQ(Song2Text(b.song), before);
    EXPECT_THROW(TCmdTranspose(&b.song, WholeSongRange(b.song), 13), TQvErr);
}

// Every note moves by the amount whatever the roots' wrap: a chord-tone and a scale-tone phrase
// under each of the twelve roots, transposed by -12..-1 and 1..12, and the song file keeps it.
TEST(SongRange, TransposeMovesDegreeNotesByTheAmountOverEveryRoot)
{
    const auto pitches = [](const TSong& song) {
        std::vector<int> on;
        for (const TSongEvent& e : buildSongEvents(song, 0).events)
            if (e.cls != TSongEvent::Tempo && (e.msg & 0xF0) == 0x90 && (e.msg >> 16 & 0xFF) != 0)
                on.push_back(static_cast<int>(e.msg >> 8 & 0x7F));
        return on;
    };
    for (int root = 0; root < 12; ++root) {
        SongBuilder b;
        for (int row = 0; row < 4; ++row) {
            SongBuilder::note(b.phrase(0, TPhrase::ModeChordTone), row * 24, row, 24);
            SongBuilder::note(b.phrase(1, TPhrase::ModeScaleTone), row * 24, row, 24);
        }
        b.chordAt(0, 16, root);
        b.scaleAt(0, 0, root);
        b.arranger(1, {{0, 0}});
        b.arranger(2, {{0, 1}});
        const std::string before = Song2Text(b.song);
        const std::vector<int> original = pitches(b.song);
        ASSERT_FALSE(original.empty());
        for (int amount = -12; amount <= 12; ++amount) {
            if (amount == 0) continue;
            SCOPED_TRACE("root " + std::to_string(root) + " by " + std::to_string(amount));
            TCommandRecorder rec;
            rec.Record(std::make_unique<TCmdTranspose>(&b.song, WholeSongRange(b.song), amount));
            std::vector<int> expected = original;
            for (int& p : expected) p += amount;
            EXPECT_EQ(pitches(b.song), expected);
            const TSongReadResult reread = Text2Song(Song2Text(b.song), nullptr);
            ASSERT_TRUE(reread.song);
            EXPECT_EQ(reread.skippedCount, 0);
            EXPECT_EQ(pitches(*reread.song), expected);
            rec.Record(std::make_unique<TCmdTranspose>(&b.song, WholeSongRange(b.song), -amount));
            EXPECT_EQ(Song2Text(b.song), before);
            rec.Undo();
            rec.Undo();
            EXPECT_EQ(Song2Text(b.song), before);
        }
    }
}

// A phrase that plays once and has ended is not placed again by a duplicate, a paste or a cut
// whose range lies after its end: the song sounds exactly as before; a looping one does go on.
TEST(SongRange, FinishedPhraseIsNotPlacedAgain)
{
    const auto noteLines = [](const TSong& song) {
        std::vector<std::string> lines;
        for (const TSongEvent& e : buildSongEvents(song, 0).events)
            if (e.cls != TSongEvent::Tempo && ((e.msg & 0xF0) == 0x90 || (e.msg & 0xF0) == 0x80))
                lines.push_back(std::to_string(e.tick) + " " + hexShortMsg(e.msg));
        return lines;
    };
    struct Case {
        const char* what;
        std::function<std::unique_ptr<TCommand>(TSong&)> make;
        bool removes;  // the measure with the phrase's notes goes
        int loopPlacedAt;  // where the looping phrase is placed again
    };
    const std::vector<Case> cases = {
        {"duplicate of measure 2", [](TSong& s) { return std::make_unique<TCmdMeaDuplicate>(&s, 2, 1); }, false, 24},
        {"paste of measure 2 over measure 4",
         [](TSong& s) {
             return std::make_unique<TCmdRangePaste>(&s, CopyRange(s, {16, 8, SongRows(s)}), 32, std::nullopt, false);
         },
         false, 32},
        {"removal of measure 0 with the phrase in it", [](TSong& s) { return std::make_unique<TCmdMeaRemove>(&s, 0); }, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SongBuilder b;
        TPhrase& once = b.phrase(0);  // one 4/4 measure, no loop
        for (int row = 0; row < 4; ++row) SongBuilder::note(once, row * 48, row, 48);
        b.chordAt(0, 12, 0);
        b.arranger(1, {{0, 0}});
        const std::vector<std::string> before = noteLines(b.song);
        ASSERT_EQ(before.size(), 8u);
        const std::string text = Song2Text(b.song);
        TCommandRecorder rec;
        rec.Record(c.make(b.song));
        // Only the removal takes the measure (and its notes) away; nothing else sounds.
        EXPECT_EQ(noteLines(b.song), c.removes ? std::vector<std::string>{} : before);
        rec.Undo();
        EXPECT_EQ(Song2Text(b.song), text);

        // The same phrase looping sounds through the copied measure, so the copy places it.
        once.SetLoop(true);
        rec.Record(c.make(b.song));
        const TArrangeScene* again = b.song.getArrangerTrack(0)->GetScene(c.loopPlacedAt);
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(again->GetPhraseIndex(), 0);
    }
}

// A paste's tempo changes hold over its steps; after them the target's tempo goes on as before,
// whether the clip brought a tempo or the paste cleared one of the target's.
TEST(SongRange, PasteRestoresTheTargetsTempoAfterIt)
{
    const auto tempoMap = [](const TSong& song) {
        std::vector<std::pair<int, int>> map;
        for (const TTempoChange& c : songTempoMap(song)) map.emplace_back(c.tick / 24, c.tempo);
        return map;
    };
    const auto withTempi = [](SongBuilder& b, const std::vector<std::pair<int, int>>& tempi) {
        TPhrase& seq = b.sequencer(0);
        for (const auto& [step, bpm] : tempi) seq.GetCCTrack(CCKindTempo).Add(TCCMoment(0, step * 24, static_cast<int16_t>(bpm), false, 12, 0, 1));
        return &seq;
    };
    struct Case {
        const char* what;
        std::vector<std::pair<int, int>> source, target;  // (step, tempo)
        std::vector<std::pair<int, int>> expected;        // the target's map after pasting steps 0..7 at 8
    };
    const std::vector<Case> cases = {
        {"the clip's tempi, then the target's 96 again", {{0, 120}, {4, 150}}, {{0, 96}},
         {{0, 96}, {8, 120}, {12, 150}, {16, 96}}},
        {"a change of the target's inside the steps still holds after them", {}, {{0, 96}, {10, 140}},
         {{0, 96}, {16, 140}}},
        {"a clip without tempo over a song without tempo adds none", {}, {}, {{0, 120}}},
        {"the target's own change at the end stays", {{0, 200}}, {{0, 96}, {16, 90}},
         {{0, 96}, {8, 200}, {16, 90}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SongBuilder a, b;
        withTempi(a, c.source);
        withTempi(b, c.target);
        const std::string before = Song2Text(b.song);
        TCommandRecorder rec;
        rec.Record(std::make_unique<TCmdRangePaste>(&b.song, CopyRange(a.song, {0, 8, SongRows(a.song)}), 8, std::nullopt, false));
        EXPECT_EQ(tempoMap(b.song), c.expected);
        rec.Undo();
        EXPECT_EQ(Song2Text(b.song), before);
    }
}

// A transpose that leaves chord- and scale-tone phrases alone (their chord or scale row is not in
// the range) says which and why; one holding the rows they follow says nothing of them.
TEST(SongRange, TransposeSaysWhichDegreePhrasesItLeftAlone)
{
    SongBuilder b;
    b.phrase(1, TPhrase::ModeChordTone);
    b.phrase(2, TPhrase::ModeScaleTone);
    b.phrase(3, TPhrase::ModeChordTone);
    b.phrase(5, TPhrase::ModeChromatic);
    b.chordAt(0, 12, 0);
    b.arranger(1, {{0, 3}, {16, 1}, {20, 2}, {24, 5}});  // 3 sounds into the range from step 0
    b.arranger(9, {{16, 2}});                           // the drums' phrases are never transposed
    const std::string chord = "コードトーンのフレーズ(01)(03)はコードに従って鳴るため移調していません（コードの行も範囲に含めると移調されます）";
    const std::string scale = "スケールトーンのフレーズ(02)はスケールに従って鳴るため移調していません（スケールの行も範囲に含めると移調されます）";
    struct Case {
        std::vector<TRangeRow> rows;
        std::string notice;
        bool changes;
    };
    const std::vector<Case> cases = {
        {{{K::Arranger, 0}, {K::Arranger, 1}}, chord + "\n" + scale, false},
        {{{K::Chord, 0}, {K::Arranger, 0}}, scale, true},
        {{{K::Scale, 0}, {K::Chord, 0}, {K::Arranger, 0}}, "", true},
        {{{K::Arranger, 1}}, "", false},
    };
    for (const Case& c : cases) {
        const std::string before = Song2Text(b.song);
        TCmdTranspose cmd(&b.song, {4, 20, c.rows}, 2);
        EXPECT_EQ(cmd.LeftAloneNotice(), c.notice);
        cmd.Execute();
        EXPECT_EQ(Song2Text(b.song) != before, c.changes);
        cmd.Undo();
    }
}

// Track rows go to a track of their kind and channel, or to a new one; what cannot be placed is
// named in one message; undo takes the new tracks out again.
TEST(SongRange, PasteFindsTracksByKindAndChannelOrAddsThem)
{
    SongBuilder a;  // 4/4: a bass on channel 3, an accompaniment on 1, drums on 9
    a.phrase(0);
    TPhrase& bass = a.sequencer(3);
    a.song.getSequencerTrack(0)->SetName("ベース");
    SongBuilder::note(bass, 0, 40, 24);
    a.arranger(1, {{0, 0}}, "伴奏1");
    a.phrase(1000);
    a.rhythm(9, {{0, 0}}, "ドラム");
    const TRangeClip clip = CopyRange(a.song, {0, 8, SongRows(a.song)});
    ASSERT_EQ(Text2RangeClip(RangeClip2Text(clip)), clip);

    SongBuilder b;  // 3/4: a melody on channel 0 and drums on 9, no accompaniment
    b.song.clearMeasures();
    for (int i = 0; i < 4; ++i) b.song.addMeasure(TMeasure(0));
    b.song.setLength(b.song.getTotalEighths());
    TPhrase& melody = b.sequencer(0);
    SongBuilder::note(melody, 0, 72, 24);
    b.rhythm(9, {}, "ドラム");
    const std::string before = Song2Text(b.song);

    auto cmd = std::make_unique<TCmdRangePaste>(&b.song, clip, 0, std::nullopt, false);
    EXPECT_EQ(cmd->Notice(), "新しいトラックに貼り付けました: シーケンサトラック「ベース」(チャンネル3)、アレンジャトラック「伴奏1」(チャンネル1)");
    EXPECT_EQ(Song2Text(b.song), before);  // nothing changes before Execute
    TCommandRecorder rec;
    rec.Record(std::move(cmd));
    ASSERT_EQ(b.song.getSequencerTrackCount(), 2);
    EXPECT_EQ(b.song.getSequencerTrack(0)->GetPhrase()->GetNoteTrack()[0].row, 72);  // the melody is kept
    EXPECT_EQ(b.song.getSequencerTrack(1)->GetChannel(), 3);
    EXPECT_EQ(b.song.getSequencerTrack(1)->GetPhrase()->GetNoteTrack()[0].row, 40);
    ASSERT_EQ(b.song.getArrangerTrackCount(), 1);
    EXPECT_EQ(b.song.getArrangerTrack(0)->GetName(), "伴奏1");
    ASSERT_NE(b.song.getArrangerTrack(0)->GetScene(0), nullptr);
    EXPECT_EQ(b.song.getRhythmTrackCount(), 1);  // the drums go to the drums
    EXPECT_NE(b.song.getRhythmTrack(0)->GetScene(0), nullptr);
    const std::string after = Song2Text(b.song);
    rec.Undo();
    EXPECT_EQ(Song2Text(b.song), before);
    EXPECT_EQ(b.song.getSequencerTrackCount(), 1);
    rec.Redo();
    EXPECT_EQ(Song2Text(b.song), after);

    // A clip that does not say its tracks' channels (an older clip) places rows by index only.
    const auto old = Text2RangeClip(Clip({"Steps 2", "Row Sequencer,0", "Note 0,50,24,100", "Row Arranger,3", "Scene 0,0"}));
    ASSERT_TRUE(old);
    TCmdRangePaste partly(&b.song, *old, 0, std::nullopt, false);
    EXPECT_EQ(partly.Notice(), "貼り付けられなかった行があります: アレンジャトラック(4番目)");
    partly.Execute();
    EXPECT_EQ(b.song.getSequencerTrack(0)->GetPhrase()->GetNoteTrack()[0].row, 50);
}
