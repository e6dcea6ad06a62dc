/*
 * Works on a rectangle of a song, meaning a span of steps across chosen rows (text, scale, chord,
 * and each sequencer, arranger and rhythm track), to copy it into a clip, clear it, paste a clip
 * back, write a clip as CRLF text and read it again, and transpose it. Scale, chord, arranger and
 * rhythm rows are all handled through SceneRow, a set of callbacks over one row's sparse scenes,
 * so the edge rules (what is in force, what still sounds, and restoring what plays after the
 * range) are written only once. Sequencer rows are edited as notes and CC moments in ticks, at
 * kTicksPerStep ticks per step. PasteTargets decides where each clip row lands. AddPasteTracks,
 * PasteNotice and PasteClip each call it, and PasteClip calls it again after new tracks are added.
 */
#include "song/Tsongrange.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdint>
#include <functional>

#include "model/Globalvalue.h"
#include "model/Tmidilimits.h"
#include "model/Tphrasetext.h"
#include "model/Tqverr.h"
#include "song/Tcmdstructure.h"
#include "song/Tcmdtempo.h"
#include "song/Tsong.h"
#include "song/Tsongfile.h"
#include "song/Tsonginput.h"

namespace {

// Indexed by TRangeRowKind's value when writing a Row line, and parsing turns a name's position
// back into a kind, so this order must match the enum.
constexpr const char* kRowNames[] = {"Text", "Scale", "Chord", "Sequencer", "Arranger", "Rhythm"};

// Relies on the three track kinds coming after Text, Scale and Chord in TRangeRowKind.
bool IsTrackRow(TRangeRowKind kind) { return kind >= TRangeRowKind::Sequencer; }

TTrackKind TrackKindOf(TRangeRowKind kind)
{
    // Maps Sequencer, Arranger and Rhythm by their offset from Sequencer, so TTrackKind must list
    // these kinds in the same order.
    return static_cast<TTrackKind>(static_cast<int>(kind) - static_cast<int>(TRangeRowKind::Sequencer));
}

int TrackCountOf(const TSong& song, TRangeRowKind kind)
{
    switch (kind) {
    case TRangeRowKind::Sequencer: return song.getSequencerTrackCount();
    case TRangeRowKind::Arranger: return song.getArrangerTrackCount();
    case TRangeRowKind::Rhythm: return song.getRhythmTrackCount();
    // Text, Scale and Chord are single rows, so each counts as one.
    default: return 1;
    }
}

// One row of scenes seen through its values; `none` is what plays where nothing is placed (the
// default scene, or the marker that places no phrase), so "in force" is always a value.
struct SceneRow {
    // Number of steps in the row; InForce and Sounding clamp their starting step to the last step.
    int length = 0;
    TSceneValue none;
    // The value placed at a step, or nullopt where nothing is placed.
    std::function<std::optional<TSceneValue>(int)> at;
    // Places a value at a step, or removes whatever is there when given nullopt.
    std::function<void(int, std::optional<TSceneValue>)> set;
    // Whether a scene still sounds `steps` after its own step (none: always, as a scale or chord).
    std::function<bool(const TSceneValue&, int)> sounds;

    // Walks back from `step` to the nearest placed scene. For example, with scenes at 2 and 7 and
    // length 10, InForce(5) gives the scene at 2 and InForce(99) starts at step 9 and gives the
    // scene at 7.
    TSceneValue InForce(int step) const
    {
        for (int s = std::min(step, length - 1); s >= 0; --s)
            if (auto v = at(s)) return *v;
        return none;
    }
    // What sounds at `step`: the scene in force, or `none` once its phrase has played to its end
    // (a phrase that does not loop is over then, and placing it again would play it again).
    TSceneValue Sounding(int step) const
    {
        // This is the same walk as InForce, but it asks `sounds` how far the step lies from the
        // scene it found. Scale and chord rows have no `sounds`, so their scenes stay in force.
        // For example, a one-shot phrase placed at 4 that sounds for three steps' worth of ticks
        // is still returned by Sounding(6), two steps later, while Sounding(7) returns `none`.
        for (int s = std::min(step, length - 1); s >= 0; --s)
            if (auto v = at(s)) return !sounds || sounds(*v, step - s) ? *v : none;
        return none;
    }
};

// Packs a scale or chord scene into the row's value: id, root, shift and octave.
template <class TScene>
TSceneValue ValueOf(const TScene& scene)
{
    return {scene.getID(), scene.getRootID(), scene.getShift(), scene.getOctave()};
}

// Captures the progression by reference, so the row must not outlive it. `sounds` is left empty,
// so a scale or chord holds until the next scene.
template <class TScene, class TProgress, class TPallet>
SceneRow ProgressRow(TProgress& progress, const TScene& defaultScene, const TPallet* pallet)
{
    SceneRow row;
    row.length = progress.getStepCount();
    row.none = ValueOf(defaultScene);
    row.at = [&progress](int s) -> std::optional<TSceneValue> {
        const TScene* scene = progress.getSceneAt(s);
        return scene ? std::optional(ValueOf(*scene)) : std::nullopt;
    };
    row.set = [&progress, pallet](int s, std::optional<TSceneValue> v) {
        std::unique_ptr<TScene> scene;
        if (v) {
            // Each placement builds a fresh scene on the pallet and hands ownership to the
            // progression; a nullopt value hands over an empty pointer.
            scene = std::make_unique<TScene>(pallet);
            scene->setID(static_cast<uint8_t>(v->id));
            scene->setRootID(v->root);
            scene->setShift(v->shift);
            scene->setOctave(v->octave);
        }
        progress.setSceneAt(s, std::move(scene));
    };
    return row;
}

// Whether the phrase still sounds `steps` after its scene: a looping phrase sounds on, one that
// plays once until its sounding end, a missing one never.
bool PhraseSounds(const TPhrase* phrase, int steps)
{
    // With no phrase, even the scene's own step is silent, so Sounding returns `none` right at a
    // scene that names a missing phrase.
    if (!phrase) return false;
    // A loop counts as sounding on only when its length (ticks per measure times measures,
    // computed in 64 bits) is positive; a zero-length loop falls through to the sounding-end test.
    if (phrase->GetLoop() && int64_t{phrase->MeasureTicks()} * phrase->GetMeasureCnt() > 0) return true;
    // For example, if SoundingEnd is two and a half steps' worth of ticks, then steps 0, 1 and 2
    // sound and step 3 does not.
    return int64_t{steps} * kTicksPerStep < phrase->SoundingEnd();
}

// Captures the track by reference. A track scene carries only a phrase index, which is kept as
// `id` with root and shift zero, and `noneIndex` is the index that places no phrase.
template <class TTrack>
SceneRow TrackRow(TTrack& track, int noneIndex, std::function<const TPhrase*(int)> phraseOf)
{
    using TScene = std::remove_pointer_t<decltype(track.GetScene(0))>;
    SceneRow row;
    row.length = track.GetStepCount();
    row.none = {noneIndex, 0, 0};
    row.at = [&track](int s) -> std::optional<TSceneValue> {
        const TScene* scene = track.GetScene(s);
        return scene ? std::optional(TSceneValue{scene->GetPhraseIndex(), 0, 0}) : std::nullopt;
    };
    row.set = [&track](int s, std::optional<TSceneValue> v) {
        track.SetScene(s, v ? std::make_unique<TScene>(static_cast<uint8_t>(v->id)) : nullptr);
    };
    // `phraseOf` turns a scene's index into the phrase it plays, or null, so PhraseSounds can
    // judge how long the span lasts.
    row.sounds = [phraseOf = std::move(phraseOf)](const TSceneValue& v, int steps) { return PhraseSounds(phraseOf(v.id), steps); };
    return row;
}

// The scenes of a row (a const song is only read through it).
SceneRow ScenesOf(const TSong& constSong, TRangeRow row)
{
    // Every caller that passes a const song only uses at, InForce, Sounding and sounds, so the
    // cast lets one builder serve both readers and editors.
    TSong& song = const_cast<TSong&>(constSong);
    switch (row.kind) {
    case TRangeRowKind::Scale:
        return ProgressRow<TScaleScene>(song.getScaleProgress(), song.getDefaultScaleScene(), song.getScalePallet());
    case TRangeRowKind::Chord:
        return ProgressRow<TChordScene>(song.getChordProgress(), song.getDefaultChordScene(), song.getChordPallet());
    case TRangeRowKind::Arranger:
        // Arranger scenes index library phrases, with kLibraryEnd as the index for none; an index
        // outside the library plays nothing.
        return TrackRow(*song.getArrangerTrack(row.index), TSong::kLibraryEnd, [&constSong](int index) {
            return TSong::IsLibraryPhrase(index) ? constSong.GetPhrase(index) : nullptr;
        });
    // Rhythm rows, the only scene rows left once the cases above are taken, land here. Their
    // indices count from kRhythmBase, so the none index is the number of rhythm phrases and an
    // index out of that range plays nothing.
    default:
        return TrackRow(*song.getRhythmTrack(row.index), TSong::kRhythmEnd - TSong::kRhythmBase, [&constSong](int index) {
            return index >= 0 && index < TSong::kRhythmEnd - TSong::kRhythmBase ? constSong.GetPhrase(TSong::kRhythmBase + index)
                                                                                : nullptr;
        });
    }
}

// The rows kept as sparse scenes: scale, chord, arranger and rhythm.
bool IsSceneRow(TRangeRowKind kind) { return kind != TRangeRowKind::Text && kind != TRangeRowKind::Sequencer; }

// Notes overlapping [from, to) in ticks, cut to it.
TNoteTrack NotesIn(const TNoteTrack& notes, int64_t from, int64_t to)
{
    // Each overlapping note is clipped to the window. For example, a note at 90 of length 30
    // against [100, 200) becomes a note at 100 of length 20. A note that only touches an edge
    // fails start < end and is dropped.
    TNoteTrack cut;
    for (const TNote& n : notes) {
        const int64_t start = std::max<int64_t>(n.position, from), end = std::min<int64_t>(int64_t{n.position} + n.length, to);
        if (start < end) cut.Add(TNote(static_cast<int32_t>(start), n.row, static_cast<int32_t>(end - start), n.velocity, false));
    }
    return cut;
}

void ClearTicks(TPhrase& phrase, int64_t from, int64_t to)
{
    TNoteTrack kept;
    for (const TNote& n : phrase.GetNoteTrack()) {
        const int64_t end = int64_t{n.position} + n.length;
        // Notes wholly outside the window are kept as they are.
        if (end <= from || n.position >= to) {
            kept.Add(n);
            continue;
        }
        // A note crossing an edge keeps only its parts outside. A note at 50 of length 100 cleared
        // over [100, 200) leaves 50..100, and a note spanning the whole window splits into a head
        // and a tail.
        if (n.position < from) kept.Add(TNote(n.position, n.row, static_cast<int32_t>(from - n.position), n.velocity, false));
        if (end > to) kept.Add(TNote(static_cast<int32_t>(to), n.row, static_cast<int32_t>(end - to), n.velocity, false));
    }
    // The kept notes replace the track in one step rather than being edited while the loop
    // iterates over it.
    phrase.GetNoteTrack().Assign(kept);
    for (int k = 0; k < TPhrase::CCKindCount; ++k) {
        TCCTrack& ccs = phrase.GetCCTrack(k);
        // CC moments are removed by position alone, whatever their length; Erase returns the next
        // iterator, so the loop only advances when nothing was erased.
        for (auto it = ccs.begin(); it != ccs.end();) {
            if (it->position >= from && it->position < to) {
                it = ccs.Erase(it);
            } else {
                ++it;
            }
        }
    }
}

// Empties steps [first, end) of a row, keeping what plays from `end` on as it was.
void ClearSteps(TSong& song, TRangeRow row, int first, int end)
{
    if (row.kind == TRangeRowKind::Text) {
        for (int s = first; s < end; ++s) song.setText(s, std::nullopt);
    } else if (row.kind == TRangeRowKind::Sequencer) {
        // For a sequencer row, the step window becomes a tick window over the track's single
        // phrase.
        ClearTicks(*song.getSequencerTrack(row.index)->GetPhrase(), int64_t{first} * kTicksPerStep, int64_t{end} * kTicksPerStep);
    } else {
        SceneRow scenes = ScenesOf(song, row);
        // Steps past the row's end are ignored, and an empty window changes nothing.
        end = std::min(end, scenes.length);
        if (first >= end) return;
        // What sounds at `end` is read before clearing, because removing earlier scenes can change
        // or end it.
        const TSceneValue after = scenes.Sounding(end);
        for (int s = first; s < end; ++s) scenes.set(s, std::nullopt);
        // If clearing changed what sounds at `end` and no scene sits there, the old value is
        // placed there so the music after the range is unchanged. For example, with a scale set at
        // 3 and [2, 6) cleared, step 6 would fall back to whatever precedes step 2, so the scale
        // from 3 is placed at 6.
        if (end < scenes.length && !scenes.at(end) && scenes.Sounding(end) != after) scenes.set(end, after);
    }
}

int ParseInt(std::string_view item, bool& ok)
{
    int value = 0;
    // Only a whole item that reads as a base-10 int passes; a partial read such as "12x" returns
    // 12 but clears `ok`. `ok` is never set back to true, so one flag gathers the result of every
    // field.
    const auto [p, ec] = std::from_chars(item.data(), item.data() + item.size(), value);
    if (ec != std::errc() || p != item.data() + item.size()) ok = false;
    return value;
}

}  // namespace

std::vector<TRangeRow> SongRows(const TSong& song)
{
    // Fixed order: text, scale, chord, then every sequencer, arranger and rhythm track by index. A
    // whole-song range copies its rows in this order.
    std::vector<TRangeRow> rows = {{TRangeRowKind::Text, 0}, {TRangeRowKind::Scale, 0}, {TRangeRowKind::Chord, 0}};
    for (TRangeRowKind kind : {TRangeRowKind::Sequencer, TRangeRowKind::Arranger, TRangeRowKind::Rhythm})
        for (int i = 0; i < TrackCountOf(song, kind); ++i) rows.push_back({kind, i});
    return rows;
}

// Every row, from step 0 across the song's step count.
TSongRange WholeSongRange(const TSong& song) { return {0, song.getStepCount(), SongRows(song)}; }

TRangeClip CopyRange(const TSong& song, const TSongRange& range)
{
    TRangeClip clip;
    // A negative count gives a zero-step clip, and every position stored in the clip is relative
    // to `first`.
    clip.steps = std::max(range.count, 0);
    const int first = range.first, end = range.End();
    for (const TRangeRow& row : range.rows) {
        TRangeClipRow out;
        out.source = row;
        if (row.kind == TRangeRowKind::Text) {
            for (int s = first; s < end; ++s)
                if (auto t = song.getText(s)) out.texts.emplace_back(s - first, *t);
        } else if (row.kind == TRangeRowKind::Sequencer) {
            const TPhrase& phrase = *song.getSequencerTrack(row.index)->GetPhrase();
            // Channel and name go with the row so that a paste can find a matching track or create
            // one.
            out.channel = song.getSequencerTrack(row.index)->GetChannel();
            out.name = song.getSequencerTrack(row.index)->GetName();
            // For example, with first = 4, a note at tick 4*kTicksPerStep+10 is stored at 10, and
            // a note reaching past the range is cut at its end by NotesIn.
            const int64_t from = int64_t{first} * kTicksPerStep, to = int64_t{end} * kTicksPerStep;
            for (const TNote& n : NotesIn(phrase.GetNoteTrack(), from, to)) {
                TNote moved = n;
                moved.position -= static_cast<int32_t>(from);
                out.notes.Add(moved);
            }
            for (int k = 0; k < TPhrase::CCKindCount; ++k) {
                for (const TCCMoment& m : phrase.GetCCTrack(k)) {
                    // CC moments are taken by position only, without being cut, and their
                    // selection flag is cleared.
                    if (m.position < from || m.position >= to) continue;
                    TCCMoment moved = m;
                    moved.selected = false;
                    moved.position -= static_cast<int32_t>(from);
                    out.ccs[static_cast<size_t>(k)].Add(moved);
                }
            }
        } else {
            // Only arranger and rhythm rows reach here with a track; scale and chord rows carry no
            // channel or name.
            if (IsTrackRow(row.kind)) {
                const TMidiTrack& track = *song.getTrack(TrackKindOf(row.kind), row.index);
                out.channel = track.GetChannel();
                out.name = track.GetName();
            }
            const SceneRow scenes = ScenesOf(song, row);
            // What sounds at the first step comes along even when its scene lies before it; a
            // phrase that has played to its end there does not.
            if (first < scenes.length && !scenes.at(first) && scenes.Sounding(first) != scenes.none)
                out.scenes.emplace_back(0, scenes.Sounding(first));
            // Placed scenes follow with clip-relative steps, and steps past the row's length are
            // not read.
            for (int s = first; s < std::min(end, scenes.length); ++s)
                if (auto v = scenes.at(s)) out.scenes.emplace_back(s - first, *v);
        }
        clip.rows.push_back(std::move(out));
    }
    return clip;
}

void ClearRange(TSong& song, const TSongRange& range)
{
    // Each row is cleared on its own through ClearSteps, so each keeps what sounds after the
    // range.
    for (const TRangeRow& row : range.rows) ClearSteps(song, row, range.first, range.End());
}

std::vector<std::optional<TRangeRow>> PasteTargets(const TSong& song, const TRangeClip& clip,
                                                  std::optional<TRangeRow> anchor)
{
    // Gives one optional target per clip row. Text, scale and chord map to their single row. A
    // track row maps to an existing track, to an index past the song's tracks (a track that
    // AddPasteTracks will create), or to nothing when it is left out.
    std::vector<std::optional<TRangeRow>> targets(clip.rows.size());
    // Per track kind, the source index of the clip's first row of that kind.
    std::array<std::optional<int>, 6> firstSource;
    // Used to place rows by offset from the anchor. For example, copied sequencer rows 2 and 3
    // pasted with the anchor on sequencer 5 go to 5 and 6.
    for (const TRangeClipRow& row : clip.rows) {
        auto& f = firstSource[static_cast<size_t>(row.source.kind)];
        if (!f) f = row.source.index;
    }
    // `taken` marks existing tracks that have already received a row. `added` counts new indices
    // handed out past the end, so two overflowing rows of one kind get count and count+1.
    std::array<std::vector<bool>, 6> taken;
    std::array<int, 6> added{};
    for (TRangeRowKind kind : {TRangeRowKind::Sequencer, TRangeRowKind::Arranger, TRangeRowKind::Rhythm})
        taken[static_cast<size_t>(kind)].assign(static_cast<size_t>(TrackCountOf(song, kind)), false);
    const auto channelOf = [&](TRangeRowKind kind, int index) { return song.getTrack(TrackKindOf(kind), index)->GetChannel(); };
    // The fixed rows and those placed by the anchor first, so that the others take what is left.
    for (size_t i = 0; i < clip.rows.size(); ++i) {
        const TRangeClipRow& row = clip.rows[i];
        const TRangeRowKind kind = row.source.kind;
        if (!IsTrackRow(kind)) {
            targets[i] = TRangeRow{kind, 0};
        } else if (anchor && anchor->kind == kind) {
            // Anchored rows keep their spacing from the clip's first row of their kind, even onto
            // a track that another row could claim.
            const int index = anchor->index + row.source.index - *firstSource[static_cast<size_t>(kind)];
            auto& used = taken[static_cast<size_t>(kind)];
            if (index < static_cast<int>(used.size())) {
                used[static_cast<size_t>(index)] = true;
                targets[i] = TRangeRow{kind, index};
            } else {
                // Past the existing tracks, the row takes the next new index, whatever its offset.
                targets[i] = TRangeRow{kind, static_cast<int>(used.size()) + added[static_cast<size_t>(kind)]++};
            }
        }
    }
    // Other track rows first try their own source index. A row with a recorded channel then
    // searches from track 0 for a free track on that channel, and failing that it takes a new
    // track. For example, a row from sequencer 1 on channel 9, where track 1 is on channel 3 and
    // track 4 is a free channel-9 track, goes to 4.
    for (size_t i = 0; i < clip.rows.size(); ++i) {
        const TRangeClipRow& row = clip.rows[i];
        const TRangeRowKind kind = row.source.kind;
        if (!IsTrackRow(kind) || (anchor && anchor->kind == kind)) continue;
        auto& used = taken[static_cast<size_t>(kind)];
        const int count = static_cast<int>(used.size());
        const auto fits = [&](int index) {
            return index >= 0 && index < count && !used[static_cast<size_t>(index)] &&
                   (row.channel < 0 || channelOf(kind, index) == row.channel);
        };
        // A row with no channel (channel < 0) only ever takes its source index when that track is
        // free; otherwise it stays unplaced.
        int index = fits(row.source.index) ? row.source.index : -1;
        for (int k = 0; k < count && index < 0 && row.channel >= 0; ++k)
            if (fits(k)) index = k;
        if (index >= 0) {
            used[static_cast<size_t>(index)] = true;
            targets[i] = TRangeRow{kind, index};
        } else if (row.channel >= 0) {
            targets[i] = TRangeRow{kind, count + added[static_cast<size_t>(kind)]++};
        }
    }
    return targets;
}

void AddPasteTracks(TSong& song, const TRangeClip& clip, std::optional<TRangeRow> anchor)
{
    const auto targets = PasteTargets(song, clip, anchor);
    for (size_t i = 0; i < clip.rows.size(); ++i) {
        // Only targets at or past the current track count need a new track. The count grows with
        // each insert, and new indices were handed out in clip order per kind, so each track lands
        // at the index PasteTargets gave it.
        if (!targets[i] || !IsTrackRow(targets[i]->kind) || targets[i]->index < TrackCountOf(song, targets[i]->kind)) continue;
        const TRangeClipRow& row = clip.rows[i];
        std::unique_ptr<TMidiTrack> track;
        switch (row.source.kind) {
        case TRangeRowKind::Sequencer: track = std::make_unique<TSequencerTrack>(&song); break;
        case TRangeRowKind::Arranger: track = std::make_unique<TArrangerTrack>(&song); break;
        default: track = std::make_unique<TRhythmTrack>(&song); break;
        }
        const TTrackKind kind = TrackKindOf(row.source.kind);
        track->SetName(row.name);
        // Without a recorded channel, the track gets the default channel for its kind.
        track->SetChannel(static_cast<uint8_t>(row.channel >= 0 ? row.channel : DefaultTrackChannel(kind)));
        song.insertTrack(kind, song.getTrackCount(kind), std::move(track));
    }
}

std::string PasteNotice(const TSong& song, const TRangeClip& clip, std::optional<TRangeRow> anchor)
{
    const auto targets = PasteTargets(song, clip, anchor);
    std::string leftOut, added;
    for (size_t i = 0; i < clip.rows.size(); ++i) {
        const TRangeClipRow& row = clip.rows[i];
        if (!IsTrackRow(row.source.kind)) continue;
        const TTrackKind kind = TrackKindOf(row.source.kind);
        // An unplaced track row is listed by kind and its 1-based source position.
        if (!targets[i]) {
            leftOut += (leftOut.empty() ? "" : "、") + TrackKindName(kind) + "(" + std::to_string(row.source.index + 1) + "番目)";
        } else if (targets[i]->index >= TrackCountOf(song, row.source.kind)) {
            const int channel = row.channel >= 0 ? row.channel : DefaultTrackChannel(kind);
            added += (added.empty() ? "" : "、") + TrackKindName(kind) + "「" + row.name + "」(チャンネル" + std::to_string(channel) + ")";
        }
    }
    std::string text;
    if (!leftOut.empty()) text = "貼り付けられなかった行があります: " + leftOut;
    // The two parts are joined by a newline, and an empty result means there is nothing to report.
    if (!added.empty()) text += (text.empty() ? "" : "\n") + std::string("新しいトラックに貼り付けました: ") + added;
    return text;
}

void PasteClip(TSong& song, const TRangeClip& clip, int step, std::optional<TRangeRow> anchor)
{
    // The clip is cut at the song's end. For example, a 16-step clip pasted at step 60 of a
    // 64-step song places only 4 steps.
    const int end = std::min(step + clip.steps, song.getStepCount());
    // A negative step, or one at or past the end, does nothing at all, not even creating tracks.
    if (step < 0 || step >= end) return;
    AddPasteTracks(song, clip, anchor);
    // Targets are recomputed against the grown track list, so rows bound for new tracks now name
    // tracks that exist.
    const auto targets = PasteTargets(song, clip, anchor);
    // The clip's tempo changes hold within its steps; after them the song's tempo goes on.
    const int64_t endTick = int64_t{end} * kTicksPerStep;
    // Read before any row changes, so it is the tempo the song had at the end of the pasted span.
    const int tempoAfter = SongTempoAt(song, endTick).tempo;
    for (size_t i = 0; i < clip.rows.size(); ++i) {
        if (!targets[i]) continue;
        const TRangeRow row = *targets[i];
        const TRangeClipRow& from = clip.rows[i];
        if (row.kind == TRangeRowKind::Text) {
            // Texts in the span are cleared before the clip's texts are placed, and texts beyond
            // the cut end are dropped.
            ClearSteps(song, row, step, end);
            for (const auto& [s, text] : from.texts)
                if (step + s < end) song.setText(step + s, text);
        } else if (row.kind == TRangeRowKind::Sequencer) {
            const int64_t at = int64_t{step} * kTicksPerStep, to = int64_t{end} * kTicksPerStep;
            TPhrase& phrase = *song.getSequencerTrack(row.index)->GetPhrase();
            // The target ticks are cleared first, and the clip's notes are cut to the pasted
            // length and then moved by `at`, which is step times kTicksPerStep.
            ClearTicks(phrase, at, to);
            for (const TNote& n : NotesIn(from.notes, 0, to - at)) {
                TNote moved = n;
                moved.position += static_cast<int32_t>(at);
                phrase.GetNoteTrack().Add(moved);
            }
            for (int k = 0; k < TPhrase::CCKindCount; ++k) {
                for (const TCCMoment& m : from.ccs[static_cast<size_t>(k)]) {
                    // CC moments are not cut, so any that start past the pasted span are skipped.
                    if (at + m.position >= to) continue;
                    TCCMoment moved = m;
                    moved.position += static_cast<int32_t>(at);
                    phrase.GetCCTrack(k).Add(moved);
                }
            }
        } else {
            SceneRow scenes = ScenesOf(song, row);
            // As in ClearSteps, what sounds at `end` is read before the span is emptied, so it can
            // be restored below.
            const TSceneValue after = scenes.Sounding(end);
            for (int s = step; s < end; ++s) scenes.set(s, std::nullopt);
            // A clip with nothing in force at its start ends the span that would sound into it.
            const bool startPlaced = !from.scenes.empty() && from.scenes.front().first == 0;
            // Placing `none` at `step` stops a scene from before the range sounding into it;
            // nothing is placed when silence already holds there.
            if (!startPlaced && scenes.Sounding(step) != scenes.none) scenes.set(step, scenes.none);
            for (const auto& [s, value] : from.scenes)
                if (step + s < end) scenes.set(step + s, value);
            if (end < scenes.length && !scenes.at(end) && scenes.Sounding(end) != after) scenes.set(end, after);
        }
    }
    // If the pasted tempo changes leave a different tempo in force at the end, a moment restoring
    // the earlier tempo goes at endTick. It goes on the track holding the tempo in force, or on
    // track 0 when now.track is negative.
    const TTempoInForce now = SongTempoAt(song, endTick);
    if (end < song.getStepCount() && now.tempo != tempoAfter && song.getSequencerTrackCount() > 0)
        song.getSequencerTrack(std::max(now.track, 0))
            ->GetPhrase()
            ->GetCCTrack(CCKindTempo)
            .Add(TCCMoment(0, static_cast<int32_t>(endTick), static_cast<int16_t>(tempoAfter), false, 12, 0, 1));
}

std::string RangeClip2Text(const TRangeClip& clip)
{
    // Three header lines and a Steps line, then for each row a Row line followed by its Text,
    // Scene, Note and CC lines, all ending in CRLF and closed by EndRange; Text2RangeClip reads
    // this layout back.
    std::string text = "Quintavard\r\nSongEditor\r\nRange\r\nSteps " + std::to_string(clip.steps) + "\r\n";
    for (const TRangeClipRow& row : clip.rows) {
        text += std::string("Row ") + kRowNames[static_cast<int>(row.source.kind)];
        if (IsTrackRow(row.source.kind)) {
            text += "," + std::to_string(row.source.index);
            // Track rows add a channel and a quoted name only when a channel was recorded, which
            // matches the reader's two- and four-item Row forms.
            if (row.channel >= 0) text += "," + std::to_string(row.channel) + "," + QuoteItem(row.name);
        }
        text += "\r\n";
        for (const auto& [s, t] : row.texts) text += "Text " + std::to_string(s) + "," + QuoteItem(t) + "\r\n";
        for (const auto& [s, v] : row.scenes) {
            text += "Scene " + std::to_string(s) + "," + std::to_string(v.id);
            // Track scenes write only step and id. Scale and chord scenes add root and shift, and
            // octave only when it is non-zero, which gives the reader's four- and five-item forms.
            if (!IsTrackRow(row.source.kind)) {
                text += "," + std::to_string(v.root) + "," + std::to_string(v.shift);
                if (v.octave != 0) text += "," + std::to_string(v.octave);
            }
            text += "\r\n";
        }
        for (const TNote& n : row.notes) text += Note2Line(n) + "\r\n";
        for (int k = 0; k < TPhrase::CCKindCount; ++k)
            for (const TCCMoment& m : row.ccs[static_cast<size_t>(k)]) text += CC2Line(k, m) + "\r\n";
    }
    return text + "EndRange\r\n";
}

bool IsRangeClipText(std::string_view text)
{
    std::vector<std::string> lines;
    size_t pos = 0;
    // Reads at most three lines, taking CRLF, a lone CR or a lone LF as a break. Text with fewer
    // lines, or a different header, is refused.
    while (lines.size() < 3 && pos < text.size()) {
        const size_t eol = text.find_first_of("\r\n", pos);
        lines.emplace_back(text.substr(pos, eol == std::string_view::npos ? std::string_view::npos : eol - pos));
        if (eol == std::string_view::npos) break;
        pos = eol + (text.compare(eol, 2, "\r\n") == 0 ? 2 : 1);
    }
    return lines.size() == 3 && lines[0] == "Quintavard" && lines[1] == "SongEditor" && lines[2] == "Range";
}

std::optional<TRangeClip> Text2RangeClip(std::string_view text)
{
    if (!IsRangeClipText(text)) return std::nullopt;
    std::vector<std::string_view> lines;
    // Splits every line with the same break rules as IsRangeClipText.
    for (size_t pos = 0; pos < text.size();) {
        const size_t eol = text.find_first_of("\r\n", pos);
        const size_t stop = eol == std::string_view::npos ? text.size() : eol;
        lines.push_back(text.substr(pos, stop - pos));
        if (eol == std::string_view::npos) break;
        pos = eol + (text.compare(eol, 2, "\r\n") == 0 ? 2 : 1);
    }
    TRangeClip clip;
    bool ended = false, haveSteps = false;
    // Parsing starts after the three header lines. Blank lines are skipped anywhere, but any other
    // line after EndRange refuses the whole text.
    for (size_t i = 3; i < lines.size(); ++i) {
        const std::string_view line = lines[i];
        if (line.empty()) continue;
        if (ended) return std::nullopt;
        const size_t blank = line.find(' ');
        const std::string_view key = line.substr(0, blank);
        // Items follow the first blank and are split by SplitItems; a line with no blank has no
        // items.
        const std::vector<std::string> items = blank == std::string_view::npos ? std::vector<std::string>{} : SplitItems(line.substr(blank + 1));
        bool ok = true;
        // Reads item k and clears `ok` when the item is missing, malformed or outside [lo, hi].
        // The value is still returned, so the line goes on being read until the `ok` check at its
        // end.
        const auto num = [&](size_t k, int lo, int hi) {
            const int v = k < items.size() ? ParseInt(items[k], ok) : (ok = false, 0);
            if (v < lo || v > hi) ok = false;
            return v;
        };
        // Requires exactly `n` items.
        const auto fields = [&](size_t n) {
            if (items.size() != n) ok = false;
        };
        // Text, Scene, Note and CC lines attach to the last Row read, so before any Row they fall
        // through and are refused.
        TRangeClipRow* row = clip.rows.empty() ? nullptr : &clip.rows.back();
        // Note and CC positions must fall within the clip's steps in ticks, which is why Steps
        // must come before any Row.
        const int64_t ticks = int64_t{clip.steps} * kTicksPerStep;
        if (key == "EndRange") {
            ended = true;
        } else if (key == "Steps" && !haveSteps && clip.rows.empty()) {
            fields(1);
            clip.steps = num(0, 1, SongMaxSteps);
            haveSteps = true;
        } else if (key == "Row" && haveSteps && !items.empty()) {
            const auto name = std::find(std::begin(kRowNames), std::end(kRowNames), items[0]);
            if (name == std::end(kRowNames)) return std::nullopt;
            TRangeClipRow r;
            r.source.kind = static_cast<TRangeRowKind>(name - std::begin(kRowNames));
            if (IsTrackRow(r.source.kind)) {
                if (items.size() != 2 && items.size() != 4) ok = false;
                // Every track row needs a source index; channel and name come only as a pair, in
                // the four-item form.
                r.source.index = num(1, 0, 9999);
                if (items.size() == 4) {
                    r.channel = num(2, 0, 15);
                    r.name = items[3];
                    try {
                        // A pasted name must pass the same rule as one typed in, and any failure
                        // refuses the whole clip.
                        CheckTrackName(TrackKindOf(r.source.kind), r.name);
                    } catch (const TQvErr&) {
                        return std::nullopt;
                    }
                }
            } else {
                fields(1);
            }
            clip.rows.push_back(std::move(r));
        } else if (key == "Text" && row && row->source.kind == TRangeRowKind::Text) {
            fields(2);
            // A text's step must lie inside the clip.
            const int s = num(0, 0, clip.steps - 1);
            // The text check runs only once the line is well formed, because `ok` then guarantees
            // that items[1] exists.
            if (ok) {
                try {
                    CheckSongText(items[1]);
                } catch (const TQvErr&) {
                    return std::nullopt;
                }
            }
            row->texts.emplace_back(s, items[1]);
        } else if (key == "Scene" && row && IsSceneRow(row->source.kind)) {
            const bool track = IsTrackRow(row->source.kind);
            // Track scenes take step and id only; scale and chord scenes need root and shift, plus
            // an optional octave.
            if (track ? items.size() != 2 : items.size() != 4 && items.size() != 5) ok = false;
            TSceneValue v;
            const int s = num(0, 0, clip.steps - 1);
            v.id = num(1, 0, 255);
            if (!track) {
                v.root = num(2, 0, 11);
                v.shift = num(3, -4, 4);
                if (items.size() == 5) v.octave = num(4, TToneBitsScene::kSceneOctaveMin, TToneBitsScene::kSceneOctaveMax);
            }
            // Scene steps must strictly increase within a row, which keeps the order CopyRange
            // writes and lets PasteClip look only at the front for step 0.
            if (!row->scenes.empty() && row->scenes.back().first >= s) ok = false;
            row->scenes.emplace_back(s, v);
        } else if (key == "Note" && row && row->source.kind == TRangeRowKind::Sequencer) {
            fields(4);
            const int position = num(0, 0, INT32_MAX), noteRow = num(1, 0, 127), length = num(2, 1, INT32_MAX),
                      velocity = num(3, 1, 127);
            // A note must start inside the clip, but its length is not limited because PasteClip
            // cuts notes at the pasted end.
            if (position >= ticks) ok = false;
            row->notes.Add(TNote(position, static_cast<int8_t>(noteRow), length, static_cast<uint8_t>(velocity), false));
        } else if (key == "CC" && row && row->source.kind == TRangeRowKind::Sequencer) {
            fields(7);
            const int kind = num(0, 0, TPhrase::CCKindCount - 1);
            TCCMoment m;
            m.type = num(1, 0, 1);
            m.position = num(2, 0, INT32_MAX);
            m.value = static_cast<int16_t>(num(3, -32768, 32767));
            m.length = num(4, 1, INT32_MAX);
            m.endValue = static_cast<int16_t>(num(5, -32768, 32767));
            m.interval = static_cast<int16_t>(num(6, 1, 32767));
            if (m.position >= ticks) ok = false;
            // Only a fully valid CC is stored, since `kind` selects the array slot and must be in
            // range before it is used.
            if (ok) row->ccs[static_cast<size_t>(kind)].Add(m);
        } else {
            return std::nullopt;
        }
        if (!ok) return std::nullopt;
    }
    // Text without EndRange or without a Steps line is refused.
    if (!ended || !haveSteps) return std::nullopt;
    return clip;
}

namespace {

// The scene moved by `semitones`: the root wraps within 0..11 and the octave takes the wrap, so
// its notes move by exactly that much.
TSceneValue Shifted(TSceneValue v, int semitones)
{
    // For example, root 10 raised 4 gives pitch 14, which is one octave up and root 2. Root 1
    // lowered 3 gives pitch -2, and octaves = -((11+2)/12) = -1, which gives root 10 one octave
    // down.
    const int pitch = v.root + semitones;
    const int octaves = pitch >= 0 ? pitch / 12 : -((11 - pitch) / 12);
    v.root = pitch - 12 * octaves;
    v.octave += octaves;
    // A shift that carries the octave out of the scene's range refuses the transpose.
    if (v.octave < TToneBitsScene::kSceneOctaveMin || v.octave > TToneBitsScene::kSceneOctaveMax)
        throw TQvErr("TransposeRange", 2, kTransposeOutOfRange);
    return v;
}

// The notes overlapping [from, to) are cut at the edges and the parts inside moved by `semitones`.
void TransposeNotes(TNoteTrack& notes, int64_t from, int64_t to, int semitones)
{
    // Only the part inside the window moves; heads and tails outside keep their pitch. For
    // example, a note at 50 of length 100 over [100, 200) raised 2 gives 50..100 at its old row
    // and 100..150 two rows up.
    TNoteTrack out;
    for (const TNote& n : notes) {
        const int64_t end = int64_t{n.position} + n.length;
        if (end <= from || n.position >= to) {
            out.Add(n);
            continue;
        }
        const int row = n.row + semitones;
        // A moved note outside 0..127 throws before `notes` is assigned, so this track is left as
        // it was.
        if (row < 0 || row > 127) throw TQvErr("TransposeRange", 2, kTransposeOutOfRange);
        const int64_t start = std::max<int64_t>(n.position, from), stop = std::min(end, to);
        if (n.position < from) out.Add(TNote(n.position, n.row, static_cast<int32_t>(from - n.position), n.velocity, false));
        out.Add(TNote(static_cast<int32_t>(start), static_cast<int8_t>(row), static_cast<int32_t>(stop - start), n.velocity, false));
        if (end > to) out.Add(TNote(static_cast<int32_t>(to), n.row, static_cast<int32_t>(end - to), n.velocity, false));
    }
    notes.Assign(out);
}

void TransposeRows(TPhrase& phrase, int semitones)
{
    // Every note is checked against the phrase's roll height before any is changed, so a refusal
    // leaves the phrase untouched; the notes are sorted again afterwards.
    for (const TNote& n : phrase.GetNoteTrack()) {
        const int row = n.row + semitones;
        if (row < 0 || row >= phrase.GetRollHeight()) throw TQvErr("TransposeRange", 2, kTransposeOutOfRange);
    }
    for (TNote& n : phrase.GetNoteTrack()) n.row = static_cast<int8_t>(n.row + semitones);
    phrase.GetNoteTrack().Sort();
}

}  // namespace

std::vector<std::pair<int, int>> TransposeRange(TSong& song, const TSongRange& range, int semitones)
{
    // Shifts of more than an octave either way are refused with kind 1.
    if (semitones < -12 || semitones > 12) throw TQvErr("TransposeRange", 1);
    std::vector<std::pair<int, int>> copies;
    const int length = song.getStepCount();
    const int first = std::max(range.first, 0), end = std::min(range.End(), length);
    // A zero shift, or a range that is empty after clamping to the song, changes nothing and
    // returns no copies.
    if (semitones == 0 || first >= end) return copies;
    // When the whole song is covered, no edges are pinned and sequencer notes past the last step
    // move too.
    const bool whole = first == 0 && end == length;
    const auto covered = [&](TRangeRow row) { return std::find(range.rows.begin(), range.rows.end(), row) != range.rows.end(); };

    for (TRangeRowKind kind : {TRangeRowKind::Scale, TRangeRowKind::Chord}) {
        if (!covered({kind, 0})) continue;
        SceneRow scenes = ScenesOf(song, {kind, 0});
        // The scale or chord in force just after the range is read first, so it can be put back at
        // `end`.
        const TSceneValue after = scenes.InForce(end);
        // The scene in force is pinned at `first` so that only the part inside moves. For example,
        // a C scale from step 0 with [4, 8) raised 2 gets C placed at 4 and shifted to D, and then
        // C is restored at 8.
        if (!whole && !scenes.at(first)) scenes.set(first, scenes.InForce(first));
        for (int s = first; s < end; ++s) {
            if (auto v = scenes.at(s)) scenes.set(s, Shifted(*v, semitones));
        }
        if (end < length && !scenes.at(end) && scenes.InForce(end) != after) scenes.set(end, after);
        // A scene that repeats the one before it, left at an edge by an earlier transpose, goes.
        if (!whole && first > 0 && scenes.at(first) == scenes.InForce(first - 1)) scenes.set(first, std::nullopt);
        if (end < length && scenes.at(end) && scenes.at(end) == scenes.InForce(end - 1)) scenes.set(end, std::nullopt);
    }

    const int64_t from = whole ? 0 : int64_t{first} * kTicksPerStep;
    const int64_t to = whole ? INT64_MAX : int64_t{end} * kTicksPerStep;
    for (int i = 0; i < song.getSequencerTrackCount(); ++i) {
        const TSequencerTrack& track = *song.getSequencerTrack(i);
        // Tracks on the drum channel are never transposed.
        if (track.GetChannel() == kDrumChannel || !covered({TRangeRowKind::Sequencer, i})) continue;
        TransposeNotes(track.GetPhrase()->GetNoteTrack(), from, to, semitones);
    }

    // Arranger tracks: the chromatic library phrases their spans in the range play.
    const auto chromatic = [&](int index) {
        const TPhrase* p = TSong::IsLibraryPhrase(index) ? song.GetPhrase(index) : nullptr;
        return p && p->GetMode() == TPhrase::ModeChromatic;
    };
    const auto transposed = [&](int i) {
        return covered({TRangeRowKind::Arranger, i}) && song.getArrangerTrack(i)->GetChannel() != kDrumChannel;
    };
    // Chromatic library phrases played inside the range by covered, non-drum arranger tracks.
    std::vector<int> inRange;  // phrase numbers, each once
    for (int i = 0; i < song.getArrangerTrackCount(); ++i) {
        if (!transposed(i)) continue;
        SceneRow scenes = ScenesOf(song, {TRangeRowKind::Arranger, i});
        // A span crossing an edge is cut there, so that only its part inside changes.
        if (!whole && first > 0 && !scenes.at(first) && chromatic(scenes.InForce(first).id))
            scenes.set(first, scenes.InForce(first));
        // The span running over `end` is pinned there too, so its part after the range keeps the
        // old phrase number when the inside is pointed at a copy.
        if (end < length && !scenes.at(end) && chromatic(scenes.InForce(end - 1).id)) scenes.set(end, scenes.InForce(end - 1));
        for (int s = first; s < end; ++s) {
            auto v = scenes.at(s);
            if (v && chromatic(v->id) && std::find(inRange.begin(), inRange.end(), v->id) == inRange.end())
                inRange.push_back(v->id);
        }
    }
    std::sort(inRange.begin(), inRange.end());
    // A phrase used only inside the range, by transposed tracks, is transposed in place. A phrase
    // also placed elsewhere (outside the steps, or on a track that is not transposed) gets a
    // transposed copy, and only the scenes inside are pointed at that copy.
    for (int number : inRange) {
        bool outside = false;
        for (int i = 0; i < song.getArrangerTrackCount() && !outside; ++i) {
            const TArrangerTrack& track = *song.getArrangerTrack(i);
            for (int s = 0; s < track.GetStepCount() && !outside; ++s) {
                const TArrangeScene* scene = track.GetScene(s);
                outside = scene && scene->GetPhraseIndex() == number && (!transposed(i) || s < first || s >= end);
            }
        }
        if (!outside) {
            TransposeRows(*song.GetPhrase(number), semitones);
            continue;
        }
        // The copy goes into the first empty library slot, and a full library refuses the
        // transpose.
        int slot = 0;
        while (slot < TSong::kLibraryEnd && song.GetPhrase(slot)) ++slot;
        if (slot == TSong::kLibraryEnd) throw TQvErr("TransposeRange", 2, kTransposeNoFreeSlot);
        auto copy = std::make_unique<TPhrase>(&song, TPhrase::TypePhrase);
        copy->Assign(*song.GetPhrase(number));
        TransposeRows(*copy, semitones);
        song.SetPhrase(slot, std::move(copy));
        for (int i = 0; i < song.getArrangerTrackCount(); ++i) {
            if (!transposed(i)) continue;
            TArrangerTrack& track = *song.getArrangerTrack(i);
            for (int s = first; s < end; ++s)
                if (TArrangeScene* scene = track.GetScene(s); scene && scene->GetPhraseIndex() == number)
                    scene->SetPhraseIndex(static_cast<uint8_t>(slot));
        }
        // Each pair records the phrase number and the slot holding its transposed copy.
        copies.emplace_back(number, slot);
    }
    return copies;
}

std::string TransposeLeftAlone(const TSong& song, const TSongRange& range)
{
    // Lists chord-tone and scale-tone phrases that a transpose leaves alone. They are played by
    // covered, non-drum arranger tracks while the chord or scale row they follow is outside the
    // range.
    const int first = std::max(range.first, 0), end = std::min(range.End(), song.getStepCount());
    const auto covered = [&](TRangeRow row) { return std::find(range.rows.begin(), range.rows.end(), row) != range.rows.end(); };
    struct Mode {
        int8_t mode;
        TRangeRowKind follows;
        const char* tone;
        const char* what;
    };
    std::string text;
    for (const Mode m : {Mode{TPhrase::ModeChordTone, TRangeRowKind::Chord, "コードトーン", "コード"},
                         Mode{TPhrase::ModeScaleTone, TRangeRowKind::Scale, "スケールトーン", "スケール"}}) {
        if (covered({m.follows, 0})) continue;
        std::vector<int> numbers;
        for (int i = 0; i < song.getArrangerTrackCount() && first < end; ++i) {
            if (!covered({TRangeRowKind::Arranger, i}) || song.getArrangerTrack(i)->GetChannel() == kDrumChannel) continue;
            const SceneRow scenes = ScenesOf(song, {TRangeRowKind::Arranger, i});
            for (int s = first; s < end; ++s) {
                // At the first step the phrase still sounding counts, so a span that began before
                // the range is listed; later steps count only placed scenes.
                const std::optional<TSceneValue> v = s == first ? std::optional(scenes.Sounding(s)) : scenes.at(s);
                const TPhrase* phrase = v && TSong::IsLibraryPhrase(v->id) ? song.GetPhrase(v->id) : nullptr;
                if (phrase && phrase->GetMode() == m.mode && std::find(numbers.begin(), numbers.end(), v->id) == numbers.end())
                    numbers.push_back(v->id);
            }
        }
        if (numbers.empty()) continue;
        std::sort(numbers.begin(), numbers.end());
        std::string line = std::string(m.tone) + "のフレーズ";
        for (int n : numbers) {
            char number[16];
            // Phrase numbers are shown with two digits in parentheses, in ascending order.
            std::snprintf(number, sizeof number, "(%02d)", n);
            line += number;
        }
        line += std::string("は") + m.what + "に従って鳴るため移調していません（" + m.what + "の行も範囲に含めると移調されます）";
        text += (text.empty() ? "" : "\n") + line;
    }
    return text;
}

std::vector<TCarriedScene> ScenesRunningPastCut(const TSong& song, int at, int removed)
{
    // For a cut removing `removed` steps from `at`, finds in each scene row the last scene placed
    // inside the cut, provided it would still sound where the cut ends and no scene of its own
    // sits there. PlaceCarriedScenes can then put these at the closing step so they keep sounding.
    std::vector<TCarriedScene> carried;
    for (const TRangeRow& row : SongRows(song)) {
        if (!IsSceneRow(row.kind)) continue;
        const SceneRow scenes = ScenesOf(song, row);
        const int end = at + removed;
        // Rows are skipped when nothing is removed, when the cut reaches the row's end, or when a
        // scene already starts where the cut ends.
        if (removed <= 0 || end >= scenes.length || scenes.at(end)) continue;
        for (int s = end - 1; s >= std::max(at, 0); --s) {
            if (auto v = scenes.at(s)) {
                if (!scenes.sounds || scenes.sounds(*v, end - s)) carried.push_back({row, *v});
                break;
            }
        }
    }
    return carried;
}

void PlaceCarriedScenes(TSong& song, const std::vector<TCarriedScene>& scenes, int step)
{
    // Never replaces a scene already at `step`, and ignores rows shorter than `step`.
    for (const TCarriedScene& c : scenes) {
        SceneRow row = ScenesOf(song, c.row);
        if (step < row.length && !row.at(step)) row.set(step, c.value);
    }
}
