// The palettes' analysis: which pitch classes a sequencer track starts near a location, which
// source each palette reads, and the count of the analysed pitch classes in every cell.
#include <gtest/gtest.h>

#include <memory>

#include "model/Tchord.h"
#include "model/Tphrase.h"
#include "model/Tscale.h"
#include "song/Tpalletfit.h"
#include "song/Tsong.h"

namespace {

constexpr uint16_t kC = 1u << 0, kCs = 1u << 1, kE = 1u << 4, kG = 1u << 7, kB = 1u << 11;
constexpr uint16_t kCEG = kC | kE | kG;

// A song with two sequencer tracks. Track 1: B held from step 1 over four steps, C at step 2,
// E at step 3 (written an octave up), G at step 5, C# at step 6. Track 2 has no notes.
class PalletAnalysis : public ::testing::Test {
protected:
    TSong song;

    void SetUp() override {
        TSequencerTrack* track = song.addSequencerTrack(std::make_unique<TSequencerTrack>(&song));
        song.addSequencerTrack(std::make_unique<TSequencerTrack>(&song));
        TNoteTrack& notes = track->GetPhrase()->GetNoteTrack();
        notes.Add(TNote(24, 71, 96, 100, false));
        notes.Add(TNote(48, 60, 24, 100, false));
        notes.Add(TNote(95, 76, 24, 100, false));
        notes.Add(TNote(120, 67, 24, 100, false));
        notes.Add(TNote(144, 61, 24, 100, false));
    }
};

TEST_F(PalletAnalysis, TrackMaskCountsNoteStartsWithinTheWidth) {
    const struct {
        int step, width;
        uint16_t mask;
    } cases[] = {
        {2, 0, kC},                   // the B sounding since step 1 does not count
        {2, 1, kC | kE},              // E starts at tick 95, still step 3
        {2, 3, kCEG},                 // step 6 is beyond the width
        {3, 3, kE | kG | kCs},
        {1, 0, kB},
        {0, 0, 0},
        {7, 3, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TrackPitchClassMask(song, 1, c.step, c.width), c.mask) << c.step << "+" << c.width;
    }
    EXPECT_EQ(TrackPitchClassMask(song, 2, 2, 3), 0);
}

TEST_F(PalletAnalysis, EachPaletteReadsItsSource) {
    const uint16_t keys = kC | kG;
    const struct {
        int track;
        uint16_t chord, scale;
    } cases[] = {
        {0, keys, keys},  // the twelve-key window
        {1, kCEG, kCEG},  // the track's phrase
        {2, 0, 0},        // a track without notes
        {3, 0, keys},     // no such track: the chord palette sees nothing, the scale palette the keys
        {-1, 0, keys},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ChordAnalysisMask(song, c.track, 2, 3, keys), c.chord) << "track " << c.track;
        EXPECT_EQ(ScaleAnalysisMask(song, c.track, 2, 3, keys), c.scale) << "track " << c.track;
    }
    EXPECT_EQ(AnalysisPhrase(song, 1), song.GetPhrase(TSong::kSequenceBase));
    EXPECT_EQ(AnalysisPhrase(song, 3), nullptr);
}

TEST(PalletFit, ChordCountsOfCEG) {
    TSong song;
    TChordScene candidate(song.getChordPallet());
    candidate.setShift(3);  // overwritten: cells count at shift 0
    const TPalletFit fit = CountFit(candidate, TChordPallet::kCount, kCEG, song.getDefaultChordScene());

    EXPECT_EQ(fit.maximum, 3);
    EXPECT_EQ(fit.inForceCount, 3);  // C major at C, the default chord
    const struct {
        int column, row, count;
    } cells[] = {
        {12, 11, 3},  // C
        {24, 11, 3},  // C USER1
        {3, 11, 3},   // C M7
        {7, 11, 3},   // C 7
        {8, 11, 3},   // C 6
        {13, 2, 2},   // A m: A C E
        {13, 11, 2},  // C m: C G
        {12, 4, 1},   // G major: G B D
        {12, 10, 0},  // C# major: C# F G#
        {22, 10, 2},  // C# dim: C# E G
    };
    for (const auto& c : cells) {
        EXPECT_EQ(fit.count(c.column, c.row), c.count) << c.column << "," << c.row;
    }
    EXPECT_EQ(fit.count(26, 0), 0);
    EXPECT_EQ(fit.count(0, 12), 0);
}

TEST(PalletFit, ScaleCountsAndTheSceneInForce) {
    TSong song;
    TScaleScene candidate(song.getScalePallet());
    TScaleScene inForce(song.getScalePallet());
    inForce.setID(1);  // N MINOR at A: A B C D E F G
    inForce.setRootID(9);
    const uint16_t mask = kCEG | kCs;
    const TPalletFit fit = CountFit(candidate, TScalePallet::kCount, mask, inForce);

    const struct {
        int column, row, count;
    } cells[] = {
        {0, 11, 3},  // C MAJOR lacks C#
        {1, 2, 3},   // A N MINOR, the scene in force
        {0, 2, 2},   // A MAJOR: C# and E
        {8, 11, 2},  // C WHOLE: C and E
        {9, 11, 4},  // C DIMINIS holds all four
        {6, 11, 4},  // C ARABIAN too
    };
    for (const auto& c : cells) {
        EXPECT_EQ(fit.count(c.column, c.row), c.count) << c.column << "," << c.row;
    }
    EXPECT_EQ(fit.maximum, 4);
    EXPECT_EQ(fit.inForceCount, 3);

    const TPalletFit empty = CountFit(candidate, TScalePallet::kCount, 0, inForce);
    EXPECT_EQ(empty.maximum, 0);
    EXPECT_EQ(empty.inForceCount, 0);
}

}  // namespace
