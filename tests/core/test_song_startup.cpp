// The start-up content, checked against the generator worked out here on its own terms
// (x = x * 69069 + 1 mod 2^32, draw = x / 2^32), not against the start-up code's generator.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <vector>

#include "song/Tsong.h"
#include "song/Tstartup.h"

namespace {

// Reproduces the generator independently, so the checks below do not share a fault with the
// start-up code's own generator.
class Lcg {
public:
    explicit Lcg(uint64_t seed) : x_(seed) {}
    double Draw()
    {
        // The state stays below 2^32, so the product stays below 2^49 and fits in 64 bits before
        // the modulo; a 32-bit state would wrap silently instead.
        x_ = (x_ * 69069 + 1) % 4294967296ULL;
        // Dividing by 2^32 rather than 2^32 - 1 keeps every draw in [0, 1), so Trunc(draw * n)
        // always lands in 0..n-1.
        return static_cast<double>(x_) / 4294967296.0;
    }

private:
    uint64_t x_;
};

// Truncation toward zero matters for the negative shifts: a draw of 0.3 gives 2.7 - 4 = -1.3,
// which truncates to -1, where floor would give -2.
int Trunc(double v) { return static_cast<int>(v); }  // toward zero

struct SceneFact {
    int id, root, shift;
};

class Startup : public ::testing::Test {
protected:
    TSong song;
    void SetUp() override { FillStartupContent(song); }
};

TEST_F(Startup, MeasuresAndTheTextComeFromSeed1234)
{
    Lcg g(1234);
    std::vector<int> expected;
    // The first eight draws of seed 1234 pick one time-signature id per measure, each in 0..8.
    for (int i = 0; i < 8; ++i) expected.push_back(Trunc(g.Draw() * 9));
    // Worked out by hand once, as a cross-check of the generator above.
    EXPECT_EQ(expected, (std::vector<int>{0, 5, 0, 1, 2, 7, 3, 1}));
    ASSERT_EQ(song.getMeasureCount(), 8);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(song.getMeasure(i).getTimesID(), expected[static_cast<size_t>(i)]);
    // The step count equals the eighth count here, one step per eighth.
    EXPECT_EQ(song.getTotalEighths(), 64);  // 6+6+6+8+10+8+12+8
    EXPECT_EQ(song.getStepCount(), 64);

    ASSERT_NE(song.GetPhrase(0), nullptr);
    EXPECT_EQ(song.GetPhrase(0)->GetName(), "テストフレーズ");
    EXPECT_EQ(song.GetPhrase(0)->GetType(), TPhrase::TypePhrase);
    EXPECT_EQ(song.GetPhrase(1), nullptr);
    EXPECT_EQ(song.getText(16), "テストデータですぅシャバダバダードゥビ");
    for (int step = 0; step < 64; ++step)
        if (step != 16) {
            EXPECT_FALSE(song.getText(step).has_value()) << step;
        }
    // Filling the song must leave it unmodified.
    EXPECT_FALSE(song.IsModified());
}

TEST_F(Startup, ScaleAndChordScenesAndEverythingAfterFollowTheDraws)
{
    const int L = 64;
    // Keying by step lets a later draw at a step already taken overwrite the earlier scene, as the
    // song is expected to.
    std::map<int, SceneFact> scales, chords;  // a later scene at the same step replaces the earlier
    // The scale scenes use a fresh generator from seed 1234, so they repeat the measures' draws
    // rather than continuing after them. Each scene takes four draws in a fixed order: id, root,
    // shift, then step.
    Lcg g(1234);
    for (int i = 0; i < 8; ++i) {
        SceneFact f;
        f.id = Trunc(g.Draw() * 12);
        f.root = Trunc(g.Draw() * 12);
        // Draws 0..1 map to -4..4 after truncation, with 0 covering the wider span from -1 to 1
        // exclusive.
        f.shift = Trunc(g.Draw() * 9 - 4);
        int step = Trunc(L * g.Draw());
        if (step < L) scales[step] = f;
    }
    // The chord scenes use seed 5678 and ids 0..25. This generator is not restarted: every later
    // check below continues its sequence.
    Lcg h(5678);
    for (int i = 0; i < 8; ++i) {
        SceneFact f;
        f.id = Trunc(h.Draw() * 26);
        f.root = Trunc(h.Draw() * 12);
        f.shift = Trunc(h.Draw() * 9 - 4);
        int step = Trunc(L * h.Draw());
        if (step < L) chords[step] = f;
    }
    for (int step = 0; step < L; ++step) {
        const TScaleScene* s = song.getScaleSceneAt(step);
        auto it = scales.find(step);
        // Steps with no drawn scene must have no scene at all, not one inherited from an earlier
        // step.
        ASSERT_EQ(s != nullptr, it != scales.end()) << "scale step " << step;
        if (s) {
            EXPECT_EQ(s->getID(), it->second.id);
            EXPECT_EQ(s->getRootID(), it->second.root);
            EXPECT_EQ(s->getShift(), it->second.shift);
            EXPECT_EQ(s->getPallet(), song.getScalePallet());
        }
        const TChordScene* c = song.getChordSceneAt(step);
        auto jt = chords.find(step);
        ASSERT_EQ(c != nullptr, jt != chords.end()) << "chord step " << step;
        if (c) {
            EXPECT_EQ(c->getID(), jt->second.id);
            EXPECT_EQ(c->getRootID(), jt->second.root);
            EXPECT_EQ(c->getShift(), jt->second.shift);
        }
    }
    EXPECT_FALSE(scales.empty());
    EXPECT_FALSE(chords.empty());

    // The sequencer tracks continue from the chord draws.
    const int T = L * 24;
    ASSERT_EQ(song.getSequencerTrackCount(), 2);
    const char* seqNames[] = {"主旋律　だばだばだーー", "対旋律　どぼどぼどーー"};
    for (int t = 0; t < 2; ++t) {
        struct N {
            int position, row;
        };
        std::vector<N> expected;
        for (int i = 0; i < 16; ++i) {
            // Each note takes two draws in this order: a row in 48..71, then a position in 0..T-1.
            // The notes of track 1 follow those of track 0 in the same sequence.
            int row = Trunc(h.Draw() * 24 + 48);
            int position = Trunc(h.Draw() * T);
            expected.push_back({position, row});
        }
        // The note order: by position, then the higher row first; ties keep the order of adding.
        std::stable_sort(expected.begin(), expected.end(), [](const N& a, const N& b) {
            // Two notes drawn at position 300 with rows 50 and 60 end up in the order 60, then 50.
            return a.position != b.position ? a.position < b.position : a.row > b.row;
        });
        TSequencerTrack* track = song.getSequencerTrack(t);
        EXPECT_EQ(track->GetName(), seqNames[t]);
        EXPECT_EQ(track->GetChannel(), t);
        const TNoteTrack& notes = track->GetPhrase()->GetNoteTrack();
        ASSERT_EQ(notes.Count(), 16);
        for (size_t i = 0; i < 16; ++i) {
            EXPECT_EQ(notes[i].position, expected[i].position) << t << "/" << i;
            EXPECT_EQ(notes[i].row, expected[i].row) << t << "/" << i;
            EXPECT_EQ(notes[i].length, 48);
            EXPECT_EQ(notes[i].velocity, 96);
            EXPECT_FALSE(notes[i].selected);
        }
        // The song lists each sequencer track's phrase under number 2000 plus the track's index.
        EXPECT_EQ(song.GetPhrase(2000 + t), track->GetPhrase());
    }

    ASSERT_EQ(song.getArrangerTrackCount(), 2);
    const char* arrNames[] = {"伴奏　ぱやぱやーー", "ベース　どぅびどぅばーー"};
    for (int t = 0; t < 2; ++t) {
        std::map<int, int> placed;
        for (int i = 0; i < 8; ++i) {
            int index = Trunc(h.Draw() * 99);
            // The phrase index is drawn before the step. A step drawn twice keeps the later index,
            // and that step then counts only once.
            placed[Trunc(L * h.Draw())] = index;
        }
        TArrangerTrack* track = song.getArrangerTrack(t);
        EXPECT_EQ(track->GetName(), arrNames[t]);
        EXPECT_EQ(track->GetChannel(), 2 + t);
        ASSERT_EQ(track->GetStepCount(), 64);
        for (int step = 0; step < 64; ++step) {
            auto it = placed.find(step);
            ASSERT_EQ(track->GetScene(step) != nullptr, it != placed.end()) << t << "/" << step;
            if (it != placed.end()) {
                EXPECT_EQ(track->GetScene(step)->GetPhraseIndex(), it->second);
            }
        }
    }

    ASSERT_EQ(song.getRhythmTrackCount(), 2);
    const char* rhyNames[] = {"ドラム　どぅんどぅん", "ドラム　どんたどんた"};
    for (int t = 0; t < 2; ++t) {
        std::map<int, int> placed;
        for (int i = 0; i < 8; ++i) {
            // The rhythm placements draw indexes in 0..38 from the same continuing sequence, after
            // both arranger tracks' draws.
            int index = Trunc(h.Draw() * 39);
            placed[Trunc(L * h.Draw())] = index;
        }
        TRhythmTrack* track = song.getRhythmTrack(t);
        EXPECT_EQ(track->GetName(), rhyNames[t]);
        EXPECT_EQ(track->GetChannel(), 9);
        for (int step = 0; step < 64; ++step) {
            auto it = placed.find(step);
            ASSERT_EQ(track->GetScene(step) != nullptr, it != placed.end()) << t << "/" << step;
            if (it != placed.end()) {
                EXPECT_EQ(track->GetScene(step)->GetPhraseIndex(), it->second);
            }
        }
    }
}

// Two fresh songs must come out equal. If a generator state were carried over between calls, the
// second fill would differ from the first.
TEST(StartupContent, SameSeedsSameSong)
{
    TSong a, b;
    FillStartupContent(a);
    FillStartupContent(b);
    for (int t = 0; t < 2; ++t)
        EXPECT_EQ(a.getSequencerTrack(t)->GetPhrase()->GetNoteTrack(), b.getSequencerTrack(t)->GetPhrase()->GetNoteTrack());
    for (int step = 0; step < 64; ++step) {
        EXPECT_EQ(a.getScaleInForce(step).getID(), b.getScaleInForce(step).getID());
        EXPECT_EQ(a.getChordInForce(step).getRootID(), b.getChordInForce(step).getRootID());
    }
}

}  // namespace
