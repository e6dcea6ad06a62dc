// qvplay --render run as a program: phrase and song files into WAV and FLAC, the progression's
// pitches heard in the render, usage errors, a full disk and a signal leaving no partial file.
#include <gtest/gtest.h>

#include "QvplayRun.h"

#include <dirent.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "SmallDisk.h"
#include "WavPitch.h"
#include "song/Tsong.h"
#include "song/Tsongfile.h"

// Passed to posix_spawn below, so the spawned qvplay gets the same environment as this test.
extern char** environ;

namespace {

const std::string kSong = std::string(QV_SOURCE_DIR) + "/examples/Sunset.QVSong";
const std::string kPhrase = std::string(QV_SOURCE_DIR) + "/examples/ScaleMelody.QVPhrase";

// Each test gets its own fresh folder, named by process id and test name, so tests never see one
// another's files; entries() lists it sorted and without "." and "..", which is how the tests show
// that nothing was left behind.
struct QvplayRender : testing::Test {
    std::string folder;
    void SetUp() override {
        struct stat st;
        // "qvplay" is looked up relative to the working directory, so the tests must run where the
        // built program lies.
        ASSERT_EQ(::stat("qvplay", &st), 0) << "build the qvplay target before these tests";
        folder = testing::TempDir() + "qvrender_" + std::to_string(::getpid()) + "_" +
                 testing::UnitTest::GetInstance()->current_test_info()->name();
        ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    }
    // Removes the folder and whatever a failed case left in it.
    void TearDown() override { std::system(("rm -rf '" + folder + "'").c_str()); }
    std::string file(const std::string& name) const { return folder + "/" + name; }
    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        if (DIR* d = ::opendir(folder.c_str())) {
            while (const dirent* e = ::readdir(d)) {
                if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.push_back(e->d_name);
            }
            ::closedir(d);
        }
        std::sort(names.begin(), names.end());
        return names;
    }
};

// What sox says of an audio file: "RATE BITS CHANNELS".
std::string soxInfo(const std::string& path) {
    // Each soxi call prints one value on its own line, and the loop below turns newlines into
    // spaces: "44100\n16\n2\n" becomes "44100 16 2 ", hence the trailing space in every expected
    // string. If one soxi fails, && stops the chain and the string comes out shorter.
    const RunResult r = RunShell("{ soxi -r '" + path + "' && soxi -b '" + path + "' && soxi -c '" + path + "'; }");
    std::string s = r.out;
    for (char& c : s) c = c == '\n' ? ' ' : c;
    return s;
}

}  // namespace

TEST_F(QvplayRender, PhrasesAndSongsInEveryFormatQuietlyWhenNotATerminal) {
    struct Case { std::string input, args, out, info; };
    const Case cases[] = {
        {kPhrase, "", "phrase.wav", "44100 16 2 "},
        {kPhrase, " --from 96 --rate 48000 --bits float", "phrase.wav", "48000 32 2 "},
        {kSong, " --bits 24", "song.flac", "44100 24 2 "},
        {kSong, " --rate 48000 --bits 16", "song.FLAC", "48000 16 2 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.out + c.args);
        // Each args string starts with a space because it is appended right after the output path.
        const RunResult r = RunQvplay(c.input + " --render " + file(c.out) + c.args);
        EXPECT_EQ(r.code, 0);
        EXPECT_EQ(r.err, "") << "no progress line on a file";
        // A float render reports 32 bits, and "song.FLAC" shows the extension is matched without
        // regard to case.
        EXPECT_EQ(soxInfo(file(c.out)), c.info);
        std::remove(file(c.out).c_str());
    }
}

// The example song's melody alone, rendered: its chord tones follow the progression C, Am7,
// FM7, G7.
TEST_F(QvplayRender, TheMelodyIsHeardAtThePitchesOfTheProgression) {
    TSongReadResult read = ReadSongFile(kSong, nullptr);
    ASSERT_TRUE(read.song);
    TSong& song = *read.song;
    // Empties the first sequencer phrase and clears every step of the two other tracks, so only
    // the melody sounds and each heard pitch is a single note.
    song.getSequencerTrack(0)->GetPhrase()->GetNoteTrack().Clear();
    for (int step = 0; step < song.getStepCount(); ++step) {
        song.getArrangerTrack(1)->SetScene(step, nullptr);
        song.getRhythmTrack(0)->SetScene(step, nullptr);
    }
    song.clearMeasures();
    // Cut to four measures before writing, so the render covers only the notes in the expected
    // list.
    for (int m = 0; m < 4; ++m) song.addMeasure(TMeasure(1));
    // WriteSongFile returns an error only on failure; no value means the file was written.
    ASSERT_FALSE(WriteSongFile(file("melody.QVSong"), song).has_value());

    const RunResult r = RunQvplay(file("melody.QVSong") + " --render " + file("melody.wav"));
    ASSERT_EQ(r.code, 0) << r.err;
    WavAudio audio;
    ASSERT_TRUE(ReadWav(file("melody.wav"), &audio));
    std::vector<int> notes;
    for (const HeardNote& h : HeardNotes(audio)) notes.push_back(h.note);
    const std::vector<int> expected = {67, 64, 67, 76, 72, 76, 72, 69, 72, 76, 77, 74, 71};
    EXPECT_EQ(notes, expected);
}

TEST_F(QvplayRender, UsageErrors) {
    struct Case { std::string args, said; };
    const Case cases[] = {
        {" --render out.mp3", "--render writes a .wav or a .flac file"},
        {" --render out.wav --rate 22050", "--rate is 44100 or 48000"},
        {" --render out.wav --bits 8", "--bits is 16, 24 or float"},
        {" --render out.flac --bits float", "FLAC holds 16-bit or 24-bit samples, not float"},
        {" --rate 48000", "--rate and --bits go with --render"},
        {" --render out.wav --events", "--render goes alone"},
        {" --render", "--render needs a value"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const RunResult r = RunQvplay(kPhrase + c.args);
        // Usage errors exit with 2. rfind at position 0 checks that stderr begins with the
        // message, so more text may follow it.
        EXPECT_EQ(r.code, 2);
        EXPECT_EQ(r.err.rfind("qvplay: " + c.said + "\n", 0), 0u) << r.err;
    }
    EXPECT_EQ(entries(), std::vector<std::string>{});
}

TEST_F(QvplayRender, AFullDiskFailsOnceAndKeepsTheOldFile) {
    SmallDisk disk(128 * 1024);
    if (!disk.Mounted()) GTEST_SKIP() << "cannot mount a small file system here (needs root)";
    std::ofstream(disk.File("song.wav"), std::ios::binary) << "old";
    const RunResult r = RunQvplay(kSong + " --render " + disk.File("song.wav"));
    // A failed render exits with 1, and stderr must hold exactly this one line.
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "qvplay: cannot write the audio file " + disk.File("song.wav") + ": ディスクの空きがありません\n");
    EXPECT_EQ(ReadWholeFile(disk.File("song.wav")), "old");
}

// A signal cancels the render: exit 128 + its number, no file, no temporary file left.
TEST_F(QvplayRender, ASignalCancelsAndLeavesNoFile) {
    for (const int sig : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(sig);
        // argv points into these strings, so args must outlive the spawn.
        std::vector<std::string> args = {"./qvplay", kSong, "--render", file("song.wav")};
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_t pid = 0;
        // Spawned directly rather than through RunQvplay, so the test holds the pid and can signal
        // the program while it is still rendering.
        ASSERT_EQ(posix_spawn(&pid, "./qvplay", nullptr, nullptr, argv.data(), environ), 0);
        // The temporary file appears once the render has begun (the handlers are in place).
        for (int i = 0; i < 400 && entries().empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // The wait above lasts at most 400 × 5 ms = 2 s; the one entry is the temporary file being
        // written.
        EXPECT_EQ(entries().size(), 1u);
        ::kill(pid, sig);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        // qvplay handles the signal and exits normally instead of being killed by it: SIGTERM (15)
        // gives 143 and SIGINT (2) gives 130.
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 128 + sig);
        // Neither the temporary file nor song.wav remains.
        EXPECT_EQ(entries(), std::vector<std::string>{});
    }
}
