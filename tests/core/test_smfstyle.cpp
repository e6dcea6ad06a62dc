// A style from a MIDI file: mma (a program nobody here wrote) plays its grooves over a progression;
// four measures of each become a style, which, generated over the same file's chords for the whole
// song, plays the file's pitched notes again at the same ticks and keys.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>

#include <gtest/gtest.h>

#include "exchange/Tsmfimport.h"
#include "exchange/Tsmfstyle.h"
#include "play/Tsongevents.h"
#include "song/Tcmdaccompany.h"
#include "song/Tsong.h"

namespace {

// 16 measures, a chord a measure: the four measures the style is read from, four times; and a
// progression that goes elsewhere (sevenths and minors among the chords).
const std::vector<std::string> kRepeated = {"C", "Am", "F", "G7", "C", "Am", "F", "G7", "C", "Am", "F", "G7", "C", "Am", "F", "G7"};
const std::vector<std::string> kVaried = {"C", "Am", "F", "G7", "Dm", "G", "C", "C", "F", "G", "Em", "Am", "Dm7", "G7", "C", "C"};

// Renders the groove with mma into `mid`; false when mma is not there or fails. Random timing and
// skipped notes and random choice among a track's patterns are switched off, so that the groove
// repeats exactly, and chords are voiced from
// their roots: a phrase in chord tones realises every chord from its root, while mma's voice
// leading (its Optimal and Invert voicings) picks another inversion for each chord.
bool renderGroove(const std::string& groove, const std::string& mid, int beatsPerMeasure, const std::vector<std::string>& chords) {
    const std::string mma = mid + ".mma";
    {
        std::ofstream f(mma);
        f << "Tempo 120\nRndSeed 1\nTime " << beatsPerMeasure << "\nGroove " << groove << "\nAllTracks RTime 0\nAllTracks RSkip 0\n"
          << "AllTracks SeqRnd Off\nAllTracks Chord Voicing Mode=None\n";
        for (size_t m = 0; m < chords.size(); ++m) f << m + 1 << " " << chords[m] << "\n";
    }
    const int rc = std::system(("mma " + mma + " -f " + mid + " >/dev/null 2>&1").c_str());
    std::remove(mma.c_str());
    return rc == 0;
}

struct TRecovery {
    int notes = 0;
    int back = 0;
};

// The file's pitched notes that the generated tracks play at the same tick and key.
TRecovery recover(const std::string& mid, const std::vector<std::string>& known, std::string* tracks) {
    TSmfStyleResult made = StyleFromSmfFile(mid, 4, nullptr, &known);
    EXPECT_TRUE(made.style) << made.error;
    for (const std::string& t : made.tracks) *tracks += t + "; ";
    TSmfImportResult imported = ImportSmfFile(mid, {}, nullptr);
    EXPECT_TRUE(imported.song);
    TRecovery r;
    if (!made.style || !imported.song) return r;
    TSong& song = *imported.song;
    EXPECT_TRUE(PlaceMeasureChords(song, known));
    const int sequencers = song.getSequencerTrackCount();
    TCmdAccompany(&song, *made.style, 0, song.getMeasureCount(), {}).Execute();
    const TSongEvents events = buildSongEvents(song, 0);
    std::map<std::pair<int, int>, int> original, generated;  // (tick, key) -> count
    for (const TSongEvent& e : events.events) {
        if (e.cls != TSongEvent::Start || (e.msg & 0xF0) != 0x90 || (e.msg & 0x0F) == 9) continue;
        const TSongTrackInfo& t = events.tracks[e.track];
        const std::pair<int, int> key{e.tick, static_cast<int>((e.msg >> 8) & 0x7F)};
        if (t.kind == TSongTrackInfo::Sequencer && t.index < sequencers) ++original[key];
        else if (t.kind == TSongTrackInfo::Arranger) ++generated[key];
    }
    for (const auto& [key, n] : original) {
        r.notes += n;
        const auto it = generated.find(key);
        r.back += std::min(n, it == generated.end() ? 0 : it->second);
    }
    return r;
}

}  // namespace

TEST(SmfStyle, MmaGroovesComeBackFromFourMeasures) {
    if (std::system("command -v mma >/dev/null 2>&1") != 0) GTEST_SKIP() << "mma is not installed (scripts/bootstrap installs it)";
    const std::string dir = testing::TempDir() + "smfstyle_" + std::to_string(::getpid()) + "_";
    struct Groove {
        const char* name;
        int beats;
        // Whether the groove repeats within four measures. Ballad's harp arpeggio runs on across
        // bar lines (six notes of a triad over two octaves against eight eighths a measure), so
        // four measures of it are not all of it.
        bool repeats;
    };
    for (const Groove& g : {Groove{"8Beat", 4, true}, Groove{"Ballad", 4, false}, Groove{"BossaNova", 4, true},
                            Groove{"Rhumba", 4, true}, Groove{"Waltz", 3, true}, Groove{"Folk", 4, true}}) {
        for (const auto* chords : {&kRepeated, &kVaried}) {
            const std::string mid = dir + g.name + ".mid";
            ASSERT_TRUE(renderGroove(g.name, mid, g.beats, *chords)) << g.name;
            std::string tracks;
            const TRecovery r = recover(mid, *chords, &tracks);
            std::remove(mid.c_str());
            ASSERT_GT(r.notes, 0) << g.name;
            const double share = 100.0 * r.back / r.notes;
            std::printf("groove %-10s %-9s %4d pitched notes, %4d back at the same tick and key: %5.1f%%  (%s)\n", g.name,
                        chords == &kRepeated ? "repeated" : "varied", r.notes, r.back, share, tracks.c_str());
            // Over other chords a phrase in chord tones voices each chord from its root, and a
            // triad's rows fall on a seventh chord's seventh: mma's octave window and its sevenths
            // differ there, so only the progression the style was read from must come back whole.
            if (chords == &kRepeated && g.repeats) EXPECT_GE(share, 90.0) << g.name;
        }
    }
}

TEST(SmfStyle, RefusesWhatCannotBeAStyle) {
    EXPECT_EQ(StyleFromSmfFile("/nonexistent.mid", 4, nullptr).error, "指定したファイルはありません");
    EXPECT_EQ(StyleFromSmfFile("/nonexistent.mid", 0, nullptr).error, "スタイルにする小節数は1から16までです。");
}
