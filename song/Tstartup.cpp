/*
 * Fills a new song with repeatable test content drawn from TMyRandom. FillStartupContent puts a
 * named phrase in slot 0, replaces the measures with eight drawn ones, sets a text at step 16,
 * places eight scale and eight chord scenes at drawn steps, then adds two sequencer, two arranger
 * and two rhythm tracks through the helpers. Reseeding with 1234 before the scale scenes repeats
 * the draws used for the measures; the chord scenes start from seed 5678 and the tracks continue
 * that sequence, so reordering the helper calls changes every later track's content.
 */
#include "song/Tstartup.h"

#include <memory>

#include "model/Myrandom.h"
#include "model/Tmidilimits.h"
#include "song/Tsong.h"

namespace {

// Values derived from a draw are cut toward zero.
int Trunc(double v) { return static_cast<int>(v); }

// Each of the 16 notes takes two draws: its row from draw*24+48 (a draw of 0.5 gives row 60) and
// its tick position from draw*totalTicks.
void AddSequencerTrack(TSong& song, TMyRandom& rnd, const char* name, uint8_t channel, int totalTicks)
{
    auto track = std::make_unique<TSequencerTrack>(&song);
    track->SetName(name);
    track->SetChannel(channel);
    TSequencerTrack* added = song.addSequencerTrack(std::move(track));
    for (int i = 0; i < 16; ++i) {
        const int row = Trunc(rnd.Next() * 24 + 48);
        const int position = Trunc(rnd.Next() * totalTicks);
        added->GetPhrase()->GetNoteTrack().Add(TNote(position, static_cast<int8_t>(row), 48, 96, false));
    }
}

void AddArrangerTrack(TSong& song, TMyRandom& rnd, const char* name, uint8_t channel)
{
    auto track = std::make_unique<TArrangerTrack>(&song);
    track->SetName(name);
    track->SetChannel(channel);
    TArrangerTrack* added = song.addArrangerTrack(std::move(track));
    // Each scene takes two draws: its phrase index from draw*99 (a draw of 0.25 gives 24), then
    // its step from draw*getTotalEighths.
    const int length = song.getTotalEighths();
    for (int i = 0; i < 8; ++i) {
        auto scene = std::make_unique<TArrangeScene>(static_cast<uint8_t>(Trunc(rnd.Next() * 99)));
        added->SetScene(Trunc(length * rnd.Next()), std::move(scene));
    }
}

void AddRhythmTrack(TSong& song, TMyRandom& rnd, const char* name)
{
    auto track = std::make_unique<TRhythmTrack>(&song);
    // Rhythm tracks always take kDrumChannel rather than a passed channel; their phrase indexes
    // come from draw*39.
    track->SetChannel(kDrumChannel);
    track->SetName(name);
    TRhythmTrack* added = song.addRhythmTrack(std::move(track));
    const int length = song.getTotalEighths();
    for (int i = 0; i < 8; ++i) {
        auto scene = std::make_unique<TRhythmScene>(static_cast<uint8_t>(Trunc(rnd.Next() * 39)));
        added->SetScene(Trunc(length * rnd.Next()), std::move(scene));
    }
}

}  // namespace

void FillStartupContent(TSong& song)
{
    auto phrase = std::make_unique<TPhrase>(&song, TPhrase::TypePhrase);
    phrase->SetName("テストフレーズ");
    song.SetPhrase(0, std::move(phrase));

    TMyRandom rnd;
    rnd.Seed(1234);
    song.clearMeasures();
    // Each measure comes from a draw times 9, cut toward zero: a draw of 0.5 gives TMeasure(4).
    for (int i = 0; i < 8; ++i) song.addMeasure(TMeasure(Trunc(rnd.Next() * 9)));

    song.setText(16, "テストデータですぅシャバダバダードゥビ");

    rnd.Seed(1234);
    for (int i = 0; i < 8; ++i) {
        auto scene = std::make_unique<TScaleScene>(song.getScalePallet());
        scene->setID(static_cast<uint8_t>(Trunc(rnd.Next() * 12)));
        scene->setRootID(Trunc(rnd.Next() * 12));
        // Cutting toward zero matters for negative shifts: a draw of 0.3 gives -1.3, stored as -1,
        // not -2.
        scene->setShift(Trunc(rnd.Next() * 9 - 4));
        song.setScaleSceneAt(Trunc(song.getTotalEighths() * rnd.Next()), std::move(scene));
    }

    rnd.Seed(5678);
    for (int i = 0; i < 8; ++i) {
        auto scene = std::make_unique<TChordScene>(song.getChordPallet());
        scene->setID(static_cast<uint8_t>(Trunc(rnd.Next() * 26)));
        scene->setRootID(Trunc(rnd.Next() * 12));
        scene->setShift(Trunc(rnd.Next() * 9 - 4));
        song.setChordSceneAt(Trunc(song.getTotalEighths() * rnd.Next()), std::move(scene));
    }

    // Ticks count 24 per step, so 64 steps give 1536 ticks for the notes' positions.
    const int totalTicks = song.getTotalEighths() * 24;
    AddSequencerTrack(song, rnd, "主旋律　だばだばだーー", 0, totalTicks);
    AddSequencerTrack(song, rnd, "対旋律　どぼどぼどーー", 1, totalTicks);
    AddArrangerTrack(song, rnd, "伴奏　ぱやぱやーー", 2);
    AddArrangerTrack(song, rnd, "ベース　どぅびどぅばーー", 3);
    AddRhythmTrack(song, rnd, "ドラム　どぅんどぅん");
    AddRhythmTrack(song, rnd, "ドラム　どんたどんた");
}
