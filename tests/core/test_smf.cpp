// Standard MIDI Files read back by an independent reader (mido): the same messages at the same
// ticks as the song's events, the tempo and time-signature metas, Shift-JIS names and markers.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <sstream>

#include "SmfReadBack.h"
#include "SongBuilder.h"
#include "exchange/Tsmfwriter.h"

namespace {

using Lines = std::vector<std::string>;

struct SmfFixture : testing::Test {
    SongBuilder b;
    std::string path = tempPath("song.mid");

    SmfFixture() {
        b.song.clearMeasures();
        for (int id : {1, 1, 0, 5, 5, 1}) b.song.addMeasure(TMeasure(id));  // 4/4 4/4 3/4 6/8 6/8 4/4
        b.song.setText(0, "イントロ");
        b.song.setText(16, "サビ～");

        TPhrase& bass = b.sequencer(0);
        bass.SetName("ベース");
        bass.SetProgramNumber(33);
        for (int i = 0; i < 8; ++i) b.note(bass, 96 * i, 36 + i, 72, 90);
        bass.GetCCTrack(5).Add(TCCMoment(0, 192, 90, false, 12, 0, 1));
        bass.GetCCTrack(5).Add(TCCMoment(1, 480, 100, false, 48, 140, 24));

        TPhrase& melody = b.phrase(0);
        melody.SetLoop(true);
        melody.SetChdCngNoteDiv(true);
        melody.SetVolume(100);
        for (int i = 0; i < 4; ++i) b.note(melody, 48 * i, i, 60);
        melody.GetCCTrack(4).Add(TCCMoment(1, 0, -8192, false, 96, 8191, 32));
        b.chordAt(3, 12, 5);
        b.chordAt(10, 12, 7);
        b.arranger(1, {{0, 0}, {30, 99}}, "メロディ");
        b.arranger(2, {}, "空");  // places nothing: no track in the file

        TPhrase& drums = b.phrase(1000);
        TRhythmTone kick = drums.GetRhythmTones().getTone(0);
        kick.noteNumber = 36;
        drums.GetRhythmTones().setTone(0, kick);
        drums.SetLoop(true);
        for (int i = 0; i < 4; ++i) b.note(drums, 48 * i, 0, 12);
        b.rhythm(9, {{0, 0}}, "ドラム");
    }
    ~SmfFixture() override { std::remove(path.c_str()); }
};

}  // namespace

TEST_F(SmfFixture, ReadBackGivesTheSongsEventsMetasAndNames) {
    ASSERT_FALSE(WriteSongSmf(path, b.song).has_value());
    const Lines smf = readBack(path);
    const TSongEvents e = buildSongEvents(b.song, 0);
    const Lines text = split(songEventsText(e));
    ASSERT_FALSE(smf.empty());
    EXPECT_EQ(smf[0], "header 1 48 4") << smf[0];

    // Every message at its tick: the set-up at 0, the events, all notes off where play ends.
    const Lines got = sortedChannelMessages(smf);
    EXPECT_GT(got.size(), 60u);
    EXPECT_EQ(got, channelMessagesOfEventsText(text));

    // Each track starts with its set-up, in order.
    for (int n = 1; n <= 3; ++n) {
        const Lines msgs = items(smf, n, "channel");
        const std::vector<uint32_t>& setup = e.setup[static_cast<std::size_t>(n - 1)].msgs;
        ASSERT_GE(msgs.size(), setup.size());
        for (std::size_t i = 0; i < setup.size(); ++i) EXPECT_EQ(msgs[i], "0 " + hexShortMsg(setup[i])) << n << " " << i;
    }

    // The conductor: System On, the signatures where they change, the tempo map, the texts.
    Lines tempos;
    for (const std::string& l : text) {
        if (l.find(" tempo ") != std::string::npos) tempos.push_back(l);
    }
    EXPECT_EQ(items(smf, 0, "tempo"), tempos);
    EXPECT_EQ(tempos.front(), "0 tempo 120");
    EXPECT_EQ(tempos[1], "192 tempo 90");
    EXPECT_EQ(items(smf, 0, "time_signature"), (Lines{"0 time_signature 4/4", "384 time_signature 3/4",
                                                      "528 time_signature 6/8", "816 time_signature 4/4"}));
    EXPECT_EQ(items(smf, 0, "sysex"), (Lines{"0 sysex 7E 7F 09 01"}));
    EXPECT_EQ(items(smf, 0, "marker"), (Lines{"0 marker イントロ", "384 marker サビ～"}));
    const Lines names = {"track 1 ベース", "track 2 メロディ", "track 3 ドラム"};
    for (const std::string& n : names) EXPECT_NE(std::find(smf.begin(), smf.end(), n), smf.end()) << n;
}

TEST(Smf, PhraseFileHoldsTestPlaysEvents) {
    SongBuilder b;
    TPhrase& p = b.phrase(0, TPhrase::ModeScaleTone);
    p.SetName("フルート");
    p.StoreTimes(3, 4);
    p.SetTempo(90);
    p.SetProgramNumber(73);
    b.note(p, 0, 0, 48);
    b.note(p, 48, 2, 96, 0);  // velocity 0: both messages are note offs
    p.GetCCTrack(0).Add(TCCMoment(0, 24, 50, false, 12, 0, 1));
    p.SetMeasureCnt(2, false);
    p.GetCCTrack(5).Add(TCCMoment(0, 250, 50, false, 12, 0, 1));  // sends nothing, but play lasts until it
    const std::string path = tempPath("phrase.mid");
    ASSERT_FALSE(WritePhraseSmf(path, p).has_value());
    const Lines smf = readBack(path);
    std::remove(path.c_str());
    EXPECT_EQ(smf.front(), "header 1 48 2");
    EXPECT_EQ(items(smf, 0, "tempo"), (Lines{"0 tempo 90"}));
    EXPECT_EQ(items(smf, 0, "time_signature"), (Lines{"0 time_signature 3/4"}));
    EXPECT_NE(std::find(smf.begin(), smf.end(), "track 1 フルート"), smf.end());
    EXPECT_EQ(items(smf, 1, "channel"), (Lines{"0 B0 00 00", "0 B0 20 00", "0 C0 49", "0 90 3C 64", "24 B0 0B 32",
                                               "48 80 3C 00", "48 80 40 00", "144 80 40 00", "250 B0 7B 00"}));  // play lasts until the tempo moment
}
