// Standard MIDI Files read back by independent readers (mido, midicsv): the same messages at the
// same ticks as the song's events, the tempo and time-signature metas, Shift-JIS names and
// markers, where the tracks end, and the header's track count.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <sstream>

#include "SmfReadBack.h"
#include "SongBuilder.h"
#include "exchange/Tsmfwriter.h"
#include "model/Tqverr.h"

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

namespace {

// What midicsv (an independent reader, run as a program) reads: its lines, split at ", ".
std::vector<Lines> midicsv(const std::string& path) {
    std::vector<Lines> rows;
    for (const std::string& line : readCommand("midicsv '" + path + "' 2>&1")) {
        Lines fields;
        std::size_t start = 0;
        for (std::size_t comma; (comma = line.find(", ", start)) != std::string::npos; start = comma + 2)
            fields.push_back(line.substr(start, comma - start));
        fields.push_back(line.substr(start));
        rows.push_back(fields);
    }
    return rows;
}

// Each track's End_track time as midicsv reads it, in track order.
std::vector<int> endOfTrackTicks(const std::vector<Lines>& rows) {
    std::vector<int> ticks;
    for (const Lines& r : rows) {
        if (r.size() >= 3 && r[2] == "End_track") ticks.push_back(std::stoi(r[1]));
    }
    return ticks;
}

}  // namespace

// Every track, the conductor's too, ends where the song (the phrase) ends, so that a program
// reading the file keeps the silence after the last event; a note sounding past a phrase's end
// moves the end to its release.
TEST(Smf, EveryTrackEndsAtTheEndOfTheSongOrOfItsLastEvent) {
    struct Case {
        const char* what;
        std::function<std::optional<std::string>(SongBuilder&, const std::string& path)> write;
        int tracks;
        int end;
    };
    const Case cases[] = {
        {"a song of 600 ticks whose last event is at 595",
         [](SongBuilder& b, const std::string& path) {
             b.song.clearMeasures();
             for (int id : {1, 1, 8}) b.song.addMeasure(TMeasure(id));  // 4/4 4/4 9/8: 25 steps
             b.note(b.sequencer(0), 0, 0, 595);
             b.note(b.sequencer(1), 96, 4, 48);
             return WriteSongSmf(path, b.song);
         },
         3, 600},
        {"a phrase of two measures whose last note ends at 100",
         [](SongBuilder& b, const std::string& path) {
             TPhrase& p = b.phrase(0, TPhrase::ModeChromatic);
             p.SetMeasureCnt(2, false);
             b.note(p, 0, 0, 100);
             return WritePhraseSmf(path, p);
         },
         2, 384},
        {"a phrase of one measure whose note sounds on to 500",
         [](SongBuilder& b, const std::string& path) {
             TPhrase& p = b.phrase(0, TPhrase::ModeChromatic);
             b.note(p, 0, 0, 500);
             return WritePhraseSmf(path, p);
         },
         2, 500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SongBuilder b;
        const std::string path = tempPath("end.mid");
        ASSERT_EQ(c.write(b, path), std::nullopt);
        const std::vector<Lines> rows = midicsv(path);
        std::remove(path.c_str());
        ASSERT_FALSE(rows.empty());
        EXPECT_EQ(rows.front(), (Lines{"0", "0", "Header", "1", std::to_string(c.tracks), "48"}));
        EXPECT_EQ(endOfTrackTicks(rows), std::vector<int>(static_cast<std::size_t>(c.tracks), c.end));
    }
}

// The header counts track chunks in 16 bits: content of more tracks than it can count is refused
// with the reason and no file; the most it can count are written and read back.
TEST(Smf, MoreTracksThanTheHeaderCanCountAreRefused) {
    TSmfContent c;
    c.tempos.push_back({0, 120});
    c.tracks.resize(kSmfMaxTracks);
    for (std::size_t i = 0; i < c.tracks.size(); ++i) c.tracks[i].name = "t";
    const std::string path = tempPath("tracks.mid");
    ASSERT_EQ(WriteSmf(path, c), std::nullopt);
    // The header's count, and the track chunks walked by their lengths (midicsv reads the count
    // as a signed number, so it cannot be the judge here).
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GE(bytes.size(), 14u);
    EXPECT_EQ(bytes.substr(10, 2), "\xFF\xFF");
    std::size_t chunks = 0;
    for (std::size_t at = 14; at + 8 <= bytes.size(); ++chunks) {
        ASSERT_EQ(bytes.substr(at, 4), "MTrk");
        const auto byte = [&](std::size_t i) { return static_cast<std::size_t>(static_cast<uint8_t>(bytes[at + 4 + i])); };
        at += 8 + (byte(0) << 24 | byte(1) << 16 | byte(2) << 8 | byte(3));
    }
    EXPECT_EQ(chunks, 65535u);

    c.tracks.emplace_back();
    std::remove(path.c_str());
    EXPECT_EQ(WriteSmf(path, c), "トラックが多すぎます（65535トラック）。SMFに書けるのは65534トラックまでです。");
    EXPECT_NE(::access(path.c_str(), F_OK), 0) << "no file";
    EXPECT_THROW(smfBytes(c), TQvErr);
}
