// The song document and its tracks: phrase numbering, per-step lists, look-ups in force, measures.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "model/Tqverr.h"
#include "song/Tmiditrack.h"
#include "song/Tsong.h"

namespace {

// Runs `f` and fails the test if it returns normally. A `TQvErr` must carry kind 1, the given
// location, and the fixed message text followed by " in " and that location. Any other exception
// is not caught here, so it leaves the lambda and fails the test through gtest.
void ExpectError(const std::function<void()>& f, const char* location)
{
    try {
        f();
        ADD_FAILURE() << "no error from " << location;
    } catch (const TQvErr& e) {
        EXPECT_EQ(e.Kind(), 1);
        EXPECT_EQ(e.Location(), location);
        EXPECT_EQ(e.Message(), std::string("引数値が正しくありません in ") + location);
    }
}

// Builds a scale scene on the song's own pallet. The caller hands the returned pointer to
// `setScaleSceneAt`, which takes ownership.
std::unique_ptr<TScaleScene> Scale(const TSong& song, uint8_t id, int root)
{
    auto s = std::make_unique<TScaleScene>(song.getScalePallet());
    s->setID(id);
    s->setRootID(root);
    return s;
}

TEST(Song, NewSongIsEmptyWithEightMeasuresOfFourFour)
{
    TSong song;
    EXPECT_FALSE(song.IsModified());
    // Eight measures of 4/4 make 64 eighths, and the step count and both progressions match that,
    // so one step is one eighth in a new song.
    EXPECT_EQ(song.getTotalEighths(), 64);
    EXPECT_EQ(song.getMeasureCount(), 8);
    EXPECT_EQ(song.getStepCount(), 64);
    EXPECT_EQ(song.getScaleProgress().getStepCount(), 64);
    EXPECT_EQ(song.getChordProgress().getStepCount(), 64);
    // All of these numbers are valid for `GetPhrase` and simply return null in an empty song,
    // including 99 and 1039, which `SetPhrase` rejects further down.
    for (int n : {0, 42, 98, 99, 1000, 1038, 1039}) EXPECT_EQ(song.GetPhrase(n), nullptr) << n;
    EXPECT_EQ(song.getSequencerTrackCount() + song.getArrangerTrackCount() + song.getRhythmTrackCount(), 0);
    // With no scene placed, the scene in force is the default scene itself; the addresses are
    // compared, not the contents.
    EXPECT_EQ(&song.getScaleInForce(10), &song.getDefaultScaleScene());
    EXPECT_EQ(song.getDefaultScaleScene().getID(), 0);
    EXPECT_EQ(song.getDefaultScaleScene().getRootID(), 0);
    EXPECT_EQ(song.getDefaultChordScene().getID(), 12);
    EXPECT_EQ(song.getDefaultChordScene().getShift(), 0);
    EXPECT_EQ(&song.getChordInForce(0), &song.getDefaultChordScene());
    EXPECT_EQ(song.getScalePallet()->getScale(11).getName(), "USER");
}

TEST(Song, PhraseNumbersMapToSlots)
{
    TSong song;
    for (int n : {0, 98, 1000, 1038}) {
        // Numbers from 1000 up hold rhythm-type phrases, and the lower ones hold library phrases.
        auto p = std::make_unique<TPhrase>(&song, n >= 1000 ? TPhrase::TypeRhythm : TPhrase::TypePhrase);
        TPhrase* raw = p.get();
        song.SetPhrase(n, std::move(p));
        EXPECT_EQ(song.GetPhrase(n), raw) << n;
    }
    // Library and rhythm slots are distinct.
    EXPECT_NE(song.GetPhrase(0), song.GetPhrase(1000));
    EXPECT_EQ(song.GetPhrase(1), nullptr);
    song.SetPhrase(0, nullptr);
    EXPECT_EQ(song.GetPhrase(0), nullptr);
    // Filling and clearing phrase slots does not mark the song as modified.
    EXPECT_FALSE(song.IsModified());
}

TEST(Song, PhraseNumberErrors)
{
    TSong song;
    // `GetPhrase` rejects -1, 100–999 and 1040–1999. It also rejects 2000 when the song has no
    // sequencer tracks, because numbers from 2000 index the tracks.
    for (int n : {-1, 100, 999, 1040, 1999, 2000})
        ExpectError([&] { song.GetPhrase(n); }, "TSong::GetPhrase");
    // `SetPhrase` also rejects 99 and 1039, so only 0–98 and 1000–1038 can be stored into.
    for (int n : {-1, 99, 100, 999, 1039, 1040, 1999})
        ExpectError([&] { song.SetPhrase(n, std::make_unique<TPhrase>(&song, 1)); }, "TSong::SetPhrase");
    // 2000 and up: nothing is stored, nothing raised, even without tracks.
    song.SetPhrase(2000, std::make_unique<TPhrase>(&song, 1));
    song.SetPhrase(2005, nullptr);
    ExpectError([&] { song.GetPhrase(2000); }, "TSong::GetPhrase");
}

TEST(Song, SequencerTrackPhrasesAreNumberedFrom2000)
{
    TSong song;
    TSequencerTrack* a = song.addSequencerTrack(std::make_unique<TSequencerTrack>(&song));
    TSequencerTrack* b = song.addSequencerTrack(std::make_unique<TSequencerTrack>(&song));
    // Sequencer track i is reached as phrase 2000 + i, in the order the tracks were added.
    EXPECT_EQ(song.GetPhrase(2000), a->GetPhrase());
    EXPECT_EQ(song.GetPhrase(2001), b->GetPhrase());
    ExpectError([&] { song.GetPhrase(2002); }, "TSong::GetPhrase");
    // Storing at a sequencer number leaves the track's own phrase in place.
    song.SetPhrase(2001, nullptr);
    EXPECT_EQ(song.GetPhrase(2001), b->GetPhrase());
    EXPECT_EQ(song.indexOfSequencerTrack(b), 1);
    // `indexOfSequencerTrack` answers -1 for a track it does not hold, including null.
    EXPECT_EQ(song.indexOfSequencerTrack(nullptr), -1);
    EXPECT_EQ(song.getSequencerTrack(0), a);
    // Each track getter raises its own location when the index is out of range, including an empty
    // track list and a negative index.
    ExpectError([&] { song.getSequencerTrack(2); }, "TSong::getSequencerTrack");
    ExpectError([&] { song.getArrangerTrack(0); }, "TSong::getArrangerTrack");
    ExpectError([&] { song.getRhythmTrack(-1); }, "TSong::getRhythmTrack");
}

TEST(Song, ScaleInForceAcrossPlacedScenes)
{
    TSong song;
    song.setScaleSceneAt(8, Scale(song, 1, 9));
    song.setScaleSceneAt(20, Scale(song, 3, 2));
    TScaleScene* s8 = song.getScaleSceneAt(8);
    TScaleScene* s20 = song.getScaleSceneAt(20);
    ASSERT_NE(s8, nullptr);
    ASSERT_NE(s20, nullptr);
    // The scene in force at a step is the nearest one placed at or before it. Step 7 comes before
    // the first scene, so it gets the default.
    EXPECT_EQ(&song.getScaleInForce(7), &song.getDefaultScaleScene());
    EXPECT_EQ(&song.getScaleInForce(8), s8);
    EXPECT_EQ(&song.getScaleInForce(19), s8);
    EXPECT_EQ(&song.getScaleInForce(20), s20);
    EXPECT_EQ(&song.getScaleInForce(63), s20);
    // Step 500 lies beyond the 64 steps yet still gets the last placed scene.
    EXPECT_EQ(&song.getScaleInForce(500), s20);
    // Only the step a scene was placed on holds it; the steps between only see it as the scene in
    // force.
    EXPECT_EQ(song.getScaleSceneAt(9), nullptr);

    auto c = std::make_unique<TChordScene>(song.getChordPallet());
    c->setID(16);
    TChordScene* raw = c.get();
    song.setChordSceneAt(30, std::move(c));
    EXPECT_EQ(&song.getChordInForce(29), &song.getDefaultChordScene());
    EXPECT_EQ(&song.getChordInForce(31), raw);
    // Outside the progression nothing is placed.
    song.setChordSceneAt(64, std::make_unique<TChordScene>(song.getChordPallet()));
    EXPECT_EQ(song.getChordSceneAt(64), nullptr);
    EXPECT_EQ(&song.getChordInForce(64), raw);
}

TEST(Song, TickToTimePosOverMixedSignatures)
{
    TSong song;
    song.clearMeasures();
    EXPECT_EQ(song.getTotalEighths(), 0);
    // With no measures, any tick maps to the zero position.
    EXPECT_EQ(song.songTickToTimePos(10), TTimePos(0, 0, 0));
    song.addMeasure(TMeasure(1));  // 4/4
    song.addMeasure(TMeasure(5));  // 6/8
    EXPECT_EQ(song.getTotalEighths(), 14);
    // The expected positions imply 24 ticks to an eighth, so the 4/4 measure spans 192 ticks and
    // tick 200 is tick 8 of the second measure's first beat.
    EXPECT_EQ(song.songTickToTimePos(200), TTimePos(1, 0, 8));
    // Tick 240 is 48 ticks into the 6/8 measure, which is its third eighth, index 2.
    EXPECT_EQ(song.songTickToTimePos(240), TTimePos(1, 2, 0));
    // Tick 336 is 192 + 144, the end of the song, and maps back to the zero position.
    EXPECT_EQ(song.songTickToTimePos(336), TTimePos(0, 0, 0));
    EXPECT_EQ(song.getMeasure(1).getTimesID(), 5);
    // Measure 7 lies past the two measures added, and it still reads as times ID 1.
    EXPECT_EQ(song.getMeasure(7).getTimesID(), 1);
    // Per-step lists keep the length the song was built with.
    EXPECT_EQ(song.getStepCount(), 64);
    EXPECT_EQ(song.getScaleProgress().getStepCount(), 64);
}

TEST(Song, TextsAreBoundedByTheirList)
{
    TSong song;
    // Texts are held per step. Setting `nullopt` clears a text, and setting a new text replaces
    // the old one.
    song.setText(16, std::nullopt);
    EXPECT_FALSE(song.getText(16).has_value());
    song.setText(16, "テスト");
    EXPECT_EQ(song.getText(16), "テスト");
    song.setText(16, "別");
    EXPECT_EQ(song.getText(16), "別");
    song.setText(16, std::nullopt);
    EXPECT_FALSE(song.getText(16).has_value());
    // Steps outside 0–63 are ignored on set and read back as no text.
    song.setText(64, "outside");
    song.setText(-1, "outside");
    EXPECT_FALSE(song.getText(64).has_value());
    EXPECT_FALSE(song.getText(-1).has_value());
    EXPECT_FALSE(song.IsModified());
}

TEST(Song, SetLengthResizesEveryPerStepList)
{
    TSong song;
    TArrangerTrack* arr = song.addArrangerTrack(std::make_unique<TArrangerTrack>(&song));
    TRhythmTrack* rhy = song.addRhythmTrack(std::make_unique<TRhythmTrack>(&song));
    TSequencerTrack* seq = song.addSequencerTrack(std::make_unique<TSequencerTrack>(&song));
    for (int step : {10, 40}) {
        song.setScaleSceneAt(step, Scale(song, 0, 0));
        song.setChordSceneAt(step, std::make_unique<TChordScene>(song.getChordPallet()));
        song.setText(step, "t");
        arr->SetScene(step, std::make_unique<TArrangeScene>(5));
        rhy->SetScene(step, std::make_unique<TRhythmScene>(7));
    }
    // Shortening trims the song's lists and every track's scene list alike. Entries below the new
    // length survive, and the scale placed at step 10 is still in force at step 50.
    song.setLength(32);
    EXPECT_EQ(song.getStepCount(), 32);
    EXPECT_EQ(arr->GetStepCount(), 32);
    EXPECT_EQ(rhy->GetStepCount(), 32);
    EXPECT_EQ(song.getChordProgress().getStepCount(), 32);
    EXPECT_EQ(&song.getScaleInForce(50), song.getScaleSceneAt(10));
    EXPECT_NE(song.getChordSceneAt(10), nullptr);
    EXPECT_TRUE(song.getText(10).has_value());
    EXPECT_NE(arr->GetScene(10), nullptr);
    EXPECT_NE(rhy->GetScene(10), nullptr);
    // Lengthening again does not bring back what was trimmed: step 40 stays empty in every list.
    song.setLength(64);
    EXPECT_EQ(song.getScaleSceneAt(40), nullptr);
    EXPECT_EQ(song.getChordSceneAt(40), nullptr);
    EXPECT_FALSE(song.getText(40).has_value());
    EXPECT_EQ(arr->GetScene(40), nullptr);
    EXPECT_EQ(rhy->GetScene(40), nullptr);
    EXPECT_EQ(seq->GetPhrase()->GetNoteTrack().Count(), 0);
    // A track added now takes the current length of the progressions.
    TArrangerTrack* late = song.addArrangerTrack(std::make_unique<TArrangerTrack>(&song));
    // A new track is sized to the song's current length of 64.
    EXPECT_EQ(late->GetStepCount(), 64);
    EXPECT_EQ(song.indexOfArrangerTrack(late), 1);
    EXPECT_EQ(song.indexOfRhythmTrack(rhy), 0);
}

// ---- tracks and scenes ----

TEST(Track, NewTracks)
{
    TSong song;
    TSequencerTrack seq(&song);
    // A new sequencer track gets this default name and channel 0. Its phrase is a sequence-type
    // phrase with roll height 128 and top note 72, owned by the song.
    EXPECT_EQ(seq.GetName(), "フレーズ");
    EXPECT_EQ(seq.GetChannel(), 0);
    EXPECT_FALSE(seq.GetFirstMark());
    EXPECT_FALSE(seq.GetSecondMark());
    EXPECT_EQ(seq.GetSong(), &song);
    TPhrase* p = seq.GetPhrase();
    EXPECT_EQ(p->GetType(), TPhrase::TypeSequence);
    EXPECT_EQ(p->GetRollHeight(), 128);
    EXPECT_EQ(p->GetEDTopNoteNum(), 72);
    EXPECT_EQ(p->GetOwner(), static_cast<TPhraseOwner*>(&song));

    TArrangerTrack arr(&song);
    // A standalone arranger track has no steps until a song adds it.
    EXPECT_EQ(arr.GetStepCount(), 0);
    EXPECT_EQ(arr.GetName(), "");
    arr.SetName("");  // no validation
    arr.SetName("伴奏");
    EXPECT_EQ(arr.GetName(), "伴奏");
    arr.SetChannel(9);
    EXPECT_EQ(arr.GetChannel(), 9);

    // Calling through the base reference shows that the arranger's name comes from its own
    // override.
    TMidiTrack& base = arr;  // names go through the virtual slots
    EXPECT_EQ(base.GetName(), "伴奏");
}

TEST(Track, SequencerTrackNameIsThePhraseName)
{
    TSong song;
    TSequencerTrack seq(&song);
    seq.SetName("主旋律");
    // The sequencer track's name is stored on its phrase.
    EXPECT_EQ(seq.GetPhrase()->GetName(), "主旋律");
    try {
        // An empty phrase name raises `TQvErr`, and the earlier name is kept.
        seq.SetName("");
        ADD_FAILURE();
    } catch (const TQvErr& e) {
        EXPECT_EQ(e.Message(), "フレーズ名は必須入力項目です");
    }
    EXPECT_EQ(seq.GetName(), "主旋律");
}

TEST(Track, ScenesAreBoundedAndOwned)
{
    TSong song;
    TArrangerTrack* arr = song.addArrangerTrack(std::make_unique<TArrangerTrack>(&song));
    // Adding the track to the song resizes it to the song's 64 steps, and every scene starts out
    // null.
    EXPECT_EQ(arr->GetStepCount(), 64);
    for (int step : {-1, 0, 63, 64}) EXPECT_EQ(arr->GetScene(step), nullptr);

    arr->SetScene(10, std::make_unique<TArrangeScene>(12));
    // A second scene at the same step replaces the first.
    arr->SetScene(10, std::make_unique<TArrangeScene>(5));  // replaces (and deletes) the first
    ASSERT_NE(arr->GetScene(10), nullptr);
    EXPECT_EQ(arr->GetScene(10)->GetPhraseIndex(), 5);
    // Steps outside 0–63 are ignored by `SetScene`, in both directions.
    arr->SetScene(70, std::make_unique<TArrangeScene>(1));
    arr->SetScene(-1, std::make_unique<TArrangeScene>(1));
    EXPECT_EQ(arr->GetScene(70), nullptr);
    arr->SetScene(10, nullptr);
    EXPECT_EQ(arr->GetScene(10), nullptr);

    for (int step = 0; step < 64; step += 8) arr->SetScene(step, std::make_unique<TArrangeScene>(step));
    // Shrinking keeps the scenes below the new size. Growing again fills the added steps with
    // null.
    arr->Resize(32);
    EXPECT_EQ(arr->GetStepCount(), 32);
    for (int step = 0; step < 32; step += 8) EXPECT_EQ(arr->GetScene(step)->GetPhraseIndex(), step);
    arr->Resize(64);
    for (int step = 32; step < 64; ++step) EXPECT_EQ(arr->GetScene(step), nullptr);

    TRhythmTrack rhy(&song);
    // A standalone rhythm track resized to 4 steps takes scenes at 0–3 only.
    rhy.Resize(4);
    rhy.SetScene(3, std::make_unique<TRhythmScene>(39));
    EXPECT_EQ(rhy.GetScene(3)->GetPhraseIndex(), 39);
    EXPECT_EQ(rhy.GetScene(4), nullptr);
}

}  // namespace
