// Song edit commands: placing over an existing object keeps it, placing into an empty position is
// undone by removal, removing what is not there only shows a notice; names and descriptions.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "NoticeRecorder.h"
#include "model/Tqverr.h"
#include "song/Tcmdsong.h"
#include "song/Tcommand.h"
#include "song/Tsong.h"

namespace {

// Counts UpdateView calls, so the tests can tell how many times the song notified its views.
struct CountingObserver : TObserverForm {
    int updates = 0;
    void UpdateView() override { ++updates; }
};

class SongCommands : public ::testing::Test {
protected:
    TSong song;
    TCommandRecorder rec;
    CountingObserver watcher;
    NoticeRecorder notices;

    // Detaching in TearDown leaves the song with no pointer to watcher; watcher is declared after
    // song, so it is destroyed first.
    void SetUp() override { song.Attach(&watcher); }
    void TearDown() override { song.Detach(&watcher); }

    std::unique_ptr<TPhrase> Phrase(const std::string& name, int notePosition)
    {
        auto p = std::make_unique<TPhrase>(&song, TPhrase::TypePhrase);
        p->SetName(name);
        p->GetNoteTrack().Add(TNote(notePosition, 2, 24, 96, false));
        return p;
    }
    // A removal of what is not there: one notice, the song neither notified nor flagged, the
    // command recorded.
    void ExpectMissingRemoval(std::unique_ptr<TCommand> cmd, const std::string& message)
    {
        // Notices, the modified flag and the update count are reset or captured first, so the
        // checks below see only this one command's effect.
        const int current = rec.Current();
        const int updates = watcher.updates;
        notices.notices.clear();
        song.SetModified(false);
        rec.Record(std::move(cmd));
        ASSERT_EQ(notices.notices.size(), 1u);
        EXPECT_EQ(notices.notices[0].first, message);
        // The second element of each notice is its fixed title, the same for every removal checked
        // here.
        EXPECT_EQ(notices.notices[0].second, "クインタバード");
        EXPECT_FALSE(song.IsModified());
        EXPECT_EQ(watcher.updates, updates);
        EXPECT_EQ(rec.Current(), current + 1);
        // A count of current + 2 means the new command is the last in the history; any redo tail
        // has been dropped. Example: cursor -1 with one undone command gives cursor 0 and count 1.
        EXPECT_EQ(rec.Count(), current + 2);
    }
};

TEST_F(SongCommands, PasteIntoEmptySlotIsUndoneByRemoval)
{
    auto source = Phrase("A", 48);
    // Slot 3 is empty in a fresh song, so this paste creates a phrase.
    rec.Record(std::make_unique<TCmdSngCngPhr>(&song, 3, source.get(), kDescPhrasePaste));
    source->SetName("changed later");  // the command keeps its own copy
    EXPECT_EQ(rec.UndoName(), "03番 フレーズへのペースト");
    EXPECT_TRUE(song.IsModified());
    EXPECT_EQ(watcher.updates, 1);
    TPhrase* slot = song.GetPhrase(3);
    ASSERT_NE(slot, nullptr);
    // The slot holds a new phrase owned by the song, not the source object.
    EXPECT_NE(slot, source.get());
    EXPECT_EQ(slot->GetName(), "A");
    EXPECT_EQ(slot->GetNoteTrack()[0].position, 48);
    EXPECT_EQ(slot->GetOwner(), static_cast<TPhraseOwner*>(&song));

    // Undo removes the slot entirely and notifies once more, for two updates in all.
    rec.Undo();
    EXPECT_EQ(song.GetPhrase(3), nullptr);
    EXPECT_EQ(watcher.updates, 2);
    rec.Redo();
    ASSERT_NE(song.GetPhrase(3), nullptr);
    EXPECT_EQ(song.GetPhrase(3)->GetName(), "A");
    EXPECT_TRUE(notices.notices.empty());
}

TEST_F(SongCommands, PasteOverExistingPhraseKeepsItsIdentity)
{
    song.SetPhrase(3, Phrase("A", 0));
    TPhrase* slot = song.GetPhrase(3);
    auto rhythm = Phrase("B", 96);
    rhythm->SetType(TPhrase::TypeRhythm);
    rec.Record(std::make_unique<TCmdSngCngPhr>(&song, 3, rhythm.get(), kDescPhrasePaste));
    // Pasting over an existing phrase writes into the same object, so pointers held elsewhere stay
    // valid through both the paste and its undo.
    EXPECT_EQ(song.GetPhrase(3), slot);
    EXPECT_EQ(slot->GetName(), "B");
    EXPECT_EQ(slot->GetType(), TPhrase::TypeRhythm);  // Assign copies the type too
    EXPECT_EQ(slot->GetNoteTrack()[0].position, 96);
    rec.Undo();
    EXPECT_EQ(song.GetPhrase(3), slot);
    EXPECT_EQ(slot->GetName(), "A");
    EXPECT_EQ(slot->GetType(), TPhrase::TypePhrase);
    EXPECT_EQ(slot->GetNoteTrack()[0].position, 0);
}

TEST_F(SongCommands, CutOfAPhraseAndOfAnEmptySlot)
{
    song.SetPhrase(1005, Phrase("R", 12));
    rec.Record(std::make_unique<TCmdSngCngPhr>(&song, 1005, nullptr, kDescPhraseDelete));
    EXPECT_EQ(rec.UndoName(), "1005番 フレーズの削除");
    EXPECT_EQ(song.GetPhrase(1005), nullptr);
    rec.Undo();
    ASSERT_NE(song.GetPhrase(1005), nullptr);
    EXPECT_EQ(song.GetPhrase(1005)->GetName(), "R");

    // The cut above was undone, so this record drops it: the cursor goes from -1 to 0 and the
    // count stays at 1.
    ExpectMissingRemoval(std::make_unique<TCmdSngCngPhr>(&song, 3, nullptr, kDescPhraseDelete),
                         "存在しないフレーズを削除しようとしました");
    EXPECT_EQ(rec.UndoName(), "03番 フレーズの削除");
    // Its undo puts back "nothing" where nothing is: the same notice again.
    rec.Undo();
    // Notices were cleared inside ExpectMissingRemoval, so the two are the record's notice and the
    // undo's notice.
    EXPECT_EQ(notices.notices.size(), 2u);
    EXPECT_EQ(rec.Current(), -1);  // the cursor moves all the same
}

TEST_F(SongCommands, SequencerPhraseUpdateCopiesIntoTheTrackPhrase)
{
    TSequencerTrack* track = song.addSequencerTrack(std::make_unique<TSequencerTrack>(&song));
    TPhrase* own = track->GetPhrase();
    TPhrase edited(&song, TPhrase::TypePhrase);
    edited.Assign(*own);
    edited.SetName("更新");
    edited.GetNoteTrack().Add(TNote(480, 64, 48, 96, false));
    rec.Record(std::make_unique<TCmdSngCngPhr>(&song, 2000, &edited, kDescPhraseUpdate));
    EXPECT_EQ(rec.UndoName(), "2000番 フレーズの更新");
    // The first sequencer track's phrase answers to number 2000.
    EXPECT_EQ(song.GetPhrase(2000), own);
    EXPECT_EQ(own->GetName(), "更新");
    EXPECT_EQ(own->GetType(), TPhrase::TypeSequence);
    EXPECT_EQ(own->GetNoteTrack().Count(), 1);
    rec.Undo();
    EXPECT_EQ(own->GetName(), "フレーズ");
    EXPECT_EQ(own->GetNoteTrack().Count(), 0);

    // A removal there stores nothing: the track keeps its phrase.
    rec.Record(std::make_unique<TCmdSngCngPhr>(&song, 2000, nullptr, kDescPhraseDelete));
    EXPECT_EQ(song.GetPhrase(2000), own);
}

TEST_F(SongCommands, PhraseNumbersOutsideTheSongAreRefused)
{
    // With no sequencer track, 2000 is refused in the constructor, as is 1040, so nothing reaches
    // the recorder.
    EXPECT_THROW(TCmdSngCngPhr(&song, 2000, nullptr, kDescPhraseUpdate), TQvErr);
    EXPECT_THROW(TCmdSngCngPhr(&song, 1040, nullptr, kDescPhraseDelete), TQvErr);
    // The end marker reads as empty; storing there is the song's error, so nothing is recorded.
    auto p = Phrase("X", 0);
    try {
        // Phrase 99 passes construction, but Record throws from TSong::SetPhrase; the count and
        // the modified flag below show that nothing was kept.
        rec.Record(std::make_unique<TCmdSngCngPhr>(&song, 99, p.get(), kDescPhrasePaste));
        ADD_FAILURE();
    } catch (const TQvErr& e) {
        EXPECT_EQ(e.Location(), "TSong::SetPhrase");
    }
    EXPECT_EQ(rec.Count(), 0);
    EXPECT_FALSE(song.IsModified());
}

TEST_F(SongCommands, ArrangerScenePlacementAndRemoval)
{
    TArrangerTrack* track = song.addArrangerTrack(std::make_unique<TArrangerTrack>(&song));
    song.addArrangerTrack(std::make_unique<TArrangerTrack>(&song));
    TArrangeScene s12(12), s5(5);
    rec.Record(std::make_unique<TCmdArrCngPhr>(&song, 0, 8, &s12, ArrangePlaceDescription(12)));
    EXPECT_EQ(rec.UndoName(), "フレーズ(12)の配置");
    TArrangeScene* placed = track->GetScene(8);
    ASSERT_NE(placed, nullptr);
    EXPECT_EQ(placed->GetPhraseIndex(), 12);
    // Placing over an existing scene changes its index in place; the first undo restores 12 and
    // the second removes the scene.
    rec.Record(std::make_unique<TCmdArrCngPhr>(&song, 0, 8, &s5, ArrangePlaceDescription(5)));
    EXPECT_EQ(track->GetScene(8), placed);
    EXPECT_EQ(placed->GetPhraseIndex(), 5);
    rec.Undo();
    EXPECT_EQ(track->GetScene(8), placed);
    EXPECT_EQ(placed->GetPhraseIndex(), 12);
    rec.Undo();
    EXPECT_EQ(track->GetScene(8), nullptr);
    EXPECT_EQ(song.getArrangerTrack(1)->GetScene(8), nullptr);

    // Redo puts scene 12 back, so the removal below has something to remove.
    rec.Redo();
    rec.Record(std::make_unique<TCmdArrCngPhr>(&song, 0, 8, nullptr, ArrangeRemoveDescription(12)));
    EXPECT_EQ(rec.UndoName(), "フレーズ(12)の除去");
    EXPECT_EQ(track->GetScene(8), nullptr);
    rec.Undo();
    EXPECT_EQ(track->GetScene(8)->GetPhraseIndex(), 12);

    ExpectMissingRemoval(std::make_unique<TCmdArrCngPhr>(&song, 0, 9, nullptr, ArrangeRemoveDescription(0)),
                         "存在しないフレーズシーンを削除しようとしました");
    // Only tracks 0 and 1 exist, so track 2 is refused in the constructor.
    EXPECT_THROW(TCmdArrCngPhr(&song, 2, 8, &s5, "x"), TQvErr);
}

TEST_F(SongCommands, ScenePositionOutsideTheTrackStoresNothingButCounts)
{
    TRhythmTrack* track = song.addRhythmTrack(std::make_unique<TRhythmTrack>(&song));
    TRhythmScene r3(3);
    song.SetModified(false);
    // Position 70 lies outside the track: nothing is stored, yet the song is flagged modified and
    // notified once, and no notice is shown.
    rec.Record(std::make_unique<TCmdRhyCngPhr>(&song, 0, 70, &r3, RhythmPlaceDescription(3)));
    EXPECT_EQ(rec.UndoName(), "リズム(03)の配置");
    EXPECT_EQ(track->GetScene(70), nullptr);
    EXPECT_TRUE(song.IsModified());
    EXPECT_EQ(watcher.updates, 1);
    EXPECT_TRUE(notices.notices.empty());
}

TEST_F(SongCommands, RhythmScenes)
{
    TRhythmTrack* track = song.addRhythmTrack(std::make_unique<TRhythmTrack>(&song));
    TRhythmScene r7(7);
    rec.Record(std::make_unique<TCmdRhyCngPhr>(&song, 0, 0, &r7, RhythmPlaceDescription(7)));
    EXPECT_EQ(track->GetScene(0)->GetPhraseIndex(), 7);
    rec.Undo();
    EXPECT_EQ(track->GetScene(0), nullptr);
    ExpectMissingRemoval(std::make_unique<TCmdRhyCngPhr>(&song, 0, 0, nullptr, "x"),
                         "存在しないリズムシーンを削除しようとしました");
    // Only rhythm track 0 exists, so track 1 is refused in the constructor.
    EXPECT_THROW(TCmdRhyCngPhr(&song, 1, 0, &r7, "x"), TQvErr);
}

TEST_F(SongCommands, ScaleScenes)
{
    TScaleScene dMinor(song.getScalePallet());
    dMinor.setID(1);
    dMinor.setRootID(2);
    dMinor.setShift(-2);
    EXPECT_EQ(ScaleSetDescription(dMinor), "DN MINORスケールに設定");
    rec.Record(std::make_unique<TCmdSclCng>(&song, 8, &dMinor, ScaleSetDescription(dMinor)));
    EXPECT_EQ(rec.UndoName(), "DN MINORスケールに設定");
    TScaleScene* placed = song.getScaleSceneAt(8);
    ASSERT_NE(placed, nullptr);
    EXPECT_EQ(placed->getID(), 1);
    EXPECT_EQ(placed->getRootID(), 2);
    EXPECT_EQ(placed->getShift(), -2);
    // No scene lies between steps 8 and 20, so the scene placed at 8 is the one in force at 20.
    EXPECT_EQ(&song.getScaleInForce(20), placed);

    TScaleScene other(song.getScalePallet());
    other.setID(8);
    rec.Record(std::make_unique<TCmdSclCng>(&song, 8, &other, ScaleSetDescription(other)));
    EXPECT_EQ(song.getScaleSceneAt(8), placed);
    EXPECT_EQ(placed->getID(), 8);
    // The whole scene is replaced, not merged: other's default shift of 0 overwrites -2.
    EXPECT_EQ(placed->getShift(), 0);
    rec.Undo();
    EXPECT_EQ(placed->getID(), 1);
    EXPECT_EQ(placed->getShift(), -2);

    rec.Record(std::make_unique<TCmdSclCng>(&song, 8, nullptr, kDescScaleSceneDelete));
    EXPECT_EQ(rec.UndoName(), "スケールシーン削除");
    EXPECT_EQ(song.getScaleSceneAt(8), nullptr);
    // With step 8 empty, step 20 falls back to the song's default scale scene.
    EXPECT_EQ(&song.getScaleInForce(20), &song.getDefaultScaleScene());
    rec.Undo();
    ASSERT_NE(song.getScaleSceneAt(8), nullptr);
    EXPECT_EQ(song.getScaleSceneAt(8)->getRootID(), 2);
    ExpectMissingRemoval(std::make_unique<TCmdSclCng>(&song, 9, nullptr, kDescScaleSceneDelete),
                         "存在しないスケールシーンを削除しようとしました");
}

TEST_F(SongCommands, ChordScenes)
{
    TChordScene am7(song.getChordPallet());
    am7.setID(16);
    am7.setRootID(9);
    EXPECT_EQ(ChordSetDescription(am7), "Am7コードに設定");
    // A scene with default settings gives the C chord description.
    EXPECT_EQ(ChordSetDescription(TChordScene(song.getChordPallet())), "Cコードに設定");
    rec.Record(std::make_unique<TCmdChdCng>(&song, 63, &am7, ChordSetDescription(am7)));
    ASSERT_NE(song.getChordSceneAt(63), nullptr);
    EXPECT_EQ(song.getChordSceneAt(63)->getID(), 16);
    EXPECT_EQ(song.getChordInForce(63).getRootID(), 9);
    rec.Undo();
    EXPECT_EQ(song.getChordSceneAt(63), nullptr);
    rec.Redo();
    // Redo puts Am7 back at step 63; removing it leaves the step empty, so the removal after it
    // has nothing to remove.
    rec.Record(std::make_unique<TCmdChdCng>(&song, 63, nullptr, kDescChordSceneDelete));
    EXPECT_EQ(rec.UndoName(), "コードシーン削除");
    EXPECT_EQ(song.getChordSceneAt(63), nullptr);
    ExpectMissingRemoval(std::make_unique<TCmdChdCng>(&song, 63, nullptr, kDescChordSceneDelete),
                         "存在しないコードシーンを削除しようとしました");
}

}  // namespace
