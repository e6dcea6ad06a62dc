/*
 * These tests check how TSynthes builds its module list from a tone folder. Melodic files make the
 * modules. Rhythm-kit files add kits to the module named on their second line, creating that
 * module when no melodic file made it. LoadRhySet fills the sixteen default drum slots separately.
 * Each unreadable file adds a (message, source) pair, which NoticeRecorder captures, and reading
 * goes on. When no melodic file yields a module, a 128-tone "Unknown" module is used instead.
 * ToneFolder supplies a scratch folder for each test; the shipped folder and the program-relative
 * folder lookup are checked too.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <fstream>
#include <iterator>
#include <set>
#include <tuple>
#include <sstream>

#include "NoticeRecorder.h"
#include "ToneFolder.h"
#include "play/Tsynthes.h"

namespace {

using Notices = std::vector<std::pair<std::string, std::string>>;

// Reads in binary mode so the bytes are compared exactly as stored, CR LF included.
std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(ShippedTones, GeneralMidiModuleKitAndDefaultRhythmSet) {
    const std::string folder = std::string(QV_SOURCE_DIR) + "/Tones/";
    NoticeRecorder rec;
    TSynthes db(folder);
    TRhythmSet set;
    TSynthes::LoadRhySet(set, folder + TSynthes::RhySetName);
    // The shipped files must load without any notice.
    EXPECT_EQ(rec.notices, Notices{});

    ASSERT_EQ(db.getSynthCount(), 1);
    const TSynth* gm = db.getSynth(0);
    EXPECT_EQ(gm->Name, "General MIDI");
    ASSERT_EQ(gm->MelodyTones.getToneCount(), 128);
    // Each bank 0/0 program is found at its own index, so the tones are stored in program order.
    for (int p = 0; p < 128; ++p) EXPECT_EQ(gm->MelodyTones.findTone(0, 0, p), p);
    EXPECT_EQ(gm->MelodyTones.getTone(0)->Name, "Acoustic Grand Piano");  // a new phrase's tone
    EXPECT_EQ(gm->MelodyTones.getTone(4)->Name, "Electric Piano 1");
    EXPECT_EQ(gm->MelodyTones.getTone(127)->Name, "Gunshot");
    EXPECT_EQ(db.FindToneName(0, 0, 40), "Violin");

    ASSERT_EQ(gm->RhythmKits.getKitCount(), 1);
    const TRhythmKit* kit = gm->RhythmKits.getKit(0);
    EXPECT_EQ(kit->Name, "Standard Kit");
    ASSERT_EQ(kit->Tones.size(), 47u);
    // The kit's keys run unbroken from note 35 to note 81, so note − 35 indexes the kit.
    for (size_t i = 0; i < kit->Tones.size(); ++i) EXPECT_EQ(kit->Tones[i].noteNumber, 35 + static_cast<int>(i));
    EXPECT_EQ(kit->Tones.front().name, "Acoustic Bass Drum");
    EXPECT_EQ(kit->Tones.back().name, "Open Triangle");

    // Every default drum is a key of the kit, under the kit's name for it, and no key twice.
    std::set<int> keys;
    for (int slot = 0; slot < TRhythmSet::Count; ++slot) {
        const TRhythmTone& t = set.getTone(slot);
        ASSERT_GE(t.noteNumber, 35) << slot;
        EXPECT_EQ(kit->Tones[static_cast<size_t>(t.noteNumber - 35)].name, t.name) << slot;
        keys.insert(t.noteNumber);
    }
    // Sixteen distinct notes: no two default slots share a drum key.
    EXPECT_EQ(keys.size(), 16u);
    EXPECT_EQ(set.getTone(0), (TRhythmTone{36, "Bass Drum 1"}));

    // Stored as Shift-JIS with CR LF: every LF follows a CR, and the Japanese title is not UTF-8.
    for (const char* name : {"GM.QVMelTon", "GMDrums.QVRhyTon", "Init.QVRhySet"}) {
        const std::string bytes = readBytes(folder + name);
        ASSERT_FALSE(bytes.empty()) << name;
        size_t lf = 0;
        // Counts every LF and requires the byte just before it to be CR.
        for (size_t i = 0; i < bytes.size(); ++i) {
            if (bytes[i] == '\n') {
                ++lf;
                EXPECT_TRUE(i > 0 && bytes[i - 1] == '\r') << name << " at " << i;
            }
        }
        EXPECT_EQ(bytes.substr(bytes.size() - 2), "\r\n") << name;
        EXPECT_EQ(bytes.substr(0, 2), "\x83\x4E") << name;  // ク
        // More than sixteen lines, so the check ran over real content and not a stub.
        EXPECT_GT(lf, 16u);
    }
}

// With no tone files at all, the database still answers one module, so tone lookups have something
// to use.
TEST(ToneDatabase, EmptyFolderGivesTheUnknownModuleAndOneNotice) {
    ToneFolder dir;
    NoticeRecorder rec;
    TSynthes db(dir.Path());
    ASSERT_EQ(db.getSynthCount(), 1);
    const TSynth* unknown = db.getSynth(0);
    EXPECT_EQ(unknown->Name, "Unknown");
    ASSERT_EQ(unknown->MelodyTones.getToneCount(), 128);
    for (int i = 0; i < 128; ++i) {
        const TMelodyTone* t = unknown->MelodyTones.getTone(i);
        EXPECT_EQ(t->BankMSB, 0);
        EXPECT_EQ(t->BankLSB, 0);
        EXPECT_EQ(t->ProgramNumber, i);
    }
    // Names carry the program number padded to three digits: 0, 7 and 127 give 000, 007 and 127.
    EXPECT_EQ(unknown->MelodyTones.getTone(0)->Name, "音色000番");
    EXPECT_EQ(unknown->MelodyTones.getTone(7)->Name, "音色007番");
    EXPECT_EQ(unknown->MelodyTones.getTone(127)->Name, "音色127番");
    EXPECT_EQ(unknown->RhythmKits.getKitCount(), 0);
    // Only the melodic notice: no rhythm kit file is looked for.
    EXPECT_EQ(rec.notices, (Notices{{"*.QVMelTonが読めません。", "初期化中"}}));

    // Init.QVRhySet is still looked for; its absence leaves the set at its defaults.
    TRhythmSet set;
    // LoadRhySet is a separate static call, and it still reports a missing set file even though
    // the folder had no tone files.
    TSynthes::LoadRhySet(set, dir.File(TSynthes::RhySetName));
    EXPECT_EQ(set, TRhythmSet{});
    EXPECT_EQ(rec.notices.back(), (std::pair<std::string, std::string>{"[Init.QVRhySet]が読めませんでした。",
                                                                          "TSynthes::LoadRhySet"}));
}

TEST(ToneDatabase, MelodicFieldsAreLenient) {
    ToneFolder dir;
    dir.WriteLines("Mod.QVMelTon", {
        "タイトル",
        "モジュールA,ignored,1,2",
        "MSB,LSB,PC,Name",
        "0,0,5,Electric Piano 1",
        "1,x,7,Pad, warm, wide",  // a letter reads as 0; the name keeps its commas
        "",                       // an empty line is a tone too
        "300,-1,12",              // low 8 bits; no name
        "0,0,9,\"Quoted\" ",       // the name is taken as it stands
    });
    NoticeRecorder rec;
    TSynthes db(dir.Path());
    ASSERT_EQ(db.getSynthCount(), 1);
    const TSynth* s = db.getSynth(0);
    EXPECT_EQ(s->Name, "モジュールA");
    ASSERT_EQ(s->MelodyTones.getToneCount(), 5);
    auto tone = [&](int i) {
        const TMelodyTone* t = s->MelodyTones.getTone(i);
        return std::tuple(int(t->BankMSB), int(t->BankLSB), int(t->ProgramNumber), t->Name);
    };
    EXPECT_EQ(tone(0), std::tuple(0, 0, 5, std::string("Electric Piano 1")));
    EXPECT_EQ(tone(1), std::tuple(1, 0, 7, std::string("Pad, warm, wide")));
    EXPECT_EQ(tone(2), std::tuple(0, 0, 0, std::string()));
    // 300 keeps its low 8 bits, 300 − 256 = 44, and −1 becomes 255.
    EXPECT_EQ(tone(3), std::tuple(44, 255, 12, std::string()));
    EXPECT_EQ(tone(4), std::tuple(0, 0, 9, std::string("\"Quoted\" ")));
    // A module was read but no rhythm-kit file exists, so this notice appears. The empty-folder
    // test gets no such notice.
    EXPECT_EQ(rec.notices, (Notices{{"*.QVRhyTonが読めません。", "初期化中"}}));

    // Look-ups.
    EXPECT_EQ(s->MelodyTones.findTone(0, 0, 5), 0);
    // All three of MSB, LSB and program must match; program 8 does not exist under 1/0.
    EXPECT_EQ(s->MelodyTones.findTone(1, 0, 8), -1);
    EXPECT_EQ(s->MelodyTones.getTone(-1), nullptr);
    EXPECT_EQ(s->MelodyTones.getTone(5), nullptr);
    // The search arguments are cut to 8 bits as the stored values were, so (300, −1, 12) finds
    // (44, 255, 12).
    EXPECT_EQ(s->MelodyTones.findTone(300, -1, 12), 3);  // compared by the low 8 bits
    EXPECT_EQ(db.getSynth(1), nullptr);
    EXPECT_EQ(db.getSynth(-1), nullptr);
    EXPECT_EQ(db.findSynth("モジュールA"), 0);
    // Module names match only in full; a prefix finds nothing.
    EXPECT_EQ(db.findSynth("モジュール"), -1);
    EXPECT_EQ(db.FindToneName(1, 0, 7), "Pad, warm, wide");
    EXPECT_EQ(db.FindToneName(1, 0, 8), std::nullopt);
}

TEST(ToneDatabase, RhythmFilesNamingANewModuleShareIt) {
    ToneFolder dir;
    dir.WriteLines("A.QVMelTon", {"t", "First", "h", "0,0,0,Piano"});
    dir.WriteLines("k1.QVRhyTon", {"t", "Drums X,Kit One,0,0,1,trailing,ignored", "h", "36,Kick", "", "38,Snare, tight"});
    // A lower-case extension is still picked up as a rhythm-kit file.
    dir.WriteLines("k2.qvrhyton", {"t", "Drums X,Kit Two,1,2,300", "h", "-1,Off", "x,Letter"});
    dir.WriteLines("k3.QVRhyTon", {"t", "First,Own Kit,0,0,0"});
    NoticeRecorder rec;
    TSynthes db(dir.Path());
    EXPECT_EQ(rec.notices, Notices{});
    // "First" comes from the melodic file; "Drums X" is added after it because a kit named it.
    ASSERT_EQ(db.getSynthCount(), 2);
    EXPECT_EQ(db.findSynth("Drums X"), 1);
    const TSynth* x = db.getSynth(1);
    // A module created by kit files alone has no melodic tones.
    EXPECT_EQ(x->MelodyTones.getToneCount(), 0);
    ASSERT_EQ(x->RhythmKits.getKitCount(), 2);
    const TRhythmKit* one = x->RhythmKits.getKit(0);
    EXPECT_EQ(one->Name, "Kit One");
    EXPECT_EQ(one->ProgramNumber, 1);
    EXPECT_EQ(one->Tones, (std::vector<TRhythmTone>{{36, "Kick"}, {38, "Snare, tight"}}));  // empty line skipped
    const TRhythmKit* two = x->RhythmKits.getKit(1);
    EXPECT_EQ(two->Name, "Kit Two");
    // Bank values are cut to 8 bits: 300 becomes 44.
    EXPECT_EQ(std::tuple(int(two->BankMSB), int(two->BankLSB), int(two->ProgramNumber)), std::tuple(1, 2, 44));
    // Unlike the bank fields, a note of −1 stays −1, and a non-numeric note reads as 0.
    EXPECT_EQ(two->Tones, (std::vector<TRhythmTone>{{-1, "Off"}, {0, "Letter"}}));
    // A kit for a module that a melodic file made joins that module.
    ASSERT_EQ(db.getSynth(0)->RhythmKits.getKitCount(), 1);
    EXPECT_EQ(db.getSynth(0)->RhythmKits.getKit(0)->Name, "Own Kit");
    // A kit file with no header or tone lines still gives a kit with no tones.
    EXPECT_TRUE(db.getSynth(0)->RhythmKits.getKit(0)->Tones.empty());
}

TEST(ToneDatabase, ModulesComeInTheOrderOfTheirFileNames) {
    ToneFolder dir;
    dir.WriteLines("b.QVMelTon", {"t", "Second", "h"});
    dir.WriteLines("a.QVMelTon", {"t", "First", "h"});
    // Only names ending in the exact extension count, so ".bak" is passed over.
    dir.WriteLines("c.QVMelTon.bak", {"t", "Not a tone file", "h"});
    // A directory with a matching name is skipped and does not add a module.
    std::filesystem::create_directory(dir.File("d.QVMelTon"));  // a folder is not a file
    NoticeRecorder rec;
    TSynthes db(dir.Path());
    ASSERT_EQ(db.getSynthCount(), 2);
    EXPECT_EQ(db.getSynth(0)->Name, "First");
    EXPECT_EQ(db.getSynth(1)->Name, "Second");
    // A file with only title, module and header lines gives a module with no tones.
    EXPECT_EQ(db.getSynth(0)->MelodyTones.getToneCount(), 0);
}

TEST(ToneDatabase, UnreadableFilesAreReportedAndSkipped) {
    ToneFolder dir;
    dir.WriteLines("good.QVMelTon", {"t", "Good", "h", "0,0,0,Piano"});
    // A link to nothing is listed but cannot be opened (tests may run as root, where modes do not stop a read).
    std::filesystem::create_symlink(dir.File("missing"), dir.File("lost.QVMelTon"));
    std::filesystem::create_symlink(dir.File("missing"), dir.File("lost.QVRhyTon"));
    NoticeRecorder rec;
    TSynthes db(dir.Path());
    // Each broken file gets one notice naming the file and the loader that failed, and the good
    // file still loads.
    EXPECT_EQ(rec.notices, (Notices{{"[lost.QVMelTon]が読めませんでした。", "TSynthes::LoadMelTon"},
                                    {"[lost.QVRhyTon]が読めませんでした。", "TSynthes::LoadRhyTon"}}));
    ASSERT_EQ(db.getSynthCount(), 1);
    EXPECT_EQ(db.getSynth(0)->Name, "Good");
}

TEST(ToneDatabase, NoReadableMelodicFileFallsBackToUnknown) {
    ToneFolder dir;
    std::filesystem::create_symlink(dir.File("missing"), dir.File("lost.QVMelTon"));
    // With fewer than two lines there is no module line, so no module is made.
    dir.WriteLines("title-only.QVMelTon", {"only a title"});  // no module line: no module
    dir.WriteLines("kit.QVRhyTon", {"t", "Kit module,Kit,0,0,0"});
    NoticeRecorder rec;
    TSynthes db(dir.Path());
    EXPECT_EQ(rec.notices, (Notices{{"[lost.QVMelTon]が読めませんでした。", "TSynthes::LoadMelTon"},
                                    {"*.QVMelTonが読めません。", "初期化中"}}));
    // No melodic module was read, so the kit file's module is not created and only the fallback
    // remains.
    ASSERT_EQ(db.getSynthCount(), 1);
    EXPECT_EQ(db.getSynth(0)->Name, "Unknown");
    EXPECT_EQ(db.getSynth(0)->MelodyTones.getToneCount(), 128);
}

TEST(ToneDatabase, ALineThatCannotBeReadWholeEndsTheFileWithItsNumber) {
    ToneFolder dir;
    // 6 + 120 = 126 bytes. The assertions below show the katakana character takes 2 bytes in
    // Shift-JIS, so the second line is 6 + 60 + 2 + 59 = 127 bytes.
    const std::string fits = "0,0,1," + std::string(120, 'a');        // 126 bytes
    const std::string tooLong = "0,0,2," + std::string(60, 'a') + "ア" + std::string(59, 'a');  // 127 bytes in Shift-JIS
    ASSERT_EQ(Utf8ToSjis(fits).size(), 126u);
    ASSERT_EQ(Utf8ToSjis(tooLong).size(), 127u);
    dir.WriteLines("m.QVMelTon", {"t", "M", "h", fits, tooLong, "0,0,3,After"});
    NoticeRecorder rec;
    TSynthes db(dir.Path());
    EXPECT_EQ(rec.notices[0], (std::pair<std::string, std::string>{"5行目でエラーです", "m.QVMelTon"}));
    const TSynth* m = db.getSynth(0);
    ASSERT_EQ(m->MelodyTones.getToneCount(), 1);  // what came before stays
    EXPECT_EQ(m->MelodyTones.getTone(0)->Name, std::string(120, 'a'));

    // A failed read (a folder opened as a file) is an error in line 1.
    std::filesystem::create_directory(dir.File("dir.QVRhySet"));
    TRhythmSet set;
    // The failed read stops loading at once, and the set keeps its defaults.
    TSynthes::LoadRhySet(set, dir.File("dir.QVRhySet"));
    EXPECT_EQ(rec.notices.back(), (std::pair<std::string, std::string>{"1行目でエラーです", "dir.QVRhySet"}));
    EXPECT_EQ(set, TRhythmSet{});
}

TEST(ToneDatabase, RhythmSetTakesUpToSixteenLines) {
    NoticeRecorder rec;
    {
        std::istringstream five("title\r\n36,Kick\r\n\r\n38,Snare\r\n42,Hat\r\n49,Crash");
        TRhythmSet set;
        // This overload reads from any stream; the name appears only in notices.
        TSynthes::LoadRhySet(set, five, "Init.QVRhySet");
        EXPECT_EQ(set.getTone(0), (TRhythmTone{36, "Kick"}));
        // An empty line still takes a slot, read as note 0 with an empty name, so Snare lands in
        // slot 2.
        EXPECT_EQ(set.getTone(1), (TRhythmTone{0, ""}));  // an empty line fills its entry
        EXPECT_EQ(set.getTone(4), (TRhythmTone{49, "Crash"}));
        // Slots after the last line keep note −1 and name "none".
        for (int i = 5; i < 16; ++i) EXPECT_EQ(set.getTone(i), (TRhythmTone{-1, "none"})) << i;
    }
    {
        std::string twenty = "title\r\n";
        for (int i = 0; i < 20; ++i) twenty += std::to_string(30 + i) + ",Drum " + std::to_string(i) + "\r\n";
        // Only sixteen entries are taken, so the over-long line after them never causes a line
        // error, and no notice is expected below.
        twenty += std::string(300, 'x') + "\r\n";  // never read: reading stops after the sixteenth entry
        std::istringstream in(twenty);
        TRhythmSet set;
        TSynthes::LoadRhySet(set, in, "Init.QVRhySet");
        for (int i = 0; i < 16; ++i) EXPECT_EQ(set.getTone(i), (TRhythmTone{int8_t(30 + i), "Drum " + std::to_string(i)}));
    }
    EXPECT_EQ(rec.notices, Notices{});
}

}  // namespace

TEST(ToneDatabase, FifosAreReportedWithoutWaitingForAWriter) {
    ToneFolder dir;
    dir.WriteLines("good.QVMelTon", {"t", "Good", "h", "0,0,0,Piano"});
    const std::vector<std::string> fifos = {dir.File("fifo.QVMelTon"), dir.File("fifo.QVRhyTon"),
                                            dir.File(TSynthes::RhySetName)};
    for (const std::string& f : fifos) ASSERT_EQ(::mkfifo(f.c_str(), 0600), 0);
    NoticeRecorder rec;
    // Runs the loading on another thread so that a reader blocked on a FIFO shows up as a timeout
    // instead of hanging the test run.
    auto read = std::async(std::launch::async, [&] {
        TSynthes db(dir.Path());
        TRhythmSet set;
        TSynthes::LoadRhySet(set, dir.File(TSynthes::RhySetName));
        return db.getSynthCount() == 1 && db.getSynth(0)->Name == "Good" && set == TRhythmSet{};
    });
    if (read.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
        ADD_FAILURE() << "reading the folder waits on a FIFO";
        // A writer that opens and closes each FIFO lets a blocked reader see the end.
        for (const std::string& f : fifos) {
            // A non-blocking write open fails when no reader is waiting, so fd is checked before
            // closing.
            const int fd = ::open(f.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) ::close(fd);
        }
    }
    EXPECT_TRUE(read.get());
    // One notice per FIFO, in the order melodic files, kit files, then the set.
    EXPECT_EQ(rec.notices, (Notices{{"[fifo.QVMelTon]が読めませんでした。", "TSynthes::LoadMelTon"},
                                    {"[fifo.QVRhyTon]が読めませんでした。", "TSynthes::LoadRhyTon"},
                                    {"[Init.QVRhySet]が読めませんでした。", "TSynthes::LoadRhySet"}}));
}

TEST(ToneDatabase, TheFolderBesideTheProgramComesBeforeTheInstalledOne) {
    ToneFolder root;
    namespace fs = std::filesystem;
    const std::string bin = root.File("bin"), beside = root.File("bin/Tones"),
                      installed = root.File("share/quintavard/Tones");
    fs::create_directories(bin);
    // When neither folder exists, the folder beside the program is answered. Every answer ends
    // with a slash.
    EXPECT_EQ(TSynthes::FolderFor(bin), beside + "/") << "neither: the folder beside, to be named";
    fs::create_directories(installed);
    // The installed folder is found from the program folder's parent, in its share subfolder.
    EXPECT_EQ(TSynthes::FolderFor(bin), installed + "/");
    fs::create_directories(beside);
    // Once the folder beside the program exists, it wins over the installed one.
    EXPECT_EQ(TSynthes::FolderFor(bin), beside + "/");
}
