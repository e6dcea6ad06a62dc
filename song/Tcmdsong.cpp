/*
 * Implements the single-position song commands and the description strings the windows pass to
 * them. Each constructor copies the value now at its position, and the new value, into objects the
 * command owns. Execute and Undo hand one of these to Apply, which passes ApplyValue lambdas that
 * look the position up again in the live song each time. ApplyValue either fills the object there
 * or empties the position, then notifies the song and sets its modified flag. Removing from an
 * empty position only shows a notice.
 */
#include "song/Tcmdsong.h"

#include <cstdio>

#include "model/Globalvalue.h"
#include "platform/Tnotice.h"
#include "song/Tsong.h"

namespace {

constexpr const char* kCaption = "クインタバード";

// Formats one int into a 64-byte buffer, and snprintf truncates rather than overflows. %02d is a
// minimum width, so 5 prints as "05" and 2000 keeps all four digits.
std::string Format02(const char* format, int value)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, format, value);
    return buf;
}

// A root id outside 0..11 gives an empty name instead of indexing past kNoteNames, so the
// description then starts with the scale or chord name.
std::string RootName(const TToneBitsScene& scene)
{
    const int root = scene.getRootID();
    return root >= 0 && root < 12 ? kNoteNames[static_cast<size_t>(root)] : "";
}

// Null maps to null, which the commands read as an empty position (old value) or as a removal (new
// value). Otherwise the command owns a copy-constructed object, so later edits to the song's
// object leave it unchanged.
template <class T>
std::unique_ptr<T> CopyOf(const T* source)
{
    return source ? std::make_unique<T>(*source) : nullptr;
}

// Phrases are not copy-constructed: a fresh TypePhrase phrase is made for this song and filled
// with Assign. Null still maps to null.
std::unique_ptr<TPhrase> PhraseCopy(TSong* song, const TPhrase* source)
{
    if (!source) return nullptr;
    auto copy = std::make_unique<TPhrase>(song, TPhrase::TypePhrase);
    copy->Assign(*source);
    return copy;
}

// The rule every song command applies a value by. `at` answers the object at the position (or
// none), `store` puts an object there (none empties it; a position outside its list stores
// nothing), `makeEmpty` creates an empty object of the kind and `copyInto` gives it V's content.
template <class T, class At, class Store, class MakeEmpty, class CopyInto>
void ApplyValue(TSong& song, const T* value, At at, Store store, MakeEmpty makeEmpty, CopyInto copyInto,
                const char* missingMessage)
{
    // When the position is empty, an empty object is stored first and `at` is asked again. If the
    // position lies outside its list, store keeps nothing, copyInto is skipped, and the song is
    // still notified and marked modified.
    if (value) {
        if (!at()) store(makeEmpty());
        if (T* target = at()) copyInto(*target, *value);
    } else {
        // This is the one path that leaves without Notify or SetModified.
        if (!at()) {
            ShowNotice(missingMessage, kCaption);
            return;
        }
        store(nullptr);
    }
    song.Notify();
    song.SetModified(true);
}

}  // namespace

std::string ArrangePlaceDescription(int phraseIndex) { return Format02("フレーズ(%02d)の配置", phraseIndex); }
std::string ArrangeRemoveDescription(int phraseIndex) { return Format02("フレーズ(%02d)の除去", phraseIndex); }
std::string RhythmPlaceDescription(int phraseIndex) { return Format02("リズム(%02d)の配置", phraseIndex); }
std::string RhythmRemoveDescription(int phraseIndex) { return Format02("リズム(%02d)の除去", phraseIndex); }

std::string ScaleSetDescription(const TScaleScene& scene)
{
    // A scene without a pallet gives an empty name, so the result is only the root name and the
    // suffix.
    const std::string name = scene.getPallet() ? scene.getPallet()->getScale(scene.getID()).getName() : "";
    return RootName(scene) + name + "スケールに設定";
}

std::string ChordSetDescription(const TChordScene& scene)
{
    const std::string name = scene.getPallet() ? scene.getPallet()->getChord(scene.getID()).getName() : "";
    return RootName(scene) + name + "コードに設定";
}

// ---- TCmdSngCngPhr ----

TCmdSngCngPhr::TCmdSngCngPhr(TSong* song, int number, const TPhrase* newPhrase, const std::string& description)
    : song_(song), number_(number), old_(PhraseCopy(song, song->GetPhrase(number))),
      new_(PhraseCopy(song, newPhrase)), description_(description)
{
}

TCmdSngCngPhr::~TCmdSngCngPhr() = default;

void TCmdSngCngPhr::Apply(const TPhrase* value)
{
    // GetPhrase is called at every Apply, not cached, so the phrase present at that moment is the
    // one filled. If old_ was null, Undo removes the phrase that Execute created.
    ApplyValue(
        *song_, value, [&] { return song_->GetPhrase(number_); },
        [&](std::unique_ptr<TPhrase> p) { song_->SetPhrase(number_, std::move(p)); },
        [&] { return std::make_unique<TPhrase>(song_, TPhrase::TypePhrase); },
        [](TPhrase& target, const TPhrase& v) { target.Assign(v); }, "存在しないフレーズを削除しようとしました");
}

void TCmdSngCngPhr::Execute() { Apply(new_.get()); }
void TCmdSngCngPhr::Undo() { Apply(old_.get()); }

std::string TCmdSngCngPhr::GetName() const { return Format02("%02d番 ", number_) + description_; }

// ---- TCmdArrCngPhr, TCmdRhyCngPhr ----

TCmdArrCngPhr::TCmdArrCngPhr(TSong* song, int track, int step, const TArrangeScene* newScene,
                             const std::string& description)
    : song_(song), track_(track), step_(step), old_(CopyOf(song->getArrangerTrack(track)->GetScene(step))),
      new_(CopyOf(newScene)), description_(description)
{
}

void TCmdArrCngPhr::Apply(const TArrangeScene* value)
{
    // The track is looked up once per Apply, and the lambdas capture it by reference.
    TArrangerTrack* track = song_->getArrangerTrack(track_);
    ApplyValue(
        *song_, value, [&] { return track->GetScene(step_); },
        [&](std::unique_ptr<TArrangeScene> s) { track->SetScene(step_, std::move(s)); },
        [] { return std::make_unique<TArrangeScene>(0); },
        [](TArrangeScene& target, const TArrangeScene& v) { target.SetPhraseIndex(v.GetPhraseIndex()); },
        "存在しないフレーズシーンを削除しようとしました");
}

void TCmdArrCngPhr::Execute() { Apply(new_.get()); }
void TCmdArrCngPhr::Undo() { Apply(old_.get()); }

TCmdRhyCngPhr::TCmdRhyCngPhr(TSong* song, int track, int step, const TRhythmScene* newScene,
                             const std::string& description)
    : song_(song), track_(track), step_(step), old_(CopyOf(song->getRhythmTrack(track)->GetScene(step))),
      new_(CopyOf(newScene)), description_(description)
{
}

void TCmdRhyCngPhr::Apply(const TRhythmScene* value)
{
    TRhythmTrack* track = song_->getRhythmTrack(track_);
    ApplyValue(
        *song_, value, [&] { return track->GetScene(step_); },
        [&](std::unique_ptr<TRhythmScene> s) { track->SetScene(step_, std::move(s)); },
        [] { return std::make_unique<TRhythmScene>(0); },
        [](TRhythmScene& target, const TRhythmScene& v) { target.SetPhraseIndex(v.GetPhraseIndex()); },
        "存在しないリズムシーンを削除しようとしました");
}

void TCmdRhyCngPhr::Execute() { Apply(new_.get()); }
void TCmdRhyCngPhr::Undo() { Apply(old_.get()); }

// ---- TCmdSclCng, TCmdChdCng ----

TCmdSclCng::TCmdSclCng(TSong* song, int step, const TScaleScene* newScene, const std::string& description)
    : song_(song), step_(step), old_(CopyOf(song->getScaleSceneAt(step))), new_(CopyOf(newScene)),
      description_(description)
{
}

void TCmdSclCng::Apply(const TScaleScene* value)
{
    ApplyValue(
        *song_, value, [&] { return song_->getScaleSceneAt(step_); },
        [&](std::unique_ptr<TScaleScene> s) { song_->setScaleSceneAt(step_, std::move(s)); },
        [&] { return std::make_unique<TScaleScene>(song_->getScalePallet()); },
        [](TScaleScene& target, const TScaleScene& v) { target = v; },  // id, root, shift, table
        "存在しないスケールシーンを削除しようとしました");
}

void TCmdSclCng::Execute() { Apply(new_.get()); }
void TCmdSclCng::Undo() { Apply(old_.get()); }

TCmdChdCng::TCmdChdCng(TSong* song, int step, const TChordScene* newScene, const std::string& description)
    : song_(song), step_(step), old_(CopyOf(song->getChordSceneAt(step))), new_(CopyOf(newScene)),
      description_(description)
{
}

void TCmdChdCng::Apply(const TChordScene* value)
{
    ApplyValue(
        *song_, value, [&] { return song_->getChordSceneAt(step_); },
        [&](std::unique_ptr<TChordScene> s) { song_->setChordSceneAt(step_, std::move(s)); },
        [&] { return std::make_unique<TChordScene>(song_->getChordPallet()); },
        [](TChordScene& target, const TChordScene& v) { target = v; },
        "存在しないコードシーンを削除しようとしました");
}

void TCmdChdCng::Execute() { Apply(new_.get()); }
void TCmdChdCng::Undo() { Apply(old_.get()); }
