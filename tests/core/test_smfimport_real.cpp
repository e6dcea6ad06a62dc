// Standard MIDI Files that nobody here wrote: musescore3's demo scores and abcmidi's example tunes,
// converted once per run. Every note mido reads comes back at its rescaled tick, and the chords
// read from an accompanied tune agree with the chords it was written with.
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <map>

#include <gtest/gtest.h>

#include "QvplayRun.h"
#include "SmfReadBack.h"
#include "exchange/Tsmfimport.h"
#include "model/Globalvalue.h"
#include "song/Tharmony.h"
#include "song/Tsong.h"

namespace {

const std::string kAbcDir = "/usr/share/doc/abcmidi/examples/";
const std::string kScoreDir = "/usr/share/mscore3-3.2/demos/";

std::string dir() {
    static const std::string d = testing::TempDir() + "smfreal_" + std::to_string(::getpid()) + "/";
    static const bool made = ::mkdir(d.c_str(), 0700) == 0;
    (void)made;
    return d;
}

// The file converted once; empty when the converter is missing or fails.
std::string converted(const std::string& name) {
    static std::map<std::string, std::string> done;
    if (auto it = done.find(name); it != done.end()) return it->second;
    const std::string out = dir() + name + ".mid";
    std::string cmd;
    if (name.rfind("abc:", 0) == 0)
        cmd = "abc2midi '" + kAbcDir + name.substr(4) + ".abc' -o '" + out + "'";
    else
        cmd = "QT_QPA_PLATFORM=offscreen timeout 300 mscore3 -o '" + out + "' '" + kScoreDir + name + "'";
    const RunResult r = RunShell(cmd);
    struct stat st {};
    const std::string path = ::stat(out.c_str(), &st) == 0 && st.st_size > 0 ? out : "";
    return done[name] = path;
}

Lines noteLinesOfMido(const std::string& mid) {
    const RunResult r = RunShell("/usr/bin/python3 " QV_SOURCE_DIR "/tests/core/smf_note_ons.py '" + mid + "'");
    EXPECT_EQ(r.code, 0) << r.err;
    Lines l = split(r.out);
    std::sort(l.begin(), l.end());
    return l;
}

// The note-ons qvplay prints for a file, sorted; with `offs`, the note-offs too.
Lines noteLinesOfQvplay(const std::string& mid, bool offs = false) {
    const RunResult r = RunQvplay("'" + mid + "' --events");
    EXPECT_EQ(r.code, 0) << r.err;
    Lines l;
    for (const std::string& line : split(r.out)) {
        const auto sp = line.find(' ');
        if (sp == std::string::npos || startsWith(line, "setup") || startsWith(line, "pause") || startsWith(line, "end")) continue;
        if (line.size() > sp + 1 && (line[sp + 1] == '9' || (offs && line[sp + 1] == '8'))) l.push_back(line);
    }
    std::sort(l.begin(), l.end());
    return l;
}

class RealFiles : public testing::TestWithParam<std::string> {};

TEST_P(RealFiles, EveryNoteComesBackAtItsRescaledTick) {
    const std::string mid = converted(GetParam());
    if (mid.empty()) GTEST_SKIP() << "could not convert " << GetParam();
    // A tune that starts with a pickup is imported with a lead-in before it: every tick moves by it.
    const int lead = ImportSmfFile(mid, TSmfImportOptions{}, nullptr).report.leadIn;
    Lines expected;
    for (const std::string& line : noteLinesOfMido(mid)) {
        const auto sp = line.find(' ');
        expected.push_back(std::to_string(std::stoll(line.substr(0, sp)) + lead) + line.substr(sp));
    }
    std::sort(expected.begin(), expected.end());
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(noteLinesOfQvplay(mid), expected);
    std::printf("%s: %zu notes\n", GetParam().c_str(), expected.size());
}

// Every sequencer track turned into chord-tone (or scale-tone) phrases, the song saved and read
// back: it plays the notes the file plays, note-ons and note-offs at the same ticks (a degree phrase
// whose rows the reader would drop loses notes on reopening).
TEST_P(RealFiles, DegreeConversionOfEveryTrackKeepsEveryNoteThroughTheSongFile) {
    const std::string mid = converted(GetParam());
    if (mid.empty()) GTEST_SKIP() << "could not convert " << GetParam();
    const TSmfImportResult listed = ImportSmfFile(mid, TSmfImportOptions{}, nullptr);
    ASSERT_TRUE(listed.song);
    std::string tracks;
    for (int i = 0; i < listed.song->getSequencerTrackCount(); ++i) tracks += (i ? "," : "") + std::to_string(i);
    const std::string saved = dir() + GetParam() + "_degrees.QVSong";
    for (const char* mode : {"chord", "scale"}) {
        SCOPED_TRACE(mode);
        const RunResult r = RunQvplay("'" + mid + "' --degrees " + tracks + " --degree-mode " + mode + " --export '" + saved + "'");
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_NE(r.err.find("度数に変換しました"), std::string::npos) << r.err;
        EXPECT_EQ(noteLinesOfQvplay(saved, true), noteLinesOfQvplay(mid, true));
    }
}

INSTANTIATE_TEST_SUITE_P(Tunes, RealFiles,
                         testing::Values("abc:coleraine", "abc:demo", "abc:dergasn", "abc:baym_rebin", "abc:araber",
                                         "Reunion.mscz", "Unclaimed_Gift.mscx", "Brassed_Up.mscx"),
                         [](const auto& info) {
                             std::string n = info.param;
                             for (char& c : n)
                                 if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                             return n;
                         });

// The chord each beat was written with, from abcmidi's accompaniment (its chord and bass
// channels play exactly the symbol's tones): the table chord whose tones are the beat's pitch
// classes, rooted on the bass where two roots fit.
std::optional<std::pair<int, uint16_t>> writtenChord(const std::array<double, 12>& w, int bass) {
    uint16_t set = 0;
    for (int pc = 0; pc < 12; ++pc)
        if (w[static_cast<size_t>(pc)] > 0) set = static_cast<uint16_t>(set | (1 << pc));
    if (!set) return std::nullopt;
    std::optional<std::pair<int, uint16_t>> found;
    for (int id = 0; id < 24; ++id)
        for (int root = 0; root < 12; ++root) {
            const uint16_t bits = kChordTable[static_cast<size_t>(id)].bits;
            const uint16_t r = static_cast<uint16_t>(((bits << root) | (bits >> (12 - root))) & 0x0FFF);
            if (r != set) continue;
            if (!found || root == bass) found = {root, r};
        }
    return found;
}

TEST(RealChords, AnalysedChordsAgreeWithTheTunesChordSymbols) {
    for (const std::string tune : {"abc:coleraine", "abc:dergasn"}) {
        SCOPED_TRACE(tune);
        const std::string mid = converted(tune);
        if (mid.empty()) GTEST_SKIP() << "abc2midi is missing";
        for (bool melodyOnly : {false, true}) {
            TSmfImportOptions o;
            o.harmony = false;
            TSmfImportResult r = ImportSmfFile(mid, o, nullptr);
            ASSERT_TRUE(r.song);
            TSong& song = *r.song;
            // The accompaniment: the channels other than the melody's (the first track's) and the drums'.
            const int melody = song.getSequencerTrack(0)->GetChannel();
            // The written chord of every beat, from the accompaniment.
            TSong accompaniment;
            accompaniment.clearMeasures();
            for (int i = 0; i < song.getMeasureCount(); ++i) accompaniment.addMeasure(song.getMeasure(i));
            accompaniment.setLength(song.getStepCount());
            for (int i = song.getSequencerTrackCount() - 1; i >= 0; --i) {
                const TSequencerTrack* t = song.getSequencerTrack(i);
                if (t->GetChannel() == melody || t->GetChannel() == 9) continue;
                auto copy = std::make_unique<TSequencerTrack>(&accompaniment);
                copy->SetChannel(t->GetChannel());
                copy->GetPhrase()->GetNoteTrack().Assign(t->GetPhrase()->GetNoteTrack());
                accompaniment.addSequencerTrack(std::move(copy));
                if (melodyOnly) song.removeTrack(TTrackKind::Sequencer, i);
            }
            ASSERT_GT(accompaniment.getSequencerTrackCount(), 0);
            AnalyseHarmony(song, TChordResolution::Beat);

            // Per beat: the written chord's tones against the analysed chord's tones at that beat.
            int beats = 0, agree = 0;
            int tick = 0;
            for (int m = 0; m < song.getMeasureCount(); ++m) {
                const TMeasure measure = song.getMeasure(m);
                const int beat = measure.getDenominator() == 4 ? 48 : (measure.getNumerator() % 3 == 0 ? 72 : 48);
                for (int b = 0; b < measure.getTicks(); b += beat, ++beats) {
                    std::array<double, 12> w{};
                    int bass = 128;
                    for (int i = 0; i < accompaniment.getSequencerTrackCount(); ++i)
                        for (const TNote& n : accompaniment.getSequencerTrack(i)->GetPhrase()->GetNoteTrack())
                            if (n.position < tick + b + beat && n.position + n.length > tick + b) {
                                w[static_cast<size_t>(n.row % 12)] += 1;
                                bass = std::min<int>(bass, n.row);
                            }
                    const auto written = writtenChord(w, bass % 12);
                    if (!written) {
                        --beats;
                        continue;
                    }
                    const TChordScene& analysed = song.getChordInForce((tick + b) / kTicksPerStep);
                    const uint16_t bits = analysed.getBits();
                    const int root = analysed.getRootID();
                    const uint16_t set = static_cast<uint16_t>(((bits << root) | (bits >> (12 - root))) & 0x0FFF);
                    // Root and quality: the same root and the same third above it.
                    const uint16_t thirds = static_cast<uint16_t>(((0x18 << root) | (0x18 >> (12 - root))) & 0x0FFF);
                    agree += root == written->first && (set & thirds) == (written->second & thirds);
                }
                tick += measure.getTicks();
            }
            ASSERT_GT(beats, 0);
            const double share = double(agree) / beats;
            std::printf("%s, %s: the analysed chord has the written root and third on %d of %d beats (%.0f%%)\n",
                        tune.c_str(), melodyOnly ? "melody alone" : "the whole file", agree, beats, 100 * share);
            if (!melodyOnly) EXPECT_GE(share, 0.8);
            else EXPECT_GE(share, 0.2);  // one line of melody says less, and these tunes start with a pickup
        }
    }
}

}  // namespace
