// Random sequences of structure commands mixed with the other song commands, on the start-up
// song: every command undone and redone gives back the song exactly (compared through its saved
// text, sequencer phrases' notes and control changes included), the whole history walked back and
// forth passes through the same songs, and measures inserted then removed leave the song as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "NoticeRecorder.h"
#include "PhraseFactory.h"
#include "model/Tqverr.h"
#include "song/Tcmdsong.h"
#include "song/Tcmdstructure.h"
#include "song/Tcommand.h"
#include "song/Tsong.h"
#include "song/Tsongfile.h"
#include "song/Tstartup.h"

namespace {

// Holds the song under test and draws random commands that fit its current shape. One generator is
// seeded with the given seed, and phrase contents come from a factory seeded with the next value.
class RandomEdits {
public:
    explicit RandomEdits(uint32_t seed) : rng_(seed), phrases_(seed + 1) { FillStartupContent(song); }

    TSong song;

    // Both bounds are inclusive.
    int Int(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
    bool Chance(int percent) { return Int(0, 99) < percent; }

    // Texts that a window would accept, with the characters a saved line must quote or convert.
    std::string Text(int maxUnits)
    {
        static const char* pieces[] = {"a", "Z", "\"", ",", " ", "フ", "音", "①", "～", "ｺ"};
        std::string s;
        // Each piece is one character, so a text holds 1..maxUnits characters.
        const int n = Int(1, maxUnits);
        for (int i = 0; i < n; ++i) s += pieces[Int(0, 9)];
        return s;
    }

    // Draws 0..2 and casts it straight to a track kind.
    TTrackKind Kind() { return static_cast<TTrackKind>(Int(0, 2)); }

    // A structure command on positions the song has; none when the song offers no such position.
    std::unique_ptr<TCommand> Structure()
    {
        const TTrackKind kind = Kind();
        const int tracks = song.getTrackCount(kind);
        const int measures = song.getMeasureCount();
        // Indices are drawn only within the current counts, so construction is not expected to
        // throw. Cases that need a track, two tracks or two measures return nullptr instead.
        switch (Int(0, 8)) {
        case 0:
            return std::make_unique<TCmdTrkAdd>(&song, kind, Int(0, tracks), Text(16), Int(0, 15));
        case 1:
            if (tracks == 0) return nullptr;
            return std::make_unique<TCmdTrkRemove>(&song, kind, Int(0, tracks - 1));
        case 2:
            if (tracks == 0) return nullptr;
            return std::make_unique<TCmdTrkName>(&song, kind, Int(0, tracks - 1), Text(16));
        case 3:
            if (tracks == 0) return nullptr;
            return std::make_unique<TCmdTrkChannel>(&song, kind, Int(0, tracks - 1), Int(0, 15));
        case 4: {
            if (tracks < 2) return nullptr;
            const bool up = Chance(50);
            // Up moves start at index 1 and down moves stop at tracks − 2, which keeps every move
            // inside the list.
            return std::make_unique<TCmdTrkMove>(&song, kind, up ? Int(1, tracks - 1) : Int(0, tracks - 2), up);
        }
        case 5:
            // The index may equal the measure count, which appends the new measures.
            return std::make_unique<TCmdMeaInsert>(&song, Int(0, measures), Int(1, 3), Int(0, 8));
        case 6:
            if (measures < 2) return nullptr;
            return std::make_unique<TCmdMeaRemove>(&song, Int(0, measures - 1));
        case 7:
            return std::make_unique<TCmdMeaTimes>(&song, Int(0, measures - 1), Int(0, 8));
        default:
            // The step may fall past the lists but inside the measures, which lengthens the lists.
            // A quarter of the texts are empty, which makes the command a removal.
            return std::make_unique<TCmdSngText>(&song, Int(0, std::max(song.getStepCount(), song.getTotalEighths()) - 1),
                                                 Chance(25) ? "" : Text(30));
        }
    }

    // One of the other song commands; steps sometimes lie outside the lists, removals sometimes
    // find nothing.
    std::unique_ptr<TCommand> Other()
    {
        // One step in ten falls up to 3 steps past the list end, so out-of-list edits are
        // exercised too.
        const int step = Chance(90) ? Int(0, song.getStepCount() - 1) : song.getStepCount() + Int(0, 3);
        switch (Int(0, 4)) {
        case 0: {
            if (Chance(60) && song.getSequencerTrackCount() > 0) {
                TPhrase p(&owner_, TPhrase::TypeSequence);
                phrases_.Fill(p, owner_);
                p.SetType(TPhrase::TypeSequence);
                // A sequencer track's phrase number is kSequenceBase plus the track's index.
                const int number = TSong::kSequenceBase + Int(0, song.getSequencerTrackCount() - 1);
                return std::make_unique<TCmdSngCngPhr>(&song, number, &p, kDescPhraseUpdate);
            }
            const int number = Chance(70) ? Int(0, 98) : Int(1000, 1038);
            if (Chance(25)) return std::make_unique<TCmdSngCngPhr>(&song, number, nullptr, kDescPhraseDelete);
            TPhrase p(&owner_, TPhrase::TypePhrase);
            phrases_.Fill(p, owner_);
            return std::make_unique<TCmdSngCngPhr>(&song, number, &p, kDescPhrasePaste);
        }
        case 1: {
            if (song.getArrangerTrackCount() == 0) return nullptr;
            // In 30% of cases a null scene is passed instead of the scene.
            const TArrangeScene scene(static_cast<uint8_t>(Int(0, 99)));
            return std::make_unique<TCmdArrCngPhr>(&song, Int(0, song.getArrangerTrackCount() - 1), step,
                                                   Chance(30) ? nullptr : &scene, "配置");
        }
        case 2: {
            if (song.getRhythmTrackCount() == 0) return nullptr;
            const TRhythmScene scene(static_cast<uint8_t>(Int(0, 99)));
            return std::make_unique<TCmdRhyCngPhr>(&song, Int(0, song.getRhythmTrackCount() - 1), step,
                                                   Chance(30) ? nullptr : &scene, "配置");
        }
        case 3: {
            TScaleScene scene(song.getScalePallet());
            scene.setID(static_cast<uint8_t>(Int(0, 11)));
            scene.setRootID(Int(0, 11));
            scene.setShift(Int(-4, 4));
            return std::make_unique<TCmdSclCng>(&song, step, Chance(30) ? nullptr : &scene, "スケール");
        }
        default: {
            TChordScene scene(song.getChordPallet());
            scene.setID(static_cast<uint8_t>(Int(0, 25)));
            scene.setRootID(Int(0, 11));
            scene.setShift(Int(-4, 4));
            return std::make_unique<TCmdChdCng>(&song, step, Chance(30) ? nullptr : &scene, "コード");
        }
        }
    }

private:
    std::mt19937 rng_;
    PhraseFactory phrases_;
    TestPhraseOwner owner_;
};

// Saved text captures the sequencer phrases' notes and control changes as well, so equal texts
// stand for equal songs in these checks.
std::string Text(const TSong& song) { return Song2Text(song); }

bool ListsMatchMeasures(const TSong& song) { return song.getStepCount() == song.getTotalEighths(); }

TEST(StructureProperty, EveryCommandUndoneAndRedoneRestoresTheSong)
{
    NoticeRecorder notices;  // removals that find nothing
    for (uint32_t seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        RandomEdits edits(seed);
        TCommandRecorder rec;
        std::vector<std::string> states{Text(edits.song)};
        int structureCommands = 0, measureCommands = 0;

        for (int i = 0; i < 200; ++i) {
            const bool structure = edits.Chance(50);
            std::unique_ptr<TCommand> cmd = structure ? edits.Structure() : edits.Other();
            // Commands drawn for impossible positions are skipped and counted nowhere.
            if (!cmd) continue;
            // Measure commands derive from TCmdMeasureSplice. After each one, the lists must match
            // the measures.
            const bool measure = dynamic_cast<TCmdMeasureSplice*>(cmd.get()) != nullptr;
            const std::string name = cmd->GetName();
            rec.Record(std::move(cmd));
            const std::string after = Text(edits.song);
            if (measure) {
                ++measureCommands;
                ASSERT_TRUE(ListsMatchMeasures(edits.song)) << name;
            }
            structureCommands += structure;

            // Undo must give back the text from before the command, and redo the text from after
            // it. states ends up with the start-up song plus one entry per recorded command.
            rec.Undo();
            ASSERT_EQ(Text(edits.song), states.back()) << "undo of " << name << " at " << i;
            rec.Redo();
            ASSERT_EQ(Text(edits.song), after) << "redo of " << name << " at " << i;
            states.push_back(after);
        }
        // These thresholds make sure the random mix actually exercised structure and measure
        // commands.
        EXPECT_GT(structureCommands, 50);
        EXPECT_GT(measureCommands, 10);

        // The whole history back to the start-up song and forward again.
        for (int i = static_cast<int>(states.size()) - 2; i >= 0; --i) {
            // The last state is the current song, so the walk starts at the second-last state.
            // Each undo must reproduce the state saved one step earlier.
            rec.Undo();
            ASSERT_EQ(Text(edits.song), states[static_cast<size_t>(i)]) << "walking back to " << i;
        }
        EXPECT_FALSE(rec.CanUndo());
        while (rec.CanRedo()) rec.Redo();
        EXPECT_EQ(Text(edits.song), states.back());
    }
}

TEST(StructureProperty, MeasuresInsertedThenRemovedLeaveTheSongAsItWas)
{
    NoticeRecorder notices;
    RandomEdits edits(7);
    TCommandRecorder rec;
    // The start-up song's lists keep 64 steps while its measures may total more; the first measure
    // edit makes them agree, after which an insertion and its removal cancel out.
    rec.Record(std::make_unique<TCmdMeaTimes>(&edits.song, 0, edits.song.getMeasure(0).getTimesID()));
    ASSERT_TRUE(ListsMatchMeasures(edits.song));

    for (int round = 0; round < 60; ++round) {
        for (int i = 0; i < 3; ++i) {
            std::unique_ptr<TCommand> cmd = edits.Chance(50) ? edits.Other() : edits.Structure();
            if (cmd) rec.Record(std::move(cmd));
        }
        ASSERT_TRUE(ListsMatchMeasures(edits.song));
        const std::string before = Text(edits.song);
        // The index may equal the measure count, which appends the measures.
        const int index = edits.Int(0, edits.song.getMeasureCount());
        const int count = edits.Int(1, 3);
        rec.Record(std::make_unique<TCmdMeaInsert>(&edits.song, index, count, edits.Int(0, 8)));
        // Inserting at least one measure always changes the saved text.
        ASSERT_NE(Text(edits.song), before);
        // Each removal at the same index takes out one inserted measure, because the next inserted
        // measure then shifts into that index.
        for (int k = 0; k < count; ++k) rec.Record(std::make_unique<TCmdMeaRemove>(&edits.song, index));
        ASSERT_EQ(Text(edits.song), before) << "round " << round;
    }
}

}  // namespace
