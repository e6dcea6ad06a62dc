// Working on a song: mute and solo in song play and in the song file, loop play of a range, a
// phrase heard in its place in the song, tempo changes set per step, new tracks' channels.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "SongBuilder.h"
#include "platform/Tmidisinkrecorder.h"
#include "play/Tplayrequest.h"
#include "play/Tmidiout.h"
#include "play/Ttrdplayphrase.h"
#include "song/Tcmdlisten.h"
#include "song/Tcmdstructure.h"
#include "song/Tcmdtempo.h"
#include "song/Tsongfile.h"

namespace {

using Lines = std::vector<std::string>;
using Bytes = std::vector<uint8_t>;

// Three tracks, each sounding one note on its own channel: sequencer (ch 0, note 60), arranger
// (ch 1, chromatic phrase 0: note 62), rhythm (ch 9, rhythm phrase 1000: its first slot, note 36).
void threeTracks(SongBuilder& b) {
    b.note(b.sequencer(0), 0, 60, 24);
    SongBuilder::note(b.phrase(0, TPhrase::ModeChromatic), 0, 2, 24);  // 12 x octave 4 + 12 + 2
    TPhrase& drums = b.phrase(1000);
    drums.GetRhythmTones().getTone(0).noteNumber = 36;
    SongBuilder::note(drums, 0, 0, 24);
    b.arranger(1, {{0, 0}});
    b.rhythm(9, {{0, 0}});
}

// The note-on lines among the events.
Lines noteOns(const TSongEvents& e) {
    Lines on;
    for (const std::string& line : eventLines(e)) {
        if (line.find(" 9") == line.find(' ')) on.push_back(line);
    }
    return on;
}

// The note-on lines of song play from 0 after silencing.
Lines playedNotes(const TSong& song) {
    TSongEvents e = buildSongEvents(song, 0);
    dropSilencedTracks(e);
    return noteOns(e);
}

}  // namespace

TEST(SongListen, MuteAndSoloDecideWhichTracksSend) {
    struct Case {
        const char* name;
        std::vector<std::pair<TTrackKind, bool>> mute, solo;  // (kind, on) on index 0
        std::vector<uint8_t> channels;                         // end channels that remain
    };
    const Case cases[] = {
        {"none", {}, {}, {0, 1, 9}},
        {"mute arranger", {{TTrackKind::Arranger, true}}, {}, {0, 9}},
        {"solo rhythm", {}, {{TTrackKind::Rhythm, true}}, {9}},
        {"two soloed", {}, {{TTrackKind::Sequencer, true}, {TTrackKind::Arranger, true}}, {0, 1}},
        {"muted and soloed", {{TTrackKind::Rhythm, true}}, {{TTrackKind::Rhythm, true}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SongBuilder b;
        threeTracks(b);
        for (const auto& [kind, on] : c.mute) b.song.getTrack(kind, 0)->SetMute(on);
        for (const auto& [kind, on] : c.solo) b.song.getTrack(kind, 0)->SetSolo(on);
        TSongEvents e = buildSongEvents(b.song, 0);
        const TSongEvents all = e;
        dropSilencedTracks(e);
        EXPECT_EQ(e.endChannels, c.channels);
        // Exactly the messages and set-ups of the channels left.
        Lines expected;
        for (const TSongEvent& ev : all.events) {
            const uint8_t ch = ev.msg & 0x0F;
            if (std::find(c.channels.begin(), c.channels.end(), ch) != c.channels.end())
                expected.push_back(std::to_string(ev.tick) + " " + hexShortMsg(ev.msg));
        }
        EXPECT_EQ(eventLines(e), expected);
        for (const TSongTrackSetup& s : e.setup) {
            EXPECT_NE(std::find(c.channels.begin(), c.channels.end(), e.tracks[s.track].channel), c.channels.end());
        }
    }
}

TEST(SongListen, PlayedNotesAndTempoOfAMutedTempoTrack) {
    SongBuilder b;
    threeTracks(b);
    b.song.getSequencerTrack(0)->GetPhrase()->GetCCTrack(CCKindTempo).Add(TCCMoment(0, 48, 90, false, 12, 0, 1));
    b.song.getSequencerTrack(0)->SetMute(true);
    EXPECT_EQ(playedNotes(b.song), (Lines{"0 91 3E 64", "0 99 24 64"}));
    TSongEvents e = buildSongEvents(b.song, 0);
    dropSilencedTracks(e);
    const Lines lines = eventLines(e);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "48 tempo 90"), 1);  // the tempo stays
    // The SMF export's events (no silencing) keep every track.
    EXPECT_EQ(buildSongEvents(b.song, 0).endChannels, (std::vector<uint8_t>{0, 1, 9}));
}

TEST(SongListen, SongFileKeepsTheSwitchesOnAnOptionalLine) {
    SongBuilder b;
    threeTracks(b);
    const std::string plain = Song2Text(b.song);
    EXPECT_EQ(plain.find("MuteSolo"), std::string::npos);  // nothing new in files without switches
    b.song.getSequencerTrack(0)->SetMute(true);
    b.song.getRhythmTrack(0)->SetSolo(true);
    const std::string text = Song2Text(b.song);
    EXPECT_NE(text.find("\r\nEndPhrase\r\nMuteSolo 1,0\r\nArrangerTrack"), std::string::npos);
    EXPECT_NE(text.find("RhythmTrack \"rhy\",9,0,0\r\nMuteSolo 0,1\r\nScene 0,0"), std::string::npos);

    const TSongReadResult read = Text2Song(text, nullptr);
    ASSERT_TRUE(read.song);
    EXPECT_EQ(read.skippedCount, 0);
    EXPECT_EQ(Song2Text(*read.song), text);
    EXPECT_TRUE(read.song->getSequencerTrack(0)->GetMute());
    EXPECT_FALSE(read.song->getArrangerTrack(0)->GetMute());
    EXPECT_TRUE(read.song->getRhythmTrack(0)->GetSolo());

    // A line that belongs to no track, or with bad values, is skipped and changes nothing.
    std::string bad = plain;
    bad.insert(bad.find("Length"), "MuteSolo 1,1\r\n");
    bad.insert(bad.find("Scene 0,0"), "MuteSolo 2,0\r\n");
    const TSongReadResult r2 = Text2Song(bad, nullptr);
    ASSERT_TRUE(r2.song);
    EXPECT_EQ(r2.skippedCount, 2);
    EXPECT_EQ(Song2Text(*r2.song), plain);
}

TEST(SongListen, CommandTurnsTheSwitchAndUndoesIt) {
    SongBuilder b;
    threeTracks(b);
    TCommandRecorder rec;
    rec.Record(std::make_unique<TCmdTrkListen>(&b.song, TTrackKind::Arranger, 0, TCmdTrkListen::Solo));
    EXPECT_EQ(rec.UndoName(), "ソロ");
    EXPECT_TRUE(b.song.getArrangerTrack(0)->GetSolo());
    EXPECT_TRUE(b.song.IsModified());
    rec.Undo();
    EXPECT_FALSE(b.song.getArrangerTrack(0)->GetSolo());
    b.song.getArrangerTrack(0)->SetMute(true);
    EXPECT_EQ(TCmdTrkListen(&b.song, TTrackKind::Arranger, 0, TCmdTrkListen::Mute).GetName(), "ミュート解除");
    EXPECT_THROW(TCmdTrkListen(&b.song, TTrackKind::Arranger, 3, TCmdTrkListen::Mute), TQvErr);
}

// ---- loop play ----

namespace {
// A two-measure song: an arranger phrase note held across the range's end (steps 6..10), a note
// inside it, expression 100 set before the range, the tempo 200 before it and 240 inside it.
void loopSong(SongBuilder& b) {
    TPhrase& p = b.phrase(0, TPhrase::ModeChromatic);
    p.SetMeasureCnt(2, false);
    SongBuilder::note(p, 48, 2, 24);    // D, steps 2..3 (ticks 48..72)
    SongBuilder::note(p, 144, 4, 96);  // E, ticks 144..240: crosses the end at 192
    p.GetCCTrack(CCKindExpression).Add(TCCMoment(0, 0, 100, false, 12, 0, 1));
    b.arranger(1, {{0, 0}});
    TPhrase& seq = b.sequencer(0);
    seq.GetCCTrack(CCKindTempo).Add(TCCMoment(0, 0, 200, false, 12, 0, 1));
    seq.GetCCTrack(CCKindTempo).Add(TCCMoment(0, 120, 240, false, 12, 0, 1));
}
}  // namespace

TEST(SongLoop, OneTurnIsTheRangeCutAtItsEnd) {
    SongBuilder b;
    loopSong(b);
    const TPlayList list = songRequestPlayList(b.song, {.startTick = 24, .loopEnd = 192});
    EXPECT_EQ(list.loopEnd, 192);
    EXPECT_EQ(list.tempo, 200);  // in force at the start, sent again at every turn
    EXPECT_EQ(list.tempoChanges, (std::vector<TTempoChange>{{120, 240}}));
    Lines events;
    for (const TTimedMsg& m : list.events) events.push_back(std::to_string(m.tick) + " " + (m.msg ? hexShortMsg(m.msg) : "-"));
    // The held note is released at the end, nothing starts there, and the turn lasts until it.
    EXPECT_EQ(events, (Lines{"48 91 3E 64", "72 81 3E 00", "144 91 40 64", "192 81 40 00", "192 -"}));
    // The controllers in force at the start go out again at each turn.
    EXPECT_EQ(list.loopResend, (std::vector<uint32_t>{PackShortMsg(0xB1, 11, 100)}));
    EXPECT_EQ(songRequestPlayList(b.song, {.startTick = 24, .loopEnd = 24}).loopEnd, 0);  // an empty range does not loop
}

TEST(SongLoop, ThePlayThreadSendsTheRangeAgainWithAnExactSeam) {
    SongBuilder b;
    loopSong(b);
    auto sink = std::make_unique<TRecorderSink>();
    TRecorderSink* rec = sink.get();
    TMidiOut out(std::move(sink));
    const int start = 24, end = 192;
    std::vector<TMidiOut::Clock::time_point> seams;
    {
        TTrdPlayPhrase play(out, [&] { return songRequestPlayList(b.song, {.startTick = start, .loopEnd = end}); }, start);
        // Two turns and a bit: at 200..240 per minute a turn of 168 ticks lasts under a second.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        int note62 = 0;
        while (note62 < 3 && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            note62 = 0;
            for (const TRecordedMsg& m : rec->Messages()) note62 += m.bytes == Bytes{0x91, 0x3E, 0x64};
        }
        play.Stop();
    }
    // After the set-up: turn, resend, turn, resend, ... each turn the same messages.
    std::vector<Bytes> sent;
    std::vector<TMidiOut::Clock::time_point> times;
    bool started = false;
    for (const TRecordedMsg& m : rec->Messages()) {
        if (m.bytes == Bytes{0x91, 0x3E, 0x64}) started = true;
        if (started) {
            sent.push_back(m.bytes);
            times.push_back(m.time);
        }
    }
    const std::vector<Bytes> turn = {{0x91, 0x3E, 0x64}, {0x81, 0x3E, 0x00}, {0x91, 0x40, 0x64}, {0x81, 0x40, 0x00},
                                     {0xB1, 11, 100}};
    ASSERT_GE(sent.size(), 2 * turn.size());
    for (std::size_t i = 0; i < 2 * turn.size(); ++i) EXPECT_EQ(sent[i], turn[i % turn.size()]) << i;
    // No note is doubled: every note-on has its release before the next note-on of that note.
    int sounding = 0;
    for (const Bytes& m : sent) {
        if (m[0] == 0x91 && m[1] == 0x40) {
            EXPECT_EQ(sounding++, 0);
        }
        if (m[0] == 0x81 && m[1] == 0x40) --sounding;
    }
    // The seam costs no time: turn 2's first note comes one whole turn after turn 1's, the turn
    // taking 96 ticks at 200 and 72 at 240 (ticks 24..120..192), within scheduling noise.
    const double turnMs = 96 * 60000.0 / (200 * 48) + 72 * 60000.0 / (240 * 48);
    const double measured = std::chrono::duration<double, std::milli>(times[turn.size()] - times[0]).count();
    EXPECT_NEAR(measured, turnMs, 15.0);
}

TEST(SongLoop, RewindKeepsTheClockExactAtTheSeam) {
    TMidiOut::Clock::time_point now{};
    TMidiOut out(std::make_unique<TRecorderSink>(), [&] { return now; });
    out.SetTick(24);
    out.BeginTickCount(120);                       // 96 ticks a second
    now += std::chrono::milliseconds(1010);        // the clock passed 120 by 0.96 ticks...
    out.RewindTickCount(120, 24, 120, {});         // ...which carry over into the next turn
    EXPECT_EQ(out.GetTick(), 24);
    now += std::chrono::milliseconds(990);         // exactly 2 s after the start
    EXPECT_EQ(out.GetTick(), 24 + 96);
}

// ---- a phrase heard in its place ----

TEST(SongAudition, TheEditedPhrasePlaysRealisedAgainstTheSongsChordsAtItsSpan) {
    SongBuilder b;
    TPhrase& song0 = b.phrase(0);                  // chord tones
    SongBuilder::note(song0, 0, 0, 24);
    SongBuilder::note(b.phrase(1, TPhrase::ModeChromatic), 0, 0, 24);
    b.chordAt(0, 12, 0);                           // C
    b.chordAt(8, 12, 7);                           // G from measure 2
    b.arranger(1, {{0, 1}, {8, 0}});               // phrase 1, then phrase 0 from step 8
    b.arranger(2, {{0, 1}});

    // The editor's copy: the root, then the third of the chord.
    TPhrase edited(&b.song, TPhrase::TypePhrase);
    edited.Assign(song0);
    SongBuilder::note(edited, 24, 1, 24);
    EXPECT_EQ(firstSpanTickOf(b.song, 0), 8 * 24);
    EXPECT_EQ(firstSpanTickOf(b.song, 5), -1);

    TSongEventOptions alone;
    alone.phraseNumber = 0;
    alone.phrase = &edited;
    alone.onlyPhrase = true;
    const Lines on = noteOns(buildSongEvents(b.song, firstSpanTickOf(b.song, 0), alone));
    // G major at its span: G4 (67) and B4 (71), on the arranger track's channel; nothing else.
    EXPECT_EQ(on, (Lines{"192 91 43 64", "216 91 47 64"}));

    TSongEventOptions with = alone;
    with.onlyPhrase = false;
    const Lines all = noteOns(buildSongEvents(b.song, 0, with));
    EXPECT_NE(std::find(all.begin(), all.end(), "216 91 47 64"), all.end());  // the edit, with the rest
    EXPECT_NE(std::find(all.begin(), all.end(), "0 92 3C 64"), all.end());
}

TEST(SongAudition, APhraseHeardAloneEndsOnceItHasSoundedThenRingsOut) {
    SongBuilder b;
    b.song.clearMeasures();
    for (int m = 0; m < 12; ++m) b.song.addMeasure(TMeasure(kDefaultTimesID));
    b.song.setLength(b.song.getTotalEighths());
    TPhrase& melody = b.phrase(0, TPhrase::ModeChromatic);
    SongBuilder::note(melody, 0, 0, 24);   // C4
    SongBuilder::note(melody, 96, 4, 48);  // E4, ending 48 ticks before the measure does
    SongBuilder::note(b.phrase(1, TPhrase::ModeChromatic), 0, 7, 24);
    // Placed at measures 2 and 3 in a row, then phrase 1, then again at measure 6; drums throughout.
    b.arranger(1, {{16, 0}, {32, 0}, {48, 1}, {80, 0}});
    SongBuilder::note(b.phrase(1000), 0, 0, 24);
    b.rhythm(9, {{0, 0}});
    const auto lines = [](const TPlayList& list) {
        Lines out;
        for (const TTimedMsg& m : list.events) out.push_back(std::to_string(m.tick) + " " + (m.msg ? hexShortMsg(m.msg) : "-"));
        return out;
    };
    const int start = firstSpanTickOf(b.song, 0);
    ASSERT_EQ(start, 384);
    const TPlayRequest alone{.startTick = start, .phraseNumber = 0, .phrase = &melody, .accompaniment = false};
    // Both measures of the run, then a beat's ring-out after the last note off; not the placement
    // that comes after silence.
    EXPECT_EQ(lines(songRequestPlayList(b.song, alone)),
              (Lines{"384 91 3C 64", "408 81 3C 00", "480 91 40 64", "528 81 40 00", "768 91 3C 64", "792 81 3C 00",
                     "864 91 40 64", "912 81 40 00", "960 -"}));
    // From a later tick the next run is heard.
    TPlayRequest later = alone;
    later.startTick = 1200;
    EXPECT_EQ(lines(songRequestPlayList(b.song, later)).back(), "2112 -");

    // With the accompaniment the song plays on to its end as before.
    TPlayRequest with = alone;
    with.accompaniment = true;
    const Lines all = lines(songRequestPlayList(b.song, with));
    EXPECT_NE(std::find(all.begin(), all.end(), "1152 91 43 64"), all.end());
    EXPECT_NE(std::find(all.begin(), all.end(), "1920 91 3C 64"), all.end());
    EXPECT_TRUE(std::none_of(all.begin(), all.end(), [](const std::string& line) { return line.ends_with(" -"); }));

    // A sequencer track's phrase alone from the cursor: its last note off, then the ring-out.
    TPhrase& sequence = b.sequencer(2);
    SongBuilder::note(sequence, 240, 67, 24);
    const Lines seq = lines(songRequestPlayList(
        b.song, {.startTick = 192, .phraseNumber = TSong::kSequenceBase, .phrase = &sequence, .accompaniment = false}));
    EXPECT_EQ(seq, (Lines{"240 92 43 64", "264 82 43 00", "312 -"}));
}

// ---- tempo changes ----

TEST(SongTempo, SetAndRemovePerStepOnTheFirstSequencerTrack) {
    SongBuilder b;
    b.arranger(1, {});
    EXPECT_EQ(songTempoMap(b.song), (std::vector<TTempoChange>{{0, 120}}));
    TCommandRecorder rec;
    const std::string before = Song2Text(b.song);
    // No sequencer track: one is made for the tempo, on a free channel.
    rec.Record(std::make_unique<TCmdTempo>(&b.song, 4, 112));
    EXPECT_EQ(rec.UndoName(), "テンポ(112)に設定");
    ASSERT_EQ(b.song.getSequencerTrackCount(), 1);
    EXPECT_EQ(b.song.getSequencerTrack(0)->GetChannel(), 0);
    EXPECT_EQ(songTempoMap(b.song), (std::vector<TTempoChange>{{0, 120}, {96, 112}}));
    rec.Record(std::make_unique<TCmdTempo>(&b.song, 0, 90));
    rec.Record(std::make_unique<TCmdTempo>(&b.song, 4, 130));  // replaces the change in the step
    EXPECT_EQ(songTempoMap(b.song), (std::vector<TTempoChange>{{0, 90}, {96, 130}}));
    // As song play uses it.
    const TSongEvents e = buildSongEvents(b.song, 0);
    EXPECT_EQ(e.startTempo, 90);
    const std::string after = Song2Text(b.song);

    auto remove = std::make_unique<TCmdTempo>(&b.song, 4, -1);
    EXPECT_TRUE(remove->Changes());
    EXPECT_FALSE(TCmdTempo(&b.song, 5, -1).Changes());
    rec.Record(std::move(remove));
    EXPECT_EQ(rec.UndoName(), "テンポ変更の削除");
    EXPECT_EQ(songTempoMap(b.song), (std::vector<TTempoChange>{{0, 90}}));

    for (int i = 0; i < 4; ++i) rec.Undo();
    EXPECT_EQ(Song2Text(b.song), before);  // the made track goes again
    for (int i = 0; i < 3; ++i) rec.Redo();
    EXPECT_EQ(Song2Text(b.song), after);

    EXPECT_THROW(TCmdTempo(&b.song, 0, 29), TQvErr);
    EXPECT_THROW(TCmdTempo(&b.song, 0, 281), TQvErr);
    EXPECT_THROW(TCmdTempo(&b.song, b.song.getTotalEighths(), 100), TQvErr);
}

TEST(SongTempo, AChangeOnAnotherSequencerTrackIsReplacedInItsStep) {
    SongBuilder b;
    b.sequencer(0);
    TPhrase& second = b.sequencer(1);
    second.GetCCTrack(CCKindTempo).Add(TCCMoment(0, 30, 150, false, 12, 0, 1));  // inside step 1
    EXPECT_EQ(songTempoMap(b.song), (std::vector<TTempoChange>{{0, 120}, {30, 150}}));
    TCmdTempo set(&b.song, 1, 100);
    set.Execute();
    EXPECT_EQ(songTempoMap(b.song), (std::vector<TTempoChange>{{0, 120}, {24, 100}}));
    EXPECT_TRUE(second.GetCCTrack(CCKindTempo).empty());
    set.Undo();
    EXPECT_EQ(songTempoMap(b.song), (std::vector<TTempoChange>{{0, 120}, {30, 150}}));
}

// ---- channels of new tracks ----

TEST(SongChannels, NewTracksTakeTheLowestFreeChannel) {
    SongBuilder b;
    EXPECT_EQ(FreeTrackChannel(b.song, TTrackKind::Rhythm), 9);
    EXPECT_EQ(FreeTrackChannel(b.song, TTrackKind::Arranger), 0);
    b.sequencer(0);
    b.arranger(1, {});
    b.rhythm(9, {});
    EXPECT_EQ(FreeTrackChannel(b.song, TTrackKind::Arranger), 2);
    EXPECT_EQ(FreeTrackChannel(b.song, TTrackKind::Rhythm), 2);  // 9 is taken
    for (int ch = 2; ch < 16; ++ch) {
        if (ch != 9) b.arranger(ch, {});
    }
    EXPECT_EQ(FreeTrackChannel(b.song, TTrackKind::Sequencer), 0);  // every channel in use
    EXPECT_EQ(FreeTrackChannel(b.song, TTrackKind::Rhythm), 9);
}
