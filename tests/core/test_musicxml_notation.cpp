// MusicXML read by a real notation program (MuseScore 3, `mscore3`): the notes it plays back equal
// the song's events as our own Standard MIDI File holds them, and the chord symbols, keys and time
// signatures survive its own MusicXML export at the same measures and offsets. One mscore3 run
// converts every song (it is slow to start); sanitizer runs leave these tests out by their name
// (NotationProgram).
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <random>

#include "SmfReadBack.h"
#include "SongBuilder.h"
#include "exchange/Tmusicxml.h"
#include "exchange/Tmusicxmllayout.h"
#include "exchange/Tsmfwriter.h"
#include "song/Tsongfile.h"

namespace {

std::string output(const std::string& cmd) {
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    for (std::size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    pclose(p);
    return out;
}

bool haveMuseScore() { return std::system("command -v mscore3 >/dev/null 2>&1") == 0; }

// A song of random notes over changing time signatures, every chord of the table (with
// inversions), scale changes in mid-measure, texts and tempo changes, looping library phrases
// that split at chord changes, a sequencer part and drums.
void randomSong(SongBuilder& b, unsigned seed) {
    std::mt19937 rng(seed);
    auto pick = [&rng](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    b.song.clearMeasures();
    for (int m = 0; m < 14; ++m) b.song.addMeasure(TMeasure(m < 2 ? 1 : pick(9)));
    const int steps = b.song.getTotalEighths();
    b.song.setLength(steps);
    for (int id = 0; id < 26; ++id) {
        b.chordAt(id * steps / 26 + (id % 3 == 1 ? 1 : 0), id, pick(12));
        b.song.getChordSceneAt(id * steps / 26 + (id % 3 == 1 ? 1 : 0))->setShift(pick(5) - 2);
    }
    for (int i = 0; i < 4; ++i) b.scaleAt(i * steps / 4 + (i ? pick(5) : 0), pick(12), pick(12));
    b.song.setText(pick(steps), "Verse");
    b.song.setText(pick(steps), "Chorus <2>");

    const std::array<int, 8> lengths = {12, 16, 24, 32, 36, 48, 72, 96};
    for (int n = 0; n < 3; ++n) {
        TPhrase& p = b.phrase(n, pick(2) ? TPhrase::ModeChordTone : TPhrase::ModeScaleTone);
        p.SetMeasureCnt(static_cast<int16_t>(1 + n % 2), false);
        p.SetLoop(true);
        p.SetChdCngNoteDiv(n != 1);
        // Within the phrase, so that a loop does not overlap itself: MuseScore reads four voices.
        const int end = 192 * (1 + n % 2);
        for (int pos = 0; pos < end;) {
            const int len = std::min(lengths[static_cast<std::size_t>(pick(8))], end - pos);
            SongBuilder::note(p, pos, pick(8), len, 40 + pick(80));
            if (pick(4) == 0) SongBuilder::note(p, pos, pick(8) + 8, len);                          // a chord
            if (pick(8) == 0) SongBuilder::note(p, pos, pick(4) - 6, std::min(len * 2 + 12, end - pos));  // another voice
            pos += len + (pick(3) == 0 ? 16 : 0);
        }
    }
    b.arranger(1, {{0, 0}, {steps / 3, 1}, {2 * steps / 3 + 3, 2}}, "Arranger A");
    b.arranger(2, {{4, 2}, {steps / 2, 1}}, "Arranger B");

    TPhrase& seq = b.sequencer(0);
    seq.SetName("Sequence");
    seq.SetProgramNumber(static_cast<uint8_t>(pick(128)));
    for (int pos = 0; pos < 24 * steps - 48; pos += 48 * (1 + pick(3))) SongBuilder::note(seq, pos + pick(2) * 16, 36 + pick(24), 16 + pick(60));
    seq.GetCCTrack(5).Add(TCCMoment(0, 24 * steps / 3, static_cast<int16_t>(70 + pick(80)), false, 12, 0, 1));
    seq.GetCCTrack(5).Add(TCCMoment(0, 24 * steps / 2 + 40, static_cast<int16_t>(70 + pick(80)), false, 12, 0, 1));

    TPhrase& drums = b.phrase(1000);
    TRhythmSet tones = drums.GetRhythmTones();
    for (int slot = 0; slot < 3; ++slot) {
        TRhythmTone t = tones.getTone(slot);
        t.noteNumber = static_cast<int8_t>(36 + 2 * slot);
        tones.setTone(slot, t);
    }
    drums.GetRhythmTones() = tones;
    drums.SetLoop(true);
    for (int i = 0; i < 8; ++i) SongBuilder::note(drums, 24 * i, i % 3, 12);
    b.rhythm(9, {{0, 0}}, "Drums");
}

// The marks that must survive: chord symbols, keys and time signatures (not the texts and tempo,
// which MuseScore writes as its own kinds of directions), sorted, each once: MuseScore repeats a
// chord symbol in its export where a second voice sounds.
Lines marks(const std::string& path) {
    Lines out;
    for (const std::string& l : split(output("/usr/bin/python3 " QV_SOURCE_DIR "/tests/core/musicxml_marks.py '" + path + "' 2>&1"))) {
        if (l.find(" harmony ") != std::string::npos || l.find(" key ") != std::string::npos || l.find(" time ") != std::string::npos) out.push_back(l);
    }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

struct TNoteLine {
    int part, key, start, length;
};

TNoteLine parse(const std::string& l) {
    TNoteLine n{};
    std::sscanf(l.c_str(), "%d %d %d %d", &n.part, &n.key, &n.start, &n.length);
    return n;
}

// Two notes of one key sounding at once in one part are one note to MIDI itself (which note-off
// ends which note is a matter of reading): where the song has such unisons, the notes of that key
// that touch them are left out on both sides. Answers how many of ours were left out.
std::size_t dropUnisons(Lines& ours, Lines& theirs) {
    std::vector<TNoteLine> regions;
    for (std::size_t i = 0; i < ours.size(); ++i) {
        const TNoteLine a = parse(ours[i]);
        for (std::size_t j = i + 1; j < ours.size(); ++j) {
            const TNoteLine b = parse(ours[j]);
            if (b.part != a.part || b.key != a.key) break;  // sorted by part, key, start
            if (b.start < a.start + a.length) regions.push_back({a.part, a.key, a.start, std::max(a.start + a.length, b.start + b.length) - a.start});
        }
    }
    auto touches = [&regions](const std::string& l) {
        const TNoteLine n = parse(l);
        return std::any_of(regions.begin(), regions.end(), [&n](const TNoteLine& r) {
            return r.part == n.part && r.key == n.key && n.start < r.start + r.length && r.start < n.start + n.length;
        });
    };
    const std::size_t before = ours.size();
    std::erase_if(ours, touches);
    std::erase_if(theirs, touches);
    return before - ours.size();
}

Lines notes(const std::string& path) { return split(output("/usr/bin/python3 " QV_SOURCE_DIR "/tests/core/smf_notes.py '" + path + "' 2>&1")); }

// Our notes as the score writes them: each part's display quantisation over the song's measures.
Lines written(const Lines& ours, const TSong& song) {
    std::vector<int32_t> lengths;
    for (int i = 0; i < song.getMeasureCount(); ++i) lengths.push_back(song.getMeasure(i).getTicks());
    std::map<int, std::vector<TMxNote>> parts;
    for (const std::string& l : ours) {
        const TNoteLine n = parse(l);
        parts[n.part].push_back({n.start, n.length, static_cast<uint8_t>(n.key), 100});
    }
    std::vector<std::array<int, 4>> all;
    for (auto& [part, list] : parts) {
        mxQuantise(list, lengths);
        for (const TMxNote& n : list) all.push_back({part, n.key, n.start, n.length});
    }
    std::sort(all.begin(), all.end());  // as smf_notes.py sorts
    Lines out;
    for (const auto& n : all) out.push_back(std::to_string(n[0]) + " " + std::to_string(n[1]) + " " + std::to_string(n[2]) + " " + std::to_string(n[3]));
    return out;
}

TEST(NotationProgram, MuseScorePlaysTheSongsNotesAndKeepsChordsAndKeys) {
    if (!haveMuseScore()) GTEST_SKIP() << "mscore3 (Debian's musescore3) is not installed; scripts/bootstrap installs it";
    std::vector<std::pair<std::string, std::unique_ptr<TSong>>> songs;
    {
        TSongReadResult r = ReadSongFile(std::string(QV_SOURCE_DIR) + "/examples/Sunset.QVSong", nullptr);
        ASSERT_TRUE(r.song);
        songs.emplace_back("sunset", std::move(r.song));
    }
    std::vector<std::unique_ptr<SongBuilder>> builders;
    for (unsigned seed : {11u, 23u, 47u}) {
        builders.push_back(std::make_unique<SongBuilder>());
        randomSong(*builders.back(), seed);
    }

    std::string job = "[";
    std::vector<std::string> bases;
    auto add = [&](const std::string& name, const TSong& song) {
        const std::string base = tempPath(name);
        bases.push_back(base);
        ASSERT_FALSE(WriteSongMusicXml(base + ".musicxml", song));
        ASSERT_FALSE(WriteSongSmf(base + ".mid", song));
        EXPECT_EQ(std::system(("xmllint --noout '" + base + ".musicxml'").c_str()), 0) << name;
        job += std::string(job.size() > 1 ? "," : "") + "{\"in\":\"" + base + ".musicxml\",\"out\":[\"" + base + ".back.mid\",\"" + base + ".back.musicxml\"]}";
    };
    add("sunset", *songs[0].second);
    for (std::size_t i = 0; i < builders.size(); ++i) add("random" + std::to_string(i), builders[i]->song);
    job += "]";
    const std::string jobPath = tempPath("job.json");
    std::ofstream(jobPath) << job;
    output("QT_QPA_PLATFORM=offscreen mscore3 -j '" + jobPath + "' 2>&1");
    // What MuseScore says laying out the scores as pages: nothing but its progress, and the one
    // message its importer gives wherever two drums of a part start together (it keeps one
    // instrument per tick and part).
    std::string pages = "[";
    for (const std::string& base : bases) pages += std::string(pages.size() > 1 ? "," : "") + "{\"in\":\"" + base + ".musicxml\",\"out\":\"" + base + ".pdf\"}";
    std::ofstream(jobPath) << pages + "]";
    std::string said;
    for (const std::string& l : split(output("QT_QPA_PLATFORM=offscreen mscore3 -j '" + jobPath + "' 2>&1"))) {
        if (l.empty() || l.rfind("QStandardPaths:", 0) == 0 || l.rfind("convert <", 0) == 0 || l.find("\tto <") == 0 ||
            l == "... success!" || (l.rfind("instr '", 0) == 0 && l.find("element already exists") != std::string::npos))
            continue;
        said += l + "\n";
    }
    EXPECT_EQ(said, "");

    std::vector<const TSong*> bySong = {songs[0].second.get()};
    for (const auto& b : builders) bySong.push_back(&b->song);
    for (std::size_t s = 0; s < bases.size(); ++s) {
        const std::string& base = bases[s];
        Lines ours = written(notes(base + ".mid"), *bySong[s]);
        Lines theirs = notes(base + ".back.mid");
        const std::size_t all = ours.size();
        const std::size_t unisons = dropUnisons(ours, theirs);
        EXPECT_GT(ours.size(), 20u) << base;
        EXPECT_LT(unisons * 10, all) << base;
        Lines missing, extra;
        std::sort(ours.begin(), ours.end());
        std::sort(theirs.begin(), theirs.end());
        std::set_difference(ours.begin(), ours.end(), theirs.begin(), theirs.end(), std::back_inserter(missing));
        std::set_difference(theirs.begin(), theirs.end(), ours.begin(), ours.end(), std::back_inserter(extra));
        EXPECT_TRUE(missing.empty() && extra.empty()) << base << ": not played " << ::testing::PrintToString(missing) << ", played instead "
                                                      << ::testing::PrintToString(extra);
        const Lines written = marks(base + ".musicxml");
        EXPECT_GT(written.size(), 3u) << base;
        EXPECT_EQ(marks(base + ".back.musicxml"), written) << base;
        if (!getenv("QV_KEEP")) for (const char* ext : {".musicxml", ".mid", ".back.mid", ".back.musicxml", ".pdf"}) std::remove((base + ext).c_str());
    }
    std::remove(jobPath.c_str());
}

}  // namespace
