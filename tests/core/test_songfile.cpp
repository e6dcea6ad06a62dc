#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "PhraseDump.h"
#include "PhraseFactory.h"
#include "SmallDisk.h"
#include "ToneFolder.h"
#include "model/Tphrasetext.h"
#include "platform/Tsjis.h"
#include "song/Tsong.h"
#include "song/Tsongfile.h"
#include "song/Tobserverform.h"
#include "song/Tstartup.h"

namespace {

std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Everything a song file keeps, read through the song's own interface (not through the writer),
// so that a field the writer leaves out shows up as a difference.
std::string DumpSong(const TSong& s) {
    std::ostringstream o;
    for (int i = 0; i < s.getMeasureCount(); ++i) o << "Measure " << s.getMeasure(i).getTimesID() << '\n';
    o << "Steps " << s.getStepCount() << '\n';
    for (int step = 0; step < s.getStepCount(); ++step) {
        if (const auto t = s.getText(step)) o << "Text " << step << ' ' << *t << '\n';
        if (const TScaleScene* sc = s.getScaleProgress().getSceneAt(step))
            o << "Scale " << step << ' ' << int(sc->getID()) << ',' << sc->getRootID() << ',' << int(sc->getShift())
              << (sc->getPallet() == s.getScalePallet() ? "" : " foreign table") << '\n';
        if (const TChordScene* c = s.getChordProgress().getSceneAt(step))
            o << "Chord " << step << ' ' << int(c->getID()) << ',' << c->getRootID() << ',' << int(c->getShift())
              << (c->getPallet() == s.getChordPallet() ? "" : " foreign table") << '\n';
    }
    auto phrase = [&](const TPhrase& p) {
        // The table pointers differ between two songs; the scenes must use their own song's.
        std::string d = DumpPhrase(p);
        o << (p.GetScaleScene().getPallet() == s.getScalePallet() ? "" : "foreign scale table\n");
        o << (p.GetChordScene().getPallet() == s.getChordPallet() ? "" : "foreign chord table\n");
        // The tone name is not kept: the reader looks it up in the tone database.
        const size_t tone = d.find("\nToneName ");
        d.erase(tone, d.find('\n', tone + 1) - tone);
        for (const char* key : {"\nScaleScene ", "\nChordScene "}) {
            const size_t at = d.find(key);
            const size_t comma = d.rfind(',', d.find('\n', at + 1));
            d.erase(comma, d.find('\n', at + 1) - comma);
        }
        o << d << '\n';
    };
    for (int n : {0, 1000})
        for (int i = n; i < n + (n ? 39 : 99); ++i)
            if (const TPhrase* p = s.GetPhrase(i)) {
                o << "Phrase " << i << '\n';
                phrase(*p);
            }
    auto mark = [&](const TMidiTrack& t) {
        o << int(t.GetChannel()) << ',' << t.GetFirstMark() << ',' << t.GetSecondMark() << ' ' << t.GetName() << '\n';
    };
    for (int i = 0; i < s.getSequencerTrackCount(); ++i) {
        o << "Sequencer ";
        mark(*s.getSequencerTrack(i));
        phrase(*s.getSequencerTrack(i)->GetPhrase());
    }
    for (int i = 0; i < s.getArrangerTrackCount(); ++i) {
        const TArrangerTrack& t = *s.getArrangerTrack(i);
        o << "Arranger " << t.GetStepCount() << ' ';
        mark(t);
        for (int step = 0; step < t.GetStepCount(); ++step)
            if (t.GetScene(step)) o << " Scene " << step << ',' << int(t.GetScene(step)->GetPhraseIndex()) << '\n';
    }
    for (int i = 0; i < s.getRhythmTrackCount(); ++i) {
        const TRhythmTrack& t = *s.getRhythmTrack(i);
        o << "Rhythm " << t.GetStepCount() << ' ';
        mark(t);
        for (int step = 0; step < t.GetStepCount(); ++step)
            if (t.GetScene(step)) o << " Scene " << step << ',' << int(t.GetScene(step)->GetPhraseIndex()) << '\n';
    }
    return o.str();
}

// A song with every kind of content drawn at random.
std::unique_ptr<TSong> RandomSong(PhraseFactory& f) {
    auto song = std::make_unique<TSong>();
    song->clearMeasures();
    const int measures = f.Int(1, 16);
    for (int i = 0; i < measures; ++i) song->addMeasure(TMeasure(f.Int(0, 8)));
    song->setLength(f.Chance(50) ? song->getTotalEighths() : f.Int(0, 160));
    const int steps = song->getStepCount();
    for (int step = 0; step < steps; ++step) {
        if (f.Chance(10)) song->setText(step, f.Chance(5) ? std::string() : f.Text(40));
        if (f.Chance(15)) {
            auto sc = std::make_unique<TScaleScene>(song->getScalePallet());
            sc->setID(static_cast<uint8_t>(f.Int(0, 11)));
            sc->setRootID(f.Int(0, 11));
            sc->setShift(f.Int(-4, 4));
            song->setScaleSceneAt(step, std::move(sc));
        }
        if (f.Chance(15)) {
            auto c = std::make_unique<TChordScene>(song->getChordPallet());
            c->setID(static_cast<uint8_t>(f.Int(0, 25)));
            c->setRootID(f.Int(0, 11));
            c->setShift(f.Int(-4, 4));
            song->setChordSceneAt(step, std::move(c));
        }
    }
    const int endTick = 24 * song->getTotalEighths();
    auto noSequence = [] { return 0; };
    for (int slot = 0; slot < 99; ++slot) {
        if (!f.Chance(8)) continue;
        auto p = std::make_unique<TPhrase>(song.get(), TPhrase::TypePhrase);
        f.FillAs(*p, TPhrase::TypePhrase, noSequence);
        song->SetPhrase(slot, std::move(p));
    }
    for (int slot = 1000; slot < 1039; ++slot) {
        if (!f.Chance(15)) continue;
        auto p = std::make_unique<TPhrase>(song.get(), TPhrase::TypePhrase);
        f.FillAs(*p, TPhrase::TypeRhythm, noSequence);
        song->SetPhrase(slot, std::move(p));
    }
    for (int i = f.Int(0, 3); i > 0; --i) {
        auto t = std::make_unique<TSequencerTrack>(song.get());
        f.FillAs(*t->GetPhrase(), TPhrase::TypeSequence, [&] { return endTick; });
        t->SetChannel(static_cast<uint8_t>(f.Int(0, 15)));
        t->SetFirstMark(f.Chance(30));
        t->SetSecondMark(f.Chance(30));
        song->addSequencerTrack(std::move(t));
    }
    auto sceneTrack = [&](auto track) {
        track->SetName(f.Chance(10) ? std::string() : f.Text(30));
        track->SetChannel(static_cast<uint8_t>(f.Int(0, 15)));
        track->SetFirstMark(f.Chance(30));
        track->SetSecondMark(f.Chance(30));
        track->Resize(steps);
        for (int step = 0; step < steps; ++step)
            if (f.Chance(12)) {
                using Scene = std::remove_pointer_t<decltype(track->GetScene(0))>;
                track->SetScene(step, std::make_unique<Scene>(static_cast<uint8_t>(f.Chance(90) ? f.Int(0, 99) : f.Int(0, 255))));
            }
        return track;
    };
    for (int i = f.Int(0, 3); i > 0; --i) song->addArrangerTrack(sceneTrack(std::make_unique<TArrangerTrack>(song.get())));
    for (int i = f.Int(0, 3); i > 0; --i) song->addRhythmTrack(sceneTrack(std::make_unique<TRhythmTrack>(song.get())));
    return song;
}

TSongReadResult ReadBytes(const std::string& bytes, const TToneLookup* tones) {
    std::istringstream in(bytes);
    return ReadSongFile(in, tones);
}

// A whole file around some body lines (UTF-8, joined with CR LF).
std::string FileText(std::initializer_list<std::string> body) {
    std::string s = "Quintavard 001\r\nSongEditor\r\nBeginSong\r\n";
    for (const std::string& l : body) s += l + "\r\n";
    return s + "EndSong\r\n";
}

TEST(SongFile, RandomSongsComeBackEqualAndAreWrittenAgainByteForByte) {
    PhraseFactory f(20261213);
    FakeToneLookup tones;
    for (int round = 0; round < 40; ++round) {
        const std::unique_ptr<TSong> song = RandomSong(f);
        const std::string bytes = SongFileBytes(*song);
        TSongReadResult back = ReadBytes(bytes, &tones);
        ASSERT_TRUE(back.song) << round << ": " << back.error->text;
        EXPECT_EQ(back.skippedCount, 0) << round << ": " << back.firstSkippedLine;
        EXPECT_EQ(DumpSong(*back.song), DumpSong(*song)) << "round " << round;
        EXPECT_EQ(SongFileBytes(*back.song), bytes) << "round " << round;
        EXPECT_EQ(Song2Text(*back.song), Song2Text(*song)) << "round " << round;
        EXPECT_FALSE(back.song->IsModified());
        // The tone names come from the tone database.
        for (int slot = 0; slot < 1039; ++slot) {
            const TPhrase* p = slot == 99 || (slot > 99 && slot < 1000) ? nullptr : back.song->GetPhrase(slot);
            if (p == nullptr) continue;
            EXPECT_EQ(p->GetToneName(),
                      tones.FindToneName(p->GetBankMSB(), p->GetBankLSB(), p->GetProgramNumber()).value_or("未定義"));
        }
    }
}

TEST(SongFile, TheStartupSongAndANewSongComeBackEqual) {
    TSong startup;
    FillStartupContent(startup);
    const std::unique_ptr<TSong> fresh = NewSong();
    for (const TSong* song : {&startup, fresh.get()}) {
        TSongReadResult back = ReadBytes(SongFileBytes(*song), nullptr);
        ASSERT_TRUE(back.song);
        EXPECT_EQ(back.skippedCount, 0) << back.firstSkippedLine;
        EXPECT_EQ(DumpSong(*back.song), DumpSong(*song));
        EXPECT_EQ(SongFileBytes(*back.song), SongFileBytes(*song));
    }
}

// The example song is a whole song as the writer writes it: chords, a chord-tone melody on an
// arranger track, a bass phrase and drums.
TEST(SongFile, TheExampleSongLoadsWhole) {
    const std::string path = std::string(QV_SOURCE_DIR) + "/examples/Sunset.QVSong";
    const TSongReadResult r = ReadSongFile(path, nullptr);
    ASSERT_TRUE(r.song) << r.error->text;
    EXPECT_EQ(r.skippedCount, 0) << r.firstSkippedLine;
    EXPECT_EQ(SongFileBytes(*r.song), readBytes(path));
    const TSong& s = *r.song;
    int chords = 0;
    for (int step = 0; step < s.getStepCount(); ++step) chords += s.getChordProgress().getSceneAt(step) != nullptr;
    EXPECT_GE(chords, 8);
    ASSERT_GE(s.getArrangerTrackCount(), 2);
    const TArrangeScene* first = s.getArrangerTrack(0)->GetScene(0);
    ASSERT_NE(first, nullptr);
    const TPhrase* melody = s.GetPhrase(first->GetPhraseIndex());
    ASSERT_NE(melody, nullptr);
    EXPECT_EQ(melody->GetMode(), TPhrase::ModeChordTone);
    EXPECT_GT(melody->GetNoteTrack().size(), 8u);
    ASSERT_NE(s.getArrangerTrack(1)->GetScene(0), nullptr);
    EXPECT_NE(s.GetPhrase(s.getArrangerTrack(1)->GetScene(0)->GetPhraseIndex()), nullptr);
    ASSERT_GE(s.getRhythmTrackCount(), 1);
    ASSERT_NE(s.getRhythmTrack(0)->GetScene(0), nullptr);
    const TPhrase* drums = s.GetPhrase(TSong::kRhythmBase + s.getRhythmTrack(0)->GetScene(0)->GetPhraseIndex());
    ASSERT_NE(drums, nullptr);
    EXPECT_EQ(drums->GetType(), TPhrase::TypeRhythm);
    EXPECT_GT(drums->GetNoteTrack().size(), 8u);
}

TEST(SongFile, NewSongHasTheFourTracksAndNothingElse) {
    const std::unique_ptr<TSong> s = NewSong();
    EXPECT_EQ(s->getMeasureCount(), 8);
    EXPECT_EQ(s->getStepCount(), 64);
    EXPECT_EQ(s->getTotalEighths(), 64);
    EXPECT_FALSE(s->IsModified());
    ASSERT_EQ(s->getSequencerTrackCount(), 1);
    ASSERT_EQ(s->getArrangerTrackCount(), 2);
    ASSERT_EQ(s->getRhythmTrackCount(), 1);
    const TMidiTrack* tracks[] = {s->getSequencerTrack(0), s->getArrangerTrack(0), s->getArrangerTrack(1), s->getRhythmTrack(0)};
    const std::pair<const char*, int> expected[] = {{"メロディ", 0}, {"伴奏1", 1}, {"伴奏2", 2}, {"ドラム", 9}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(tracks[i]->GetName(), expected[i].first);
        EXPECT_EQ(tracks[i]->GetChannel(), expected[i].second);
    }
    EXPECT_EQ(s->getSequencerTrack(0)->GetPhrase()->GetType(), TPhrase::TypeSequence);
    EXPECT_EQ(s->getArrangerTrack(0)->GetStepCount(), 64);
    EXPECT_EQ(DumpSong(*s).find("Phrase "), std::string::npos);
    EXPECT_EQ(DumpSong(*s).find("Text "), std::string::npos);
}

TEST(SongFile, EditorCaptionNamesTheFileAndMarksChanges) {
    EXPECT_EQ(SongEditorCaption("", false), "クインタバード ソングエディタ");
    EXPECT_EQ(SongEditorCaption("", true), "クインタバード ソングエディタ *");
    EXPECT_EQ(SongEditorCaption("/home/u/曲/name.QVSong", false), "クインタバード ソングエディタ - name.QVSong");
    EXPECT_EQ(SongEditorCaption("name.QVSong", true), "クインタバード ソングエディタ - name.QVSong *");
}

// The file's lines in their order, with texts quoted and the phrase bodies as the phrase writer
// writes them; Shift-JIS and CR LF in the file.
TEST(SongFile, WritesEveryPartInItsPlace) {
    TSong s;
    s.clearMeasures();
    s.addMeasure(TMeasure(1));
    s.addMeasure(TMeasure(5));  // 6/8
    s.setLength(20);
    s.setText(3, "サビ \"A\", 1");
    s.setText(0, "intro");
    auto scale = std::make_unique<TScaleScene>(s.getScalePallet());
    scale->setID(3);
    scale->setRootID(9);
    scale->setShift(-2);
    s.setScaleSceneAt(8, std::move(scale));
    auto chord = std::make_unique<TChordScene>(s.getChordPallet());
    chord->setID(25);
    chord->setRootID(11);
    chord->setShift(4);
    s.setChordSceneAt(2, std::move(chord));
    s.SetPhrase(1000, std::make_unique<TPhrase>(&s, TPhrase::TypeRhythm));
    s.SetPhrase(98, std::make_unique<TPhrase>(&s, TPhrase::TypePhrase));
    s.GetPhrase(98)->SetName("ベース");
    auto seq = std::make_unique<TSequencerTrack>(&s);
    seq->SetChannel(15);
    seq->SetSecondMark(true);
    seq->GetPhrase()->GetNoteTrack().Add(TNote(300, 60, 12, 100, false));
    s.addSequencerTrack(std::move(seq));
    auto arr = std::make_unique<TArrangerTrack>(&s);
    arr->SetName("伴奏 \"1\"");
    arr->SetChannel(1);
    arr->SetFirstMark(true);
    TArrangerTrack* a = s.addArrangerTrack(std::move(arr));
    a->SetScene(19, std::make_unique<TArrangeScene>(99));
    a->SetScene(0, std::make_unique<TArrangeScene>(98));
    auto rhy = std::make_unique<TRhythmTrack>(&s);
    rhy->SetName("ドラム");
    rhy->SetChannel(9);
    s.addRhythmTrack(std::move(rhy))->SetScene(4, std::make_unique<TRhythmScene>(0));

    const std::string expected = "Quintavard 001\r\nSongEditor\r\nBeginSong\r\n"
                                 "Measure 4,4\r\nMeasure 6,8\r\nLength 20\r\n"
                                 "Text 0,\"intro\"\r\nText 3,\"サビ \"\"A\"\", 1\"\r\n"
                                 "Scale 8,3,9,-2\r\nChord 2,25,11,4\r\n"
                                 "Phrase 98\r\nBeginPhrase\r\n" + Phrase2Text(*s.GetPhrase(98)) + "EndPhrase\r\n"
                                 "Phrase 1000\r\nBeginPhrase\r\n" + Phrase2Text(*s.GetPhrase(1000)) + "EndPhrase\r\n"
                                 "SequencerTrack 15,0,1\r\nBeginPhrase\r\n" + Phrase2Text(*s.GetPhrase(2000)) + "EndPhrase\r\n"
                                 "ArrangerTrack \"伴奏 \"\"1\"\"\",1,1,0\r\nScene 0,98\r\nScene 19,99\r\n"
                                 "RhythmTrack \"ドラム\",9,0,0\r\nScene 4,0\r\n"
                                 "EndSong\r\n";
    EXPECT_EQ(Song2Text(s), expected);
    EXPECT_EQ(SongFileBytes(s), Utf8ToSjis(expected));
    EXPECT_NE(Song2Text(s).find("Note 300,60,12,100\r\n"), std::string::npos);
}

TEST(SongFile, LengthAndMeasuresAsTheFileGivesThem) {
    // Without a Length line the lists take the measures' total.
    TSongReadResult r = Text2Song(FileText({"Measure 3,4", "Measure 9,8", "Text 14,\"last\"", "Text 15,\"outside\""}), nullptr);
    ASSERT_TRUE(r.song);
    EXPECT_EQ(r.song->getMeasureCount(), 2);
    EXPECT_EQ(r.song->getStepCount(), 15);
    EXPECT_EQ(r.song->getText(14), "last");
    EXPECT_EQ(r.skippedCount, 1);
    EXPECT_EQ(r.firstSkippedLine, "Text 15,\"outside\"");

    // A Length that differs from the measures' total is kept; no Measure line keeps eight of 4/4.
    r = Text2Song(FileText({"Length 100", "Scale 99,1,0,0"}), nullptr);
    ASSERT_TRUE(r.song);
    EXPECT_EQ(r.song->getMeasureCount(), 8);
    EXPECT_EQ(r.song->getStepCount(), 100);
    EXPECT_NE(r.song->getScaleSceneAt(99), nullptr);

    // A sequence phrase's notes must start inside the file's measures (one 3/4 measure: 144 ticks).
    r = Text2Song(FileText({"Measure 3,4", "Length 64", "SequencerTrack 0,0,0", "BeginPhrase", "Type 3",
                            "RollHeight 128", "Note 143,60,12,96", "Note 144,60,12,96", "EndPhrase"}),
                  nullptr);
    ASSERT_TRUE(r.song);
    ASSERT_EQ(r.song->getSequencerTrackCount(), 1);
    EXPECT_EQ(r.song->GetPhrase(2000)->GetNoteTrack().size(), 1u);
    EXPECT_EQ(r.skippedCount, 1);
    EXPECT_EQ(r.firstSkippedLine, "Note 144,60,12,96");
    EXPECT_EQ(r.firstSkippedLineNumber, 11);
}

// Each bad line is skipped and counted; what is around it loads.
TEST(SongFile, BadLinesAreSkippedAndCounted) {
    struct Case {
        std::vector<std::string> lines;
        int skipped;
        const char* first;
        int firstNumber = 6;
    };
    const Case cases[] = {
        {{"Measure 4,3"}, 1, "Measure 4,3"},
        {{"Measure 4"}, 1, "Measure 4"},
        {{"Length -1"}, 1, "Length -1"},
        {{"Length 179983"}, 1, "Length 179983"},
        {{"Scale 0,12,0,0", "Scale 1,0,12,0", "Scale 2,0,0,5", "Scale 64,0,0,0"}, 4, "Scale 0,12,0,0"},
        {{"Chord 0,26,0,0", "Chord 1,0,-1,0", "Chord 2,0,0,-5", "Chord x,0,0,0"}, 4, "Chord 0,26,0,0"},
        {{"Scene 0,1", "ArrangerTrack \"a\",0,0,0", "Scene 3,256", "Scene -1,0"}, 3, "Scene 0,1"},
        {{"RhythmTrack \"r\",16,0,0", "Scene 3,1"}, 2, "RhythmTrack \"r\",16,0,0"},
        {{"Future 1,2,3", "Text 1"}, 2, "Future 1,2,3"},
        {{"Phrase 99", "BeginPhrase", "Name \"x\"", "EndPhrase"}, 1, "Phrase 99"},
        {{"Phrase 2", "Name \"no body\""}, 2, "Phrase 2"},
        {{"Phrase 3", "BeginPhrase", "Note 0,0,0,96", "Volume 200", "EndPhrase"}, 2, "Note 0,0,0,96", 8},
        {{"SequencerTrack 0,0", "EndPhrase"}, 2, "SequencerTrack 0,0"},
        {{"Phrase 1000", "BeginPhrase", "Type 1", "Bad", "EndPhrase"}, 1, "Phrase 1000"},
        {{"SequencerTrack 0,0,0", "BeginPhrase", "Type 1", "EndPhrase"}, 1, "SequencerTrack 0,0,0"},
    };
    for (const Case& c : cases) {
        std::string text = "Quintavard 001\r\nSongEditor\r\nBeginSong\r\nMeasure 4,4\r\nLength 64\r\n";
        for (const std::string& l : c.lines) text += l + "\r\n";
        text += "Text 5,\"kept\"\r\nEndSong\r\n";
        const TSongReadResult r = Text2Song(text, nullptr);
        ASSERT_TRUE(r.song) << c.first;
        EXPECT_EQ(r.skippedCount, c.skipped) << c.first;
        EXPECT_EQ(r.firstSkippedLine, c.first);
        EXPECT_EQ(r.firstSkippedLineNumber, c.firstNumber) << c.first;
        EXPECT_EQ(r.song->getText(5), "kept") << c.first;
    }
}

// Past the bounds, measures and scene tracks are bad lines.
TEST(SongFile, MeasuresAndTracksPastTheBoundsAreSkipped) {
    std::string text = "Quintavard 001\r\nSongEditor\r\nBeginSong\r\n";
    for (int i = 0; i <= SongMaxMeasures; ++i) text += "Measure 9,8\r\n";
    text += "Length " + std::to_string(SongMaxSteps) + "\r\n";
    const long long fit = SongMaxSceneEntries / SongMaxSteps;
    for (int i = 0; i <= fit; ++i) text += i % 2 ? "RhythmTrack \"r\",9,0,0\r\n" : "ArrangerTrack \"a\",1,0,0\r\n";
    const TSongReadResult r = Text2Song(text + "EndSong\r\n", nullptr);
    ASSERT_TRUE(r.song);
    EXPECT_EQ(r.song->getMeasureCount(), SongMaxMeasures);
    EXPECT_EQ(r.song->getStepCount(), SongMaxSteps);
    EXPECT_EQ(r.song->getArrangerTrackCount() + r.song->getRhythmTrackCount(), fit);
    EXPECT_EQ(r.skippedCount, 2);
    EXPECT_EQ(r.firstSkippedLine, "Measure 9,8");
    EXPECT_EQ(r.firstSkippedLineNumber, 4 + SongMaxMeasures);
}

// A Length after the tracks would give each of them the new length: past the bound it is a bad
// line, as a track past the bound is after the Length.
TEST(SongFile, ALengthAfterTheTracksKeepsTheSceneBound) {
    const std::string fixture = std::string(QV_SOURCE_DIR) + "/tests/fixtures/length_after_tracks.QVSong";
    const TSongReadResult r = ReadSongFile(fixture, nullptr);
    ASSERT_TRUE(r.song) << r.error->text;
    EXPECT_EQ(r.song->getArrangerTrackCount(), 2000);
    EXPECT_EQ(r.song->getStepCount(), 64);
    EXPECT_EQ(r.song->getArrangerTrack(1999)->GetStepCount(), 64);
    EXPECT_EQ(r.skippedCount, 1);
    EXPECT_EQ(r.firstSkippedLine, "Length 179982");

    // Up to the bound a late Length resizes every track.
    const long long tracks = 4;
    const int steps = static_cast<int>(SongMaxSceneEntries / tracks);
    std::string text = "Quintavard 001\r\nSongEditor\r\nBeginSong\r\n";
    for (int i = 0; i < tracks; ++i) text += "RhythmTrack \"r\",9,0,0\r\n";
    for (const int length : {std::min(steps, SongMaxSteps), SongMaxSteps + 1}) text += "Length " + std::to_string(length) + "\r\n";
    const TSongReadResult late = Text2Song(text + "EndSong\r\n", nullptr);
    ASSERT_TRUE(late.song);
    EXPECT_EQ(late.song->getStepCount(), std::min(steps, SongMaxSteps));
    EXPECT_EQ(late.song->getRhythmTrack(3)->GetStepCount(), std::min(steps, SongMaxSteps));
    EXPECT_EQ(late.skippedCount, 1);
}

// A property line after a note decides whether the note fits, as it does when the file is written
// again (properties first): the note that does not fit is a skipped line, and a second reading of
// what the first one writes gives the same song.
TEST(SongFile, NotesAreCheckedAgainstTheLastPropertiesOfTheirBlock) {
    const std::string fixture = std::string(QV_SOURCE_DIR) + "/tests/fixtures/rollheight_after_note.QVSong";
    const TSongReadResult first = ReadSongFile(fixture, nullptr);
    ASSERT_TRUE(first.song);
    ASSERT_EQ(first.song->getSequencerTrackCount(), 1);
    const TPhrase& phrase = *first.song->getSequencerTrack(0)->GetPhrase();
    EXPECT_EQ(phrase.GetRollHeight(), 16);
    EXPECT_EQ(phrase.GetNoteTrack().Count(), 0);
    EXPECT_EQ(first.skippedCount, 1);
    EXPECT_EQ(first.firstSkippedLine, "Note 0,64,48,100");
    EXPECT_EQ(first.firstSkippedLineNumber, 9);

    const TSongReadResult second = Text2Song(Song2Text(*first.song), nullptr);
    ASSERT_TRUE(second.song);
    EXPECT_EQ(second.skippedCount, 0);
    EXPECT_EQ(Song2Text(*second.song), Song2Text(*first.song));

    // Lines in any order: what the last of them allows is kept, in the block's own line numbers.
    const TSongReadResult mixed = Text2Song(FileText({"Measure 4,4", "Phrase 0", "BeginPhrase", "Note 0,20,12,90",
                                                      "RollHeight 24", "CC 0,0,400,64,1,64,1", "Note 384,10,12,90",
                                                      "CC 0,0,0,64,1,64,1", "MeasureCnt 2", "EndPhrase"}),
                                            nullptr);
    ASSERT_TRUE(mixed.song);
    const TPhrase& library = *mixed.song->GetPhrase(0);
    ASSERT_EQ(library.GetNoteTrack().Count(), 1);
    EXPECT_EQ(library.GetNoteTrack()[0].row, 20);
    ASSERT_EQ(library.GetCCTrack(0).Count(), 1);
    EXPECT_EQ(library.GetCCTrack(0)[0].position, 0);
    EXPECT_EQ(mixed.skippedCount, 2);
    EXPECT_EQ(mixed.firstSkippedLine, "CC 0,0,400,64,1,64,1");
    EXPECT_EQ(mixed.firstSkippedLineNumber, 9);
}

TEST(SongFile, AFileWithTwoBadLinesLoadsTheRestAndSaysSo) {
    ToneFolder dir;
    std::string bytes = Utf8ToSjis(FileText({"Measure 3,4", "Measure 7,4", "Text 1,\"イントロ\"", "Scale 2,99,0,0",
                                             "ArrangerTrack \"伴奏\",1,0,0", "Scene 0,5"}));
    const std::string path = dir.WriteBytes("two.QVSong", bytes);
    const TSongReadResult r = ReadSongFile(path, nullptr);
    ASSERT_TRUE(r.song);
    EXPECT_EQ(r.song->getMeasureCount(), 1);
    EXPECT_EQ(r.song->getText(1), "イントロ");
    ASSERT_EQ(r.song->getArrangerTrackCount(), 1);
    EXPECT_EQ(r.song->getArrangerTrack(0)->GetScene(0)->GetPhraseIndex(), 5);
    EXPECT_EQ(r.SkippedNotice(), (TSongFileNotice{"2行を読み飛ばしました。最初の行（5行目）：\r\nMeasure 7,4", "クインタバード"}));

    const TSongReadResult clean = Text2Song(FileText({}), nullptr);
    ASSERT_TRUE(clean.song);
    EXPECT_EQ(clean.SkippedNotice(), std::nullopt);
}

TEST(SongFile, FilesThatCannotBeReadGiveAMessageAndNoSong) {
    ToneFolder dir;
    const std::string whole = FileText({"Measure 4,4", "Text 0,\"x\""});
    const std::string tooLong = "Text 0,\"" + std::string(250, 'a') + "\"";
    struct Case {
        const char* name;
        std::string bytes;
        std::string message;
    };
    const Case cases[] = {
        {"empty", "", "ファイル形式が異なります"},
        {"other word", "Quintavart 001\r\nSongEditor\r\nBeginSong\r\nEndSong\r\n", "ファイル形式が異なります"},
        {"version not a number", "Quintavard 0x1\r\nSongEditor\r\nBeginSong\r\nEndSong\r\n", "ファイル形式が異なります"},
        {"a phrase file", "Quintavard 001\r\nPhraseEditor\r\nBeginPhrase\r\nEndPhrase\r\n", "ファイル形式が異なります"},
        {"no BeginSong", "Quintavard 001\r\nSongEditor\r\n", "ファイル形式が異なります"},
        {"cut before EndSong", whole.substr(0, whole.size() - 9), "ソングファイルが途中で終わっています（EndSongがありません）。"},
        {"cut inside a phrase", FileText({"Phrase 0", "BeginPhrase", "Name \"x\""}), "ソングファイルが途中で終わっています（EndSongがありません）。"},
        {"line over 255 bytes", FileText({"Measure 4,4", tooLong}), "5行目が255バイトを超えています。ソングを読み込めませんでした。"},
    };
    for (const Case& c : cases) {
        const TSongReadResult r = ReadSongFile(dir.WriteBytes("bad.QVSong", c.bytes), nullptr);
        EXPECT_EQ(r.song, nullptr) << c.name;
        ASSERT_TRUE(r.error) << c.name;
        EXPECT_EQ(r.error->text, c.message) << c.name;
        EXPECT_EQ(r.error->caption, "エラー") << c.name;
    }
    // 255 bytes is still a line.
    const std::string longest = "Text 0,\"" + std::string(246, 'a') + "\"";
    ASSERT_EQ(longest.size(), 255u);
    EXPECT_TRUE(ReadSongFile(dir.WriteBytes("ok.QVSong", FileText({longest})), nullptr).song);

    EXPECT_EQ(ReadSongFile(dir.File("missing.QVSong"), nullptr).error->text, "指定したファイルはありません");
    std::filesystem::create_directory(dir.File("folder.QVSong"));
    EXPECT_EQ(ReadSongFile(dir.File("folder.QVSong"), nullptr).error->text, "[" + dir.File("folder.QVSong") + "]が読めませんでした。");
}

struct CountingObserver : TObserverForm {
    int updates = 0;
    void UpdateView() override { ++updates; }
};

// Opening into the song the windows show: the same object with its observers, rebuilt only when
// the whole file reads; a file that does not read leaves the song and its modified flag alone.
TEST(SongFile, LoadingIntoTheOpenSongReplacesItOnlyWhenTheFileReadsWhole) {
    ToneFolder dir;
    TSong song;
    FillStartupContent(song);
    CountingObserver observer;
    song.Attach(&observer);
    song.SetModified(true);
    const std::string before = Song2Text(song);

    const std::string whole = FileText({"Measure 3,4"});
    const std::string cut = dir.WriteBytes("cut.QVSong", whole.substr(0, whole.find("EndSong")));
    for (const std::string& path : {cut, dir.File("missing.QVSong")}) {
        const TSongReadResult r = LoadSongFile(path, song, nullptr);
        EXPECT_TRUE(r.error) << path;
        EXPECT_EQ(Song2Text(song), before) << path;
        EXPECT_TRUE(song.IsModified()) << path;
    }

    const std::string example = std::string(QV_SOURCE_DIR) + "/examples/Sunset.QVSong";
    const TSongReadResult loaded = LoadSongFile(example, song, nullptr);
    EXPECT_FALSE(loaded.error);
    EXPECT_EQ(loaded.song, nullptr);
    EXPECT_EQ(SongFileBytes(song), readBytes(example));
    EXPECT_FALSE(song.IsModified());
    for (int i = 0; i < song.getSequencerTrackCount(); ++i) EXPECT_EQ(song.getSequencerTrack(i)->GetSong(), &song);
    // The windows are told once for the whole file, not once for each track built from it.
    EXPECT_EQ(observer.updates, 1);
    const int updates = observer.updates;
    song.Notify();
    EXPECT_EQ(observer.updates, updates + 1);

    const std::string bad = dir.WriteBytes("bad.QVSong", Utf8ToSjis(FileText({"Measure 4,4", "Bogus 1"})));
    const TSongReadResult skipped = LoadSongFile(bad, song, nullptr);
    EXPECT_FALSE(skipped.error);
    EXPECT_EQ(skipped.skippedCount, 1);
    EXPECT_EQ(skipped.firstSkippedLine, "Bogus 1");
    EXPECT_EQ(song.getMeasureCount(), 1);
    EXPECT_EQ(song.getArrangerTrackCount(), 0);

    song.Clear();
    EXPECT_EQ(Song2Text(song), Song2Text(TSong()));
    song.Detach(&observer);
}

// A stop flag set while a large file is being read ends the reading within a few lines: the
// stream is read no further than its buffer past the point where the flag was set, the answer
// is the stop, and a song being loaded keeps its content. Without the scope the flag is not seen.
TEST(SongFile, AStopEndsTheReadingBetweenTwoLines) {
    // Hands out the bytes 4 KB at a time and sets the flag once the reader has taken `at` of them.
    struct StoppingBuffer : std::streambuf {
        const std::string& bytes;
        std::atomic<bool>& stop;
        size_t at;
        size_t taken = 0;
        char chunk[4096];
        StoppingBuffer(const std::string& bytes, std::atomic<bool>& stop, size_t at) : bytes(bytes), stop(stop), at(at) {}
        int_type underflow() override {
            if (taken >= at) stop = true;
            if (taken >= bytes.size()) return traits_type::eof();
            const size_t n = std::min(sizeof chunk, bytes.size() - taken);
            bytes.copy(chunk, n, taken);
            taken += n;
            setg(chunk, chunk, chunk + n);
            return traits_type::to_int_type(chunk[0]);
        }
    };
    TSong big;
    for (int slot = 0; slot < 99; ++slot) {
        auto p = std::make_unique<TPhrase>(&big, TPhrase::TypePhrase);
        for (int i = 0; i < 400; ++i) p->GetNoteTrack().Add(TNote(i, 3, 1, 96, false));
        big.SetPhrase(slot, std::move(p));
    }
    const std::string bytes = SongFileBytes(big);
    ASSERT_GT(bytes.size(), 700000u);

    std::atomic<bool> stop{false};
    {
        const TSongReadStop reading(stop);
        StoppingBuffer buffer(bytes, stop, 200000);
        std::istream in(&buffer);
        const TSongReadResult r = ReadSongFile(in, nullptr);
        EXPECT_EQ(r.song, nullptr);
        ASSERT_TRUE(r.error);
        EXPECT_EQ(r.error->text, "ソングの読み込みを中止しました。");
        EXPECT_LT(buffer.taken, 200000u + 3 * 4096) << "read on after the stop";

        TSong open;
        FillStartupContent(open);
        const std::string before = Song2Text(open);
        const TSongReadResult loaded = LoadSongBytes(bytes, open, nullptr);
        ASSERT_TRUE(loaded.error);
        EXPECT_EQ(Song2Text(open), before);
        EXPECT_TRUE(Text2Song(Song2Text(big), nullptr).error);
    }
    const TSongReadResult after = LoadSongBytes(bytes, big, nullptr);  // the flag is still set
    EXPECT_FALSE(after.error);
}

TEST(SongFile, SavingOntoAFullDiskOrAReadOnlyFolderKeepsTheOldFile) {
    SmallDisk disk(64 * 1024);
    if (!disk.Mounted()) GTEST_SKIP() << "cannot mount a small file system here (needs root)";
    const std::string path = disk.File("old.QVSong");
    const std::unique_ptr<TSong> small = NewSong();
    ASSERT_EQ(WriteSongFile(path, *small), std::nullopt);
    const std::string old = readBytes(path);
    ASSERT_EQ(old, SongFileBytes(*small));

    PhraseFactory f(7);
    std::unique_ptr<TSong> big = NewSong();
    for (int slot = 0; slot < 99; ++slot) {
        auto p = std::make_unique<TPhrase>(big.get(), TPhrase::TypePhrase);
        f.FillAs(*p, TPhrase::TypePhrase, [] { return 0; });
        big->SetPhrase(slot, std::move(p));
    }
    ASSERT_GT(SongFileBytes(*big).size(), 64u * 1024);
    // The message says why, on a line of its own.
    const std::string failed = "[" + path + "]に書き込めませんでした。\r\n";
    EXPECT_EQ(WriteSongFile(path, *big), (TSongFileNotice{failed + std::string("ディスクの空きがありません"), "エラー"}));
    EXPECT_EQ(readBytes(path), old);

    ASSERT_TRUE(disk.MakeReadOnly());
    EXPECT_EQ(WriteSongFile(path, *small), (TSongFileNotice{failed + std::string("読み取り専用の場所です"), "エラー"}));
    EXPECT_EQ(readBytes(path), old);
    EXPECT_TRUE(ReadSongFile(path, nullptr).song);
}

TEST(SongFile, SavingThroughALinkToADeviceFailsAndLeavesBothAlone) {
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    ToneFolder dir;
    const std::string link = dir.File("full.QVSong");
    std::filesystem::create_symlink("/dev/full", link);
    EXPECT_EQ(WriteSongFile(link, *NewSong()),
              (TSongFileNotice{"[" + link + "]に書き込めませんでした。\r\n通常のファイルではありません", "エラー"}));
    if (::geteuid() != 0) {
        const std::string locked = dir.File("locked");
        std::filesystem::create_directory(locked);
        ::chmod(locked.c_str(), 0500);
        EXPECT_EQ(WriteSongFile(locked + "/a.QVSong", *NewSong())->text,
                  "[" + locked + "/a.QVSong]に書き込めませんでした。\r\n" + std::string("書き込む権限がありません"));
    }
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_TRUE(std::filesystem::is_character_file("/dev/full"));
}

// Control characters in names and texts (an escape sequence, a bell) become blanks as they are
// read, so that no name read from a file moves a terminal's cursor or rings it.
TEST(SongFile, ControlCharactersInNamesAndTextsAreReadAsBlanks) {
    const TSongReadResult r = Text2Song(
        FileText({"Text 1,\"t\x1b[2Jx\"", "Phrase 0", "BeginPhrase", "Type 1", "Name \"p\x07q\"", "EndPhrase",
                  "SequencerTrack 0,0,0", "BeginPhrase", "Type 3", "Name \"s\x1b]0;t\x07\"", "EndPhrase",
                  "ArrangerTrack \"a\x1b" "c\",1,0,0", "RhythmTrack \"r\x08\x7f\",9,0,0"}),
        nullptr);
    ASSERT_TRUE(r.song);
    EXPECT_EQ(r.skippedCount, 0);
    EXPECT_EQ(*r.song->getText(1), "t [2Jx");
    EXPECT_EQ(r.song->GetPhrase(0)->GetName(), "p q");
    EXPECT_EQ(r.song->getSequencerTrack(0)->GetName(), "s ]0;t ");
    EXPECT_EQ(r.song->getArrangerTrack(0)->GetName(), "a c");
    EXPECT_EQ(r.song->getRhythmTrack(0)->GetName(), "r  ");
    const std::string written = Song2Text(*r.song);
    for (char c : written) EXPECT_FALSE((static_cast<unsigned char>(c) < 0x20 && c != '\r' && c != '\n') || c == 0x7F);
}

// A song whose file the reader would refuse is not written: the save says why and leaves the old
// file. The size is the file's own (Shift-JIS, lines shortened), counted without writing it.
TEST(SongFile, ASongWhoseFileWouldNotOpenAgainIsNotSaved) {
    std::unique_ptr<TSong> song = NewSong();
    for (int step = 0; step < 64; step += 2) song->setText(step, "ドラムが入る場所の" + std::string(300, 'x'));
    const long long bytes = static_cast<long long>(SongFileBytes(*song).size());
    ASSERT_LT(bytes, static_cast<long long>(Song2Text(*song).size()));  // kana take fewer bytes, long lines are cut
    EXPECT_EQ(SongFileTooLarge(*song, bytes), std::nullopt);
    const std::optional<std::string> over = SongFileTooLarge(*song, bytes - 1);
    ASSERT_TRUE(over);
    EXPECT_NE(over->find("開ける大きさ"), std::string::npos) << *over;
    EXPECT_EQ(SongFileTooLarge(*song), std::nullopt);

    // Scene lists past the reader's bound: the file would lose tracks when read.
    ToneFolder dir;
    const std::string path = dir.File("big.QVSong");
    ASSERT_EQ(WriteSongFile(path, *song), std::nullopt);
    const std::string old = readBytes(path);
    song->setLength(SongMaxSteps);
    while ((song->getArrangerTrackCount() + song->getRhythmTrackCount()) * static_cast<long long>(SongMaxSteps) <= SongMaxSceneEntries)
        song->addArrangerTrack(std::make_unique<TArrangerTrack>(song.get()));
    const std::optional<std::string> why = SongFileTooLarge(*song);
    ASSERT_TRUE(why);
    EXPECT_EQ(WriteSongFile(path, *song), (TSongFileNotice{"[" + path + "]に書き込めませんでした。\r\n" + *why, "エラー"}));
    EXPECT_EQ(readBytes(path), old);
}

}  // namespace
