// MusicXML import: our own scores read back (notes within the display quantisation, chords,
// scales, texts, tempo), small scores that show what a score holds (ties, voices, repeats,
// voltas, pickup, transposition, chord kinds), compressed scores, and bad files.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include "SongBuilder.h"
#include "exchange/Tmusicxml.h"
#include "exchange/Tmusicxmlharmony.h"
#include "exchange/Tmusicxmlimport.h"
#include "exchange/Tmusicxmllayout.h"
#include "model/Globalvalue.h"
#include "play/Tsongevents.h"
#include "song/Tsongfile.h"

namespace {

// "channel key start length velocity" per note the song plays, sorted.
using Notes = std::vector<std::array<int, 5>>;

// Builds the song's events from tick 0 and pairs each note-on with the earliest still-open note-on
// of the same channel and key (first in, first out), so overlapping notes of one key are matched
// in order. Notes that never get a note-off are dropped, and the result is sorted so that two
// songs compare regardless of event order.
Notes notesOf(const TSong& song) {
    const TSongEvents e = buildSongEvents(song, 0);
    Notes out;
    std::map<std::pair<int, int>, std::deque<std::pair<int, int>>> on;
    for (const TSongEvent& ev : e.events) {
        // Tempo events carry no channel message, so decoding their msg as one would produce false
        // notes.
        if (ev.cls == TSongEvent::Tempo) continue;
        // The message is packed with the status byte lowest, then the key, then the velocity: for
        // example, 0x503C90 gives status 0x90, channel 0, key 60 and velocity 80.
        const int status = ev.msg & 0xF0, channel = ev.msg & 0x0F, key = (ev.msg >> 8) & 0x7F, velocity = (ev.msg >> 16) & 0x7F;
        if (status == 0x90 && velocity > 0) {
            on[{channel, key}].push_back({ev.tick, velocity});
        } else if (status == 0x80 || status == 0x90) {
            auto& q = on[{channel, key}];
            // A note-off with no open note of its key is ignored rather than paired with nothing.
            if (q.empty()) continue;
            out.push_back({channel, key, q.front().first, ev.tick - q.front().first, q.front().second});
            q.pop_front();
        }
    }
    std::sort(out.begin(), out.end());
    return out;
}

// The notes as the score writes them: each channel's display quantisation.
Notes written(const Notes& notes, const TSong& song) {
    // The list covers the song's measures plus four more, each of the last measure's length, so
    // mxQuantise has measure lengths for notes that run past the song's end.
    std::vector<int32_t> lengths;
    for (int i = 0; i < song.getMeasureCount() + 4; ++i) lengths.push_back(song.getMeasure(std::min(i, song.getMeasureCount() - 1)).getTicks());
    std::map<int, std::vector<TMxNote>> byChannel;
    // The fields are filled in the order start, length, key, velocity. The channel is left out
    // here and restored from the map key after quantising.
    for (const auto& n : notes) byChannel[n[0]].push_back({n[2], n[3], static_cast<uint8_t>(n[1]), static_cast<uint8_t>(n[4])});
    Notes out;
    for (auto& [channel, list] : byChannel) {
        // Each channel is quantised on its own, so one channel's notes never shift another's.
        mxQuantise(list, lengths);
        for (const TMxNote& n : list) out.push_back({channel, n.key, n.start, n.length, n.velocity});
    }
    std::sort(out.begin(), out.end());
    return out;
}

// One chord of the chord row as compared between songs: the step, root and tone bits, plus the
// bass pitch worked out from the inversion shift. The defaulted == lets EXPECT_EQ compare whole
// lists.
struct TChordSeen {
    int step, root;
    uint16_t bits;
    int bass;
    bool operator==(const TChordSeen&) const = default;
};

std::vector<TChordSeen> chordsOf(const TSong& song) {
    std::vector<TChordSeen> out;
    const TChordProgress& p = song.getChordProgress();
    for (int step = 0; step < p.getStepCount(); ++step) {
        // Steps without a chord scene are skipped, so two lists match only if chords sit at the
        // same steps.
        if (const TChordScene* c = p.getSceneAt(step)) out.push_back({step, c->getRootID(), c->getBits(), mxChordBass(c->getRootID(), c->getBits(), c->getShift())});
    }
    return out;
}

// The key signature in force at each measure's start.
std::vector<TMxKeySig> keysOf(const TSong& song) {
    std::vector<TMxKeySig> out;
    for (int m = 0; m < song.getMeasureCount(); ++m) {
        // Only the scale in force at each measure's first eighth is taken, so a change in
        // mid-measure is seen from the next measure on.
        const TScaleScene& s = song.getScaleInForce(song.getMeasureStartEighth(m));
        TMxKeySig k = mxKeyOfScale(s.getID(), s.getRootID(), s.getBits());
        k.tonic = 0;  // the signature and mode are what a score holds
        out.push_back(k);
    }
    return out;
}

std::vector<std::pair<int, std::string>> textsOf(const TSong& song) {
    std::vector<std::pair<int, std::string>> out;
    for (int step = 0; step < song.getStepCount(); ++step) {
        // Only steps that hold a text are listed, each with its step so positions are compared
        // too.
        if (auto t = song.getText(step)) out.emplace_back(step, *t);
    }
    return out;
}

// The tempo map without the moments that repeat the tempo in force.
std::vector<TTempoChange> tempoChanges(const TSong& song) {
    std::vector<TTempoChange> out;
    // Consecutive entries with the same tempo collapse to the first one. For example, tempos 120,
    // 120, 90 at three moments become 120 and then 90.
    for (const TTempoChange& c : songTempoMap(song)) {
        if (out.empty() || out.back().tempo != c.tempo) out.push_back(c);
    }
    return out;
}

TMusicXmlImportResult importText(const std::string& xml) { return ImportMusicXml(xml, nullptr); }

// A song of every kind of thing a score carries: all 26 chords with inversions, scale changes
// (major, minor, one by its tones), texts, a tempo ramp, a held and a gated line, drums.
void everythingSong(SongBuilder& b) {
    // The song gets 16 measures, where the measure at index 9 is built with argument 0 and the
    // rest with 1. The length is then set to the total number of eighths.
    b.song.clearMeasures();
    for (int m = 0; m < 16; ++m) b.song.addMeasure(TMeasure(m == 9 ? 0 : 1));
    b.song.setLength(b.song.getTotalEighths());
    // The 26 chords sit 4 eighths apart, at steps 0 to 100. Their roots (id*5)%12 pass through all
    // twelve pitch classes, since 5 and 12 share no factor, and the shift cycles through -1, 0 and
    // 1.
    for (int id = 0; id < 26; ++id) {
        b.chordAt(id * 4, id, (id * 5) % 12);
        b.song.getChordSceneAt(id * 4)->setShift(id % 3 - 1);
    }
    b.scaleAt(0, 0, 2);
    b.scaleAt(32, 1, 9);
    b.scaleAt(64, 3, 7);
    b.song.setText(3, "Intro");
    // The second text mixes non-ASCII characters with & and <, so the score's XML escaping is
    // exercised on the way out and back.
    b.song.setText(40, "サビ & <B>");
    TPhrase& lead = b.sequencer(0);
    lead.SetName("Lead");
    lead.SetProgramNumber(73);
    // There are 40 lead notes 48 ticks apart with keys 60 to 78. Every third note is 44 ticks
    // instead of 48, and the velocity rises by 2 from 40.
    for (int i = 0; i < 40; ++i) SongBuilder::note(lead, i * 48, 60 + (i * 7) % 19, i % 3 == 0 ? 44 : 48, 40 + i * 2);
    TPhrase& pad = b.sequencer(1);
    pad.SetName("Pad");
    pad.SetProgramNumber(48);
    // Eight pad notes of 190 ticks each, one every 192 ticks.
    for (int m = 0; m < 8; ++m) SongBuilder::note(pad, m * 192, 48 + m, 190);
    pad.GetCCTrack(5).Add(TCCMoment(0, 0, 96, false, 12, 0, 1));
    pad.GetCCTrack(5).Add(TCCMoment(1, 384, 96, false, 192, 120, 24));
    TPhrase& drums = b.phrase(1000);
    for (int slot = 0; slot < 3; ++slot) {
        // The three rhythm slots are retuned to keys 36, 38 and 42 before any hits are placed on
        // them.
        TRhythmTone t = drums.GetRhythmTones().getTone(slot);
        t.noteNumber = static_cast<uint8_t>(std::array<int, 3>{36, 38, 42}[static_cast<std::size_t>(slot)]);
        drums.GetRhythmTones().setTone(slot, t);
    }
    // Over 8 positions 24 ticks apart, slot 2 sounds at each one, slot 0 at positions 0 and 4, and
    // slot 1 at positions 2 and 6.
    for (int i = 0; i < 8; ++i) {
        SongBuilder::note(drums, 24 * i, 2, 12);
        if (i % 4 == 0) SongBuilder::note(drums, 24 * i, 0, 12);
        if (i % 4 == 2) SongBuilder::note(drums, 24 * i, 1, 12);
    }
    drums.SetLoop(true);
    b.rhythm(9, {{0, 0}}, "Drums");
}

// Exports the song as MusicXML, imports it back, and checks that the notes, chords, keys, texts,
// tempo changes and measure count all survive. The expected notes are the original's after the
// same display quantisation the score uses, since durations the score cannot hold cannot come
// back.
void expectRoundTrip(const TSong& song, const std::string& what) {
    const std::string xml = musicXmlOfSong(song);
    const TMusicXmlImportResult r = importText(xml);
    ASSERT_TRUE(r.song) << what << ": " << (r.error ? r.error->text : "");
    const TSong& back = *r.song;
    const Notes expected = written(notesOf(song), song);
    // Requiring more than 20 notes keeps an export that lost everything from passing as an equal
    // empty comparison.
    EXPECT_GT(expected.size(), 20u) << what;
    EXPECT_EQ(notesOf(back), expected) << what;
    EXPECT_EQ(chordsOf(back), chordsOf(song)) << what;
    EXPECT_EQ(keysOf(back), keysOf(song)) << what;
    EXPECT_EQ(textsOf(back), textsOf(song)) << what;
    EXPECT_EQ(tempoChanges(back), tempoChanges(song)) << what;
    EXPECT_EQ(back.getMeasureCount(), song.getMeasureCount()) << what;
    // Every chord the song holds must be written and read exactly, not approximated.
    EXPECT_EQ(r.report.approximatedChords, 0) << what;
}

TEST(MusicXmlImport, OurScoresComeBackWithTheSameNotesChordsScalesTextsAndTempo) {
    // QV_SOURCE_DIR locates the example song in the source tree.
    TSongReadResult sunset = ReadSongFile(std::string(QV_SOURCE_DIR) + "/examples/Sunset.QVSong", nullptr);
    ASSERT_TRUE(sunset.song);
    expectRoundTrip(*sunset.song, "Sunset");
    SongBuilder b;
    everythingSong(b);
    expectRoundTrip(b.song, "everything");
}

// A score of one part around the measures given (each a string of measure content).
std::string score(const std::vector<std::string>& measures, const std::string& partList = "<score-part id=\"P1\"><part-name>Voice</part-name></score-part>",
                  int divisions = 4) {
    // The first measure carries the divisions and a 4/4 time signature. With the default 4
    // divisions per quarter, a duration of 16 fills a measure of 192 ticks, so one division is 12
    // ticks.
    std::string x = "<?xml version=\"1.0\"?><score-partwise version=\"3.1\"><part-list>" + partList + "</part-list><part id=\"P1\">";
    for (std::size_t i = 0; i < measures.size(); ++i) {
        x += "<measure number=\"" + std::to_string(i + 1) + "\"";
        std::string m = measures[i];
        // A measure string starting with "implicit:" (9 characters) is marked implicit=\"yes\" and
        // has that prefix removed.
        if (m.rfind("implicit:", 0) == 0) {
            x += " implicit=\"yes\"";
            m = m.substr(9);
        }
        x += ">";
        if (i == 0) x += "<attributes><divisions>" + std::to_string(divisions) + "</divisions><time><beats>4</beats><beat-type>4</beat-type></time></attributes>";
        x += m + "</measure>";
    }
    return x + "</part></score-partwise>";
}

// Flags are picked out of extra by substring. <grace/> and <chord/> are written before the pitch,
// following the order MusicXML gives a note's children. A grace note gets no duration, so the
// duration argument is then ignored, and an alter of 0 writes no <alter> element.
std::string note(const char* step, int octave, int duration, const std::string& extra = "", int alter = 0) {
    std::string x = "<note>";
    if (extra.find("<chord/>") != std::string::npos) x += "<chord/>";
    if (extra.find("<grace/>") != std::string::npos) x += "<grace/>";
    x += std::string("<pitch><step>") + step + "</step>" + (alter ? "<alter>" + std::to_string(alter) + "</alter>" : "") + "<octave>" + std::to_string(octave) + "</octave></pitch>";
    if (extra.find("<grace/>") == std::string::npos) x += "<duration>" + std::to_string(duration) + "</duration>";
    if (extra.find("tie-start") != std::string::npos) x += "<tie type=\"start\"/>";
    if (extra.find("tie-stop") != std::string::npos) x += "<tie type=\"stop\"/>";
    if (extra.find("voice2") != std::string::npos) x += "<voice>2</voice>";
    if (extra.find("lyric") != std::string::npos) x += "<lyric><text>la</text></lyric>";
    return x + "</note>";
}

std::string rest(int duration) { return "<note><rest/><duration>" + std::to_string(duration) + "</duration></note>"; }

// "key@start+length" of channel 0's notes.
std::string played(const TSong& song) {
    std::string s;
    // Notes are joined in notesOf's sorted order, which is by channel, then key, then start. That
    // is why the expected strings list key 48 before key 60.
    for (const auto& n : notesOf(song)) s += (s.empty() ? "" : " ") + std::to_string(n[1]) + "@" + std::to_string(n[2]) + "+" + std::to_string(n[3]);
    return s;
}

TEST(MusicXmlImport, ScoresPlayAsWritten) {
    struct Case {
        const char* what;
        std::string xml;
        std::string notes;
        std::function<void(const TMusicXmlImportResult&)> more = nullptr;
    };
    const std::string harmonyC7 = "<harmony><root><root-step>C</root-step></root><kind>dominant</kind></harmony>";
    // In the first case, C and E sound at 0 for 8 divisions (96 ticks). The tied G joins 8 + 4
    // divisions into 144 ticks from tick 96. The backup of 16 returns to the second measure's
    // start, so voice 2's C3 (key 48) lands at 192.
    const std::vector<Case> cases = {
        {"ties join across the barline, chords, a second voice",
         score({note("C", 4, 8) + note("E", 4, 8, "<chord/>") + note("G", 4, 8, "tie-start"),
                note("G", 4, 4, "tie-stop") + rest(12) + "<backup><duration>16</duration></backup>" + note("C", 3, 16, "voice2")}),
         "48@192+192 60@0+96 64@0+96 67@96+144"},
        {"grace notes dropped and counted, lyrics counted",
         score({note("D", 4, 0, "<grace/>") + note("C", 4, 16, "lyric")}), "60@0+192",
         [](const TMusicXmlImportResult& r) {
             // The grace note sounds nothing and the lyric changes no note; both show only as
             // counts and in the report notice.
             EXPECT_EQ(r.report.graceNotes, 1);
             EXPECT_EQ(r.report.lyrics, 1);
             ASSERT_TRUE(r.ReportNotice());
             EXPECT_NE(r.ReportNotice()->text.find("装飾音: 1"), std::string::npos);
         }},
        {"repeat with first and second ending",
         score({note("C", 4, 16), "<barline location=\"left\"><ending number=\"1\" type=\"start\"/></barline>" + note("D", 4, 16) +
                    "<barline location=\"right\"><ending number=\"1\" type=\"stop\"/><repeat direction=\"backward\"/></barline>",
                "<barline location=\"left\"><ending number=\"2\" type=\"start\"/></barline>" + note("E", 4, 16) +
                    "<barline location=\"right\"><ending number=\"2\" type=\"discontinue\"/></barline>",
                note("F", 4, 16)}),
         "60@0+192 60@384+192 62@192+192 64@576+192 65@768+192",
         [](const TMusicXmlImportResult& r) {
             // Measure 1 is played, then measure 2 as the first ending, then back to measure 1
             // (there is no forward repeat), then the second ending and measure 4. That makes five
             // played measures from four written ones.
             EXPECT_EQ(r.report.measures, 4);
             EXPECT_EQ(r.report.playedMeasures, 5);
         }},
        {"forward repeat played three times",
         score({note("C", 4, 16), "<barline location=\"left\"><repeat direction=\"forward\"/></barline>" + note("D", 4, 16) +
                    "<barline location=\"right\"><repeat direction=\"backward\" times=\"3\"/></barline>", note("E", 4, 16)}),
         "60@0+192 62@192+192 62@384+192 62@576+192 64@768+192"},
        {"D.S. al Coda",
         score({note("C", 4, 16), "<direction><direction-type><segno/></direction-type><sound segno=\"s\"/></direction>" + note("D", 4, 16),
                note("E", 4, 16) + "<direction><direction-type><words>To Coda</words></direction-type><sound tocoda=\"c\"/></direction>",
                note("F", 4, 16) + "<direction><direction-type><words>D.S. al Coda</words></direction-type><sound dalsegno=\"s\"/></direction>",
                "<direction><direction-type><coda/></direction-type><sound coda=\"c\"/></direction>" + note("G", 4, 16)}),
         "60@0+192 62@192+192 62@768+192 64@384+192 64@960+192 65@576+192 67@1152+192"},
        {"a tie into a repeat sounds once; coming back, its end does not sound again",
         score({"implicit:" + note("C", 4, 4, "tie-start"),
                "<barline location=\"left\"><repeat direction=\"forward\"/></barline>" + note("C", 4, 16, "tie-stop") +
                    "<barline location=\"right\"><repeat direction=\"backward\"/></barline>"}),
         "60@144+240",
         [](const TMusicXmlImportResult& r) {
             // The first pass joins the pickup's 48 ticks from tick 144 to the 192 of the next
             // measure, giving 240 ticks. On the repeat, the tie-stop note has no started tie, so
             // it is counted and stays silent.
             EXPECT_EQ(r.report.unstartedTies, 1);
             EXPECT_EQ(r.report.playedMeasures, 3);
         }},
        {"pickup ends where the first full measure starts",
         score({"implicit:" + note("G", 4, 4), note("C", 5, 16)}), "67@144+48 72@192+192",
         [](const TMusicXmlImportResult& r) { EXPECT_TRUE(r.report.pickup); }},
        {"a transposing part sounds at concert pitch",
         score({"<attributes><transpose><diatonic>-1</diatonic><chromatic>-2</chromatic></transpose></attributes>" + note("D", 4, 16)}), "60@0+192"},
        {"divisions of another size, tempo and key",
         score({"<attributes><key><fifths>-3</fifths><mode>minor</mode></key></attributes><sound tempo=\"90\"/>" + note("E", 4, 3, "", -1) + note("C", 4, 3)},
               "<score-part id=\"P1\"><part-name>Voice</part-name></score-part>", 6),
         "60@24+24 63@0+24",
         [](const TMusicXmlImportResult& r) {
             // With 6 divisions per quarter, a duration of 3 is an eighth of 24 ticks: E flat (63)
             // at 0 and C at 24. Three flats in minor gives C minor, root 0.
             EXPECT_EQ(songTempoMap(*r.song), (std::vector<TTempoChange>{{0, 90}}));
             const TScaleScene* s = r.song->getScaleProgress().getSceneAt(0);
             ASSERT_TRUE(s);
             EXPECT_EQ(s->getID(), 1);  // N MINOR
             EXPECT_EQ(s->getRootID(), 0);
         }},
        {"chord symbols at their offsets, kinds, bass and degrees",
         score({"<harmony><root><root-step>F</root-step><root-alter>1</root-alter></root><kind>minor-seventh</kind>"
                "<bass><bass-step>E</bass-step></bass></harmony>" +
                    note("C", 4, 8) +
                    "<harmony><offset>4</offset><root><root-step>B</root-step><root-alter>-1</root-alter></root><kind>dominant-ninth</kind></harmony>" +
                    note("C", 4, 8),
                "<harmony><root><root-step>G</root-step></root><kind>major</kind><degree><degree-value>5</degree-value><degree-alter>1</degree-alter>"
                "<degree-type>alter</degree-type></degree></harmony>" +
                    harmonyC7 + note("C", 4, 16)}),
         "60@0+96 60@96+96 60@192+192",
         [](const TMusicXmlImportResult& r) {
             // The first note takes 8 divisions, which is 4 eighths, and the offset of 4 divisions
             // adds 2 more, so the B flat chord lands on step 6. The second measure starts at step
             // 8.
             const TChordProgress& p = r.song->getChordProgress();
             const TChordScene* fs = p.getSceneAt(0);
             const TChordScene* bb = p.getSceneAt(6);   // two beats and one more
             const TChordScene* g = p.getSceneAt(8);
             ASSERT_TRUE(fs && bb && g);
             EXPECT_EQ(fs->getDisplayText(), "F# m7");
             // The bass of E reads back as pitch class 4 from the root, bits and shift.
             EXPECT_EQ(mxChordBass(fs->getRootID(), fs->getBits(), fs->getShift()), 4);
             EXPECT_EQ(bb->getDisplayText(), "A# 7");  // the ninth is not in the table: root, third and seventh kept
             EXPECT_EQ(g->getDisplayText(), "C 7");    // two symbols at one offset: the last one
             // Four symbols are counted, including the overwritten G, but only the ninth chord
             // needed approximating.
             EXPECT_EQ(r.report.approximatedChords, 1);
             EXPECT_EQ(r.report.chords, 4);
         }},
        {"rehearsal marks and words are texts, words of a tempo mark are not",
         score({"<direction><direction-type><rehearsal>A</rehearsal></direction-type></direction>"
                "<direction><direction-type><metronome><beat-unit>quarter</beat-unit><per-minute>100</per-minute></metronome></direction-type>"
                "<direction-type><words>rit.</words></direction-type><sound tempo=\"100\"/></direction>" +
                note("C", 4, 8) + "<direction><direction-type><words>dolce</words></direction-type></direction>" + note("C", 4, 8)}),
         "60@0+96 60@96+96",
         [](const TMusicXmlImportResult& r) {
             // "A" is at step 0. "dolce" follows a note of 8 divisions, so it is at step 4. "rit."
             // shares a direction with the metronome mark and tempo sound, so it becomes no text.
             EXPECT_EQ(textsOf(*r.song), (std::vector<std::pair<int, std::string>>{{0, "A"}, {4, "dolce"}}));
         }},
    };
    for (const Case& c : cases) {
        const TMusicXmlImportResult r = importText(c.xml);
        ASSERT_TRUE(r.song) << c.what << ": " << (r.error ? r.error->text : "");
        EXPECT_EQ(played(*r.song), c.notes) << c.what;
        // Only some cases carry extra checks on the report or the song.
        if (c.more) c.more(r);
    }
}

// The process id in the name keeps test processes that run at the same time from sharing files.
std::string tempPath(const std::string& name) { return testing::TempDir() + "mxi_" + std::to_string(getpid()) + "_" + name; }

// A zip of the named entries, written by Python's zipfile.
std::string zipOf(const std::vector<std::pair<std::string, std::string>>& entries) {
    // The archive is compressed with ZIP_DEFLATED. Entry contents travel as temporary files passed
    // as argv[2] onward, while entry names are written into the script between single quotes.
    std::string script = "import zipfile,sys\nz=zipfile.ZipFile(sys.argv[1],'w',zipfile.ZIP_DEFLATED)\n";
    std::vector<std::string> files;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        files.push_back(tempPath("entry" + std::to_string(i)));
        std::ofstream(files.back(), std::ios::binary) << entries[i].second;
        script += "z.write(sys.argv[" + std::to_string(i + 2) + "], '" + entries[i].first + "')\n";
    }
    script += "z.close()\n";
    const std::string scriptPath = tempPath("zip.py"), zipPath = tempPath("score.mxl");
    std::ofstream(scriptPath) << script;
    std::string cmd = "/usr/bin/python3 '" + scriptPath + "' '" + zipPath + "'";
    for (const std::string& f : files) cmd += " '" + f + "'";
    // If python3 fails, this expectation fails and the read below yields an empty string.
    EXPECT_EQ(std::system(cmd.c_str()), 0);
    std::ifstream in(zipPath, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    // The entry files, script and archive are removed, so only the returned bytes remain.
    for (const std::string& f : files) std::remove(f.c_str());
    std::remove(scriptPath.c_str());
    std::remove(zipPath.c_str());
    return bytes.str();
}

// The container points at scores/song.musicxml, so an archive without that entry names a score it
// does not hold.
const std::string kContainer =
    "<?xml version=\"1.0\"?><container><rootfiles><rootfile full-path=\"scores/song.musicxml\" "
    "media-type=\"application/vnd.recordare.musicxml+xml\"/></rootfiles></container>";

TEST(MusicXmlImport, CompressedScoresReadAsThePlainOnes) {
    SongBuilder b;
    everythingSong(b);
    const std::string xml = musicXmlOfSong(b.song);
    const TMusicXmlImportResult plain = importText(xml);
    ASSERT_TRUE(plain.song);
    for (const auto& entries : std::vector<std::vector<std::pair<std::string, std::string>>>{
             {{"META-INF/container.xml", kContainer}, {"scores/song.musicxml", xml}},
             {{"song.xml", xml}},  // no container: the first score in the archive
         }) {
        // Each archive must give the same notes and chords as importing the plain text.
        const TMusicXmlImportResult packed = ImportMusicXml(zipOf(entries), nullptr);
        ASSERT_TRUE(packed.song) << (packed.error ? packed.error->text : "");
        EXPECT_EQ(notesOf(*packed.song), notesOf(*plain.song));
        EXPECT_EQ(chordsOf(*packed.song), chordsOf(*plain.song));
    }
    // Through the file, by its name.
    const std::string path = tempPath("song.mxl");
    std::ofstream(path, std::ios::binary) << zipOf({{"META-INF/container.xml", kContainer}, {"scores/song.musicxml", xml}});
    // The .mxl name must be recognised as MusicXML before the file is read by path.
    EXPECT_TRUE(IsMusicXmlFileName(path));
    const TMusicXmlImportResult fromFile = ImportMusicXmlFile(path, nullptr);
    ASSERT_TRUE(fromFile.song);
    EXPECT_EQ(notesOf(*fromFile.song), notesOf(*plain.song));
    std::remove(path.c_str());
}

TEST(MusicXmlImport, BadFilesGiveOneMessageAndNoSong) {
    const std::string part = "<score-part id=\"P1\"><part-name>A</part-name></score-part>";
    struct Case {
        const char* what;
        std::string bytes;
        const char* message;
    };
    // Each message is checked as a prefix, so the line and detail that follow it may vary. The
    // damaged zip has a valid local-header signature followed by junk bytes, and the cut-short
    // case is the first 150 characters of a valid score.
    const std::vector<Case> cases = {
        {"empty", "", "MusicXMLファイルではありません（空のファイルです）"},
        {"plain text", "Verse 1: C G Am F\n", "MusicXMLファイルではありません（XMLとして読めません: 1行目: "},
        {"cut short", score({note("C", 4, 16)}).substr(0, 150), "MusicXMLファイルではありません（XMLとして読めません"},
        {"another XML document", "<?xml version=\"1.0\"?><html><body/></html>", "MusicXMLファイルではありません（最初の要素が <html> です）"},
        {"timewise", "<score-timewise version=\"3.1\"/>", "score-timewise形式のMusicXMLは読めません"},
        {"no parts", "<score-partwise version=\"3.1\"><part-list>" + part + "</part-list></score-partwise>", "楽譜にパートがありません"},
        {"parts without measures", "<score-partwise><part-list>" + part + "</part-list><part id=\"P1\"/></score-partwise>", "楽譜にパートがありません"},
        {"unknown element in a measure", score({note("C", 4, 16) + "<chord-symbol>C7</chord-symbol>"}),
         "MusicXMLにない要素 <chord-symbol> が <measure> の中にあります（1行目）"},
        {"unknown element in a note", score({"<note><pitch><step>C</step><octave>4</octave></pitch><duration>4</duration><velocity>90</velocity></note>"}),
         "MusicXMLにない要素 <velocity> が <note> の中にあります"},
        {"a pitch without a step", score({"<note><pitch><octave>4</octave></pitch><duration>4</duration></note>"}), "音の高さが読めません（1行目）"},
        {"divisions of zero", score({note("C", 4, 16)}, part, 0), "divisionsが正の数ではありません"},
        {"zip without a score", zipOf({{"readme.txt", "hello"}}), "圧縮MusicXMLファイルに楽譜がありません"},
        {"zip whose container names nothing there", zipOf({{"META-INF/container.xml", kContainer}}), "圧縮MusicXMLファイルに楽譜がありません"},
        {"damaged zip", std::string("PK\x03\x04", 4) + std::string(40, '\x01'), "圧縮MusicXMLファイルが壊れています"},
        {"zip holding another document", zipOf({{"song.xml", "<html/>"}}), "MusicXMLファイルではありません（最初の要素が <html> です）"},
    };
    for (const Case& c : cases) {
        const TMusicXmlImportResult r = ImportMusicXml(c.bytes, nullptr);
        EXPECT_FALSE(r.song) << c.what;
        ASSERT_TRUE(r.error) << c.what;
        EXPECT_EQ(r.error->caption, SongFileErrorCaption) << c.what;
        // rfind with position 0 only matches at the start, making this a starts-with test.
        EXPECT_EQ(r.error->text.rfind(c.message, 0), 0u) << c.what << ": " << r.error->text;
    }
    // A missing file gives an error, not a song.
    EXPECT_EQ(ImportMusicXmlFile(tempPath("missing.musicxml"), nullptr).error->text, "指定したファイルはありません");
}

}  // namespace

namespace {

// Runs the command through the shell and returns everything it writes to stdout. If popen fails
// the result is empty, and the command's exit status is ignored.
std::string output(const std::string& cmd) {
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    for (std::size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    pclose(p);
    return out;
}

// (start, key) of each note MuseScore's MIDI plays.
std::vector<std::pair<int, int>> onsetsOfMidi(const std::string& path) {
    std::vector<std::pair<int, int>> out;
    std::istringstream lines(output("/usr/bin/python3 " QV_SOURCE_DIR "/tests/core/smf_notes.py '" + path + "'"));
    int part, key, start, length;
    while (lines >> part >> key >> start >> length) out.emplace_back(start, key);
    // Sorting puts the earliest onset first, which unmatched uses to align the two sides.
    std::sort(out.begin(), out.end());
    return out;
}

// Notes of theirs that no note of ours matches (same key, start within 12 ticks once the starts
// are aligned: MuseScore's MIDI begins with a pickup, ours with the full first measure), and
// notes of ours that none of theirs matches.
std::pair<std::size_t, std::size_t> unmatched(std::vector<std::pair<int, int>> theirs, const TSong& song) {
    std::multimap<int, int> ours;  // key: start
    int first = INT32_MAX;
    for (const auto& n : notesOf(song)) {
        ours.emplace(n[1], n[2]);
        first = std::min(first, n[2]);
    }
    // With nothing on one side, nothing can match, and every note of the other side is counted.
    if (theirs.empty() || ours.empty()) return {theirs.size(), ours.size()};
    // The gap between the first onsets, rounded to the nearest multiple of 24 ticks. For example,
    // ours at 192 and theirs at 144 give (48+12)/24*24 = 48.
    const int offset = (first - theirs.front().first + 12) / 24 * 24;
    std::size_t missing = 0;
    for (const auto& [start, key] : theirs) {
        auto best = ours.end();
        // Each of their notes takes the closest unused note of ours with the same key within 12
        // ticks. Erasing it means one note of ours never matches twice.
        for (auto [it, end] = ours.equal_range(key); it != end; ++it) {
            if (std::abs(it->second - (start + offset)) <= 12 && (best == ours.end() || std::abs(it->second - (start + offset)) < std::abs(best->second - (start + offset)))) best = it;
        }
        if (best == ours.end()) ++missing;
        else ours.erase(best);
    }
    return {missing, ours.size()};
}

// MuseScore's demo scores, written as MusicXML (and compressed) by MuseScore itself, against the
// MIDI MuseScore makes of that MusicXML: a fugue (four voices), a string quartet with grace notes,
// a lead sheet with repeats, voltas, a pickup, ties into a repeat and chord symbols.
TEST(NotationProgram, MuseScoreDemoScoresComeInWithEveryNote) {
    // Without mscore3 the test is skipped rather than failed.
    if (std::system("command -v mscore3 >/dev/null 2>&1") != 0) GTEST_SKIP() << "mscore3 (Debian's musescore3) is not installed; scripts/bootstrap installs it";
    const std::string demos = "/usr/share/mscore3-3.2/demos/";
    const std::vector<std::string> names = {"Fugue_1", "Dynamic_Strings", "Unclaimed_Gift"};
    // Two job lists are built for mscore3: one turns each demo into .musicxml and .mxl, the other
    // turns that .musicxml into MIDI. The MIDI therefore reflects the exported score, not the demo
    // itself.
    std::string toXml = "[", toMidi = "[";
    for (const std::string& n : names) {
        const std::string base = tempPath(n);
        toXml += std::string(toXml.size() > 1 ? "," : "") + "{\"in\":\"" + demos + n + ".mscx\",\"out\":[\"" + base + ".musicxml\",\"" + base + ".mxl\"]}";
        toMidi += std::string(toMidi.size() > 1 ? "," : "") + "{\"in\":\"" + base + ".musicxml\",\"out\":\"" + base + ".mid\"}";
    }
    std::ofstream(tempPath("xml.json")) << toXml + "]";
    std::ofstream(tempPath("midi.json")) << toMidi + "]";
    output("QT_QPA_PLATFORM=offscreen mscore3 -j '" + tempPath("xml.json") + "' 2>&1");
    // The second run reads the files written by the first, so the order matters. Their output is
    // ignored, and failures show up as failed imports below.
    output("QT_QPA_PLATFORM=offscreen mscore3 -j '" + tempPath("midi.json") + "' 2>&1");
    for (const std::string& n : names) {
        const std::string base = tempPath(n);
        const TMusicXmlImportResult plain = ImportMusicXmlFile(base + ".musicxml", nullptr);
        const TMusicXmlImportResult packed = ImportMusicXmlFile(base + ".mxl", nullptr);
        ASSERT_TRUE(plain.song && packed.song) << n;
        EXPECT_EQ(notesOf(*packed.song), notesOf(*plain.song)) << n;
        const auto theirs = onsetsOfMidi(base + ".mid");
        EXPECT_GT(theirs.size(), 100u) << n;
        const auto [missing, extra] = unmatched(theirs, *plain.song);
        // Grace notes are dropped on import, so their count is exactly how many of mscore3's notes
        // may lack a match.
        EXPECT_EQ(missing, static_cast<std::size_t>(plain.report.graceNotes)) << n << ": MuseScore plays the grace notes we drop, and no other note we lack";
        EXPECT_EQ(extra, 0u) << n;
        if (n == "Unclaimed_Gift") {
            EXPECT_TRUE(plain.report.pickup);
            // Repeats make more measures played than written.
            EXPECT_GT(plain.report.playedMeasures, plain.report.measures);
            // Every symbol of every pass, each in the chord row.
            EXPECT_GE(plain.report.chords, 56);
            int scenes = 0;
            for (int step = 0; step < plain.song->getChordProgress().getStepCount(); ++step) scenes += plain.song->getChordProgress().getSceneAt(step) ? 1 : 0;
            // Every counted symbol must occupy its own step of the chord row.
            EXPECT_EQ(scenes, plain.report.chords);
        }
        // Setting QV_KEEP leaves the converted files in place for inspection.
        if (!getenv("QV_KEEP")) for (const char* ext : {".musicxml", ".mxl", ".mid"}) std::remove((base + ext).c_str());
    }
    std::remove(tempPath("xml.json").c_str());
    std::remove(tempPath("midi.json").c_str());
}

}  // namespace
