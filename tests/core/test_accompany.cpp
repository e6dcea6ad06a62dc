// Styles and accompaniment generation: the style file, the library, the command's placement and
// its undo, and the harmony of what every library style plays over many progressions.
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>

#include <gtest/gtest.h>

#include "SongBuilder.h"
#include "model/Tphrasetext.h"
#include "model/Tqverr.h"
#include "song/Tcmdaccompany.h"
#include "song/Tsongfile.h"
#include "song/Tstyle.h"

namespace {

const std::string kLibrary = std::string(QV_SOURCE_DIR) + "/Styles/";

std::unique_ptr<TStyle> libraryStyle(const std::string& file) {
    TStyleReadResult r = ReadStyleFile(kLibrary + file + ".QVStyle", nullptr);
    EXPECT_TRUE(r.style) << file << ": " << r.error;
    EXPECT_EQ(r.skippedCount, 0) << file << " line " << r.firstSkippedLineNumber;
    return std::move(r.style);
}

std::vector<std::string> libraryFiles() {
    std::vector<std::string> files;
    for (const auto& e : std::filesystem::directory_iterator(kLibrary))
        if (e.path().extension() == ".QVStyle") files.push_back(e.path().stem().string());
    std::sort(files.begin(), files.end());
    return files;
}

// A small style made in code: drums and bass, bass with a half-measure variant and an approach.
std::unique_ptr<TStyle> smallStyle() {
    auto s = std::make_unique<TStyle>();
    s->name = "テスト";
    s->parts.push_back({TStyleRole::Drums, 9, 0, 0, 0, 100, 0, -1, -1});
    s->parts.push_back({TStyleRole::Bass, 1, 33, 0, 0, 100, 0, -1, -1});
    const std::array<TStyleSection, 6> all = {TStyleSection::Intro, TStyleSection::MainA, TStyleSection::MainB,
                                              TStyleSection::FillA, TStyleSection::FillB, TStyleSection::Ending};
    for (TStyleSection sec : all) {
        for (TStyleRole role : {TStyleRole::Drums, TStyleRole::Bass}) {
            TPhrase& p = s->AddPhrase(role, sec);
            p.SetName(std::string(StyleRoleKey(role)) + StyleSectionKey(sec));
            p.SetMeasureCnt(1, false);
            p.SetLoop(sec != TStyleSection::Ending);
            p.SetOctave(2);
            if (role == TStyleRole::Drums) p.GetRhythmTones().setTone(0, {36, "Bass Drum 1"});
            SongBuilder::note(p, 0, 0, 40, 10 + static_cast<int>(sec));
            SongBuilder::note(p, 96, role == TStyleRole::Drums ? 0 : 2, 40);
        }
    }
    TPhrase& half = s->AddPhrase(TStyleRole::Bass, TStyleSection::MainA, true);
    half.SetName("BassHalf");
    half.SetMeasureCnt(1, false);
    half.SetLoop(true);
    SongBuilder::note(half, 0, 0, 90);
    SongBuilder::note(half, 96, 0, 90);
    TPhrase& approach = s->AddPhrase(TStyleRole::Bass, TStyleSection::MainA, false, true);
    approach.SetName("BassApproach");
    approach.SetMode(TPhrase::ModeScaleTone);
    approach.SetMeasureCnt(1, false);
    SongBuilder::note(approach, 0, 4, 46);
    return s;
}

// The phrase name a track's scene places at a step ("" for none, "-" for the end marker).
std::string sceneName(const TSong& song, TTrackKind kind, int track, int step) {
    int index = -1;
    if (kind == TTrackKind::Rhythm) {
        if (const TRhythmScene* s = song.getRhythmTrack(track)->GetScene(step)) index = TSong::kRhythmBase + s->GetPhraseIndex();
    } else if (const TArrangeScene* s = song.getArrangerTrack(track)->GetScene(step)) {
        index = s->GetPhraseIndex();
    }
    if (index < 0) return "";
    if (index == TSong::kLibraryEnd || index >= TSong::kRhythmEnd) return "-";
    return song.GetPhrase(index)->GetName();
}

int trackNamed(const TSong& song, TTrackKind kind, const std::string& name) {
    for (int i = 0; i < song.getTrackCount(kind); ++i)
        if (song.getTrack(kind, i)->GetName() == name) return i;
    return -1;
}

}  // namespace

TEST(StyleFile, LibraryStylesAreCompleteAndRoundTrip) {
    const std::vector<std::string> files = libraryFiles();
    ASSERT_GE(files.size(), 16u);
    std::set<std::string> names;
    for (const std::string& f : files) {
        auto style = libraryStyle(f);
        ASSERT_TRUE(style);
        names.insert(style->name);
        // Every role has every section kind; drums are rhythm phrases, the rest chord tones
        // except the marked approach phrases in scale tones.
        for (const TStylePart& part : style->parts) {
            for (int k = 0; k < kStyleSectionCount; ++k)
                EXPECT_TRUE(style->Find(part.role, static_cast<TStyleSection>(k)))
                    << f << " " << StyleRoleKey(part.role) << " " << StyleSectionKey(static_cast<TStyleSection>(k));
        }
        ASSERT_TRUE(style->Part(TStyleRole::Drums)) << f;
        ASSERT_TRUE(style->Part(TStyleRole::Bass)) << f;
        for (const TStylePhrase& p : style->phrases) {
            EXPECT_FALSE(p.phrase->GetNoteTrack().empty()) << f << " " << p.phrase->GetName();
            if (p.role == TStyleRole::Drums) EXPECT_EQ(p.phrase->GetType(), TPhrase::TypeRhythm);
            else EXPECT_EQ(p.phrase->GetMode(), p.approach ? TPhrase::ModeScaleTone : TPhrase::ModeChordTone);
        }
        // What is written reads back to the same text, and the bytes are Shift-JIS with CR LF.
        const std::string text = Style2Text(*style);
        TStyleReadResult again = Text2Style(text, nullptr);
        ASSERT_TRUE(again.style) << again.error;
        EXPECT_EQ(Style2Text(*again.style), text);
        const std::string bytes = StyleFileBytes(*style);
        EXPECT_EQ(bytes.find('\n'), bytes.find("\r\n") + 1);
    }
    EXPECT_EQ(names.size(), files.size()) << "every style has a name of its own";
}

TEST(StyleFile, BadFilesAndLines) {
    const std::string head = "Quintavard 001\r\nStyleEditor\r\nBeginStyle\r\n";
    const std::string mainA = "Phrase Bass,A\r\nBeginPhrase\r\nMeasureCnt 1\r\nNote 0,0,48,100\r\nEndPhrase\r\n";
    struct Case {
        std::string text;
        bool reads;
        int skipped;
        std::string error;
    };
    const std::vector<Case> cases = {
        {head + mainA + "EndStyle\r\n", true, 0, ""},
        {"Quintavard 001\r\nSongEditor\r\nBeginStyle\r\n" + mainA + "EndStyle\r\n", false, 0, "ファイル形式が異なります"},
        {head + mainA, false, 0, "スタイルファイルが途中で終わっています（EndStyleがありません）。"},
        {head + "EndStyle\r\n", false, 0, "スタイルにメインAのフレーズがありません。"},
        // A part with a channel of 16, an unknown role, a second part for a role, an unknown key.
        {head + "Part Bass,16,33,0,0,100,0,40,0\r\nPart Horn,1,33,0,0,100,0,40,0\r\nPart Bass,1,33,0,0,100,0,40,0\r\n"
                "Part Bass,2,33,0,0,100,0,40,0\r\nColour 3\r\n" + mainA + "EndStyle\r\n",
         true, 4, ""},
        // An approach phrase in chord tones, a drum phrase that is not a rhythm phrase, an approach
        // for the drums and a second main A for the bass: skipped whole.
        {head + mainA + "Phrase Bass,A,Approach\r\nBeginPhrase\r\nMode 2\r\nEndPhrase\r\n" +
             "Phrase Drums,A\r\nBeginPhrase\r\nType 1\r\nEndPhrase\r\n" +
             "Phrase Drums,A,Approach\r\nBeginPhrase\r\nType 2\r\nEndPhrase\r\n" + mainA + "EndStyle\r\n",
         true, 4, ""},
        // A Phrase line without its body: the header is the bad line and the next line is read.
        {head + "Phrase Bass,B\r\n" + mainA + "EndStyle\r\n", true, 1, ""},
    };
    for (const Case& c : cases) {
        TStyleReadResult r = Text2Style(c.text, nullptr);
        EXPECT_EQ(static_cast<bool>(r.style), c.reads) << c.text;
        EXPECT_EQ(r.skippedCount, c.skipped) << c.text;
        EXPECT_EQ(r.error, c.error) << c.text;
    }
    TStyleReadResult r = Text2Style(cases[4].text, nullptr);
    ASSERT_TRUE(r.style);
    ASSERT_EQ(r.style->parts.size(), 1u);
    EXPECT_EQ(r.style->parts[0].channel, 1);
    EXPECT_EQ(r.firstSkippedLineNumber, 4);
}

TEST(StyleFile, FindsByFileNameOrStyleName) {
    EXPECT_TRUE(FindStyle("bossanova", {kLibrary}, nullptr).style);
    EXPECT_TRUE(FindStyle("ボサノバ", {kLibrary}, nullptr).style);
    const TStyleReadResult none = FindStyle("Polka", {kLibrary}, nullptr);
    EXPECT_FALSE(none.style);
    EXPECT_EQ(none.error, "スタイル[Polka]が見つかりません。");
    EXPECT_GE(ListStyles(kLibrary, nullptr).size(), 16u);

    // A style of the user's by the same file name as one of the library: the first folder wins.
    const std::string mine = testing::TempDir() + "mystyles_" + std::to_string(::getpid()) + "/";
    std::filesystem::create_directories(mine);
    auto own = smallStyle();
    own->name = "わたしのボサノバ";
    ASSERT_FALSE(WriteStyleFile(mine + "BossaNova.QVStyle", *own));
    EXPECT_EQ(FindStyle("BossaNova", {mine, kLibrary}, nullptr).style->name, "わたしのボサノバ");
    EXPECT_EQ(FindStyle("BossaNova", {kLibrary, mine}, nullptr).style->name, "ボサノバ");
    EXPECT_EQ(FindStyle("わたしのボサノバ", {kLibrary, mine}, nullptr).style->name, "わたしのボサノバ");
    std::filesystem::remove_all(mine);
}

TEST(SectionMarks, Parse) {
    std::string why;
    const auto marks = ParseSectionMarks("1:intro 3:A, 11:b 19:Ending", &why);
    ASSERT_TRUE(marks) << why;
    const std::vector<TAccompanyMark> want = {{0, TStyleSection::Intro}, {2, TStyleSection::MainA}, {10, TStyleSection::MainB},
                                              {18, TStyleSection::Ending}};
    EXPECT_EQ(*marks, want);
    for (const char* bad : {"0:A", "3A", "2:C", "x:A", "2:A 2:B"}) EXPECT_FALSE(ParseSectionMarks(bad, &why)) << bad;

    SongBuilder b;
    b.song.setText(b.song.getMeasureStartEighth(2), "B");
    b.song.setText(b.song.getMeasureStartEighth(4) + 1, "A");  // not at a measure's start
    b.song.setText(b.song.getMeasureStartEighth(5), "イントロ");
    b.song.setText(b.song.getMeasureStartEighth(6), "verse");
    b.song.setText(b.song.getMeasureStartEighth(0), "Aメロ");
    b.song.setText(b.song.getMeasureStartEighth(1), "サビ ");
    b.song.setText(b.song.getMeasureStartEighth(3), "アウトロ");
    const std::vector<TAccompanyMark> fromTexts = {{0, TStyleSection::MainA}, {1, TStyleSection::MainB}, {2, TStyleSection::MainB},
                                                   {3, TStyleSection::Ending}, {5, TStyleSection::Intro}};
    EXPECT_EQ(SectionMarksFromTexts(b.song, 0, 8), fromTexts);
}

TEST(Accompany, PlansIntroSectionsAndEnding) {
    auto style = smallStyle();  // one-measure intro and ending
    using S = TStyleSection;
    const S I = S::Intro, A = S::MainA, B = S::MainB, E = S::Ending;
    struct Case {
        int first, end;
        std::vector<TAccompanyMark> marks;
        std::vector<S> want;
    };
    const std::vector<Case> cases = {
        {0, 5, {}, {I, A, A, A, E}},
        {0, 2, {}, {A, A}},  // no room for both
        {0, 6, {{2, A}, {4, B}}, {I, I, A, A, B, E}},
        {0, 4, {{0, I}, {1, A}, {3, E}}, {I, A, A, E}},
        {0, 3, {{1, A}, {2, B}}, {I, A, B}},  // the last section keeps its measure
        {2, 5, {{0, B}, {3, A}}, {B, A, E}},  // a mark before the range
    };
    for (const Case& c : cases) EXPECT_EQ(PlanSections(*style, c.first, c.end, c.marks), c.want) << c.first << ".." << c.end;
}

TEST(Accompany, PlacesSectionsFillsVariantsAndApproachesAsOneUndoableCommand) {
    auto style = smallStyle();
    SongBuilder b;  // 8 measures of 4/4, 16 steps each
    for (int m = 0; m < 8; ++m) b.chordAt(m * 8, 12, m % 12);
    b.chordAt(4 * 8 + 4, 13, 2);                                     // measure 4 has two chords
    b.song.addRhythmTrack(std::make_unique<TRhythmTrack>(&b.song))->SetName("ドラム");  // reused
    const std::string before = Song2Text(b.song);

    const std::vector<TAccompanyMark> marks = {{0, TStyleSection::Intro}, {1, TStyleSection::MainA},
                                               {4, TStyleSection::MainB}, {7, TStyleSection::Ending}};
    TCmdAccompany cmd(&b.song, *style, 0, 8, marks);
    cmd.Execute();
    EXPECT_EQ(cmd.CreatedTracks(), 1);  // the bass; the drums reuse their track
    const int bass = trackNamed(b.song, TTrackKind::Arranger, "ベース");
    const int drums = trackNamed(b.song, TTrackKind::Rhythm, "ドラム");
    ASSERT_GE(bass, 0);
    ASSERT_EQ(drums, 0);
    EXPECT_EQ(b.song.getArrangerTrack(bass)->GetChannel(), 1);

    // Measure by measure: intro, A, A (then approach), fill into B, B with its half variant,
    // B, fill into the ending (B's), ending.
    const std::vector<std::pair<int, std::string>> bassWant = {
        {0, "BassIntro"}, {8, "BassA"}, {14, "BassApproach"}, {16, "BassA"}, {22, "BassApproach"}, {24, "BassFillB"},
        {32, "BassHalf"}, {40, "BassB"}, {46, "BassApproach"}, {48, "BassFillB"}, {56, "BassEnding"}};
    std::vector<std::pair<int, std::string>> bassGot, drumsGot;
    for (int step = 0; step < 64; ++step) {
        if (auto n = sceneName(b.song, TTrackKind::Arranger, bass, step); !n.empty()) bassGot.push_back({step, n});
        if (auto n = sceneName(b.song, TTrackKind::Rhythm, drums, step); !n.empty()) drumsGot.push_back({step, n});
    }
    EXPECT_EQ(bassGot, bassWant);
    const std::vector<std::pair<int, std::string>> drumsWant = {
        {0, "DrumsIntro"}, {8, "DrumsA"}, {24, "DrumsFillB"}, {32, "DrumsB"}, {48, "DrumsFillB"}, {56, "DrumsEnding"}};
    EXPECT_EQ(drumsGot, drumsWant);
    // The library holds each phrase once, with the part's tone.
    const TPhrase* placed = b.song.GetPhrase(b.song.getArrangerTrack(bass)->GetScene(8)->GetPhraseIndex());
    EXPECT_EQ(placed->GetProgramNumber(), 33);

    const std::string after = Song2Text(b.song);
    cmd.Undo();
    EXPECT_EQ(Song2Text(b.song), before);
    cmd.Execute();
    EXPECT_EQ(Song2Text(b.song), after);

    // Generating again over measures 1..3 (intro, A leading into the ending, ending) uses the
    // phrases that are there. The main A phrases were placed only inside that range, so they leave
    // the library, and the fills into the ending, new, take their slots; undo puts them back.
    TCmdAccompany again(&b.song, *style, 1, 4, {});
    const std::vector<int> slotsA = {1, TSong::kRhythmBase + 1};
    EXPECT_EQ(again.RemovedNumbers(), slotsA);
    const std::vector<int> fills = {TSong::kRhythmBase + 1, 1};
    EXPECT_EQ(again.LibraryNumbers(), fills);
    again.Execute();
    EXPECT_EQ(sceneName(b.song, TTrackKind::Arranger, bass, 8), "BassIntro");
    EXPECT_EQ(sceneName(b.song, TTrackKind::Arranger, bass, 16), "BassFillA");
    EXPECT_EQ(b.song.GetPhrase(1)->GetName(), "BassFillA");
    EXPECT_EQ(sceneName(b.song, TTrackKind::Arranger, bass, 32), "BassHalf");  // after the range: as it was
    EXPECT_EQ(sceneName(b.song, TTrackKind::Arranger, bass, 46), "BassApproach");  // still placed: kept
    again.Undo();
    EXPECT_EQ(Song2Text(b.song), after);
}

TEST(Accompany, StyleAfterStyleReplacesOnlyTheGeneratedTracksAndNeverFillsTheLibrary) {
    SongBuilder b;
    b.song.clearMeasures();
    for (int m = 0; m < 16; ++m) b.song.addMeasure(TMeasure(1));
    b.song.setLength(b.song.getTotalEighths());
    for (int m = 0; m < 16; ++m) b.chordAt(m * 8, m % 2 ? 16 : 12, (m * 5) % 12);
    b.phrase(40);
    b.arranger(0, {{0, 40}, {64, 40}}, "メロディ");
    const std::vector<std::string> files = libraryFiles();
    for (int round = 0; round < 2; ++round) {
        for (const std::string& file : files) {
            auto style = libraryStyle(file);
            ASSERT_TRUE(style);
            EXPECT_NO_THROW(TCmdAccompany(&b.song, *style, 0, 16, {}).Execute()) << file;
            int library = 0;
            for (int n = 0; n < TSong::kLibraryEnd; ++n) library += b.song.GetPhrase(n) != nullptr;
            // The user's phrase and the phrases this style placed, no more.
            std::set<std::string> names;
            for (const TStylePhrase& p : style->phrases)
                if (p.role != TStyleRole::Drums) names.insert(p.phrase->GetName());
            EXPECT_LE(library, 1 + static_cast<int>(names.size())) << file;
            EXPECT_EQ(sceneName(b.song, TTrackKind::Arranger, 0, 0), "フレーズ");
            EXPECT_EQ(sceneName(b.song, TTrackKind::Arranger, 0, 64), "フレーズ");
            EXPECT_EQ(b.song.getArrangerTrack(0)->GetName(), "メロディ");
        }
    }
}

TEST(Accompany, APhraseOfAnotherMeterStartsAgainEveryMeasure) {
    auto style = libraryStyle("8BeatPop");  // 4/4
    ASSERT_TRUE(style);
    SongBuilder b;
    b.song.clearMeasures();
    for (int m = 0; m < 4; ++m) b.song.addMeasure(TMeasure(0));  // 3/4: 6 steps
    b.song.setLength(b.song.getTotalEighths());
    TCmdAccompany(&b.song, *style, 0, 4, {{0, TStyleSection::MainA}}).Execute();
    const int drums = trackNamed(b.song, TTrackKind::Rhythm, "ドラム");
    ASSERT_GE(drums, 0);
    for (int m = 0; m < 4; ++m) EXPECT_NE(sceneName(b.song, TTrackKind::Rhythm, drums, m * 6), "") << m;
    // So every measure starts with the groove's downbeat: a kick at each measure's first tick.
    const TSongEvents e = buildSongEvents(b.song, 0);
    std::set<int> kicks;
    for (const TSongEvent& ev : e.events)
        if (ev.cls == TSongEvent::Start && (ev.msg & 0xFFFF) == 0x2499) kicks.insert(ev.tick);
    for (int m = 0; m < 3; ++m) EXPECT_TRUE(kicks.count(m * 144)) << m;
}

TEST(Accompany, SwingFeelMovesTheOffBeatEighths) {
    auto style = libraryStyle("Swing");
    ASSERT_TRUE(style && style->swing);
    ASSERT_EQ(style->swingRatio, 67);
    SongBuilder b;
    TCmdAccompany(&b.song, *style, 0, 8, {{0, TStyleSection::MainA}}).Execute();
    // The ride's "x.xxx.xx" in eighths: 0, 48, 72, 96, 144, 168 written; 72 and 168 swing to 80 and 176.
    const TPhrase* ride = b.song.GetPhrase(TSong::kRhythmBase + b.song.getRhythmTrack(0)->GetScene(0)->GetPhraseIndex());
    std::set<int> at;
    for (const TNote& n : ride->GetNoteTrack())
        if (n.row == 0) at.insert(n.position);
    EXPECT_EQ(at, (std::set<int>{0, 48, 80, 96, 144, 176}));
    // The style's own phrase is as written.
    std::set<int> written;
    for (const TNote& n : style->Find(TStyleRole::Drums, TStyleSection::MainA)->phrase->GetNoteTrack())
        if (n.row == 0) written.insert(n.position);
    EXPECT_EQ(written, (std::set<int>{0, 48, 72, 96, 144, 168}));
}

TEST(Accompany, RangeEndKeepsWhatFollowsAndFullLibraryFails) {
    auto style = smallStyle();
    SongBuilder b;
    b.phrase(5);
    b.arranger(1, {{0, 5}}, "ベース");  // phrase 5 plays through the whole song
    TCmdAccompany cmd(&b.song, *style, 2, 4, {{2, TStyleSection::MainA}});
    cmd.Execute();
    EXPECT_EQ(sceneName(b.song, TTrackKind::Arranger, 0, 0), b.song.GetPhrase(5)->GetName());
    // Measures 2 and 3: A, which leads into the ending that closes the range.
    EXPECT_EQ(sceneName(b.song, TTrackKind::Arranger, 0, 16), "BassFillA");
    EXPECT_EQ(sceneName(b.song, TTrackKind::Arranger, 0, 24), "BassEnding");
    EXPECT_EQ(sceneName(b.song, TTrackKind::Arranger, 0, 32), b.song.GetPhrase(5)->GetName());

    SongBuilder full;
    for (int n = 0; n < TSong::kLibraryEnd; ++n) full.phrase(n);
    try {
        TCmdAccompany none(&full.song, *style, 0, 8, {});
        FAIL() << "the library is full";
    } catch (const TQvErr& e) {
        EXPECT_EQ(e.Message(), "フレーズライブラリに空きがないため、伴奏を生成できません。");
    }
    EXPECT_THROW(TCmdAccompany(&full.song, *style, 8, 8, {}), TQvErr);
}

namespace {

struct Progression {
    std::string name;
    int timesID;  // of every measure
    // chord (id, root) per half measure or per measure; scale of the key
    std::vector<std::tuple<int, int, int>> chords;  // step offset in the song, id, root
    int scaleID;
    int scaleRoot;
};

// The song: 12 measures of one signature with the progression's chords and key.
std::unique_ptr<SongBuilder> progressionSong(const Progression& p) {
    auto b = std::make_unique<SongBuilder>();
    b->song.clearMeasures();
    for (int m = 0; m < 12; ++m) b->song.addMeasure(TMeasure(p.timesID));
    b->song.setLength(b->song.getTotalEighths());
    b->scaleAt(0, p.scaleID, p.scaleRoot);
    for (const auto& [step, id, root] : p.chords) b->chordAt(step, id, root);
    return b;
}

std::vector<Progression> progressions() {
    std::vector<Progression> all;
    // Major keys in all twelve roots, triads: I IV V I vi ii V I ...; a chord per measure.
    for (int key = 0; key < 12; ++key) {
        Progression p{"triads in " + std::to_string(key), 1, {}, 0, key};
        const int degrees[12][2] = {{0, 12}, {5, 12}, {7, 12}, {0, 12}, {9, 13}, {2, 13}, {7, 12}, {0, 12},
                                    {4, 13}, {5, 12}, {7, 11}, {0, 12}};
        for (int m = 0; m < 12; ++m) p.chords.push_back({m * 8, degrees[m][1], (key + degrees[m][0]) % 12});
        all.push_back(p);
    }
    // Sevenths, two chords a measure: ii7 V7 | IM7 vi7 ...
    for (int key : {0, 3, 10}) {
        Progression p{"sevenths, two a measure, " + std::to_string(key), 1, {}, 0, key};
        const int degrees[4][2] = {{2, 16}, {7, 7}, {0, 3}, {9, 16}};
        for (int h = 0; h < 24; ++h) p.chords.push_back({h * 4, degrees[h % 4][1], (key + degrees[h % 4][0]) % 12});
        all.push_back(p);
    }
    // A minor key: i iv V7 i, with m7-5 and dim7.
    for (int key : {9, 2}) {
        Progression p{"minor " + std::to_string(key), 1, {}, 2, key};
        const int degrees[6][2] = {{0, 13}, {5, 16}, {2, 17}, {7, 7}, {11, 23}, {0, 19}};
        for (int m = 0; m < 12; ++m) p.chords.push_back({m * 8, degrees[m % 6][1], (key + degrees[m % 6][0]) % 12});
        all.push_back(p);
    }
    // 3/4 and 6/8 songs (6 steps a measure).
    for (int timesID : {0, 5}) {
        Progression p{"times " + std::to_string(timesID), timesID, {}, 0, 7};
        const int degrees[4][2] = {{0, 12}, {9, 16}, {2, 13}, {7, 7}};
        for (int m = 0; m < 12; ++m) p.chords.push_back({m * 6, degrees[m % 4][1], (7 + degrees[m % 4][0]) % 12});
        all.push_back(p);
    }
    return all;
}

// The chord or scale scene of each phrase number's mode on the arranger tracks, by channel: whether
// a note starting at a tick on a channel comes from a scale-tone (approach) phrase.
bool fromScalePhrase(const TSong& song, int channel, int tick) {
    for (int i = 0; i < song.getArrangerTrackCount(); ++i) {
        const TArrangerTrack& t = *song.getArrangerTrack(i);
        if (t.GetChannel() != channel) continue;
        for (int step = tick / kTicksPerStep; step >= 0; --step) {
            if (const TArrangeScene* s = t.GetScene(step)) {
                const TPhrase* p = s->GetPhraseIndex() < TSong::kLibraryEnd ? song.GetPhrase(s->GetPhraseIndex()) : nullptr;
                return p && p->GetMode() == TPhrase::ModeScaleTone;
            }
        }
    }
    return false;
}

}  // namespace

TEST(AccompanyHarmony, EveryPitchedNoteIsAChordToneOrAMarkedScaleTone) {
    int notes = 0, approaches = 0;
    for (const std::string& file : libraryFiles()) {
        auto style = libraryStyle(file);
        ASSERT_TRUE(style);
        std::set<std::string> approachNames;
        for (const TStylePhrase& p : style->phrases)
            if (p.approach) approachNames.insert(p.phrase->GetName());
        for (const Progression& prog : progressions()) {
            auto b = progressionSong(prog);
            TSong& song = b->song;
            TCmdAccompany cmd(&song, *style, 0, song.getMeasureCount(), {});
            cmd.Execute();
            // Scale-tone phrases in the song are the style's marked approach phrases only.
            for (int n = 0; n < TSong::kLibraryEnd; ++n)
                if (const TPhrase* p = song.GetPhrase(n); p && p->GetMode() == TPhrase::ModeScaleTone)
                    EXPECT_TRUE(approachNames.count(p->GetName())) << file << " " << p->GetName();
            const TSongEvents events = buildSongEvents(song, 0);
            for (const TSongEvent& e : events.events) {
                if (e.cls != TSongEvent::Start || (e.msg & 0xF0) != 0x90) continue;
                const int channel = e.msg & 0x0F;
                if (channel == 9) continue;
                const int key = (e.msg >> 8) & 0x7F;
                const int step = e.tick / kTicksPerStep;
                ++notes;
                if (fromScalePhrase(song, channel, e.tick)) {
                    ++approaches;
                    EXPECT_TRUE(song.getScaleInForce(step).hasNote(static_cast<int8_t>(key)))
                        << file << " / " << prog.name << ": approach " << key << " at " << e.tick;
                } else {
                    EXPECT_TRUE(song.getChordInForce(step).hasNote(static_cast<int8_t>(key)))
                        << file << " / " << prog.name << ": " << key << " at " << e.tick << " on channel " << channel;
                }
            }
        }
    }
    EXPECT_GT(notes, 10000);
    EXPECT_GT(approaches, 0);
}

TEST(AccompanyHarmony, ChangingEveryChordEqualsGeneratingOverTheNewChords) {
    for (const std::string& file : {"Swing", "BossaNova", "Waltz", "Ballad68", "Funk"}) {
        auto style = libraryStyle(file);
        ASSERT_TRUE(style);
        for (const Progression& prog : progressions()) {
            if (prog.name != "triads in 5" && prog.name.rfind("sevenths", 0) != 0 && prog.name.rfind("times", 0) != 0) continue;
            Progression changed = prog;
            for (auto& [step, id, root] : changed.chords) {
                id = (id + 7) % 24;
                root = (root + 5) % 12;
            }
            auto edited = progressionSong(prog);
            TCmdAccompany(&edited->song, *style, 0, edited->song.getMeasureCount(), {}).Execute();
            for (const auto& [step, id, root] : changed.chords) edited->chordAt(step, id, root);
            auto fresh = progressionSong(changed);
            TCmdAccompany(&fresh->song, *style, 0, fresh->song.getMeasureCount(), {}).Execute();
            EXPECT_EQ(songEventsText(buildSongEvents(edited->song, 0)), songEventsText(buildSongEvents(fresh->song, 0)))
                << file << " / " << prog.name;
        }
    }
}
