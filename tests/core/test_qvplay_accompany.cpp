// qvplay's accompaniment: the style list, a style generated over a song file's chords with
// sections, and what it says when it cannot.
#include <cmath>
#include <filesystem>

#include <gtest/gtest.h>

#include "QvplayRun.h"
#include "SongBuilder.h"
#include "song/Tcmdaccompany.h"
#include "song/Tsongfile.h"
#include "song/Tstyle.h"

namespace {

// Twenty measures with a chord each (two in measure 12) and the section marks in the text row.
std::string writeChordSong(const std::string& name) {
    SongBuilder b;
    b.song.clearMeasures();
    for (int m = 0; m < 20; ++m) b.song.addMeasure(TMeasure(1));
    b.song.setLength(b.song.getTotalEighths());
    const int roots[] = {0, 0, 0, 9, 5, 7, 0, 9, 2, 7, 5, 7, 4, 9, 5, 7, 0, 0, 0, 0};
    for (int m = 0; m < 20; ++m) b.chordAt(m * 8, roots[m] == 9 || roots[m] == 4 ? 13 : 12, roots[m]);
    b.chordAt(11 * 8 + 4, 7, 7);
    b.song.setText(0, "intro");
    b.song.setText(16, "A");
    b.song.setText(80, "B");
    b.song.setText(144, "ending");
    const std::string path = testing::TempDir() + name;
    EXPECT_FALSE(WriteSongFile(path, b.song));
    return path;
}

}  // namespace

TEST(QvplayAccompany, ListsTheLibrary) {
    const RunResult r = RunQvplay("--styles");
    EXPECT_EQ(r.code, 0) << r.err;
    int lines = 0;
    for (char c : r.out) lines += c == '\n';
    EXPECT_GE(lines, 16);
    EXPECT_NE(r.out.find("BossaNova\tボサノバ\t4/4 ストレート\t132\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("JazzWaltz\tジャズワルツ\t3/4 スウィング 67%\t160\n"), std::string::npos) << r.out;
}

TEST(QvplayAccompany, TheUsersOwnStylesComeAfterTheLibrary) {
    const std::string data = testing::TempDir() + "accompany_xdg";
    std::filesystem::create_directories(data + "/quintavard/Styles");
    TStyleReadResult swing = FindStyle("Swing", {std::string(QV_SOURCE_DIR) + "/Styles/"}, nullptr);
    ASSERT_TRUE(swing.style);
    swing.style->name = "わたしのスウィング";
    ASSERT_FALSE(WriteStyleFile(data + "/quintavard/Styles/MySwing.QVStyle", *swing.style));
    const RunResult list = RunShell("XDG_DATA_HOME=" + data + " QUINTAVARD_MIDI_OUT=none ./qvplay --styles");
    EXPECT_EQ(list.code, 0) << list.err;
    EXPECT_NE(list.out.find("\nMySwing\tわたしのスウィング\t4/4 スウィング 67%\t150\n"), std::string::npos) << list.out;
    const std::string song = writeChordSong("accompany_mine.QVSong");
    const RunResult gen = RunShell("XDG_DATA_HOME=" + data + " QUINTAVARD_MIDI_OUT=none ./qvplay " + song + " --accompany わたしのスウィング --summary");
    EXPECT_EQ(gen.code, 0) << gen.err;
    EXPECT_NE(gen.out.find("カウンター"), std::string::npos) << gen.out;
    std::filesystem::remove_all(data);
}

TEST(QvplayAccompany, GeneratesLikeTheCommandWithTheTextRowsOrGivenSections) {
    const std::string song = writeChordSong("accompany_in.QVSong");
    const std::string out = testing::TempDir() + "accompany_out.QVSong";
    const std::string out2 = testing::TempDir() + "accompany_out2.QVSong";
    const std::string sections = "\"1:intro 3:A 11:B 19:ending\"";
    RunResult r = RunQvplay(song + " --accompany Swing --export " + out);
    ASSERT_EQ(r.code, 0) << r.err;
    r = RunQvplay(song + " --accompany Swing --sections " + sections + " --export " + out2);
    ASSERT_EQ(r.code, 0) << r.err;

    // The same as the command over the same song with the same marks, read from the text row or given.
    TSongReadResult in = ReadSongFile(song, nullptr);
    ASSERT_TRUE(in.song);
    TStyleReadResult style = FindStyle("Swing", {std::string(QV_SOURCE_DIR) + "/Styles/"}, nullptr);
    ASSERT_TRUE(style.style);
    TCmdAccompany(in.song.get(), *style.style, 0, 20, SectionMarksFromTexts(*in.song, 0, 20)).Execute();
    TSongReadResult got = ReadSongFile(out, nullptr);
    TSongReadResult got2 = ReadSongFile(out2, nullptr);
    ASSERT_TRUE(got.song && got2.song);
    EXPECT_EQ(Song2Text(*got.song), Song2Text(*in.song));
    EXPECT_EQ(Song2Text(*got2.song), Song2Text(*in.song));
    for (const char* name : {"ベース", "コード", "カウンター"}) {
        bool found = false;
        for (int i = 0; i < got.song->getArrangerTrackCount(); ++i) found |= got.song->getArrangerTrack(i)->GetName() == name;
        EXPECT_TRUE(found) << name;
    }

    // Events follow straight from the generation.
    r = RunQvplay(song + " --accompany Swing --events");
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find(" 99 "), std::string::npos);  // drum notes on channel 10
}

TEST(QvplayAccompany, SaysWhyItCannot) {
    const std::string song = writeChordSong("accompany_bad.QVSong");
    struct Case {
        std::string args;
        int code;
        std::string err;
    };
    const std::vector<Case> cases = {
        {song + " --accompany Polka --events", 1, "スタイル[Polka]が見つかりません。"},
        {song + " --accompany Swing --sections 0:A --events", 1, "--sections: a section mark's measure counts from 1: 0:A"},
        {song + " --sections 1:A --events", 2, "--sections goes with --accompany"},
        {song + " --save-style x.QVStyle", 2, "--save-style takes a MIDI file"},
    };
    for (const Case& c : cases) {
        const RunResult r = RunQvplay(c.args);
        EXPECT_EQ(r.code, c.code) << c.args;
        EXPECT_NE(r.err.find(c.err), std::string::npos) << c.args << "\n" << r.err;
    }
}

// A band rendered: it sounds in every part of the song, stops after the ending and never clips
// (sox's peak level below 0 dB and a flat factor of 0: no run of samples at full scale).
TEST(QvplayAccompany, RendersABandThatSoundsAndDoesNotClip) {
    const std::string wav = testing::TempDir() + "accompany_band.wav";
    const RunResult r = RunQvplay(std::string(QV_SOURCE_DIR) + "/examples/Progression.QVSong --accompany Samba --render " + wav);
    ASSERT_EQ(r.code, 0) << r.err;
    auto stat = [&](const std::string& trim, const std::string& key) {
        const RunResult s = RunShell("sox '" + wav + "' -n " + trim + " stats 2>&1 | awk '/^" + key + "/{print $(NF-2)}'");
        if (s.out.empty()) {
            ADD_FAILURE() << "sox says no " << key << " for " << trim;
            return std::nan("");
        }
        return std::stod(s.out);
    };
    EXPECT_LT(stat("", "Pk lev dB"), -1.0);
    EXPECT_EQ(stat("", "Flat factor"), 0.0);
    // Twenty measures at 120: two seconds each; the ending is the last measure.
    for (int second : {1, 7, 15, 23, 31, 36}) EXPECT_GT(stat("trim " + std::to_string(second) + " 2", "RMS lev dB"), -45.0) << second;
    EXPECT_LT(stat("trim 40.5 1", "RMS lev dB"), -50.0);
    std::remove(wav.c_str());
}
