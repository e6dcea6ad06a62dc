/*
 * Snapshots a song's editable content into a private Data block and writes it back on Restore. The
 * constructor copies the measures, each step's text and scale and chord scene, each arranger and
 * rhythm track's phrase index per step, the sequencer phrases' notes and control changes (when
 * `phrasesFromTick` is not negative, only from phrases with an element at or after it), and, when
 * `library` is set, a copy of every library slot. Restore writes the same parts back in the same
 * order, matching tracks by index and library phrases by slot.
 */
#include "song/Tsongstate.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>

#include "model/Tphrase.h"
#include "song/Tsong.h"

namespace {

using Indexes = std::vector<std::optional<uint8_t>>;  // the phrase index placed at each step

// Stores each step as the scene's phrase index or nullopt, so the snapshot holds plain values
// instead of owning scene objects.
template <class TTrack>
Indexes IndexesOf(const TTrack& track)
{
    Indexes indexes;
    for (int s = 0; s < track.GetStepCount(); ++s) {
        const auto* scene = track.GetScene(s);
        indexes.push_back(scene ? std::optional<uint8_t>(scene->GetPhraseIndex()) : std::nullopt);
    }
    return indexes;
}

// Resizes the track to the saved step count before setting scenes, so the track ends with exactly
// the saved steps; each scene is rebuilt from its saved index alone.
template <class TTrack>
void RestoreIndexes(TTrack& track, const Indexes& indexes)
{
    using TScene = std::remove_pointer_t<decltype(track.GetScene(0))>;
    track.Resize(static_cast<int>(indexes.size()));
    for (size_t s = 0; s < indexes.size(); ++s)
        track.SetScene(static_cast<int>(s), indexes[s] ? std::make_unique<TScene>(*indexes[s]) : nullptr);
}

// The constructor uses this to skip phrases that an edit from `firstTick` on cannot reach.
template <class T>
bool AnyStartsFrom(const T& track, int firstTick)
{
    return std::any_of(track.begin(), track.end(), [&](const auto& e) { return e.position >= firstTick; });
}

template <class T>
std::unique_ptr<T> CopyOf(const T* scene)
{
    return scene ? std::make_unique<T>(*scene) : nullptr;
}

}  // namespace

// Elements keeps its track's index because `sequences` may hold only some of the tracks, so
// Restore cannot rely on vector positions.
struct TSongState::Data {
    struct Elements {
        int track;
        TNoteTrack notes;
        std::array<TCCTrack, TPhrase::CCKindCount> ccs;
    };
    std::vector<TMeasure> measures;
    std::vector<std::optional<std::string>> texts;
    std::vector<std::unique_ptr<TScaleScene>> scales;
    std::vector<std::unique_ptr<TChordScene>> chords;
    std::vector<Indexes> arrangers, rhythms;
    std::vector<Elements> sequences;
    bool library = false;
    std::vector<std::unique_ptr<TPhrase>> phrases;  // slots 0..98, none for an empty one
};

TSongState::TSongState(const TSong& song, bool library, int phrasesFromTick) : data_(std::make_unique<Data>())
{
    Data& d = *data_;
    for (int i = 0; i < song.getMeasureCount(); ++i) d.measures.push_back(song.getMeasure(i));
    for (int s = 0; s < song.getStepCount(); ++s) {
        d.texts.push_back(song.getText(s));
        d.scales.push_back(CopyOf(song.getScaleProgress().getSceneAt(s)));
        d.chords.push_back(CopyOf(song.getChordProgress().getSceneAt(s)));
    }
    for (int i = 0; i < song.getArrangerTrackCount(); ++i) d.arrangers.push_back(IndexesOf(*song.getArrangerTrack(i)));
    for (int i = 0; i < song.getRhythmTrackCount(); ++i) d.rhythms.push_back(IndexesOf(*song.getRhythmTrack(i)));
    for (int i = 0; i < song.getSequencerTrackCount(); ++i) {
        const TPhrase& phrase = *song.getSequencerTrack(i)->GetPhrase();
        // For example, with phrasesFromTick 96, a phrase whose notes start at ticks 0 and 48 and
        // whose control changes all start before 96 is not saved, and Restore leaves it as it is.
        if (phrasesFromTick >= 0) {
            bool reached = AnyStartsFrom(phrase.GetNoteTrack(), phrasesFromTick);
            for (int k = 0; k < TPhrase::CCKindCount; ++k) reached = reached || AnyStartsFrom(phrase.GetCCTrack(k), phrasesFromTick);
            if (!reached) continue;
        }
        Data::Elements e{i, phrase.GetNoteTrack(), {}};
        for (int k = 0; k < TPhrase::CCKindCount; ++k) e.ccs[static_cast<size_t>(k)] = phrase.GetCCTrack(k);
        d.sequences.push_back(std::move(e));
    }
    d.library = library;
    if (!library) return;
    // One entry per slot from 0 up to kLibraryEnd, null for an empty slot, because Restore reads
    // `phrases` by slot number.
    for (int n = 0; n < TSong::kLibraryEnd; ++n) {
        const TPhrase* phrase = song.GetPhrase(n);
        std::unique_ptr<TPhrase> copy;
        if (phrase) {
            // The copy is a separate phrase of the same type filled by Assign, so later edits to
            // the song's phrase do not change it.
            copy = std::make_unique<TPhrase>(const_cast<TSong*>(&song), phrase->GetType());
            copy->Assign(*phrase);
        }
        d.phrases.push_back(std::move(copy));
    }
}

TSongState::~TSongState() = default;

void TSongState::Restore(TSong& song) const
{
    const Data& d = *data_;
    // Measures go back first; the song's length is then taken from the saved text count, which
    // equals the saved step count.
    song.clearMeasures();
    for (const TMeasure& m : d.measures) song.addMeasure(m);
    const int steps = static_cast<int>(d.texts.size());
    song.setLength(steps);
    for (int s = 0; s < steps; ++s) {
        const auto i = static_cast<size_t>(s);
        song.setText(s, d.texts[i]);
        song.setScaleSceneAt(s, CopyOf(d.scales[i].get()));
        song.setChordSceneAt(s, CopyOf(d.chords[i].get()));
    }
    // Bounded by both counts: a saved track with no counterpart in the song is ignored, and a song
    // track past the saved ones keeps its scenes.
    for (size_t i = 0; i < d.arrangers.size() && static_cast<int>(i) < song.getArrangerTrackCount(); ++i)
        RestoreIndexes(*song.getArrangerTrack(static_cast<int>(i)), d.arrangers[i]);
    for (size_t i = 0; i < d.rhythms.size() && static_cast<int>(i) < song.getRhythmTrackCount(); ++i)
        RestoreIndexes(*song.getRhythmTrack(static_cast<int>(i)), d.rhythms[i]);
    for (const Data::Elements& e : d.sequences) {
        // A saved sequencer track whose index is no longer in the song is skipped.
        if (e.track >= song.getSequencerTrackCount()) continue;
        TPhrase& phrase = *song.getSequencerTrack(e.track)->GetPhrase();
        phrase.GetNoteTrack().Assign(e.notes);
        for (int k = 0; k < TPhrase::CCKindCount; ++k) phrase.GetCCTrack(k).Assign(e.ccs[static_cast<size_t>(k)]);
    }
    if (!d.library) return;
    // Per slot: a saved empty slot clears the song's phrase, a saved phrase is assigned into an
    // existing one so it keeps its identity, and only when the slot is empty is a new copy
    // installed.
    for (int n = 0; n < TSong::kLibraryEnd; ++n) {
        const TPhrase* saved = d.phrases[static_cast<size_t>(n)].get();
        TPhrase* current = song.GetPhrase(n);
        if (!saved) {
            if (current) song.SetPhrase(n, nullptr);
        } else if (current) {
            current->Assign(*saved);
        } else {
            auto copy = std::make_unique<TPhrase>(&song, saved->GetType());
            copy->Assign(*saved);
            song.SetPhrase(n, std::move(copy));
        }
    }
}
