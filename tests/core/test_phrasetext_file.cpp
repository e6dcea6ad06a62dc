/*
 * Checks that phrase files are written and read back correctly. The files are Shift-JIS text with
 * CR LF line ends, a fixed header, and a body from BeginPhrase to EndPhrase. Most tests write a
 * TPhrase to a path in a ToneFolder, or write prepared bytes there. They then read the file into a
 * phrase through ImportPhraseFile or ReadPhraseFile and compare the result by DumpPhrase or by
 * exact bytes. The same tests cover status codes, notices, tone messages, line-length limits,
 * write failures, the per-type file kinds and the shipped example files.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "PhraseDump.h"
#include "PhraseFactory.h"
#include "SmallDisk.h"
#include "TestPhraseOwner.h"
#include "ToneFolder.h"
#include "model/Tphrase.h"
#include "model/Tphrasefile.h"
#include "model/Tphrasetext.h"
#include "platform/Tsjis.h"

namespace {

// Reads the file as raw bytes with no newline translation, so CR LF pairs and Shift-JIS bytes can
// be compared exactly. A path that cannot be opened gives an empty string.
std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Lines (UTF-8) as a phrase file: Shift-JIS, CR LF.
std::string fileBytes(std::initializer_list<std::string> lines) {
    std::string out;
    for (const std::string& l : lines) out += Utf8ToSjis(l) + "\r\n";
    return out;
}

// Each test gets a fresh folder, owner, tone lookup and target phrase. The phrase starts as
// TypePhrase, and the file being read can change that type.
class PhraseFile : public ::testing::Test {
protected:
    ToneFolder dir;
    TestPhraseOwner owner;
    FakeToneLookup tones;
    TPhrase p{&owner, TPhrase::TypePhrase};

    // Writes the bytes under the given name in the test folder, then imports them into the
    // fixture's phrase p, looking up tones through the fake lookup.
    TPhraseFileResult Import(const std::string& name, const std::string& bytes) {
        return ImportPhraseFile(dir.WriteBytes(name, bytes), p, &tones);
    }
};

TEST_F(PhraseFile, WritesTheExampleByteForByte) {
    p.SetVolume(100);
    p.GetNoteTrack().Add(TNote(0, 7, 48, 96, false));
    p.GetNoteTrack().Add(TNote(48, 4, 24, 96, false));
    p.GetCCTrack(0).Add(TCCMoment(1, 0, 64, false, 96, 127, 2));
    const std::string path = dir.File("example.QVPhrase");
    // A nullopt result means success; a failure returns the notice that would be shown.
    EXPECT_EQ(WritePhraseFile(path, p), std::nullopt);
    // Each field line is written even when the phrase holds the default value. Note lines give
    // position, row, length and velocity; the trailing bool of TNote is not written. CC lines
    // begin with the track index, then the moment's fields without its bool. For example, track 0
    // with TCCMoment(1, 0, 64, false, 96, 127, 2) becomes "CC 0,1,0,64,96,127,2".
    const std::string expected =
        "Quintavard 001\r\nPhraseEditor\r\nBeginPhrase\r\n"
        "Name \"\x83\x74\x83\x8C\x81\x5B\x83\x59\"\r\n"  // フレーズ in Shift-JIS
        "Type 1\r\nTimes 4,4\r\nMode 2\r\nOctave 3\r\nMeasureCnt 2\r\nRollHeight 16\r\nTestScale 0,0\r\n"
        "TestChord 12,0\r\nTestTempo 120\r\nLoop 0\r\nChdCngNoteDiv 0\r\nInitValEnable 0\r\nBankMSB 0\r\n"
        "BankLSB 0\r\nProgramNumber 0\r\nEDPropertyVisible 1\r\nEDCCVisible 1\r\nEDPianoRollVZoom 2\r\n"
        "EDPianoRollHZoom 2\r\nEDVLineInterval 12\r\nEDPianoRollFitVL 1\r\nEDCCRollFitVL 1\r\n"
        "EDCCRollFitHL 1\r\nEDNewNoteLength 12\r\nEDNewNoteVelosity 6\r\nEDNewCCType 0\r\nEDNewCCLength 12\r\n"
        "EDNewCCInterval 2\r\nEDCCID 0\r\nEDTopNoteNum 16\r\nEDScaleBG 1\r\nEDChordBG 1\r\nVolume 100\r\n"
        "Note 0,7,48,96\r\nNote 48,4,24,96\r\nCC 0,1,0,64,96,127,2\r\nEndPhrase\r\n";
    EXPECT_EQ(readBytes(path), expected);

    // An existing file is emptied first.
    dir.WriteBytes("longer.QVPhrase", std::string(10000, 'x'));
    // Overwriting a 10000-byte file must leave no tail, so the file is truncated and not just
    // written over from the start.
    EXPECT_EQ(WritePhraseFile(dir.File("longer.QVPhrase"), p), std::nullopt);
    EXPECT_EQ(readBytes(dir.File("longer.QVPhrase")), expected);
}

TEST_F(PhraseFile, RandomPhrasesComeBackWholeThroughAFile) {
    // The fixed seed 77 makes the 60 random phrases the same on every run, so a failing case can
    // be reproduced.
    PhraseFactory make(77);
    for (int i = 0; i < 60; ++i) {
        TestPhraseOwner songOwner;
        TPhrase original(&songOwner, TPhrase::TypePhrase);
        make.Fill(original, songOwner);
        // Reading a file fills in the tone name from the lookup, or uses the same fallback name
        // when the lookup has none. Setting the original the same way keeps the two dumps
        // comparable.
        original.SetToneName(tones.FindToneName(original.GetBankMSB(), original.GetBankLSB(), original.GetProgramNumber())
                                 .value_or("未定義"));
        // Each phrase type is saved under its own extension, which PhraseFileKind gives for that
        // type.
        const std::string path = dir.File("r" + std::to_string(i) + "." + PhraseFileKind(original.GetType())->extension);
        ASSERT_EQ(WritePhraseFile(path, original), std::nullopt);
        TPhrase back(&songOwner, TPhrase::TypePhrase);
        const TPhraseFileResult r = ImportPhraseFile(path, back, &tones);
        ASSERT_EQ(r.status, TPhraseFileStatus::Read);
        // An import marks the phrase as modified, even though its content now matches the file.
        EXPECT_TRUE(back.IsModified());
        // The path is streamed into the failure message so the file of a mismatch can be found.
        ASSERT_EQ(DumpPhrase(back), DumpPhrase(original)) << path;
    }
}

// Each rejected header must leave the phrase's content and its modified flag as they were, so that
// a failed open does not disturb the open phrase.
TEST_F(PhraseFile, HeaderErrorsLeaveThePhraseUntouched) {
    p.SetName("kept");
    p.GetNoteTrack().Add(TNote(0, 1, 24, 96, false));
    const std::string before = DumpPhrase(p);
    const TPhraseFileNotice wrong{"ファイル形式が異なります", "エラー"};
    // Each case gets its own file name. The cases are: a zero-byte file, a version that is not
    // digits, a missing version, the magic word with different capitals, the wrong editor line, a
    // header cut short, and a first line too long to read.
    const std::pair<const char*, std::string> cases[] = {
        {"empty", ""},
        {"version-letters", fileBytes({"Quintavard abc", "PhraseEditor", "BeginPhrase", "Type 2", "EndPhrase"})},
        {"no-version", fileBytes({"Quintavard", "PhraseEditor", "BeginPhrase", "Type 2", "EndPhrase"})},
        {"other-word", fileBytes({"QuintaVard 001", "PhraseEditor", "BeginPhrase", "Type 2", "EndPhrase"})},
        {"song", fileBytes({"Quintavard 001", "SongEditor", "BeginPhrase", "Type 2", "EndPhrase"})},
        {"one-line", fileBytes({"Quintavard 001"})},
        {"long-first-line", std::string(300, 'Q') + "\r\n"},
    };
    // Every header failure gives the same wrong-format notice and sends no tone messages.
    for (const auto& [name, bytes] : cases) {
        const TPhraseFileResult r = Import(name, bytes);
        EXPECT_EQ(r.status, TPhraseFileStatus::WrongFormat) << name;
        EXPECT_EQ(r.notice, wrong) << name;
        EXPECT_TRUE(r.toneMessages.empty());
    }
    // A path with nothing at it has its own status, NoFile, with its own notice.
    const TPhraseFileResult missing = ImportPhraseFile(dir.File("nothing.QVPhrase"), p, &tones);
    EXPECT_EQ(missing.status, TPhraseFileStatus::NoFile);
    EXPECT_EQ(missing.notice, (TPhraseFileNotice{"指定したファイルはありません", "エラー"}));

    // A folder named like a phrase file exists but cannot be read as a file. Its notice quotes
    // only the file name in brackets, not the full path.
    std::filesystem::create_directory(dir.File("folder.QVPhrase"));
    const TPhraseFileResult folder = ImportPhraseFile(dir.File("folder.QVPhrase"), p, &tones);
    EXPECT_EQ(folder.status, TPhraseFileStatus::CannotRead);
    EXPECT_EQ(folder.notice, (TPhraseFileNotice{"[folder.QVPhrase]が読めませんでした。", "エラー"}));

    // After all of the failures above, the phrase is byte-for-byte what it was and is still
    // unmodified.
    EXPECT_EQ(DumpPhrase(p), before);
    EXPECT_FALSE(p.IsModified());
}

TEST_F(PhraseFile, BodyFindingAndTheImportsAftermath) {
    // Header but no body: nothing changes, yet the import marks the phrase and sends its tone.
    p.SetName("kept");
    p.SetBankMSB(5);
    p.SetBankLSB(3);
    p.SetProgramNumber(127);
    const std::string before = DumpPhrase(p);
    // The version field is accepted with any count of digits, so "1" passes just as "001" does.
    TPhraseFileResult r = Import("nobody.QVPhrase", fileBytes({"Quintavard 1", "PhraseEditor", "Type 2"}));
    EXPECT_EQ(r.status, TPhraseFileStatus::Read);
    EXPECT_EQ(r.notice, std::nullopt);
    EXPECT_EQ(DumpPhrase(p), before);
    EXPECT_TRUE(p.IsModified());
    // Tone messages are packed MIDI short messages with the status in the low byte. Bank MSB 5
    // gives 0x0500B0 (control 0), bank LSB 3 gives 0x0320B0 (control 32), and program 127 gives
    // 0x7FC0.
    EXPECT_EQ(r.toneMessages, (std::vector<uint32_t>{0x0500B0, 0x0320B0, 0x7FC0}));

    // Lines before BeginPhrase are skipped; BeginPhrase is the first item; EndPhrase ends it.
    r = Import("rhythm.QVRhythm", fileBytes({"Quintavard 002 later", "PhraseEditor", "Type 3", "BeginPhrase, v2",
                                             "Type 2", "ProgramNumber -1", "Note 0,1,24,96", "EndPhrase",
                                             "Note 24,1,24,96"}));
    // The header accepts trailing text after the version and after BeginPhrase. The "Type 3" line
    // before BeginPhrase is ignored.
    EXPECT_EQ(r.status, TPhraseFileStatus::Read);
    EXPECT_EQ(p.GetType(), TPhrase::TypeRhythm);  // the file's type decides
    // Fields missing from the body go back to their defaults: the name "kept" gives way to the
    // default name, and the notes are replaced.
    EXPECT_EQ(p.GetName(), "フレーズ");
    EXPECT_EQ(p.GetNoteTrack().size(), 1u);
    // Program -1 finds no tone, so the fallback name is used.
    EXPECT_EQ(p.GetToneName(), "未定義");
    EXPECT_EQ(r.toneMessages, (std::vector<uint32_t>{0x00B0, 0x20B0}));  // no program -1 on the wire

    // Bad lines inside are skipped; the rest loads. LF-only files read the same.
    std::string lf = "Quintavard 001\nPhraseEditor\nBeginPhrase\nNote 0,7,0,96\nNote 24,7,24,96\nCC 7,0,0,1,12,0,1\nEndPhrase\n";
    // This import reads a file with bare LF line ends.
    r = Import("lf.QVPhrase", lf);
    // The first note has length 0 and the CC line names track 7; both lines are skipped. Only the
    // note at 24 remains.
    ASSERT_EQ(p.GetNoteTrack().size(), 1u);
    EXPECT_EQ(p.GetNoteTrack()[0], TNote(24, 7, 24, 96, false));
    // This file has no ProgramNumber line, so the program is back to its default. The fake lookup
    // names that default tone.
    EXPECT_EQ(p.GetToneName(), "Acoustic Grand Piano");
}

TEST_F(PhraseFile, LongLinesUpToTheWritersBoundReadBack) {
    // A rhythm tone line longer than 126 bytes comes before every note line.
    p.SetType(TPhrase::TypeRhythm);
    const std::string longName(100, 'x');
    p.GetRhythmTones().setTone(0, TRhythmTone{36, longName + "ドラム"});  // 100 + 6 bytes in Shift-JIS
    p.GetNoteTrack().Add(TNote(0, 0, 24, 96, false));
    p.GetNoteTrack().Add(TNote(96, 0, 24, 96, false));
    const std::string path = dir.File("long.QVRhythm");
    // In a rhythm file the tone slot lines are written before the notes. If the long slot line
    // failed to read, the notes after it would be lost too.
    ASSERT_EQ(WritePhraseFile(path, p), std::nullopt);
    TPhrase back(&owner, TPhrase::TypePhrase);
    ASSERT_EQ(ReadPhraseFile(path, back, &tones).status, TPhraseFileStatus::Read);
    EXPECT_EQ(back.GetRhythmTones().getTone(0).name, longName + "ドラム");
    EXPECT_EQ(back.GetNoteTrack().size(), 2u);

    // A line beyond the bound cannot be read whole: reading ends there, what came before is used.
    const std::string over = "RhythmTone 1,38,\"" + std::string(240, 'y') + "\"";
    // At 258 bytes this line is past the reader's line bound.
    ASSERT_EQ(over.size(), 258u);
    TPhraseFileResult r = Import("over.QVRhythm", fileBytes({"Quintavard 001", "PhraseEditor", "BeginPhrase",
                                                              "Type 2", "Note 0,0,24,96", over, "Note 96,0,24,96",
                                                              "EndPhrase"}));
    // A line that is too long ends the reading but is not an error. The Type line and the first
    // note, read before it, still apply.
    EXPECT_EQ(r.status, TPhraseFileStatus::Read);
    EXPECT_EQ(p.GetType(), TPhrase::TypeRhythm);
    // The note after the long line is never reached.
    EXPECT_EQ(p.GetNoteTrack().size(), 1u);
    // Slot 1 stays at its default because its line was the one cut off.
    EXPECT_EQ(p.GetRhythmTones().getTone(1), TRhythmTone{});

    // The writer keeps its lines within the bound: an enormous name is cut at a character, and
    // the slot and every later line survive.
    std::string huge;
    // Each 音 is 3 bytes in UTF-8 and 2 in Shift-JIS, so 150 of them make a 300-byte name in the
    // file, far past the bound.
    for (int i = 0; i < 150; ++i) huge += "音";
    p.GetRhythmTones().setTone(1, TRhythmTone{38, huge});
    p.GetNoteTrack().Add(TNote(96, 0, 24, 96, false));
    // Every CR LF-ended line of the writer's output must fit within PhraseFileLineMax, so the
    // reader never meets a line it would stop at.
    const std::string bytes = PhraseFileBytes(p);
    size_t start = 0;
    // Walks the output line by line, measuring each line without its CR LF.
    for (size_t end; (end = bytes.find("\r\n", start)) != std::string::npos; start = end + 2) {
        EXPECT_LE(end - start, PhraseFileLineMax);
    }
    ASSERT_EQ(WritePhraseFile(path, p), std::nullopt);
    ASSERT_EQ(ReadPhraseFile(path, back, &tones).status, TPhraseFileStatus::Read);
    const TRhythmTone& cut = back.GetRhythmTones().getTone(1);
    EXPECT_EQ(cut.noteNumber, 38);
    EXPECT_EQ(cut.name.size() % 3, 0u);             // whole characters only (3 UTF-8 bytes each)
    EXPECT_EQ(huge.compare(0, cut.name.size(), cut.name), 0);
    // The cut keeps more than the first 100 characters, so the name is shortened only as far as
    // the bound needs.
    EXPECT_GT(cut.name.size(), 100u * 3);
    EXPECT_EQ(back.GetNoteTrack().size(), 2u);
}

// The message names the file and says why, on a line of its own.
TEST_F(PhraseFile, WriteFailuresNameTheFileAndTheReason) {
    // The parent folder "missing" does not exist. The notice puts the path in brackets, then CR
    // LF, then the reason.
    const std::string noFolder = dir.File("missing/x.QVPhrase");
    EXPECT_EQ(WritePhraseFile(noFolder, p),
              (TPhraseFileNotice{"[" + noFolder + "]に書き込めませんでした。\r\n" + std::string("フォルダがありません"), "エラー"}));
    std::filesystem::create_directory(dir.File("taken.QVPhrase"));
    EXPECT_EQ(WritePhraseFile(dir.File("taken.QVPhrase"), p),
              (TPhraseFileNotice{"[" + dir.File("taken.QVPhrase") + "]に書き込めませんでした。\r\n同じ名前のフォルダがあります", "エラー"}));
    // The device check is guarded so the test still runs on systems without /dev/full. Such a path
    // gets the reason given for a path that is not a regular file.
    if (std::filesystem::exists("/dev/full")) {
        EXPECT_EQ(WritePhraseFile("/dev/full", p),
                  (TPhraseFileNotice{"[/dev/full]に書き込めませんでした。\r\n通常のファイルではありません", "エラー"}));
    }
}

TEST_F(PhraseFile, AnExportOntoAFullDiskKeepsTheOldFile) {
    // A 32 KiB file system is mounted so the write can run out of space.
    SmallDisk disk(32 * 1024);
    // Mounting needs root, so without it the test is skipped, not failed.
    if (!disk.Mounted()) GTEST_SKIP() << "cannot mount a small file system here (needs root)";
    const std::string path = disk.File("old.QVPhrase");
    p.SetName("old");
    ASSERT_EQ(WritePhraseFile(path, p), std::nullopt);
    // These are the bytes that must survive the failed overwrite.
    const std::string old = readBytes(path);

    TPhrase big(&owner, TPhrase::TypePhrase);
    big.SetMeasureCnt(100, false);
    // 4000 notes, 12 ticks apart, over 100 measures, make output of more than 64 KiB, twice the
    // disk's size.
    for (int i = 0; i < 4000; ++i) big.GetNoteTrack().Add(TNote(i * 12, 3, 12, 96, false));
    ASSERT_GT(PhraseFileBytes(big).size(), 64u * 1024);
    EXPECT_EQ(WritePhraseFile(path, big),
              (TPhraseFileNotice{"[" + path + "]に書き込めませんでした。\r\n" + std::string("ディスクの空きがありません"), "エラー"}));
    // Even though the write failed partway, the old file keeps its exact bytes and still reads
    // with its old name.
    EXPECT_EQ(readBytes(path), old);
    TPhrase back(&owner, TPhrase::TypePhrase);
    ASSERT_EQ(ReadPhraseFile(path, back, &tones).status, TPhraseFileStatus::Read);
    EXPECT_EQ(back.GetName(), "old");
}

TEST_F(PhraseFile, CharactersShiftJisLacksAreWrittenAsQuestionMarks) {
    p.SetName("a\xF0\x9F\x8E\xB5" "b€");  // a, musical note emoji, b, euro sign
    const std::string path = dir.File("q.QVPhrase");
    ASSERT_EQ(WritePhraseFile(path, p), std::nullopt);
    ASSERT_EQ(ReadPhraseFile(path, p, &tones).status, TPhraseFileStatus::Read);
    // Each character that cannot be written becomes a single '?', and the file reads back with the
    // '?'s in place of those characters.
    EXPECT_EQ(p.GetName(), "a?b?");
}

// File kinds exist for types 1 to 3, the phrase, rhythm and sequence types. Each gives an
// extension, a file-dialog filter and dialog titles.
TEST(PhraseFileKinds, ExtensionsFiltersAndTitlesByType) {
    ASSERT_NE(PhraseFileKind(1), nullptr);
    EXPECT_STREQ(PhraseFileKind(1)->extension, "QVPhrase");
    EXPECT_STREQ(PhraseFileKind(1)->filter, "クインタバード フレーズ(*.QVPhrase)|*.QVPhrase");
    EXPECT_STREQ(PhraseFileKind(2)->saveTitle, "リズムの保存");
    EXPECT_STREQ(PhraseFileKind(2)->filter, "クインタバード リズム(*.QVRhythm)|*.QVRhythm");
    EXPECT_STREQ(PhraseFileKind(3)->openTitle, "シーケンスの読み込み");
    EXPECT_STREQ(PhraseFileKind(3)->extension, "QVSequence");
    // Types outside 1 to 3 have no kind, so callers must check for nullptr.
    EXPECT_EQ(PhraseFileKind(0), nullptr);
    EXPECT_EQ(PhraseFileKind(4), nullptr);
}

}  // namespace

namespace {

// The shipped examples are what the writer writes, and each reads back with content.
TEST(ExamplePhrases, ReadBackAndAreWrittenAsTheWriterWritesThem) {
    // Lists each example file with the type and tone mode it must read back as.
    struct Example {
        const char* name;
        int type;
        int mode;  // tone mode of the type-1 examples
    };
    const Example examples[] = {
        {"ChordArpeggio.QVPhrase", 1, 2}, {"ScaleMelody.QVPhrase", 1, 1}, {"ChromaticLine.QVPhrase", 1, 0},
        {"EightBeat.QVRhythm", 2, 2},     {"SequenceBass.QVSequence", 3, 2},
    };
    TestPhraseOwner owner;  // 8 measures of 4/4
    for (const Example& e : examples) {
        // QV_SOURCE_DIR is set by the build, so the examples are read from the source tree.
        const std::string path = std::string(QV_SOURCE_DIR) + "/examples/" + e.name;
        TPhrase p(&owner, TPhrase::TypePhrase);
        // A null tone lookup is accepted.
        ASSERT_EQ(ReadPhraseFile(path, p, nullptr).status, TPhraseFileStatus::Read) << e.name;
        EXPECT_EQ(p.GetType(), e.type) << e.name;
        EXPECT_EQ(p.GetMode(), e.mode) << e.name;
        EXPECT_GE(p.GetNoteTrack().size(), 10u) << e.name;
        // Writing the phrase that was read must give the example's bytes exactly. This keeps the
        // shipped files in the writer's current form.
        EXPECT_EQ(PhraseFileBytes(p), readBytes(path)) << e.name;
    }
}

}  // namespace
