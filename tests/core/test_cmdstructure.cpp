// Structure commands on a small song: how measure edits move and drop the per-step content and the
// sequencer phrases' elements, what undo brings back, the track and text commands and the input
// checks a window shows.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model/Tqverr.h"
#include "song/Tcmdstructure.h"
#include "song/Tcommand.h"
#include "song/Tsong.h"

namespace {

// Counts UpdateView calls. The tests expect one call per recorded command and one per undo, so a
// record followed by an undo leaves 2.
struct CountingObserver : TObserverForm {
    int updates = 0;
    void UpdateView() override { ++updates; }
};

// 8 measures of 4/4 (64 steps), one track of each kind.
class Structure : public ::testing::Test {
protected:
    TSong song;
    TCommandRecorder rec;
    CountingObserver watcher;
    // These point at tracks handed to the song as unique_ptrs. The track tests compare these
    // pointers after undo and redo to show that the same objects come back.
    TArrangerTrack* arr = nullptr;
    TRhythmTrack* rhy = nullptr;
    TSequencerTrack* seq = nullptr;

    // Tracks are added before the watcher is attached, and the modified flag is cleared last. That
    // way watcher.updates and IsModified reflect only what each test's commands do.
    void SetUp() override
    {
        seq = song.addSequencerTrack(std::make_unique<TSequencerTrack>(&song));
        arr = song.addArrangerTrack(std::make_unique<TArrangerTrack>(&song));
        rhy = song.addRhythmTrack(std::make_unique<TRhythmTrack>(&song));
        song.Attach(&watcher);
        song.SetModified(false);
    }
    void TearDown() override { song.Detach(&watcher); }

    // Writes straight into the song and bypasses the recorder, so this setup never appears in the
    // undo history and undo cannot remove it.
    void Chord(int step, int id)
    {
        auto scene = std::make_unique<TChordScene>(song.getChordPallet());
        scene->setID(static_cast<uint8_t>(id));
        song.setChordSceneAt(step, std::move(scene));
    }
    void Scale(int step) { song.setScaleSceneAt(step, std::make_unique<TScaleScene>(song.getScalePallet())); }
    // Steps are 24 ticks apart, so measure 1 of 4/4 (steps 8..15) covers ticks 192..383. The
    // fourth argument is the velocity that one test changes later.
    void Note(int position) { seq->GetPhrase()->GetNoteTrack().Add(TNote(position, 60, 24, 96, false)); }
    // Adds a control change at the given tick position to the control-change track of the given
    // kind.
    void CC(int kind, int position) { seq->GetPhrase()->GetCCTrack(kind).Add(TCCMoment(0, position, 64, false, 12, 0, 1)); }

    // Each helper lists the steps that hold one kind of content, in ascending order, so a whole
    // layout can be compared in one expectation.
    std::vector<int> ChordSteps() const { return StepsOf([&](int s) { return song.getChordProgress().getSceneAt(s) != nullptr; }); }
    std::vector<int> ScaleSteps() const { return StepsOf([&](int s) { return song.getScaleProgress().getSceneAt(s) != nullptr; }); }
    std::vector<int> TextSteps() const { return StepsOf([&](int s) { return song.getText(s).has_value(); }); }
    std::vector<int> ArrSteps() const { return StepsOf([&](int s) { return arr->GetScene(s) != nullptr; }); }
    std::vector<int> RhySteps() const { return StepsOf([&](int s) { return rhy->GetScene(s) != nullptr; }); }
    std::vector<int> NotePositions() const
    {
        std::vector<int> v;
        for (const TNote& n : seq->GetPhrase()->GetNoteTrack()) v.push_back(n.position);
        return v;
    }
    std::vector<int> CCPositions(int kind) const
    {
        std::vector<int> v;
        for (const TCCMoment& m : seq->GetPhrase()->GetCCTrack(kind)) v.push_back(m.position);
        return v;
    }
    std::vector<int> MeasureIDs() const
    {
        std::vector<int> v;
        for (int i = 0; i < song.getMeasureCount(); ++i) v.push_back(song.getMeasure(i).getTimesID());
        return v;
    }
    // Every per-step list must be as long as the measures' total eighths. Each measure command
    // leaves the song in this state after it runs.
    void ExpectListsMatchLength() const
    {
        const int total = song.getTotalEighths();
        EXPECT_EQ(song.getStepCount(), total);
        EXPECT_EQ(song.getScaleProgress().getStepCount(), total);
        EXPECT_EQ(song.getChordProgress().getStepCount(), total);
        EXPECT_EQ(arr->GetStepCount(), total);
        EXPECT_EQ(rhy->GetStepCount(), total);
    }

private:
    // Scans 8 steps past the list end, so content left beyond the lists fails the comparison
    // instead of going unseen.
    template <class Has>
    std::vector<int> StepsOf(Has has) const
    {
        std::vector<int> v;
        for (int s = 0; s < song.getStepCount() + 8; ++s)
            if (has(s)) v.push_back(s);
        return v;
    }
};

TEST_F(Structure, InsertedMeasureMovesWhatStartsAtOrAfterIt)
{
    Chord(16, 3);
    Chord(7, 4);
    song.setText(8, "A");
    arr->SetScene(8, std::make_unique<TArrangeScene>(5));
    rhy->SetScene(63, std::make_unique<TRhythmScene>(2));
    Note(191);  // last tick before measure 1
    Note(192);  // measure 1's first tick
    CC(2, 400);

    // Measure 1 starts at step 8 (tick 192), and a 3/4 measure adds 6 steps (144 ticks). Anything
    // at step 8 or later moves by 6: chord 16 becomes 22, text 8 becomes 14, rhythm 63 becomes 69.
    // Ticks from 192 on move by 144. Step 7 and tick 191 stay where they are.
    rec.Record(std::make_unique<TCmdMeaInsert>(&song, 1, 1, 0));  // one 3/4 measure before measure 1
    // UndoName gives the name of the command that the next Undo would reverse.
    EXPECT_EQ(rec.UndoName(), "小節の挿入");
    EXPECT_EQ(MeasureIDs(), (std::vector<int>{1, 0, 1, 1, 1, 1, 1, 1, 1}));
    EXPECT_EQ(ChordSteps(), (std::vector<int>{7, 22}));  // the scene after the new measure moves by 6
    EXPECT_EQ(song.getChordSceneAt(22)->getID(), 3);
    EXPECT_EQ(TextSteps(), std::vector<int>{14});
    EXPECT_EQ(ArrSteps(), std::vector<int>{14});
    EXPECT_EQ(RhySteps(), std::vector<int>{69});
    EXPECT_EQ(NotePositions(), (std::vector<int>{191, 192 + 144}));
    EXPECT_EQ(CCPositions(2), std::vector<int>{400 + 144});
    ExpectListsMatchLength();
    // 64 + 6 = 70 steps.
    EXPECT_EQ(song.getStepCount(), 70);
    EXPECT_TRUE(song.IsModified());
    EXPECT_EQ(watcher.updates, 1);

    // Undo moves every item back to its old step with the same contents, such as arranger phrase
    // index 5, and adds a second update.
    rec.Undo();
    EXPECT_EQ(MeasureIDs(), std::vector<int>(8, 1));
    EXPECT_EQ(ChordSteps(), (std::vector<int>{7, 16}));
    EXPECT_EQ(song.getChordSceneAt(16)->getID(), 3);
    EXPECT_EQ(TextSteps(), std::vector<int>{8});
    EXPECT_EQ(ArrSteps(), std::vector<int>{8});
    EXPECT_EQ(arr->GetScene(8)->GetPhraseIndex(), 5);
    EXPECT_EQ(RhySteps(), std::vector<int>{63});
    EXPECT_EQ(NotePositions(), (std::vector<int>{191, 192}));
    EXPECT_EQ(CCPositions(2), std::vector<int>{400});
    EXPECT_EQ(song.getStepCount(), 64);
    EXPECT_EQ(watcher.updates, 2);
}

TEST_F(Structure, MeasuresInsertedAtTheEndOnlyLengthenTheSong)
{
    Chord(63, 1);
    Note(63 * 24);
    // Index 8 is past the last measure, so nothing moves. Two 9/8 measures add 2 × 9 = 18 steps,
    // so 64 becomes 82.
    rec.Record(std::make_unique<TCmdMeaInsert>(&song, 8, 2, 8));  // two 9/8 measures appended
    EXPECT_EQ(MeasureIDs(), (std::vector<int>{1, 1, 1, 1, 1, 1, 1, 1, 8, 8}));
    EXPECT_EQ(ChordSteps(), std::vector<int>{63});
    EXPECT_EQ(NotePositions(), std::vector<int>{63 * 24});
    EXPECT_EQ(song.getStepCount(), 82);
    ExpectListsMatchLength();
}

TEST_F(Structure, RemovedMeasureDropsItsContentAndUndoBringsItBack)
{
    song.setText(10, "gone");
    arr->SetScene(12, std::make_unique<TArrangeScene>(7));
    arr->SetScene(16, std::make_unique<TArrangeScene>(8));
    Scale(8);
    Scale(7);
    song.setText(20, "stays");
    Note(100);
    Note(240);              // inside measure 1 (ticks 192..383)
    Note(383);              // its last tick
    Note(384);              // measure 2
    seq->GetPhrase()->GetNoteTrack()[1].velocity = 33;  // the dropped note comes back exactly
    CC(0, 200);
    CC(0, 500);

    // Measure 1 covers steps 8..15. The text at 10, the arranger scene at 12, the notes at ticks
    // 240 and 383 and the CC at 200 lie inside it and are dropped. Everything after it moves back
    // 8 steps or 192 ticks, so 20 becomes 12, 16 becomes 8, 384 becomes 192 and 500 becomes 308.
    auto cmd = std::make_unique<TCmdMeaRemove>(&song, 1);
    // DropsContent tells, before the command is recorded, whether running it would delete content.
    EXPECT_TRUE(cmd->DropsContent());
    rec.Record(std::move(cmd));
    EXPECT_EQ(rec.UndoName(), "小節の削除");
    EXPECT_EQ(MeasureIDs(), std::vector<int>(7, 1));
    EXPECT_EQ(TextSteps(), std::vector<int>{12});
    EXPECT_EQ(*song.getText(12), "stays");
    EXPECT_EQ(ArrSteps(), std::vector<int>{8});
    EXPECT_EQ(arr->GetScene(8)->GetPhraseIndex(), 8);
    // The scale placed at 8 ran on past the measure: it moves to the first step after the cut;
    // the arranger scene at 12 ended at 16 and goes.
    EXPECT_EQ(ScaleSteps(), (std::vector<int>{7, 8}));
    EXPECT_EQ(NotePositions(), (std::vector<int>{100, 192}));
    EXPECT_EQ(CCPositions(0), std::vector<int>{308});
    ExpectListsMatchLength();

    // Undo restores the dropped items with their full contents, including the note's changed
    // velocity of 33.
    rec.Undo();
    EXPECT_EQ(TextSteps(), (std::vector<int>{10, 20}));
    EXPECT_EQ(*song.getText(10), "gone");
    EXPECT_EQ(ArrSteps(), (std::vector<int>{12, 16}));
    EXPECT_EQ(arr->GetScene(12)->GetPhraseIndex(), 7);
    EXPECT_EQ(ScaleSteps(), (std::vector<int>{7, 8}));
    EXPECT_EQ(NotePositions(), (std::vector<int>{100, 240, 383, 384}));
    EXPECT_EQ(seq->GetPhrase()->GetNoteTrack()[1], TNote(240, 60, 24, 33, false));
    EXPECT_EQ(CCPositions(0), (std::vector<int>{200, 500}));

    // Redo repeats the removal and gives the same layout as the first run.
    rec.Redo();
    EXPECT_EQ(NotePositions(), (std::vector<int>{100, 192}));
    EXPECT_EQ(TextSteps(), std::vector<int>{12});
}

TEST_F(Structure, SignatureChangeMovesWhatFollowsByTheDifference)
{
    struct Case {
        int timesID;
        std::vector<int> arrSteps, notePositions;
        bool drops;
    };
    // Scenes at steps 13, 14 (measure 1's last two steps are 14 and 15) and 16 (measure 2); notes
    // on the same steps.
    const Case cases[] = {
        {0, {13, 14}, {13 * 24, 14 * 24}, true},                // 4/4 -> 3/4: 14 dropped, 16 -> 14
        {2, {13, 14, 18}, {13 * 24, 14 * 24, 18 * 24}, false},  // 4/4 -> 5/4: what follows +2
        {4, {13}, {13 * 24}, true},                             // 4/4 -> 5/8: 13..15 dropped, 16 -> 13
        {7, {13, 14, 16}, {13 * 24, 14 * 24, 16 * 24}, false},  // 4/4 -> 8/8: same length
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.timesID);
        // Each scene's phrase index equals the step it was placed on. So after the change, the
        // last listed scene must be the one that started at 16.
        for (int step : {13, 14, 16}) {
            arr->SetScene(step, std::make_unique<TArrangeScene>(static_cast<uint8_t>(step)));
            Note(step * 24);
        }
        // Measure 1 keeps its first N steps under the new signature, and measure 2 onward shifts
        // by N − 8. For 3/4, N = 6: steps 8..13 are kept, 14 is dropped and 16 moves to 14. For
        // 5/8, N = 5: 13 and 14 are dropped and 16 moves to 13.
        auto cmd = std::make_unique<TCmdMeaTimes>(&song, 1, c.timesID);
        EXPECT_EQ(cmd->DropsContent(), c.drops);
        rec.Record(std::move(cmd));
        EXPECT_EQ(song.getMeasure(1).getTimesID(), c.timesID);
        EXPECT_EQ(ArrSteps(), c.arrSteps);
        EXPECT_EQ(arr->GetScene(c.arrSteps.back())->GetPhraseIndex(), 16);
        EXPECT_EQ(NotePositions(), c.notePositions);
        ExpectListsMatchLength();
        // Undo brings back the 4/4 layout. The notes must then be cleared because Note appends, so
        // the next case would add duplicates. SetScene replaces whatever is at a step, so the
        // scenes need no clearing.
        rec.Undo();
        EXPECT_EQ(song.getMeasure(1).getTimesID(), 1);
        EXPECT_EQ(ArrSteps(), (std::vector<int>{13, 14, 16}));
        EXPECT_EQ(NotePositions(), (std::vector<int>{13 * 24, 14 * 24, 16 * 24}));
        seq->GetPhrase()->GetNoteTrack().Clear();
    }
}

TEST_F(Structure, MeasureEditAlignsListsThatDifferFromTheMeasures)
{
    // Two measures added to the list directly leave the per-step lists at 64 steps.
    song.addMeasure(TMeasure(1));
    song.addMeasure(TMeasure(1));
    Chord(63, 2);
    // The command first sizes the lists to the 10 measures. With measure 9 changed to 3/4 that
    // gives 9 × 8 + 6 = 78 steps.
    rec.Record(std::make_unique<TCmdMeaTimes>(&song, 9, 0));
    EXPECT_EQ(song.getStepCount(), 78);
    ExpectListsMatchLength();
    EXPECT_EQ(ChordSteps(), std::vector<int>{63});
    // Undo restores the lists' former 64 steps. The two measures added outside the recorder stay.
    rec.Undo();
    EXPECT_EQ(song.getStepCount(), 64);
    EXPECT_EQ(song.getMeasureCount(), 10);
    EXPECT_EQ(ChordSteps(), std::vector<int>{63});
}

TEST_F(Structure, ListsLongerThanTheMeasuresLoseTheirTail)
{
    song.setLength(80);  // as a file may give them
    Chord(70, 2);
    // Even an unchanged signature trims the lists to the measures' 64 steps. That puts the chord
    // at 70 among the dropped content.
    auto cmd = std::make_unique<TCmdMeaTimes>(&song, 0, 1);  // the same signature
    EXPECT_TRUE(cmd->DropsContent());
    rec.Record(std::move(cmd));
    ExpectListsMatchLength();
    EXPECT_TRUE(ChordSteps().empty());
    rec.Undo();
    EXPECT_EQ(song.getStepCount(), 80);
    EXPECT_EQ(ChordSteps(), std::vector<int>{70});

    // Once the tail past 64 is empty, trimming deletes nothing and DropsContent becomes false.
    song.setChordSceneAt(70, nullptr);
    EXPECT_FALSE(TCmdMeaTimes(&song, 0, 1).DropsContent());
}

TEST_F(Structure, MeasureCommandsRefuseWhatTheyCannotDo)
{
    struct Case {
        std::function<void()> make;
        int kind;
        std::string message;
    };
    // Kind 1 marks an out-of-range index or signature id, and its message is not checked here.
    // Kind 2 marks an input error whose message a window shows. The checks run in the constructor,
    // so a refused command never touches the song.
    const Case cases[] = {
        {[&] { TCmdMeaInsert(&song, 9, 1, 1); }, 1, ""},
        {[&] { TCmdMeaInsert(&song, -1, 1, 1); }, 1, ""},
        {[&] { TCmdMeaInsert(&song, 0, 1, 9); }, 1, ""},
        {[&] { TCmdMeaInsert(&song, 0, 0, 1); }, 2, "小節数は1～100の範囲で入力して下さい"},
        {[&] { TCmdMeaInsert(&song, 0, 101, 1); }, 2, "小節数は1～100の範囲で入力して下さい"},
        {[&] { TCmdMeaRemove(&song, 8); }, 1, ""},
        {[&] { TCmdMeaTimes(&song, 8, 0); }, 1, ""},
        {[&] { TCmdMeaTimes(&song, 0, -1); }, 1, ""},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        try {
            cases[i].make();
            ADD_FAILURE() << "no error";
        } catch (const TQvErr& e) {
            EXPECT_EQ(e.Kind(), cases[i].kind);
            if (!cases[i].message.empty()) EXPECT_EQ(e.Message(), cases[i].message);
        }
    }

    while (song.getMeasureCount() > 1) rec.Record(std::make_unique<TCmdMeaRemove>(&song, 0));
    // These removals go through the recorder. The one 4/4 measure left gives 8 steps.
    EXPECT_EQ(song.getStepCount(), 8);
    try {
        TCmdMeaRemove last(&song, 0);
        ADD_FAILURE() << "the last measure was removable";
    } catch (const TQvErr& e) {
        EXPECT_EQ(e.Message(), "最後の小節は削除できません");
    }
    // Signature id 5 is named as 6/8.
    EXPECT_EQ(TCmdMeaTimes(&song, 0, 5).GetName(), "拍子(6/8)に変更");

    while (song.getMeasureCount() < kMaxMeasures - 1) song.addMeasure(TMeasure(1));
    // At kMaxMeasures − 1 measures, adding one more reaches the limit and is accepted, while
    // adding two would pass it. A temporary command only runs its checks, so the song does not
    // grow here.
    EXPECT_NO_THROW(TCmdMeaInsert(&song, 0, 1, 1));
    try {
        TCmdMeaInsert(&song, 0, 2, 1);
        ADD_FAILURE() << "the song grew past its measure limit";
    } catch (const TQvErr& e) {
        EXPECT_EQ(e.Message(), "ソングの小節数は9999までです");
    }
}

TEST_F(Structure, RemovedTrackComesBackWholeAtItsPlace)
{
    TArrangerTrack* second = song.addArrangerTrack(std::make_unique<TArrangerTrack>(&song));
    arr->SetName("first");
    second->SetName("second");
    arr->SetChannel(3);
    arr->SetScene(5, std::make_unique<TArrangeScene>(42));
    seq->GetPhrase()->SetName("melody");
    Note(96);

    // Removing arranger track 0 shifts the track named "second" down to index 0.
    rec.Record(std::make_unique<TCmdTrkRemove>(&song, TTrackKind::Arranger, 0));
    EXPECT_EQ(rec.UndoName(), "アレンジャトラックの削除");
    ASSERT_EQ(song.getArrangerTrackCount(), 1);
    EXPECT_EQ(song.getArrangerTrack(0)->GetName(), "second");
    rec.Undo();
    ASSERT_EQ(song.getArrangerTrackCount(), 2);
    // Undo puts the same track object back at its old index, with its name, channel, scenes and
    // length unchanged.
    EXPECT_EQ(song.getArrangerTrack(0), arr);
    EXPECT_EQ(arr->GetName(), "first");
    EXPECT_EQ(arr->GetChannel(), 3);
    EXPECT_EQ(arr->GetScene(5)->GetPhraseIndex(), 42);
    EXPECT_EQ(arr->GetStepCount(), 64);

    rec.Record(std::make_unique<TCmdTrkRemove>(&song, TTrackKind::Sequencer, 0));
    EXPECT_EQ(song.getSequencerTrackCount(), 0);
    // With no sequencer track left, phrase number 2000 has nothing to resolve to and throws. After
    // undo it returns track 0's phrase again.
    EXPECT_THROW(song.GetPhrase(2000), TQvErr);
    rec.Undo();
    EXPECT_EQ(song.GetPhrase(2000), seq->GetPhrase());
    // A sequencer track's name is the name of its phrase.
    EXPECT_EQ(seq->GetName(), "melody");
    EXPECT_EQ(NotePositions(), std::vector<int>{96});
    EXPECT_TRUE(song.IsModified());
    // Two records and two undos give four updates.
    EXPECT_EQ(watcher.updates, 4);

    // Only one rhythm track exists, so index 1 is refused at construction.
    EXPECT_THROW(TCmdTrkRemove(&song, TTrackKind::Rhythm, 1), TQvErr);
}

TEST_F(Structure, AddedTrackTakesItsPlaceNameAndChannel)
{
    // A new track takes the lists' current length, 40 here, not the measures' total.
    song.setLength(40);
    rec.Record(std::make_unique<TCmdTrkAdd>(&song, TTrackKind::Rhythm, 0, "ドラム", DefaultTrackChannel(TTrackKind::Rhythm)));
    EXPECT_EQ(rec.UndoName(), "リズムトラックの追加");
    ASSERT_EQ(song.getRhythmTrackCount(), 2);
    TRhythmTrack* added = song.getRhythmTrack(0);
    EXPECT_EQ(song.getRhythmTrack(1), rhy);
    EXPECT_EQ(added->GetName(), "ドラム");
    EXPECT_EQ(added->GetChannel(), 9);
    EXPECT_EQ(added->GetStepCount(), 40);
    rec.Undo();
    EXPECT_EQ(song.getRhythmTrackCount(), 1);
    rec.Redo();
    // Redo reinserts the track that undo took out rather than building a new one.
    EXPECT_EQ(song.getRhythmTrack(0), added);  // the same track returns

    // Sequencer track 1's phrase is reached by number 2001. It is created as a sequence phrase
    // carrying the given name.
    rec.Record(std::make_unique<TCmdTrkAdd>(&song, TTrackKind::Sequencer, 1, "対旋律", 4));
    EXPECT_EQ(song.GetPhrase(2001)->GetName(), "対旋律");
    EXPECT_EQ(song.GetPhrase(2001)->GetType(), TPhrase::TypeSequence);
    EXPECT_EQ(song.getSequencerTrack(1)->GetChannel(), 4);

    // Refused constructions leave the history and the tracks untouched. Index 3 is past the single
    // arranger track, channel 16 is above 15, and a sequencer track needs a non-empty name.
    const int count = rec.Count();
    EXPECT_THROW(TCmdTrkAdd(&song, TTrackKind::Arranger, 3, "", 0), TQvErr);
    EXPECT_THROW(TCmdTrkAdd(&song, TTrackKind::Arranger, 0, "", 16), TQvErr);
    EXPECT_THROW(TCmdTrkAdd(&song, TTrackKind::Sequencer, 0, "", 0), TQvErr);  // a phrase needs a name
    EXPECT_EQ(rec.Count(), count);
    EXPECT_EQ(song.getArrangerTrackCount(), 1);
}

TEST_F(Structure, RenameChannelAndMoveAreUndone)
{
    TArrangerTrack* second = song.addArrangerTrack(std::make_unique<TArrangerTrack>(&song));
    TArrangerTrack* third = song.addArrangerTrack(std::make_unique<TArrangerTrack>(&song));

    // Arranger tracks start with an empty name, and undo restores it.
    rec.Record(std::make_unique<TCmdTrkName>(&song, TTrackKind::Arranger, 1, "伴奏"));
    EXPECT_EQ(rec.UndoName(), "トラック名変更");
    EXPECT_EQ(second->GetName(), "伴奏");
    rec.Undo();
    EXPECT_EQ(second->GetName(), "");

    // Renaming a sequencer track renames its phrase. Undo returns the phrase's starting name.
    rec.Record(std::make_unique<TCmdTrkName>(&song, TTrackKind::Sequencer, 0, "旋律"));
    EXPECT_EQ(seq->GetPhrase()->GetName(), "旋律");
    rec.Undo();
    EXPECT_EQ(seq->GetPhrase()->GetName(), "フレーズ");
    try {
        TCmdTrkName(&song, TTrackKind::Sequencer, 0, std::string(33, 'a'));
        ADD_FAILURE() << "a 33-character phrase name was taken";
    } catch (const TQvErr& e) {
        EXPECT_EQ(e.Message(), "フレーズ名は半角３２文字(全角１６文字)以内で入力して下さい");
    }

    // The command name includes the new channel. Undo restores 0, which is the channel of a rhythm
    // track built directly as in SetUp.
    rec.Record(std::make_unique<TCmdTrkChannel>(&song, TTrackKind::Rhythm, 0, 15));
    EXPECT_EQ(rec.UndoName(), "チャンネル(15)に設定");
    EXPECT_EQ(rhy->GetChannel(), 15);
    rec.Undo();
    EXPECT_EQ(rhy->GetChannel(), 0);

    // Moving index 0 down swaps it with 1, giving [second, arr, third]. Moving index 2 up then
    // gives [second, third, arr]. Two undos restore the first order.
    rec.Record(std::make_unique<TCmdTrkMove>(&song, TTrackKind::Arranger, 0, false));
    EXPECT_EQ(rec.UndoName(), "トラックを下へ移動");
    EXPECT_EQ(song.getArrangerTrack(0), second);
    EXPECT_EQ(song.getArrangerTrack(1), arr);
    rec.Record(std::make_unique<TCmdTrkMove>(&song, TTrackKind::Arranger, 2, true));
    EXPECT_EQ(rec.UndoName(), "トラックを上へ移動");
    EXPECT_EQ(song.getArrangerTrack(1), third);
    EXPECT_EQ(song.getArrangerTrack(2), arr);
    rec.Undo();
    rec.Undo();
    EXPECT_EQ(song.getArrangerTrack(0), arr);
    EXPECT_EQ(song.getArrangerTrack(1), second);
    EXPECT_EQ(song.getArrangerTrack(2), third);

    // A move off either end is refused, and so is any move when only one track of that kind
    // exists.
    EXPECT_THROW(TCmdTrkMove(&song, TTrackKind::Arranger, 0, true), TQvErr);
    EXPECT_THROW(TCmdTrkMove(&song, TTrackKind::Arranger, 2, false), TQvErr);
    EXPECT_THROW(TCmdTrkMove(&song, TTrackKind::Sequencer, 0, false), TQvErr);
}

TEST_F(Structure, TextIsSetReplacedAndRemovedByAnEmptyText)
{
    rec.Record(std::make_unique<TCmdSngText>(&song, 5, "Aメロ"));
    EXPECT_EQ(rec.UndoName(), "テキストの設定");
    EXPECT_EQ(*song.getText(5), "Aメロ");
    rec.Record(std::make_unique<TCmdSngText>(&song, 5, "サビ, \"強く\""));
    EXPECT_EQ(*song.getText(5), "サビ, \"強く\"");
    auto removal = std::make_unique<TCmdSngText>(&song, 5, "");
    // Changes is true because step 5 holds text. With an empty text the command is named as a
    // removal.
    EXPECT_TRUE(removal->Changes());
    EXPECT_EQ(removal->GetName(), "テキストの削除");
    rec.Record(std::move(removal));
    EXPECT_FALSE(song.getText(5));
    rec.Undo();
    EXPECT_EQ(*song.getText(5), "サビ, \"強く\"");
    rec.Undo();
    EXPECT_EQ(*song.getText(5), "Aメロ");
    rec.Undo();
    EXPECT_FALSE(song.getText(5));
    // Three records and three undos give six updates.
    EXPECT_EQ(watcher.updates, 6);

    // Clearing a step that has no text changes nothing. Steps must lie within 0..63.
    EXPECT_FALSE(TCmdSngText(&song, 6, "").Changes());
    EXPECT_THROW(TCmdSngText(&song, 64, "x"), TQvErr);
    EXPECT_THROW(TCmdSngText(&song, -1, "x"), TQvErr);
}

TEST_F(Structure, TextPastTheListsInsideTheMeasuresLengthensTheLists)
{
    song.addMeasure(TMeasure(1));  // 72 steps of measures, lists of 64
    // Step 70 lies inside the 72 steps of measures but past the 64-step lists, so the command
    // first lengthens every list to 72.
    rec.Record(std::make_unique<TCmdSngText>(&song, 70, "終わり"));
    EXPECT_EQ(*song.getText(70), "終わり");
    ExpectListsMatchLength();
    rec.Undo();
    EXPECT_EQ(song.getStepCount(), 64);
    EXPECT_EQ(arr->GetStepCount(), 64);
    rec.Redo();
    EXPECT_EQ(*song.getText(70), "終わり");
    // Step 72 is past the measures as well, so it is refused.
    EXPECT_THROW(TCmdSngText(&song, 72, "x"), TQvErr);
}

TEST(SongShapeOperations, TracksMoveAnyDistanceAndStepsSpliceAsFarAsAListReaches)
{
    TSong song;
    std::vector<TRhythmTrack*> t;
    for (int i = 0; i < 3; ++i) t.push_back(song.addRhythmTrack(std::make_unique<TRhythmTrack>(&song)));
    auto order = [&] {
        std::vector<TRhythmTrack*> v;
        for (int i = 0; i < song.getRhythmTrackCount(); ++i) v.push_back(song.getRhythmTrack(i));
        return v;
    };
    // moveTrack takes one track to the destination index and shifts the tracks in between, so
    // moving 0 to 2 gives [1, 2, 0].
    song.moveTrack(TTrackKind::Rhythm, 0, 2);
    EXPECT_EQ(order(), (std::vector<TRhythmTrack*>{t[1], t[2], t[0]}));
    song.moveTrack(TTrackKind::Rhythm, 2, 0);
    EXPECT_EQ(order(), t);
    // Several calls are refused: destination 3 is past the last index, an arranger track cannot go
    // in as the rhythm kind, an insert at 1 into the empty arranger list fails, and so does
    // removing a sequencer track when there is none. None of the refused arranger inserts adds a
    // track.
    EXPECT_THROW(song.moveTrack(TTrackKind::Rhythm, 0, 3), TQvErr);
    EXPECT_THROW(song.insertTrack(TTrackKind::Rhythm, 0, std::make_unique<TArrangerTrack>(&song)), TQvErr);
    EXPECT_THROW(song.insertTrack(TTrackKind::Arranger, 1, std::make_unique<TArrangerTrack>(&song)), TQvErr);
    EXPECT_THROW(song.removeTrack(TTrackKind::Sequencer, 0), TQvErr);
    EXPECT_EQ(song.getArrangerTrackCount(), 0);

    // A track shorter than the song's lists is spliced only where it reaches.
    t[0]->Resize(10);
    t[0]->SetScene(9, std::make_unique<TRhythmScene>(1));
    song.setText(9, "x");
    song.setText(63, "end");
    // Inserting 3 steps at 9 moves step 9 to 12 in every list that reaches step 9. The 64-step
    // lists grow to 67, and t[0] grows from 10 to 13 steps.
    song.insertSteps(9, 3);
    EXPECT_EQ(song.getStepCount(), 67);
    EXPECT_EQ(*song.getText(12), "x");
    EXPECT_EQ(t[0]->GetStepCount(), 13);
    EXPECT_NE(t[0]->GetScene(12), nullptr);
    song.insertSteps(67, 5);  // at the end: nothing to move
    EXPECT_EQ(song.getStepCount(), 67);
    song.removeSteps(60, 100);  // past the end: removed to the end
    EXPECT_EQ(song.getStepCount(), 60);
    EXPECT_EQ(song.getScaleProgress().getStepCount(), 60);
    // Removing steps 0..11 leaves t[0] with 1 step. Its scene from 12 and the text "x" both end up
    // at step 0.
    song.removeSteps(0, 12);
    EXPECT_EQ(t[0]->GetStepCount(), 1);
    EXPECT_NE(t[0]->GetScene(0), nullptr);
    EXPECT_EQ(*song.getText(0), "x");
}

TEST(StructureInput, ChecksGiveTheMessageToShow)
{
    // ParseTrackChannel trims the spaces around the number and accepts leading zeros and
    // full-width digits.
    EXPECT_EQ(ParseTrackChannel("0"), 0);
    EXPECT_EQ(ParseTrackChannel(" 15 "), 15);
    EXPECT_EQ(ParseTrackChannel("09"), 9);
    EXPECT_EQ(ParseTrackChannel("１５"), 15);  // typed with the input method on
    EXPECT_EQ(ParseTrackChannel("\xE3\x80\x80" "3 "), 3);
    EXPECT_EQ(ParseInsertMeasureCount("100"), 100);

    struct Case {
        std::function<void()> check;
        std::string message;
    };
    // "-1" fails as non-numeric rather than as out of range. A number too large for an int still
    // gets the range message. A space between digits makes the input non-numeric.
    const Case cases[] = {
        {[] { ParseTrackChannel("16"); }, "チャンネルは0～15の範囲で入力して下さい"},
        {[] { ParseTrackChannel("-1"); }, "チャンネルは数値で入力して下さい"},
        {[] { ParseTrackChannel(""); }, "チャンネルは数値で入力して下さい"},
        {[] { ParseTrackChannel("1a"); }, "チャンネルは数値で入力して下さい"},
        {[] { ParseTrackChannel("99999999999"); }, "チャンネルは0～15の範囲で入力して下さい"},
        {[] { ParseTrackChannel("1 5"); }, "チャンネルは数値で入力して下さい"},
        {[] { ParseTrackChannel("１a"); }, "チャンネルは数値で入力して下さい"},
        {[] { ParseInsertMeasureCount("0"); }, "小節数は1～100の範囲で入力して下さい"},
        {[] { ParseInsertMeasureCount("x"); }, "小節数は数値で入力して下さい"},
        {[] { CheckTrackName(TTrackKind::Arranger, std::string(33, 'a')); },
         "トラック名は半角３２文字(全角１６文字)以内で入力して下さい"},
        {[] { CheckTrackName(TTrackKind::Rhythm, "a\nb"); }, "トラック名に改行やタブは使えません"},
        {[] { CheckTrackName(TTrackKind::Sequencer, ""); }, "フレーズ名は必須入力項目です"},
        {[] { CheckSongText(std::string(101, 'x')); }, "テキストは100文字以内で入力して下さい"},
        {[] { CheckSongText("a\r\nb"); }, "テキストに改行やタブは使えません"},
    };
    // Every one of these input checks throws kind 2 with the exact message a window shows.
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        try {
            cases[i].check();
            ADD_FAILURE() << "accepted";
        } catch (const TQvErr& e) {
            EXPECT_EQ(e.Kind(), 2);
            EXPECT_EQ(e.Message(), cases[i].message);
        }
    }
    // Limits count UTF-16 code units: 32 kana, or 16 characters beyond the BMP, are a full name.
    std::string kana, emoji;
    for (int i = 0; i < 32; ++i) kana += "あ";
    for (int i = 0; i < 16; ++i) emoji += "\xF0\x9F\x8E\xB5";
    EXPECT_NO_THROW(CheckTrackName(TTrackKind::Arranger, kana));
    EXPECT_NO_THROW(CheckTrackName(TTrackKind::Arranger, emoji));
    EXPECT_THROW(CheckTrackName(TTrackKind::Arranger, emoji + "a"), TQvErr);
    // An empty name passes for an arranger track. Only a sequencer track requires a name.
    EXPECT_NO_THROW(CheckTrackName(TTrackKind::Arranger, ""));
}

}  // namespace
