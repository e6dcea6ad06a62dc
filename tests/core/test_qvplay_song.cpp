// qvplay with song files, run as a program.
#include <gtest/gtest.h>

#include "QvplayRun.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "FifoWatchdog.h"
#include "SmallDisk.h"
#include "ToneFolder.h"
#include "model/Tphrase.h"
#include "model/Tphrasefile.h"
#include "song/Tsong.h"
#include "song/Tsongfile.h"

namespace {

// The example song in the source tree; the export test needs qvplay to write it back byte for
// byte, so this file is also the reference for the saved format.
const std::string kExample = std::string(QV_SOURCE_DIR) + "/examples/Sunset.QVSong";

// Each test gets its own ToneFolder for the files it writes, and each one runs the built qvplay as
// a separate process from the working directory.
class QvplaySong : public testing::Test {
protected:
    ToneFolder dir;
    void SetUp() override {
        struct stat st;
        // A fatal failure in SetUp keeps the test body from running, so a missing binary shows up
        // as this one message rather than as failed runs.
        ASSERT_EQ(::stat("qvplay", &st), 0) << "build the qvplay target before these tests";
    }
};

TEST_F(QvplaySong, ExportRewritesTheSongAsTheProgramSavesIt) {
    const RunResult r = RunQvplay(kExample + " --export " + dir.File("out.QVSong"));
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // This equality holds only while the example is already in the form qvplay saves; any change
    // to the writer's output must be matched by saving the example again.
    EXPECT_EQ(ReadWholeFile(dir.File("out.QVSong")), ReadWholeFile(kExample));
}

TEST_F(QvplaySong, SummarySaysWhatTheSongHolds) {
    const RunResult r = RunQvplay(kExample + " --summary");
    EXPECT_EQ(r.code, 0) << r.err;
    // The measure line gives the count and then each measure's time signature, here eight measures
    // of 4/4.
    EXPECT_NE(r.out.find("measures 8: 4/4 4/4 4/4 4/4 4/4 4/4 4/4 4/4\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("chord scenes 9\n"), std::string::npos) << r.out;
    // Track lines give the kind, the index, the quoted name, the channel and the number of scenes.
    EXPECT_NE(r.out.find("arranger track 0 \"メロディ\" channel 0: 2 scenes\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("rhythm track 0 \"ドラム\" channel 9: 8 scenes\n"), std::string::npos) << r.out;
}

TEST_F(QvplaySong, FailuresExitWithTheReason) {
    // cut stops right after BeginSong, so the reader reaches the end of the file without EndSong;
    // skips holds a line the reader passes over with a warning but still exits 0.
    const std::string cut = dir.WriteBytes("cut.QVSong", "Quintavard 001\r\nSongEditor\r\nBeginSong\r\n");
    const std::string skips = dir.WriteLines("skips.QVSong", {"Quintavard 001", "SongEditor", "BeginSong", "Tempo 120", "EndSong"});
    struct Case {
        std::string args;
        int code;
        std::string err;
    };
    // Exit codes: 1 when a file cannot be read or written, 2 for a misused option such as
    // --summary with another mode, 0 when lines were only skipped. For the export into a missing
    // folder, the message names the target in brackets and gives the reason after CRLF.
    const Case cases[] = {
        {cut, 1, "ソングファイルが途中で終わっています（EndSongがありません）。"},
        {dir.File("none.QVSong"), 1, "指定したファイルはありません"},
        {kExample + " --export " + dir.File("no/folder.QVSong"), 1,
         "[" + dir.File("no/folder.QVSong") + "]に書き込めませんでした。\r\n" + std::string("フォルダがありません")},
        {kExample + " --summary --events", 2, "--summary goes alone"},
        {skips, 0, "1行を読み飛ばしました。最初の行（4行目）：\r\nTempo 120"},
    };
    for (const Case& c : cases) {
        const RunResult r = RunQvplay(c.args);
        EXPECT_EQ(r.code, c.code) << c.args << "\n" << r.err;
        // find, not equality: each expected text only has to appear somewhere in standard error.
        EXPECT_NE(r.err.find(c.err), std::string::npos) << c.args << "\n" << r.err;
    }
}

// A round trip: the example is exported as MusicXML with --musicxml, and that score is then read
// back as the input.
TEST_F(QvplaySong, MusicXmlScoresAreReadLikeAMidiFile) {
    const std::string score = dir.File("sunset.musicxml");
    // Every later step reads this score, so without it they would fail for the wrong reason.
    ASSERT_EQ(RunQvplay(kExample + " --musicxml " + score).code, 0);
    RunResult r = RunQvplay(score + " --summary");
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err, "");  // nothing dropped, nothing approximated
    EXPECT_NE(r.out.find("chord scenes 9\n"), std::string::npos) << r.out;
    // Read back from MusicXML, the drums arrive as sequencer track 3 with 105 notes on channel 9,
    // not as a rhythm track, while the 9 chord scenes survive.
    EXPECT_NE(r.out.find("sequencer track 3 \"ドラム\" channel 9: 105 notes\n"), std::string::npos) << r.out;
    // The conversion's report goes to standard error even though the run succeeds; it shows that
    // sequencer track 1 is the melody and that its 8 measures were converted.
    r = RunQvplay(score + " --degrees 1 --summary");
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.err.find("トラック「メロディ」: 8小節を度数に変換しました。"), std::string::npos) << r.err;
    r = RunQvplay(score + " --events");
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("\n0 tempo 120\n"), std::string::npos);

    // Text that is not XML, under a MusicXML name, is refused by the XML reader.
    const std::string text = dir.WriteBytes("notes.musicxml", "C G Am F\n");
    const struct {
        std::string args, err;
        int code;
    } cases[] = {
        {text, "MusicXMLファイルではありません（XMLとして読めません", 1},
        {dir.File("none.mxl"), "指定したファイルはありません", 1},
        {score + " --degrees 4", "--degrees: the import makes 4 sequencer tracks (0 to 3)", 1},
    };
    // The import makes tracks 0 to 3, so --degrees 4 is out of range; all three cases exit 1.
    for (const auto& c : cases) {
        r = RunQvplay(c.args);
        EXPECT_EQ(r.code, c.code) << c.args << "\n" << r.err;
        EXPECT_NE(r.err.find(c.err), std::string::npos) << c.args << "\n" << r.err;
    }
}

// A FIFO or a device given as a file is refused at once, whatever the reader: qvplay neither
// waits for a writer nor reads a device that never ends (`timeout` and the watchdogs end a qvplay
// that would).
TEST_F(QvplaySong, FifosAndDevicesAreRefusedAtOnce) {
    // One FIFO for each reader: song, phrase and Standard MIDI File. Made confirms that each one
    // exists before qvplay is pointed at it.
    const FifoWatchdog song(dir.File("fifo.QVSong")), phrase(dir.File("fifo.QVPhrase")), smf(dir.File("fifo.mid"));
    ASSERT_TRUE(song.Made() && phrase.Made() && smf.Made());
    struct Case {
        std::string args;
        std::string err;
    };
    // The song reader's message names the full path, the phrase reader and /dev/zero only the file
    // name, and the MIDI reader names none.
    const Case cases[] = {
        {dir.File("fifo.QVSong") + " --summary", "[" + dir.File("fifo.QVSong") + "]が読めませんでした。"},
        {dir.File("fifo.QVSong") + " --events", "[" + dir.File("fifo.QVSong") + "]が読めませんでした。"},
        {dir.File("fifo.QVPhrase") + " --events", "[fifo.QVPhrase]が読めませんでした。"},
        {dir.File("fifo.mid") + " --summary", "ファイルを読み込めません"},
        {"/dev/zero --events", "[zero]が読めませんでした。"},
    };
    for (const Case& c : cases) {
        // timeout 60 bounds a qvplay that would block; it would then exit 124 and fail the code
        // check.
        const RunResult r = RunShell("QUINTAVARD_MIDI_OUT=none timeout 60 ./qvplay " + c.args);
        EXPECT_EQ(r.code, 1) << c.args << "\n" << r.err;
        EXPECT_NE(r.err.find(c.err), std::string::npos) << c.args << "\n" << r.err;
    }
    // No watchdog had to release a reader, so every refusal came without qvplay waiting on the
    // FIFO.
    EXPECT_FALSE(song.Released() || phrase.Released() || smf.Released());
}

// A song whose events need far more memory than the process may have (9,000 measures of 6/4 under
// a looping measure whose five controllers ramp at every tick: 13 million events) reads within the
// limit; building its events runs out of memory, which is said, with exit code 1, not an abort.
TEST_F(QvplaySong, RunningOutOfMemoryIsAMessageAndExitCode1) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer's allocator reports running out of memory itself, and its shadow memory needs no limit";
#endif
    std::string bytes = "Quintavard 001\r\nSongEditor\r\nBeginSong\r\n";
    for (int m = 0; m < 9000; ++m) bytes += "Measure 6,4\r\n";
    bytes += "Phrase 0\r\nBeginPhrase\r\nType 1\r\nTimes 5,8\r\nLoop 1\r\n";
    // Kinds 0 to 4 each ramp from tick 0 to 2147483647 at interval 1. The ramp is cut where the
    // looping phrase can sound, so with 48 ticks a quarter, 9,000 measures of 288 ticks give
    // 2,592,000 ticks, times five controllers: about 13 million events.
    for (int kind = 0; kind < 5; ++kind) bytes += "CC " + std::to_string(kind) + ",1,0,0,2147483647,127,1\r\n";
    bytes += "EndPhrase\r\nArrangerTrack \"A0\",0,0,0\r\nScene 0,0\r\nEndSong\r\n";
    const std::string song = dir.WriteBytes("ramps.QVSong", bytes);
    // ulimit -d is counted in KiB, so 65536 caps the data segment at 64 MiB. Both runs share the
    // limit: the file reads within it, and only building the events exceeds it.
    const std::string limited = "ulimit -d 65536 && QUINTAVARD_MIDI_OUT=none ./qvplay " + song;

    const RunResult summary = RunShell(limited + " --summary");
    ASSERT_EQ(summary.code, 0) << summary.err;
    EXPECT_NE(summary.out.find("measures 9000:"), std::string::npos) << summary.out;
    // Standard output goes to /dev/null; the check is that standard error holds exactly one line
    // and the code is 1.
    const RunResult events = RunShell(limited + " --events", "/dev/null");
    EXPECT_EQ(events.code, 1) << events.err;
    EXPECT_EQ(events.err, "qvplay: out of memory\n");
}

// Song and phrase exports onto a full disk fail with exit code 1 and leave the old file.
TEST_F(QvplaySong, ExportOntoAFullDiskFailsAndKeepsTheOldFile) {
    SmallDisk disk(16 * 1024);
    if (!disk.Mounted()) GTEST_SKIP() << "cannot mount a small file system here (needs root)";
    const std::string old = "old content\r\n";
    for (const char* name : {"old.QVSong", "old.QVPhrase"}) {
        // The temporary stream closes at the end of the statement, so the old content is on disk
        // before qvplay runs.
        std::ofstream(disk.File(name), std::ios::binary) << old;
    }
    // One page is left free: less than the example song needs.
    std::ofstream(disk.File("filler"), std::ios::binary) << std::string(4096, 'f');
    // If the example fitted in the 4096 bytes left, the export could succeed and the test would
    // prove nothing.
    ASSERT_GT(ReadWholeFile(kExample).size(), 4096u);
    RunResult r = RunQvplay(kExample + " --export " + disk.File("old.QVSong"));
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("に書き込めませんでした。"), std::string::npos) << r.err;
    // The old content is intact, so the failed export did not truncate the target.
    EXPECT_EQ(ReadWholeFile(disk.File("old.QVSong")), old);

    TSong song;
    TPhrase big(&song, TPhrase::TypePhrase);
    big.SetMeasureCnt(100, false);
    // 2000 notes, 8 ticks apart, reach tick 16000, within 100 measures. The file is written to the
    // ordinary temporary folder and must be larger than the whole 16 KiB disk.
    for (int i = 0; i < 2000; ++i) big.GetNoteTrack().Add(TNote(i * 8, 3, 8, 96, false));
    ASSERT_EQ(WritePhraseFile(dir.File("big.QVPhrase"), big), std::nullopt);
    ASSERT_GT(ReadWholeFile(dir.File("big.QVPhrase")).size(), 16u * 1024);
    r = RunQvplay(dir.File("big.QVPhrase") + " --export " + disk.File("old.QVPhrase"));
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(ReadWholeFile(disk.File("old.QVPhrase")), old);
}

}  // namespace
