// qvplay with song files, run as a program.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "SmallDisk.h"
#include "ToneFolder.h"
#include "model/Tphrase.h"
#include "model/Tphrasefile.h"
#include "song/Tsong.h"
#include "song/Tsongfile.h"

namespace {

const std::string kExample = std::string(QV_SOURCE_DIR) + "/examples/Sunset.QVSong";

struct RunResult {
    int code;
    std::string out;
    std::string err;
};

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs the qvplay built beside the tests (the working directory is the build directory).
RunResult qvplay(const ToneFolder& dir, const std::string& args) {
    const std::string out = dir.File("stdout"), err = dir.File("stderr");
    const std::string cmd = "QUINTAVARD_MIDI_OUT=none ./qvplay " + args + " >" + out + " 2>" + err;
    const int status = std::system(cmd.c_str());
    return RunResult{WIFEXITED(status) ? WEXITSTATUS(status) : -1, readAll(out), readAll(err)};
}

class QvplaySong : public testing::Test {
protected:
    ToneFolder dir;
    void SetUp() override {
        struct stat st;
        ASSERT_EQ(::stat("qvplay", &st), 0) << "build the qvplay target before these tests";
    }
};

TEST_F(QvplaySong, ExportRewritesTheSongAsTheProgramSavesIt) {
    const RunResult r = qvplay(dir, kExample + " --export " + dir.File("out.QVSong"));
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(readAll(dir.File("out.QVSong")), readAll(kExample));
}

TEST_F(QvplaySong, SummarySaysWhatTheSongHolds) {
    const RunResult r = qvplay(dir, kExample + " --summary");
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("measures 8: 4/4 4/4 4/4 4/4 4/4 4/4 4/4 4/4\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("chord scenes 9\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("arranger track 0 \"メロディ\" channel 0: 2 scenes\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("rhythm track 0 \"ドラム\" channel 9: 8 scenes\n"), std::string::npos) << r.out;
}

TEST_F(QvplaySong, FailuresExitWithTheReason) {
    const std::string cut = dir.WriteBytes("cut.QVSong", "Quintavard 001\r\nSongEditor\r\nBeginSong\r\n");
    const std::string skips = dir.WriteLines("skips.QVSong", {"Quintavard 001", "SongEditor", "BeginSong", "Tempo 120", "EndSong"});
    struct Case {
        std::string args;
        int code;
        std::string err;
    };
    const Case cases[] = {
        {cut, 1, "ソングファイルが途中で終わっています（EndSongがありません）。"},
        {dir.File("none.QVSong"), 1, "指定したファイルはありません"},
        {kExample + " --export " + dir.File("no/folder.QVSong"), 1, "[" + dir.File("no/folder.QVSong") + "]に書き込めませんでした。"},
        {kExample + " --summary --events", 2, "--summary goes alone"},
        {skips, 0, "1行を読み飛ばしました。最初の行（4行目）：\r\nTempo 120"},
    };
    for (const Case& c : cases) {
        const RunResult r = qvplay(dir, c.args);
        EXPECT_EQ(r.code, c.code) << c.args << "\n" << r.err;
        EXPECT_NE(r.err.find(c.err), std::string::npos) << c.args << "\n" << r.err;
    }
}

// Song and phrase exports onto a full disk fail with exit code 1 and leave the old file.
TEST_F(QvplaySong, ExportOntoAFullDiskFailsAndKeepsTheOldFile) {
    SmallDisk disk(16 * 1024);
    if (!disk.Mounted()) GTEST_SKIP() << "cannot mount a small file system here (needs root)";
    const std::string old = "old content\r\n";
    for (const char* name : {"old.QVSong", "old.QVPhrase"}) {
        std::ofstream(disk.File(name), std::ios::binary) << old;
    }
    // One page is left free: less than the example song needs.
    std::ofstream(disk.File("filler"), std::ios::binary) << std::string(4096, 'f');
    ASSERT_GT(readAll(kExample).size(), 4096u);
    RunResult r = qvplay(dir, kExample + " --export " + disk.File("old.QVSong"));
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("に書き込めませんでした。"), std::string::npos) << r.err;
    EXPECT_EQ(readAll(disk.File("old.QVSong")), old);

    TSong song;
    TPhrase big(&song, TPhrase::TypePhrase);
    big.SetMeasureCnt(100, false);
    for (int i = 0; i < 2000; ++i) big.GetNoteTrack().Add(TNote(i * 8, 3, 8, 96, false));
    ASSERT_EQ(WritePhraseFile(dir.File("big.QVPhrase"), big), std::nullopt);
    ASSERT_GT(readAll(dir.File("big.QVPhrase")).size(), 16u * 1024);
    r = qvplay(dir, dir.File("big.QVPhrase") + " --export " + disk.File("old.QVPhrase"));
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(readAll(disk.File("old.QVPhrase")), old);
}

}  // namespace
