// Standard MIDI File import: the reader's checks and rules, the song it builds, the round trip of
// songs through our own SMF writer, the harmony rows and the degree conversion.
#include <algorithm>
#include <fstream>
#include <map>
#include <random>

#include <gtest/gtest.h>

#include "QvplayRun.h"
#include "SmfBytes.h"
#include "SmfReadBack.h"
#include "SongBuilder.h"
#include "exchange/Tsmfimport.h"
#include "exchange/Tsmfreader.h"
#include "exchange/Tsmfwriter.h"
#include "play/Tmidiout.h"
#include "session/Tsongsession.h"
#include "song/Tcmddegree.h"
#include "song/Tcmdsong.h"
#include "song/Tharmony.h"
#include "song/Tsongfile.h"
#include "platform/Tsjis.h"

namespace {

// The process id keeps the paths of test processes that run at the same time apart. A test reusing
// a name within one process overwrites its own earlier file.
std::string tmp(const std::string& name) { return testing::TempDir() + "smfimport_" + std::to_string(::getpid()) + "_" + name; }

void writeBytes(const std::string& path, const std::string& bytes) {
    // Binary mode writes the bytes exactly as given, with no newline translation. The stream is a
    // temporary, so it is flushed and closed before the statement ends.
    std::ofstream(path, std::ios::binary) << bytes;
}

// A format-0 file of one track at `division`.
std::string oneTrack(const std::string& body, int division = 48) { return Header(0, 1, division) + Chunk(body + kEndOfTrack); }

// Sorting the event lines makes a comparison ignore the order of events that share a tick or come
// from different tracks. Only the set of events has to match.
std::vector<std::string> sortedEvents(const TSong& song) {
    std::vector<std::string> lines = eventLines(buildSongEvents(song, 0));
    std::sort(lines.begin(), lines.end());
    return lines;
}

// ---- bad files: one clear message each, and the open song stays as it was ----

TEST(SmfReader, BadFilesGiveOneMessageAndChangeNothing) {
    // Note-on C4 at velocity 100, then 0x30 = 48 ticks later its note-off. At division 48 that is
    // one quarter note, so every bad case fails for its own reason and never for a lack of notes.
    const std::string good = Bytes({0x00, 0x90, 60, 100, 0x30, 0x80, 60, 0});
    // Each case has a name for the trace, the file's bytes, and a fragment that the single error
    // message must contain.
    const struct {
        const char* name;
        std::string bytes;
        const char* says;
    } cases[] = {
        {"empty file", "", "ファイルが空です"},
        {"text file", "Hello, this is not music at all\n", "MThdヘッダがありません"},
        {"header id", "MThx" + Header(0, 1, 48).substr(4) + Chunk(good + kEndOfTrack), "MThdヘッダがありません"},
        {"header length short", Header(0, 1, 48, 4) + Chunk(good + kEndOfTrack), "ヘッダの長さが6より短い"},
        {"header length past end", Header(0, 1, 48, 1000) + Chunk(good + kEndOfTrack), "ヘッダの長さがファイルの終わり"},
        {"format 2", Header(2, 1, 48) + Chunk(good + kEndOfTrack), "フォーマット2"},
        {"format 7", Header(7, 1, 48) + Chunk(good + kEndOfTrack), "フォーマット7は不明"},
        {"format 0 with two tracks", Header(0, 2, 48) + Chunk(good + kEndOfTrack) + Chunk(kEndOfTrack), "トラック数が1ではありません"},
        {"no tracks", Header(1, 0, 48), "トラック数が0"},
        {"more tracks than chunks", Header(1, 3, 48) + Chunk(good + kEndOfTrack), "3個のうち1個"},
        {"SMPTE division", Header(0, 1, 0xE728) + Chunk(good + kEndOfTrack), "SMPTE"},
        {"division 0", Header(0, 1, 0) + Chunk(good + kEndOfTrack), "ティック数が0"},
        {"chunk length past end", Header(0, 1, 48) + "MTrk" + Be32(500) + good, "チャンクの長さがファイルの終わり"},
        {"cut chunk header", Header(0, 1, 48) + "MTr", "チャンクのヘッダが途中で切れて"},
        {"running status with no status", oneTrack(Bytes({0x00, 60, 100})), "ランニングステータス"},
        {"delta of five bytes", oneTrack(Bytes({0x81, 0x81, 0x81, 0x81, 0x01, 0x90, 60, 100})), "4バイトを越えて"},
        {"meta length past end", Header(0, 1, 48) + Chunk(Bytes({0x00, 0xFF, 0x03, 0x40, 'a', 'b'})), "メタイベントの長さ"},
        {"sysex length past end", Header(0, 1, 48) + Chunk(Bytes({0x00, 0xF0, 0x20, 0x01})), "SysExの長さ"},
        {"event cut after status", Header(0, 1, 48) + Chunk(Bytes({0x00, 0x90, 60})), "トラックの終わりを越えて"},
        {"data byte with its top bit", oneTrack(Bytes({0x00, 0x90, 0x90, 100})), "データバイト"},
        {"unknown status byte", oneTrack(Bytes({0x00, 0xF4})), "不明なステータス"},
    };
    // For each case, the reader and the session are both checked. The session must report the very
    // same text the reader gave.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TSmfReadResult read = ReadSmf(c.bytes);
        ASSERT_FALSE(read.file.has_value());
        EXPECT_NE(read.error.find(c.says), std::string::npos) << read.error;
        // The message must be one line, with no newline anywhere in it.
        EXPECT_EQ(read.error.find('\n'), std::string::npos);

        // Importing it into an open session leaves the song as it was.
        const std::string path = tmp("bad.mid");
        // The same temporary path is overwritten by each case and removed at the end of the loop.
        writeBytes(path, c.bytes);
        TMidiOut idle("none");
        TSongSession session(idle);
        // Setting a text at step 3 makes the open song differ from a fresh one. If a failed import
        // replaced the song, the text would vanish and the comparison below would catch it.
        session.Song().setText(3, std::string("keep"));
        const std::string before = Song2Text(session.Song());
        // The preview carries the reader's failure as a caption and a text. The text equals the
        // reader's error word for word.
        const TSmfPreview preview = session.ReadSmf(path);
        ASSERT_TRUE(preview.error.has_value());
        EXPECT_EQ(preview.error->caption, "エラー");
        EXPECT_EQ(preview.error->text, read.error);
        // Importing a failed preview with empty options must import nothing.
        const TSessionImport r = session.Import(preview, {});
        EXPECT_FALSE(r.Imported());
        EXPECT_EQ(Song2Text(session.Song()), before);
        std::remove(path.c_str());
    }
}

// ---- the reader's rules ----

TEST(SmfReader, PairsNotesByTheRules) {
    // Running status, note-on with velocity 0 as the off, an unmatched off, a retrigger, a sysex,
    // an unknown meta and an unknown chunk skipped, a note still sounding at End of Track.
    const std::string body = Bytes({
        0x00, 0xF0, 0x03, 0x43, 0x10, 0xF7,  // sysex
        0x00, 0xFF, 0x7F, 0x02, 0x01, 0x02,  // sequencer-specific meta
        0x00, 0x91, 60, 100,                 // C4 on, channel 1
        0x0C, 62, 90,                        // running status: D4 on
        0x0C, 60, 0,                         // C4 off as velocity 0
        0x00, 0x81, 70, 64,                  // unmatched off
        0x0C, 0x91, 62, 80,                  // D4 again: ends the sounding one
        0x0C, 0xA1, 62, 10,                  // key pressure
        0x0C, 0x91, 64, 70,                  // E4, never ended
        0x18, 0xFF, 0x2F, 0x00,              // End of Track at 84
    });
    // An unknown chunk id comes before the one declared track. The reader must skip it and count
    // it, not take it as the track.
    const std::string bytes = Header(1, 1, 48) + Chunk("junk", "XFIH") + Chunk(body);
    const TSmfReadResult r = ReadSmf(bytes);
    ASSERT_TRUE(r.file) << r.error;
    const auto& n = r.file->notes;
    // Tracing the ticks. C4 runs 0..24, ended by velocity 0. D4 runs 12..36, ended by its
    // retrigger at 36. The second D4 runs 36..84 and E4 runs 60..84, both closed by End of Track
    // at 60+24. The unmatched off for key 70 makes no note.
    ASSERT_EQ(n.size(), 4u);
    auto expect = [&](size_t i, int start, int end, int key, int vel) {
        EXPECT_EQ(n[i].start, start);
        EXPECT_EQ(n[i].end, end);
        EXPECT_EQ(n[i].key, key);
        EXPECT_EQ(n[i].velocity, vel);
        // The channel is the low nibble of 0x91, kept zero-based.
        EXPECT_EQ(n[i].channel, 1);
    };
    expect(0, 0, 24, 60, 100);
    expect(1, 12, 36, 62, 90);
    expect(2, 36, 84, 62, 80);
    expect(3, 60, 84, 64, 70);
    EXPECT_EQ(r.file->unmatchedOffs, 1u);
    EXPECT_EQ(r.file->sysex, 1u);
    EXPECT_EQ(r.file->aftertouch, 1u);
    EXPECT_EQ(r.file->otherMetas, 1u);
    EXPECT_EQ(r.file->otherChunks, 1u);
}

TEST(SmfReader, KeepsNoMoreNotesThanTheLimitAndSaysSo) {
    std::string body;
    // Ten one-tick notes on keys 60..69, each off one tick after its on.
    for (int i = 0; i < 10; ++i) body += Bytes({0x00, 0x90, 60 + i, 100, 0x01, 0x80, 60 + i, 0});
    TSmfImportOptions o;
    // With the limit at 4, the first four notes are kept and the other six are counted as beyond
    // the limit.
    o.limits.maxNotes = 4;
    const TSmfImportResult r = ImportSmf(oneTrack(body), o, nullptr);
    ASSERT_TRUE(r.song);
    EXPECT_EQ(r.song->getSequencerTrack(0)->GetPhrase()->GetNoteTrack().size(), 4u);
    EXPECT_EQ(r.report.notesBeyondLimit, 6);
    ASSERT_TRUE(r.ReportNotice());
    EXPECT_NE(r.ReportNotice()->text.find("上限（音符2000000個）"), std::string::npos) << r.ReportNotice()->text;

    // A note far beyond the song's longest length: the song stops at its limit and says so.
    const std::string far = Bytes({0x00, 0x90, 60, 100, 0x30, 0x80, 60, 0, 0xFF, 0xFF, 0xFF, 0x7F, 0x90, 62, 100, 0x30, 0x80, 62, 0});
    const TSmfImportResult limited = ImportSmf(oneTrack(far), {}, nullptr);
    ASSERT_TRUE(limited.song);
    // The song is cut at its measure limit. Only the first note stays, and the other is counted as
    // beyond the end.
    EXPECT_EQ(limited.song->getMeasureCount(), SongMaxMeasures);
    EXPECT_EQ(limited.song->getSequencerTrack(0)->GetPhrase()->GetNoteTrack().size(), 1u);
    EXPECT_EQ(limited.report.notesBeyondEnd, 1);
    EXPECT_NE(limited.ReportNotice()->text.find("9999小節"), std::string::npos);
}

// ---- the song built ----

TEST(SmfImport, RescalesTicksAndReportsWhatMoved) {
    // Division 96: ticks 0, 96, 150 (75 song ticks exact), 151 (75.5: moved by 0.5), a 1-tick note.
    const std::string body = Bytes({0x00, 0x90, 60, 100, 0x60, 0x80, 60, 0,   // 0..96 -> 0..48
                                    0x36, 0x90, 62, 100, 0x01, 0x80, 62, 0,   // 150..151 -> 75..76 (end 75.5)
                                    0x00, 0x90, 64, 100, 0x01, 0x80, 64, 0}); // 151..152 -> 76..76 (length 1)
    // At division 96, each file tick becomes half a song tick, because the song holds 48 ticks per
    // quarter. So 96 becomes 48 and 150 becomes 75.
    const TSmfImportResult r = ImportSmf(oneTrack(body, 96), {}, nullptr);
    ASSERT_TRUE(r.song) << r.error->text;
    const TNoteTrack& notes = r.song->getSequencerTrack(0)->GetPhrase()->GetNoteTrack();
    // Note 1 runs 75..75.5, and its end rounds to give length 1. Note 2 runs 75.5..76: its start
    // moves to 76, and its zero length is kept as 1, putting its end at 77. Notes 1 and 2 are the
    // two that moved.
    ASSERT_EQ(notes.size(), 3u);
    EXPECT_EQ(notes[0].position, 0);
    EXPECT_EQ(notes[0].length, 48);
    EXPECT_EQ(notes[1].position, 75);
    EXPECT_EQ(notes[1].length, 1);
    EXPECT_EQ(notes[2].position, 76);
    EXPECT_EQ(notes[2].length, 1);
    EXPECT_EQ(r.report.movedNotes, 2);
    EXPECT_DOUBLE_EQ(r.report.maxShift, 1.0);  // the last note's end, kept one tick after its start
    EXPECT_EQ(r.song->getMeasureCount(), 8);  // at least the new song's eight
}

TEST(SmfImport, MeasuresFromSignaturesKnownOrFitted) {
    const struct {
        int numerator, power;
        std::vector<std::string> expect;  // the first measures
    } cases[] = {
        {3, 2, {"3/4", "3/4"}},
        {6, 3, {"6/8"}},
        {2, 2, {"4/4", "4/4"}},   // 2/4 + 2/4
        {2, 1, {"4/4", "4/4"}},   // 2/2
        {12, 3, {"6/4", "6/4"}},  // 12/8
        {3, 3, {"6/8", "6/8"}},   // 3/8 + 3/8
        {7, 2, {"4/4", "3/4", "4/4", "3/4"}},
    };
    for (const auto& c : cases) {
        // The denominator is 2 to the power stored in the meta, so power 3 gives 8.
        SCOPED_TRACE(std::to_string(c.numerator) + "/" + std::to_string(1 << c.power));
        // Time-signature meta FF 58 04 with numerator, power, and two more bytes. It is followed
        // by a note of 96 ticks, two quarters long.
        const std::string body = Bytes({0x00, 0xFF, 0x58, 0x04, c.numerator, c.power, 24, 8, 0x00, 0x90, 60, 100, 0x60, 0x80, 60, 0});
        const TSmfImportResult r = ImportSmf(oneTrack(body), {}, nullptr);
        ASSERT_TRUE(r.song);
        for (size_t i = 0; i < c.expect.size(); ++i)
            EXPECT_EQ(timesText(r.song->getMeasure(static_cast<int>(i)).getTimes()), c.expect[i]) << i;
        // A signature counts as kept when at most two measures are expected and the first reads
        // the same as the file's. For 3/4 and 6/8 no fitting is expected. For 2/4, which reads
        // 4/4, and for 7/4, which reads as four measures, one fitted signature is expected.
        const bool known = c.expect.size() <= 2 && c.expect[0] == std::to_string(c.numerator) + "/" + std::to_string(1 << c.power);
        EXPECT_EQ(r.report.fittedSignatures, known ? 0 : 1);
    }
    // A change of signature mid-way: 4/4 for one measure, 3/4 for two, then 2/4 (pairs of 4/4).
    const std::string body = Bytes({0x00, 0xFF, 0x58, 0x04, 4, 2, 24, 8,
                                    0x81, 0x40, 0xFF, 0x58, 0x04, 3, 2, 24, 8,        // at 192
                                    0x82, 0x20, 0xFF, 0x58, 0x04, 2, 2, 24, 8,        // at 192 + 288
                                    0x00, 0x90, 60, 100, 0x60, 0x80, 60, 0});
    // Delta 0x81 0x40 is 1*128 + 64 = 192 ticks, one 4/4 measure. Delta 0x82 0x20 is 2*128 + 32 =
    // 288 ticks, two 3/4 measures of 144 each.
    const TSmfImportResult r = ImportSmf(oneTrack(body), {}, nullptr);
    ASSERT_TRUE(r.song);
    EXPECT_EQ(timesText(r.song->getMeasure(0).getTimes()), "4/4");
    EXPECT_EQ(timesText(r.song->getMeasure(1).getTimes()), "3/4");
    EXPECT_EQ(timesText(r.song->getMeasure(2).getTimes()), "3/4");
    EXPECT_EQ(timesText(r.song->getMeasure(3).getTimes()), "4/4");
    // The song counts 24 ticks per eighth, so measure 3 starting at tick 480 confirms both 3/4
    // measures were kept whole.
    EXPECT_EQ(r.song->getMeasureStartEighth(3) * 24, 192 + 288);
}

TEST(SmfImport, TracksNamesToneTempoTextsAndControllers) {
    // Track 0: tempo 100 BPM, then 500 BPM (clamped), a marker and a text on one step.
    const std::string conductor = Bytes({0x00, 0xFF, 0x51, 0x03, 0x09, 0x27, 0xC0,   // 600000 us = 100 BPM
                                         0x00, 0xFF, 0x06, 0x02, 'A', '1',
                                         0x00, 0xFF, 0x01, 0x02, 'T', 'x',             // same step: dropped
                                         0x60, 0xFF, 0x51, 0x03, 0x01, 0xE8, 0x48}) + kEndOfTrack;   // 125000 us
    // Track 1: a Shift-JIS name, two channels, set-up before the first note, controllers after.
    const std::string sjisName = Utf8ToSjis("メロディ");
    // The name's length is written as one byte, so the encoded name must stay under 128 bytes.
    std::string t1 = Bytes({0x00, 0xFF, 0x03, static_cast<int>(sjisName.size())}) + sjisName;
    // Bank MSB and LSB, program, volume (CC 7), reverb (CC 91), and RPN 0,0 with data entry 12 all
    // come before the first note and become the phrase's initial values. The 0x93 note on channel
    // 3 splits this file track into two sequencer tracks.
    t1 += Bytes({0x00, 0xB0, 0, 1, 0x00, 0xB0, 32, 2, 0x00, 0xC0, 40, 0x00, 0xB0, 7, 90, 0x00, 0xB0, 91, 30,
                 0x00, 0xB0, 101, 0, 0x00, 0xB0, 100, 0, 0x00, 0xB0, 6, 12,
                 0x00, 0x90, 60, 100, 0x00, 0x93, 48, 90,
                 0x0C, 0xB0, 11, 80, 0x00, 0xB0, 11, 70,        // the last at one tick wins
                 0x00, 0xB0, 10, 0, 0x00, 0xB0, 1, 5, 0x00, 0xB0, 74, 127, 0x00, 0xE0, 0x00, 0x60,
                 0x00, 0xB0, 64, 127,                           // sustain: dropped
                 0x00, 0xC0, 41,                                // program after the first note: dropped
                 0x24, 0x80, 60, 0, 0x00, 0x83, 48, 0});
    // The note-offs at delta 0x24 = 36 come after the controllers at tick 12, so both notes end at
    // tick 48.
    t1 += kEndOfTrack;
    // Track 2: a name that is not Shift-JIS (read as Latin-1), drums.
    const std::string t2 = Bytes({0x00, 0xFF, 0x03, 0x04, 'C', 'a', 'f', 0xE9, 0x00, 0x99, 36, 100, 0x18, 0x89, 36, 0}) + kEndOfTrack;
    const std::string bytes = Header(1, 3, 48) + Chunk(conductor) + Chunk(t1) + Chunk(t2);
    // Three file tracks become three sequencer tracks. The conductor track's tempo lands in the
    // first sequencer track's phrase, and the second file track gives two sequencer tracks, one
    // per channel.
    const TSmfImportResult r = ImportSmf(bytes, {}, nullptr);
    ASSERT_TRUE(r.song) << r.error->text;
    const TSong& s = *r.song;
    ASSERT_EQ(s.getSequencerTrackCount(), 3);
    // A track split by channel keeps its name with a one-based channel suffix, while the stored
    // channel stays zero-based: ch1 is 0 and ch4 is 3.
    EXPECT_EQ(s.getSequencerTrack(0)->GetName(), "メロディ ch1");
    EXPECT_EQ(s.getSequencerTrack(0)->GetChannel(), 0);
    EXPECT_EQ(s.getSequencerTrack(1)->GetName(), "メロディ ch4");
    EXPECT_EQ(s.getSequencerTrack(1)->GetChannel(), 3);
    // The name's last byte, 0xE9, is not a complete Shift-JIS character, so the name is read as
    // Latin-1.
    EXPECT_EQ(s.getSequencerTrack(2)->GetName(), "Café");
    EXPECT_EQ(s.getSequencerTrack(2)->GetChannel(), 9);

    const TPhrase& p = *s.getSequencerTrack(0)->GetPhrase();
    EXPECT_EQ(p.GetBankMSB(), 1);
    EXPECT_EQ(p.GetBankLSB(), 2);
    EXPECT_EQ(p.GetProgramNumber(), 40);
    EXPECT_EQ(p.GetVolume(), 90);
    EXPECT_EQ(p.GetReverb(), 30);
    EXPECT_EQ(p.GetPitchBendSense(), 12);
    // CC 11 got 80 and then 70 at tick 12, and only the later value remains.
    ASSERT_EQ(p.GetCCTrack(0).size(), 1u);
    EXPECT_EQ(p.GetCCTrack(0)[0].position, 12);
    EXPECT_EQ(p.GetCCTrack(0)[0].value, 70);
    // Pan 0 and CC 74 at 127 are stored centred, as value minus 64: -64 and 63.
    EXPECT_EQ(p.GetCCTrack(1)[0].value, -64);
    EXPECT_EQ(p.GetCCTrack(2)[0].value, 5);
    EXPECT_EQ(p.GetCCTrack(3)[0].value, 63);
    // Pitch bend E0 00 60 has LSB 0 and MSB 0x60, giving 0x60 << 7 = 12288. Centred on 8192, that
    // is 4096.
    EXPECT_EQ(p.GetCCTrack(4)[0].value, (0x60 << 7) - 8192);
    // The sustain pedal is the one controller with no place, and the program change after the
    // first note is the one late set-up.
    EXPECT_EQ(r.report.otherControllers, 1);
    EXPECT_EQ(r.report.lateSetup, 1);

    const TCCTrack& tempo = p.GetCCTrack(5);
    ASSERT_EQ(tempo.size(), 2u);
    // The first tempo, 600000 us per quarter, is 60000000 / 600000 = 100 BPM.
    EXPECT_EQ(tempo[0].value, 100);
    // Delta 0x60 at division 48 puts the second tempo at song tick 96. The faster tempo comes back
    // as 280.
    EXPECT_EQ(tempo[1].position, 96);
    EXPECT_EQ(tempo[1].value, 280);

    EXPECT_EQ(s.getText(0), std::optional<std::string>("A1"));
    // The marker and the text share step 0. Only the marker is placed, and the text is counted as
    // not placed.
    EXPECT_EQ(r.report.textsNotPlaced, 1);
    const auto notice = r.ReportNotice();
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->caption, "クインタバード");
    EXPECT_NE(notice->text.find("ほかのコントロールチェンジ: 1"), std::string::npos) << notice->text;
}

// Texts as other programs write them: UTF-8 first, then Shift-JIS, then Latin-1; what a song file
// cannot store is kept and counted; track labels and lyrics (lyric events, the fragments written
// as texts, a karaoke file's texts) stay out of the text row, the lyrics counted.
TEST(SmfImport, TextsDecodeAsWrittenAndLyricsAndLabelsStayOut) {
    // The delta and the data length are each written as one byte, so both stay below 128 in every
    // use here.
    const auto meta = [](int delta, int type, const std::string& data) {
        return Bytes({delta, 0xFF, type, static_cast<int>(data.size())}) + data;
    };
    const std::string emoji = "\xF0\x9F\x8E\xB5 intro";
    // With 24 ticks per step, the texts at ticks 0, 24, 48 and 72 land on steps 0 to 3. The first
    // is UTF-8, the second Shift-JIS, the third Latin-1 (é as 0xE9), and the fourth the emoji in
    // UTF-8.
    const std::string conductor = meta(0, 0x01, "サビ") + meta(24, 0x06, Utf8ToSjis("Aメロ")) +
                                  meta(24, 0x01, Bytes({'C', 'a', 'f', 0xE9})) + meta(24, 0x01, emoji) + kEndOfTrack;
    // The track name and the two texts at tick 0 only label the track and stay out of the rows.
    // The fragments beginning with a slash or a backslash, plus the lyric event, make the three
    // lyrics.
    const std::string melody = meta(0, 0x03, "うた") + meta(0, 0x01, "note track") + meta(0, 0x01, "うた") +
                               Bytes({0x00, 0x90, 60, 100}) + meta(96, 0x01, "/Hel") + meta(24, 0x01, "\\lo") +
                               meta(24, 0x05, "la") + Bytes({0x30, 0x80, 60, 0}) + kEndOfTrack;
    const TSmfImportResult r = ImportSmf(Header(1, 2, 48) + Chunk(conductor) + Chunk(melody), {}, nullptr);
    ASSERT_TRUE(r.song) << r.error->text;
    std::vector<std::string> texts;
    for (int step = 0; step < r.song->getStepCount(); ++step)
        if (auto t = r.song->getText(step)) texts.push_back(std::to_string(step) + " " + *t);
    EXPECT_EQ(texts, (std::vector<std::string>{"0 サビ", "1 Aメロ", "2 Café", "3 " + emoji}));
    EXPECT_EQ(r.song->getSequencerTrack(0)->GetName(), "うた");
    EXPECT_EQ(r.report.lyrics, 3);
    EXPECT_EQ(r.report.unstorableTexts, 2);  // é and the emoji: a song file would save them as "?"
    const auto notice = r.ReportNotice();
    ASSERT_TRUE(notice);
    EXPECT_NE(notice->text.find("歌詞: 3"), std::string::npos) << notice->text;
    EXPECT_NE(notice->text.find("2個は、保存するとその文字が「?」になります"), std::string::npos) << notice->text;

    // A karaoke file: its texts are the lyrics, its "@" tags information; none is a song text.
    const std::string karaoke = meta(0, 0x01, "@KMIDI KARAOKE FILE") + meta(0, 0x01, "@ITitle") +
                                Bytes({0x00, 0x90, 60, 100}) + meta(24, 0x01, "Hel") + meta(24, 0x01, "lo") +
                                meta(24, 0x01, " world") + Bytes({0x30, 0x80, 60, 0}) + kEndOfTrack;
    // The text beginning "@K" marks a karaoke file. After it, the "@" tags are information and the
    // plain texts are lyrics, so no step gets a text.
    const TSmfImportResult k = ImportSmf(oneTrack(karaoke), {}, nullptr);
    ASSERT_TRUE(k.song);
    for (int step = 0; step < k.song->getStepCount(); ++step) EXPECT_FALSE(k.song->getText(step)) << step;
    EXPECT_EQ(k.report.lyrics, 3);
}

// ---- round trip through our own writer ----

TEST(SmfImport, ExampleSongRoundTripsThroughQvplay) {
    const std::string mid = tmp("sunset.mid");
    // The example path is quoted because it goes into a command line. The option --smf writes the
    // song as a MIDI file.
    ASSERT_EQ(RunQvplay(std::string("'") + QV_SOURCE_DIR + "/examples/Sunset.QVSong' --smf " + mid).code, 0);
    const RunResult original = RunQvplay(std::string("'") + QV_SOURCE_DIR + "/examples/Sunset.QVSong' --events");
    const RunResult back = RunQvplay(mid + " --events");
    ASSERT_EQ(back.code, 0) << back.err;
    // Lines starting with "setup" or "pause" are left out of the event comparison. The set-up
    // lines are compared on their own below.
    auto events = [](const std::string& text) {
        Lines out;
        for (const std::string& l : split(text))
            if (!startsWith(l, "setup") && !startsWith(l, "pause")) out.push_back(l);
        std::sort(out.begin(), out.end());
        return out;
    };
    EXPECT_EQ(events(back.out), events(original.out));
    // The set-up values come back as the phrases' initial values, so the set-up block is the same.
    auto setup = [](const std::string& text) {
        Lines out;
        for (const std::string& l : split(text))
            if (startsWith(l, "setup")) out.push_back(l);
        std::sort(out.begin(), out.end());
        return out;
    };
    EXPECT_EQ(setup(back.out), setup(original.out));
    std::remove(mid.c_str());
}

TEST(SmfImport, QvplayReadsMidiFilesLikeSongFiles) {
    const std::string bad = tmp("text.mid");
    writeBytes(bad, "not music\n");
    const RunResult refused = RunQvplay(bad + " --events");
    // A file that is not MIDI exits with code 1, prints its message on stderr, and writes nothing
    // to stdout.
    EXPECT_EQ(refused.code, 1);
    EXPECT_NE(refused.err.find("SMFファイルではありません"), std::string::npos) << refused.err;
    EXPECT_TRUE(refused.out.empty());
    // With the value "often", --chords exits with 2, not with the read failure's 1.
    EXPECT_EQ(RunQvplay(bad + " --chords often").code, 2);

    const std::string mid = tmp("two.mid");
    // Two quarter-to-half notes in sequence: C4 over ticks 0..96, then G4 over ticks 96..192.
    writeBytes(mid, oneTrack(Bytes({0x00, 0x90, 60, 100, 0x60, 0x80, 60, 0, 0x00, 0x90, 67, 100, 0x60, 0x80, 67, 0})));
    const RunResult summary = RunQvplay(mid + " --summary --chords measure");
    EXPECT_EQ(summary.code, 0) << summary.err;
    // A file track with no name takes a default name.
    EXPECT_NE(summary.out.find("sequencer track 0 \"トラック1\" channel 0: 2 notes"), std::string::npos) << summary.out;
    EXPECT_NE(summary.out.find("chord scenes 1"), std::string::npos) << summary.out;
    EXPECT_NE(RunQvplay(mid + " --summary --no-harmony").out.find("scale scenes 0, chord scenes 0"), std::string::npos);
    const std::string song = tmp("two.QVSong");
    ASSERT_EQ(RunQvplay(mid + " --export " + song).code, 0);
    const RunResult events = RunQvplay(song + " --events");
    // Exporting to a song file and playing it gives exactly the events of playing the MIDI file
    // directly.
    EXPECT_EQ(events.out, RunQvplay(mid + " --events").out);
    // The second note: tick 96, status 90, key 0x43 = 67, velocity 0x64 = 100, printed in hex.
    EXPECT_NE(events.out.find("96 90 43 64"), std::string::npos) << events.out;
    for (const std::string& f : {bad, mid, song}) std::remove(f.c_str());
}

TEST(SmfImport, RandomSongsRoundTrip) {
    // A fixed seed makes every round the same on every run.
    std::mt19937 rng(20261213);
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE(round);
        SongBuilder b;
        b.song.clearMeasures();
        const int measures = 4 + static_cast<int>(rng() % 8);
        // Four to eleven measures, each made from a random value below 9. The song's length is
        // then set to cover them all.
        for (int m = 0; m < measures; ++m) b.song.addMeasure(TMeasure(static_cast<int>(rng() % 9)));
        b.song.setLength(b.song.getTotalEighths());
        const int end = b.song.getTotalEighths() * 24;
        const int tracks = 1 + static_cast<int>(rng() % 4);
        for (int t = 0; t < tracks; ++t) {
            // The fourth track, when present, asks for 9 instead of 3. That is the same index the
            // harmony test uses for its drums.
            TPhrase& p = b.sequencer(t == 3 ? 9 : t);
            p.SetProgramNumber(static_cast<int8_t>(rng() % 128));
            p.SetVolume(static_cast<int8_t>(rng() % 128));
            for (int i = 0; i < 30; ++i) {
                // A start below end - 1, with the length clipped to end - at, keeps every note
                // inside the song. Velocity starts at 1 because 0 would read as a note-off.
                const int at = static_cast<int>(rng() % static_cast<unsigned>(end - 1));
                const int length = 1 + static_cast<int>(rng() % 96);
                SongBuilder::note(p, at, 30 + static_cast<int>(rng() % 60), std::min(length, end - at), 1 + static_cast<int>(rng() % 127));
            }
            for (int kind = 0; kind < 5; ++kind) {
                for (int i = 0; i < 3; ++i) {
                    TCCMoment m;
                    m.position = static_cast<int32_t>(rng() % static_cast<unsigned>(end));
                    // Kind 4 spans the pitch-bend range -8192..8191. Kinds 1 and 3 are centred,
                    // -64..63, and the others span 0..127. These match the stored ranges that the
                    // controller test reads back.
                    m.value = static_cast<int16_t>(kind == 4 ? static_cast<int>(rng() % 16384) - 8192
                                                   : kind == 1 || kind == 3 ? static_cast<int>(rng() % 128) - 64
                                                                            : static_cast<int>(rng() % 128));
                    p.GetCCTrack(kind).Add(m);
                }
            }
            if (t == 0) {
                TCCMoment tempo;
                tempo.position = static_cast<int32_t>(rng() % static_cast<unsigned>(end));
                // A tempo from 40 to 239 goes only on the first track.
                tempo.value = static_cast<int16_t>(40 + rng() % 200);
                p.GetCCTrack(5).Add(tempo);
            }
        }
        const TSongEvents before = buildSongEvents(b.song, 0);
        // The song is written by our own SMF writer and read back. No note may move in rescaling.
        const TSmfImportResult r = ImportSmf(smfBytes(smfContentOfSong(b.song, before)), {}, nullptr);
        ASSERT_TRUE(r.song);
        EXPECT_EQ(r.report.movedNotes, 0);
        const TSongEvents after = buildSongEvents(*r.song, 0);
        std::vector<std::string> x = eventLines(before), y = eventLines(after);
        std::sort(x.begin(), x.end());
        std::sort(y.begin(), y.end());
        EXPECT_EQ(y, x);
        EXPECT_EQ(after.startTempo, before.startTempo);
        // The imported song must be at least as long as the built one, or else have the eight
        // measures a new song starts with.
        EXPECT_EQ(r.song->getTotalEighths() >= b.song.getTotalEighths() || r.song->getMeasureCount() == 8, true);
    }
}

// ---- harmony ----

TEST(SmfHarmony, ChordAndScaleFromWeightedPitchClasses) {
    TSong song;
    auto weights = [](std::initializer_list<std::pair<int, double>> w, int bass) {
        TPitchWeights p;
        // Each pair sets the weight of one pitch class from 0 to 11. The bass is given apart from
        // the weights.
        for (auto [pc, x] : w) p.weight[static_cast<size_t>(pc)] = x;
        p.bass = bass;
        return p;
    };
    auto chord = [&](const TPitchWeights& w) { return BestChord(song, w, 0).value(); };
    EXPECT_EQ(chord(weights({{0, 3}, {4, 2}, {7, 2}}, 0)), (TChordChoice{12, 0}));                  // C
    EXPECT_EQ(chord(weights({{9, 3}, {0, 2}, {4, 2}}, 9)), (TChordChoice{13, 9}));                  // Am
    EXPECT_EQ(chord(weights({{7, 2}, {11, 2}, {2, 2}, {5, 2}}, 7)), (TChordChoice{7, 7}));          // G7
    // Weight 0.3 on D is too small to change the C triad.
    EXPECT_EQ(chord(weights({{0, 4}, {4, 3}, {7, 3}, {2, 0.3}}, 0)), (TChordChoice{12, 0}));        // a passing D stays C
    // With no weight on any pitch class, no chord is chosen.
    EXPECT_FALSE(BestChord(song, TPitchWeights{}, 0));

    std::array<double, 12> cMajor{};
    for (int pc : {0, 2, 4, 5, 7, 9, 11}) cMajor[static_cast<size_t>(pc)] = 1;
    // C and G are weighted above the other scale tones.
    cMajor[0] = cMajor[7] = 3;
    EXPECT_EQ(BestScale(song, cMajor), (TScaleChoice{0, 0}));
    std::array<double, 12> aMinor{};
    for (int pc : {9, 11, 0, 2, 4, 5, 7}) aMinor[static_cast<size_t>(pc)] = 1;
    // A and E are weighted highest, with C next, so the choice has root 9.
    aMinor[9] = aMinor[4] = 4;
    aMinor[0] = 2;
    EXPECT_EQ(BestScale(song, aMinor), (TScaleChoice{1, 9}));

    EXPECT_EQ(KeyOfSignature(0, 2, false).root, 2);   // D major
    EXPECT_EQ(KeyOfSignature(0, -3, true).root, 0);   // C minor
}

TEST(SmfHarmony, RowsFollowTheMusicAndLeaveDrumsOut) {
    SongBuilder b;
    TPhrase& p = b.sequencer(0);
    // C major triads for two measures, then G7 for two; a drum track that would say otherwise.
    for (int m = 0; m < 2; ++m)
        for (int k : {48, 52, 55, 60}) SongBuilder::note(p, m * 192, k, 192);
    for (int m = 2; m < 4; ++m)
        for (int k : {43, 47, 50, 53}) SongBuilder::note(p, m * 192, k, 192);
    TPhrase& drums = b.sequencer(9);
    // The drum notes repeat every 48 ticks and last 200, so they overlap. They must not change any
    // chord.
    for (int t = 0; t < 8 * 192; t += 48) SongBuilder::note(drums, t, 42, 200);
    const THarmonySummary s = AnalyseHarmony(b.song, TChordResolution::Beat);
    EXPECT_EQ(s.chordScenes, 2);
    EXPECT_EQ(b.song.getChordInForce(0).getDisplayText(), "C ");
    // Measure 2 starts at 384 ticks, which is step 384 / 24 = 16.
    EXPECT_EQ(b.song.getChordInForce(16).getDisplayText(), "G 7");
    EXPECT_EQ(b.song.getScaleInForce(0).getDisplayText(), "C MAJOR");
    EXPECT_EQ(s.scaleScenes, 1);
}

// ---- degree conversion ----

TEST(SmfDegree, ExampleMelodyConvertsPlaysTheSameAndFollowsTheChords) {
    const std::string mid = tmp("sunset_deg.mid");
    // The example song is first written as MIDI, and each degree mode imports a fresh copy of it.
    ASSERT_EQ(RunQvplay(std::string("'") + QV_SOURCE_DIR + "/examples/Sunset.QVSong' --smf " + mid).code, 0);
    for (TDegreeMode mode : {TDegreeMode::ChordTone, TDegreeMode::ScaleTone}) {
        SCOPED_TRACE(mode == TDegreeMode::ChordTone ? "chord tones" : "scale tones");
        TSmfImportResult r = ImportSmfFile(mid, {}, nullptr);
        ASSERT_TRUE(r.song);
        TSong& song = *r.song;
        int melody = -1;
        for (int i = 0; i < song.getSequencerTrackCount(); ++i)
            if (song.getSequencerTrack(i)->GetName() == "メロディ") melody = i;
        ASSERT_GE(melody, 0);
        const std::vector<std::string> before = sortedEvents(song);
        const std::string beforeText = Song2Text(song);

        TCommandRecorder history;
        // The value 1 is passed as given.
        auto cmd = std::make_unique<TCmdDegree>(&song, melody, mode, 1);
        TCmdDegree* degree = cmd.get();
        // Recording executes the command, as the converted count just after shows.
        history.Record(std::move(cmd));
        EXPECT_GT(degree->ConvertedSegments(), 0);
        EXPECT_EQ(song.getArrangerTrackCount(), 1);
        EXPECT_LE(degree->LibraryPhrases(), degree->ConvertedSegments());
        // Conversion must not change what plays.
        EXPECT_EQ(sortedEvents(song), before);

        // Moving one chord moves converted notes; moving it back restores every event.
        const std::vector<std::string> converted = sortedEvents(song);
        int step = -1;
        const TArrangerTrack& arr = *song.getArrangerTrack(0);
        for (int s = 0; s < arr.GetStepCount() && step < 0; ++s)
            if (arr.GetScene(s)) step = s;
        ASSERT_GE(step, 0);
        TChordScene moved(song.getChordPallet());
        const TChordScene& current = song.getChordInForce(step);
        moved.setID(current.getID());
        // The chord keeps its id while its root moves up two semitones, wrapping past 11.
        // Chord-tone degrees follow the chord, so the events must change. Scale-tone degrees are
        // not checked here.
        moved.setRootID((current.getRootID() + 2) % 12);
        history.Record(std::make_unique<TCmdChdCng>(&song, step, &moved, "move"));
        if (mode == TDegreeMode::ChordTone) EXPECT_NE(sortedEvents(song), converted);
        history.Undo();
        EXPECT_EQ(sortedEvents(song), converted);

        // The second undo removes the conversion itself, and the song's text must match the state
        // before it. Redo must play the same as the original.
        history.Undo();
        EXPECT_EQ(Song2Text(song), beforeText);
        history.Redo();
        EXPECT_EQ(sortedEvents(song), before);
    }
    std::remove(mid.c_str());
}

TEST(SmfDegree, UnrepresentableSegmentsStayAndEqualSegmentsShareAPhrase) {
    SongBuilder b;
    TPhrase& p = b.sequencer(0);
    // Measures 0 and 1: the same C-E-G figure; measure 2: a C# (not in the C chord); measure 3:
    // a note tied into measure 4, which converts with it as one phrase of two measures.
    for (int m = 0; m < 2; ++m)
        for (int i = 0; i < 3; ++i) SongBuilder::note(p, m * 192 + i * 48, 60 + (i == 0 ? 0 : i == 1 ? 4 : 7), 48, 90);
    // C# is not a tone of the C chord, so measure 2 cannot convert and stays on the sequencer
    // track.
    SongBuilder::note(p, 2 * 192, 61, 48, 90);
    // The note starts at 3*192 + 96 and runs 192 ticks, to 4*192 + 96. Measures 3 and 4 therefore
    // form one segment.
    SongBuilder::note(p, 3 * 192 + 96, 64, 192, 90);
    const std::vector<std::string> before = sortedEvents(b.song);
    TCmdDegree cmd(&b.song, 0, TDegreeMode::ChordTone, 1);
    cmd.Execute();
    EXPECT_EQ(cmd.ConvertedSegments(), 3);
    EXPECT_EQ(cmd.KeptSegments(), 1);
    // Three converted segments use two library phrases, because measures 0 and 1 are equal.
    EXPECT_EQ(cmd.LibraryPhrases(), 2);
    EXPECT_EQ(b.song.getSequencerTrack(0)->GetPhrase()->GetNoteTrack().size(), 1u);
    const TArrangerTrack& arranger = *b.song.getArrangerTrack(0);
    // Measure 3 starts at step 3 * 8 = 24, since each 4/4 measure has eight eighths.
    ASSERT_NE(arranger.GetScene(3 * 8), nullptr);
    EXPECT_EQ(b.song.GetPhrase(arranger.GetScene(3 * 8)->GetPhraseIndex())->GetMeasureCnt(), 2);
    EXPECT_EQ(sortedEvents(b.song), before);
    cmd.Undo();
    EXPECT_EQ(b.song.getArrangerTrackCount(), 0);
    EXPECT_EQ(b.song.GetPhrase(0), nullptr);
    // After undo, all notes are back: three, three, the C#, and the tied note, eight in all.
    EXPECT_EQ(b.song.getSequencerTrack(0)->GetPhrase()->GetNoteTrack().size(), 8u);

    // Chord tones, then scale tones for what stayed: the second conversion places its scenes on
    // the first one's arranger track. A D in measure 5 is a tone of C major, not of the C chord.
    SongBuilder::note(p, 5 * 192, 62, 96, 90);
    const std::vector<std::string> withD = sortedEvents(b.song);
    TCmdDegree chord(&b.song, 0, TDegreeMode::ChordTone, 1);
    chord.Execute();
    TCmdDegree scale(&b.song, 0, TDegreeMode::ScaleTone, 1);
    scale.Execute();
    // After the chord pass, only the new D in measure 5 is left to convert by scale. The C# in
    // measure 2 is not in C major.
    EXPECT_EQ(scale.ConvertedSegments(), 1);
    EXPECT_EQ(b.song.getArrangerTrackCount(), 1);
    // Measure 5 starts at step 5 * 8 = 40, on the same arranger track as the chord scenes.
    EXPECT_NE(b.song.getArrangerTrack(0)->GetScene(5 * 8), nullptr);
    EXPECT_EQ(sortedEvents(b.song), withD);
    scale.Undo();
    EXPECT_EQ(b.song.getArrangerTrackCount(), 1);
    // Undoing the scale pass removes only its scene. The chord pass's scene at step 0 stays, and
    // so does the track.
    EXPECT_EQ(b.song.getArrangerTrack(0)->GetScene(5 * 8), nullptr);
    EXPECT_NE(b.song.getArrangerTrack(0)->GetScene(0), nullptr);
    chord.Undo();
    EXPECT_EQ(b.song.getArrangerTrackCount(), 0);
    EXPECT_EQ(sortedEvents(b.song), withD);
}

}  // namespace
