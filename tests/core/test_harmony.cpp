// The harmony model on small songs whose chords are known: simple chords where passing tones
// tempt exotic ones, changes on strong beats, the chord rate, pickups given a lead-in on import,
// suggestions for a melody as one undoable command, and chord symbols placed by qvplay.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "QvplayRun.h"
#include "SmfReadBack.h"
#include "SongBuilder.h"
#include "exchange/Tsmfimport.h"
#include "exchange/Tsmfwriter.h"
#include "model/Tqverr.h"
#include "song/Tcmdrange.h"
#include "song/Tcmdstructure.h"
#include "song/Tcommand.h"
#include "model/Tmidilimits.h"
#include "song/Tharmony.h"
#include "song/Tsongfile.h"

namespace {

// The lines of a song file (its chord lines are ASCII).
Lines songLines(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    Lines lines;
    for (std::string l; std::getline(in, l);) {
        if (!l.empty() && l.back() == '\r') l.pop_back();
        lines.push_back(l);
    }
    return lines;
}

// The chord row as "step:root,id" items.
std::vector<std::string> chordRow(const TSong& song) {
    std::vector<std::string> row;
    for (int step = 0; step < song.getStepCount(); ++step)
        if (const TChordScene* c = const_cast<TSong&>(song).getChordSceneAt(step))
            row.push_back(std::to_string(step) + ":" + std::to_string(c->getRootID()) + "," + std::to_string(c->getID()));
    return row;
}

// A measure of a chord: bass on 1 and 3, the chord on every beat, a melody of eighths whose second
// and fourth eighths of each beat are `passing` tones (when given).
void measureOf(TPhrase& bass, TPhrase& comp, TPhrase& melody, int measure, int root, std::vector<int> tones, std::vector<int> tune) {
    const int at = measure * 192;
    SongBuilder::note(bass, at, 36 + root, 96);
    SongBuilder::note(bass, at + 96, 36 + root, 96);
    for (int beat = 0; beat < 4; ++beat)
        for (int t : tones) SongBuilder::note(comp, at + beat * 48, 60 + (root + t) % 12, 40);
    for (size_t i = 0; i < tune.size(); ++i) SongBuilder::note(melody, at + static_cast<int>(i) * 24, 72 + tune[i], 24);
}

// I vi IV V7 in C, with neighbour and passing tones on the weak eighths of the melody.
void progression(SongBuilder& b) {
    TPhrase& bass = b.sequencer(1);
    TPhrase& comp = b.sequencer(2);
    TPhrase& melody = b.sequencer(0);
    measureOf(bass, comp, melody, 0, 0, {0, 4, 7}, {7, 5, 4, 2, 0, 2, 4, 5});     // C: F and D pass
    measureOf(bass, comp, melody, 1, 9, {0, 3, 7}, {9, 11, 12, 11, 9, 7, 4, 5});  // Am: B and G pass
    measureOf(bass, comp, melody, 2, 5, {0, 4, 7}, {5, 7, 9, 7, 12, 11, 9, 7});   // F: G and B pass
    measureOf(bass, comp, melody, 3, 7, {0, 4, 7, 10}, {11, 12, 14, 12, 11, 9, 7, 9});  // G7: C and A
    measureOf(bass, comp, melody, 4, 0, {0, 4, 7}, {12, 11, 12, 14, 12, 7, 4, 0});
}

TEST(Harmony, SimpleChordsChangingOnTheBarLines) {
    SongBuilder b;
    progression(b);
    for (TChordResolution res : {TChordResolution::Beat, TChordResolution::Half, TChordResolution::Measure}) {
        AnalyseHarmony(b.song, res);
        EXPECT_EQ(chordRow(b.song), (std::vector<std::string>{"0:0,12", "8:9,13", "16:5,12", "24:7,7", "32:0,12"}));
        EXPECT_EQ(b.song.getScaleInForce(0).getDisplayText(), "C MAJOR");
    }
}

// Chord names a musician writes: the same notes over another bass are a triad or seventh with a
// slash (the shift), not an extended chord on the bass.
TEST(Harmony, SlashChordsRatherThanExtendedChords) {
    struct Case {
        std::vector<int> keys;  // the lowest first
        int root, id, shift;
    };
    const Case cases[] = {
        {{47, 55, 62, 67}, 7, 12, 1},   // G/B, not Bm+5
        {{42, 50, 57, 62}, 2, 12, 1},   // D/F#
        {{45, 60, 64, 67}, 9, 16, 0},   // Am7, not C6
        {{43, 60, 64, 72}, 0, 12, 2},   // C/G
        {{48, 55, 64, 67}, 0, 12, 0},   // C
    };
    for (const Case& c : cases) {
        SongBuilder b;
        TPhrase& p = b.sequencer(0);
        for (int k : c.keys) SongBuilder::note(p, 0, k, 4 * 192);
        AnalyseHarmony(b.song, TChordResolution::Beat);
        const TChordScene& got = b.song.getChordInForce(0);
        EXPECT_EQ(got.getRootID(), c.root) << c.keys.front();
        EXPECT_EQ(got.getID(), c.id) << c.keys.front();
        EXPECT_EQ(got.getShift(), c.shift) << c.keys.front();
    }
}

TEST(Harmony, ChangesOnlyWhereTheChordRateAllows) {
    SongBuilder b;
    TPhrase& p = b.sequencer(0);
    // C for three beats, then G7 for five: at the beat rate G7 starts on beat 4, at the half-measure
    // rate on beat 3 or 5, at the measure rate on the next bar line.
    for (int beat = 0; beat < 8; ++beat)
        for (int k : beat < 3 ? std::vector<int>{48, 52, 55} : std::vector<int>{43, 47, 50, 53}) SongBuilder::note(p, beat * 48, k, 48);
    const std::pair<TChordResolution, int> cases[] = {{TChordResolution::Beat, 1}, {TChordResolution::Half, 2}, {TChordResolution::Measure, 4}};
    for (const auto& [res, beats] : cases) {
        AnalyseHarmony(b.song, res);
        for (const std::string& item : chordRow(b.song)) {
            const int step = std::stoi(item.substr(0, item.find(':')));
            EXPECT_EQ(step % (2 * beats), 0) << item;
        }
    }
    AnalyseHarmony(b.song, TChordResolution::Beat);
    EXPECT_EQ(chordRow(b.song), (std::vector<std::string>{"0:0,12", "6:7,7"}));
}

// The progression moved one beat later with a one-beat pickup before it: the import puts a
// lead-in of three beats before the file's first tick, and the chords change on its bar lines.
TEST(Harmony, PickupGetsALeadInMeasure) {
    SongBuilder b;
    progression(b);
    SongBuilder shifted;
    TPhrase& pickup = shifted.sequencer(0);
    SongBuilder::note(pickup, 0, 67, 48);  // G before the first bar line
    for (int t = 0; t < 3; ++t) {
        const TPhrase& from = *b.song.getSequencerTrack(t)->GetPhrase();
        TPhrase& to = t == 0 ? pickup : shifted.sequencer(t);
        for (const TNote& n : from.GetNoteTrack()) SongBuilder::note(to, n.position + 48, n.row, n.length);
    }
    const std::string bytes = smfBytes(smfContentOfSong(shifted.song));
    const TSmfImportResult r = ImportSmf(bytes, {}, nullptr);
    ASSERT_TRUE(r.song);
    EXPECT_EQ(r.report.leadIn, 144);
    EXPECT_NE(r.report.Text().find("弱起"), std::string::npos);
    EXPECT_EQ(r.song->getSequencerTrack(0)->GetPhrase()->GetNoteTrack().begin()->position, 144);
    EXPECT_EQ(chordRow(*r.song), (std::vector<std::string>{"0:0,12", "16:9,13", "24:5,12", "32:7,7", "40:0,12"}));

    TSmfImportOptions plain;
    plain.pickup = false;
    EXPECT_EQ(ImportSmf(bytes, plain, nullptr).report.leadIn, 0);
    // Music that starts on its bar line gets none.
    EXPECT_EQ(ImportSmf(smfBytes(smfContentOfSong(b.song)), {}, nullptr).report.leadIn, 0);
}

// "小節線をずらす": the music keeps its own timing while the bar lines move by whole beats.
TEST(Harmony, BarLinesMoveByBeatsWithoutMovingTheMusic) {
    SongBuilder b;
    progression(b);
    b.chordAt(0, 12, 0);
    const std::vector<std::string> before = chordRow(b.song);
    const int measures = b.song.getMeasureCount();
    TCommandRecorder history;
    history.Record(std::make_unique<TCmdBarShift>(&b.song, 1));
    EXPECT_EQ(b.song.getSequencerTrack(0)->GetPhrase()->GetNoteTrack().begin()->position, 48);
    EXPECT_EQ(chordRow(b.song).front(), "2:0,12");
    EXPECT_EQ(b.song.getMeasureCount(), measures);  // the last measure was empty
    // Back by one beat: the empty beat at the start goes.
    history.Record(std::make_unique<TCmdBarShift>(&b.song, -1));
    EXPECT_EQ(chordRow(b.song), before);
    EXPECT_EQ(b.song.getSequencerTrack(0)->GetPhrase()->GetNoteTrack().begin()->position, 0);
    // Music at the start cannot be taken off; a measure or more is no shift.
    EXPECT_THROW(TCmdBarShift(&b.song, -1), TQvErr);
    EXPECT_THROW(TCmdBarShift(&b.song, 4), TQvErr);
    EXPECT_THROW(TCmdBarShift(&b.song, 0), TQvErr);
    history.Undo();
    history.Undo();
    EXPECT_EQ(chordRow(b.song), before);
    // Music up to the end gets a measure more.
    SongBuilder::note(b.sequencer(3), 8 * 192 - 48, 60, 48);
    history.Record(std::make_unique<TCmdBarShift>(&b.song, 3));
    EXPECT_EQ(b.song.getMeasureCount(), measures + 1);
    history.Undo();
    EXPECT_EQ(b.song.getMeasureCount(), measures);
}

TEST(Harmony, MelodySuggestionIsOneUndoableCommand) {
    SongBuilder b;
    TPhrase& melody = b.sequencer(0);
    // C, F, G7, C outlined by a melody alone, with passing tones.
    const std::vector<std::vector<int>> tunes = {{0, 2, 4, 5, 7, 5, 4, 2}, {5, 7, 9, 7, 5, 4, 5, 9}, {11, 9, 7, 9, 5, 4, 2, 4}, {0, 4, 7, 4, 0, 0, 0, 0}};
    for (size_t m = 0; m < tunes.size(); ++m)
        for (size_t i = 0; i < 8; ++i) SongBuilder::note(melody, static_cast<int>(m) * 192 + static_cast<int>(i) * 24, 60 + tunes[m][i], 24);
    b.chordAt(0, 23, 1);  // a row to replace
    const std::vector<std::string> before = chordRow(b.song);

    const auto suggested = SuggestChords(b.song, 0, 32, TChordResolution::Measure, TChordVocabulary::Simple);
    std::string said;
    for (const TChordSuggestion& g : suggested) said += " " + std::to_string(g.step) + ":" + std::to_string(g.choices.front().root) + "," + std::to_string(g.choices.front().id);
    ASSERT_EQ(suggested.size(), 4u) << said;
    const int roots[] = {0, 5, 7, 0};
    for (size_t i = 0; i < suggested.size(); ++i) {
        EXPECT_EQ(suggested[i].step, static_cast<int>(i) * 8);
        EXPECT_EQ(suggested[i].choices.front().root, roots[i]);
        ASSERT_EQ(suggested[i].choices.size(), 3u);
        EXPECT_FALSE(suggested[i].choices[0] == suggested[i].choices[1]);
        EXPECT_FALSE(suggested[i].choices[1] == suggested[i].choices[2]);
        for (const TChordChoice& c : suggested[i].choices) EXPECT_TRUE(c.id == 12 || c.id == 13 || c.id == 7) << int(c.id);
    }

    TCommandRecorder history;
    history.Record(std::make_unique<TCmdHarmonize>(&b.song, 0, -1, TChordResolution::Measure, TChordVocabulary::Simple));
    const std::vector<std::string> after = chordRow(b.song);
    ASSERT_EQ(after.size(), 4u);
    EXPECT_EQ(after[1].substr(0, after[1].find(',')), "8:5");
    history.Undo();
    EXPECT_EQ(chordRow(b.song), before);

    // A range keeps what follows it: the chord in force after the range is placed at its end.
    b.chordAt(16, 22, 2);
    history.Record(std::make_unique<TCmdHarmonize>(&b.song, 0, 8, TChordResolution::Measure, TChordVocabulary::Jazz));
    EXPECT_EQ(b.song.getChordInForce(8).getID(), 23);
    EXPECT_EQ(b.song.getChordInForce(16).getID(), 22);
    EXPECT_THROW(TCmdHarmonize(&b.song, 8, 8, TChordResolution::Beat, TChordVocabulary::Simple), TQvErr);
    EXPECT_THROW(TCmdSetChords(&b.song, {{b.song.getStepCount(), 12, 0, 0}}), TQvErr);
}

// A range that begins after the song's start reads only what sounds inside it: notes before it are
// left out (they once indexed before the range's first beat) and a note held into it counts from
// its first beat, as the same note cut there does.
TEST(Harmony, SuggestionForARangeReadsWhatSoundsInsideIt) {
    const auto suggest = [](bool before) {
        SongBuilder b;
        TPhrase& melody = b.sequencer(0);
        if (before) {
            for (int i = 0; i < 6; ++i) SongBuilder::note(melody, i * 24, 61 + (i % 3) * 4, 24);  // C# F A before
            SongBuilder::note(melody, 144, 57, 96);  // A held over the bar line into the range
        } else {
            SongBuilder::note(melody, 192, 57, 48);  // the same A, cut at the range's start
        }
        for (int i = 0; i < 6; ++i) SongBuilder::note(melody, 240 + i * 24, 62 + (i % 2) * 3, 24);  // D F
        std::string said;
        for (const TChordSuggestion& g : SuggestChords(b.song, 8, 16, TChordResolution::Beat, TChordVocabulary::Simple))
            said += std::to_string(g.step) + ":" + std::to_string(g.choices.front().root) + "," +
                    std::to_string(g.choices.front().id) + " ";
        return said;
    };
    const std::string cut = suggest(false);
    EXPECT_EQ(cut.substr(0, 2), "8:") << cut;
    EXPECT_EQ(suggest(true), cut);
}

TEST(Harmony, HasNotesOnlyWhereAMelodySoundsOffTheDrums) {
    SongBuilder b;
    SongBuilder::note(b.sequencer(kDrumChannel), 0, 36, 768);  // drums all along: never read
    SongBuilder::note(b.sequencer(0), 144, 60, 96);            // steps 6..9
    struct TCase {
        int first, last;
        bool has;
    };
    for (const TCase& c : {TCase{0, -1, true}, TCase{0, 6, false}, TCase{9, 10, true}, TCase{10, -1, false}, TCase{4, 7, true}})
        EXPECT_EQ(HarmonyHasNotes(b.song, c.first, c.last), c.has) << c.first << ".." << c.last;
}

TEST(Harmony, QvplaySetsAndSuggestsChords) {
    const std::string song = std::string("'") + QV_SOURCE_DIR + "/examples/Sunset.QVSong'";
    const std::string out = tempPath("setchords.QVSong");
    RunResult r = RunQvplay(song + " --set-chords '1:Am7 2:G/B 2.3:Bb' --export '" + out + "'");
    ASSERT_EQ(r.code, 0) << r.err;
    const Lines lines = songLines(out);
    for (const char* want : {"Chord 0,16,9,0", "Chord 8,12,7,1", "Chord 12,12,10,0"})
        EXPECT_NE(std::find(lines.begin(), lines.end(), want), lines.end()) << want;

    struct Bad {
        const char* text;
        const char* says;
    };
    const Bad bad[] = {{"1:Hm", "根音"}, {"1:Cmaj9", "maj9"}, {"Am7", "MEASURE:CHORD"}, {"999:C", "measures"}, {"1.9:C", "no beat 9"}};
    for (const Bad& b : bad) {
        r = RunQvplay(song + " --set-chords '" + b.text + "' --events");
        EXPECT_EQ(r.code, 1) << b.text;
        EXPECT_NE(r.err.find(b.says), std::string::npos) << r.err;
        EXPECT_TRUE(r.out.empty());
    }

    r = RunQvplay(song + " --harmonize --chords half --vocabulary jazz --export '" + out + "'");
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.err.find("chords suggested"), std::string::npos);
    const Lines suggested = songLines(out);
    EXPECT_TRUE(std::any_of(suggested.begin(), suggested.end(), [](const std::string& l) { return startsWith(l, "Chord "); }));
    EXPECT_EQ(RunQvplay(song + " --vocabulary pop --events").code, 2);
}

}  // namespace
