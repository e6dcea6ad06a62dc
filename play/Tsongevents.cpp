#include "play/Tsongevents.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>

#include "model/Tmidilimits.h"
#include "model/Tphrase.h"
#include "platform/Tmidisink.h"
#include "play/Tpitch.h"
#include "song/Tsong.h"

namespace {

constexpr int64_t kMostReserved = int64_t{1} << 22;  // events (64 MB)

// A phrase's notes after MergeOverlaps, its sounding end and its control-change tracks expanded
// up to `bound` ticks from its start, made once for all the places the phrase is played (again
// only when a longer span needs more of its control changes).
struct TPreparedPhrase {
    TNoteTrack notes;
    int64_t soundingEnd = 0;
    int64_t bound = -1;
    std::array<TCCTrack, TPhrase::CCKindCount> cc;
};

// Where one phrase plays on a track: from start until end (exclusive), with its instances.
struct TSpan {
    int start;
    int end;
    const TPhrase* phrase;
};

// The last controller value a track sends before the start tick.
struct TLastValue {
    bool found = false;
    int32_t tick = 0;
    int16_t value = 0;
};

// The scenes a progression places before a step limit, in step order: the scene in force at a
// step and the scenes placed inside a held note are found by binary search, however far apart
// the scenes are.
class TPlacedScenes {
public:
    template <class TScene>
    TPlacedScenes(const TSceneProgress<TScene>& progress, const TScene& defaultScene, int stepLimit) : default_(&defaultScene) {
        const int count = std::min(progress.getStepCount(), stepLimit);
        for (int k = 0; k < count; ++k) {
            if (const TScene* scene = progress.getSceneAt(k)) {
                steps_.push_back(k);
                scenes_.push_back(scene);
            }
        }
    }

    // The last scene placed at or before the step, else the default scene.
    const TToneBitsScene& inForce(int step) const {
        const std::size_t i = firstAfter(step);
        return i == 0 ? *default_ : *scenes_[i - 1];
    }
    // The index of the first scene placed after the step.
    std::size_t firstAfter(int step) const {
        return static_cast<std::size_t>(std::upper_bound(steps_.begin(), steps_.end(), step) - steps_.begin());
    }
    std::size_t size() const { return steps_.size(); }
    int stepOf(std::size_t i) const { return steps_[i]; }
    const TToneBitsScene& sceneOf(std::size_t i) const { return *scenes_[i]; }

private:
    const TToneBitsScene* default_;
    std::vector<int> steps_;
    std::vector<const TToneBitsScene*> scenes_;
};

bool precedes(const TSongEvent& a, const TSongEvent& b) {
    if (a.cls != b.cls) return a.cls < b.cls;
    if (a.track != b.track) return a.track < b.track;
    return a.kind < b.kind;
}

}  // namespace

bool sortSongEvents(std::vector<TSongEvent>& events, const std::atomic<bool>* cancel) {
    if (events.empty()) return true;
    int32_t lo = events.front().tick, hi = lo;
    for (const TSongEvent& e : events) {
        lo = std::min(lo, e.tick);
        hi = std::max(hi, e.tick);
    }
    // A counting sort by step (kTicksPerStep ticks), then each step's few events in place: the
    // counts stay small (a tick-sized bucket list of a long song is megabytes of fresh memory).
    const auto bucket = [lo](const TSongEvent& e) { return static_cast<std::size_t>((int64_t{e.tick} - lo) / kTicksPerStep); };
    std::vector<uint32_t> first(static_cast<std::size_t>((int64_t{hi} - lo) / kTicksPerStep) + 2, 0);
    for (const TSongEvent& e : events) ++first[bucket(e) + 1];
    for (std::size_t i = 1; i < first.size(); ++i) first[i] += first[i - 1];
    std::vector<TSongEvent> sorted(events.size());
    {
        std::vector<uint32_t> next(first.begin(), first.end() - 1);
        for (const TSongEvent& e : events) sorted[next[bucket(e)]++] = e;
    }
    // A step's events come track by track, so a few are out of order (a note's end after the next
    // track's note starts); a step of many tracks is sorted in n log n. Both keep the order in
    // which equal events came.
    const auto before = [](const TSongEvent& a, const TSongEvent& b) { return a.tick != b.tick ? a.tick < b.tick : precedes(a, b); };
    constexpr std::ptrdiff_t kInsertionMax = 32;
    for (std::size_t t = 0; t + 1 < first.size(); ++t) {
        const auto begin = sorted.begin() + first[t];
        const auto end = sorted.begin() + first[t + 1];
        if (end - begin < 2) continue;
        if (cancel && cancel->load(std::memory_order_relaxed)) return false;
        if (end - begin > kInsertionMax) {
            if (!std::is_sorted(begin, end, before)) std::stable_sort(begin, end, before);
            continue;
        }
        for (auto i = begin + 1; i < end; ++i) {
            const TSongEvent e = *i;
            auto j = i;
            while (j > begin && before(e, *(j - 1))) {
                *j = *(j - 1);
                --j;
            }
            *j = e;
        }
    }
    events.swap(sorted);
    return true;
}

namespace {

// Thrown inside the builder when its cancel flag is set; buildSongEvents catches it.
struct TBuildCancelled {};

class TSongEventBuilder {
public:
    TSongEventBuilder(const TSong& song, int startTick, const TSongEventOptions& options, TSongEvents& out)
        : song_(song), S_(startTick), T_(cutTick(song, options.endTick)), options_(options), out_(out) {}

    void Build() {
        out_.startTick = S_;
        out_.songEnd = T_;
        // Every track's spans first: the events they can make at most are reserved at once, so
        // that a long song's events are not moved to new memory again and again as they grow.
        struct TTrackSpans {
            TSongTrackInfo::Kind kind;
            int index;
            const TMidiTrack* track;
            std::vector<TSpan> spans;
        };
        std::vector<TTrackSpans> all;
        for (int i = 0; i < song_.getSequencerTrackCount(); ++i) {
            const TSequencerTrack* t = song_.getSequencerTrack(i);
            std::vector<TSpan> spans;
            if (t->GetPhrase()) spans.push_back({0, T_, own(TSong::kSequenceBase + i, t->GetPhrase())});
            all.push_back({TSongTrackInfo::Sequencer, i, t, std::move(spans)});
        }
        for (int i = 0; i < song_.getArrangerTrackCount(); ++i) {
            const TArrangerTrack* t = song_.getArrangerTrack(i);
            all.push_back({TSongTrackInfo::Arranger, i, t, spansOf(*t, [this](int index) -> const TPhrase* {
                               return index < TSong::kLibraryEnd ? own(index, song_.GetPhrase(index)) : nullptr;
                           })});
        }
        for (int i = 0; i < song_.getRhythmTrackCount(); ++i) {
            const TRhythmTrack* t = song_.getRhythmTrack(i);
            all.push_back({TSongTrackInfo::Rhythm, i, t, spansOf(*t, [this](int index) -> const TPhrase* {
                               return index < TSong::kRhythmEnd - TSong::kRhythmBase
                                          ? own(TSong::kRhythmBase + index, song_.GetPhrase(TSong::kRhythmBase + index))
                                          : nullptr;
                           })});
        }
        // Two events a note of each instance that ends after the start tick (a cut instance counts
        // whole); control changes are not counted, and a song that would take more than a few
        // million events grows as before.
        int64_t most = 0;
        for (const TTrackSpans& t : all) {
            for (const TSpan& span : t.spans) {
                if (span.end <= S_) continue;
                const int64_t notes = static_cast<int64_t>(span.phrase->GetNoteTrack().size());
                const int64_t length = int64_t{span.phrase->MeasureTicks()} * span.phrase->GetMeasureCnt();
                const bool loop = t.kind != TSongTrackInfo::Sequencer && span.phrase->GetLoop() && length > 0;
                const int64_t from = loop ? span.start + std::max<int64_t>(0, S_ - span.start) / length * length : span.start;
                most += 2 * notes * (loop ? (int64_t{span.end} - from + length - 1) / length : 1);
            }
        }
        if (most > 0 && most <= kMostReserved) out_.events.reserve(static_cast<std::size_t>(most));
        for (const TTrackSpans& t : all) {
            addTrack(t.kind, t.index, *t.track);
            playTrack(t.spans, t.kind == TSongTrackInfo::Sequencer);
        }

        checkCancel();
        if (!sortSongEvents(out_.events, options_.cancel)) throw TBuildCancelled{};

        out_.startTempo = startTempo_;
        // A change to the tempo in force is no change: it is left out.
        int16_t inForce = startTempo_;
        std::size_t kept = 0;
        for (const TSongEvent& e : out_.events) {
            if (e.cls == TSongEvent::Tempo) {
                if (static_cast<int16_t>(e.msg) == inForce) continue;
                inForce = static_cast<int16_t>(e.msg);
            }
            out_.events[kept++] = e;
        }
        out_.events.resize(kept);
        std::array<bool, 16> used{};
        for (const TSongTrackInfo& t : out_.tracks) {
            if (t.sends) used[t.channel & 0x0F] = true;
        }
        for (uint8_t ch = 0; ch < 16; ++ch) {
            if (used[ch]) out_.endChannels.push_back(ch);
        }
    }

private:
    void checkCancel() const {
        if (options_.cancel && options_.cancel->load(std::memory_order_relaxed)) throw TBuildCancelled{};
    }

    static int cutTick(const TSong& song, int endTick) {
        const int end = kTicksPerStep * song.getTotalEighths();
        return endTick >= 0 ? std::min(end, endTick) : end;
    }

    // The phrase that plays for a number: the given one in place of the song's.
    const TPhrase* own(int number, const TPhrase* phrase) const {
        return number == options_.phraseNumber && options_.phrase ? options_.phrase : phrase;
    }

    // Whether a span's phrase sends anything.
    bool audible(const TPhrase& phrase) const {
        return !options_.onlyPhrase || (options_.phrase && &phrase == options_.phrase);
    }

    void addTrack(TSongTrackInfo::Kind kind, int index, const TMidiTrack& track) {
        out_.tracks.push_back({kind, index, static_cast<uint8_t>(track.GetChannel() & 0x0F), track.GetName(), false,
                               track.GetMute(), track.GetSolo()});
        track_ = static_cast<uint16_t>(out_.tracks.size() - 1);
        channel_ = out_.tracks.back().channel;
    }

    // Spans of the scenes before the song's end: each lasts until the next scene or the end; a
    // scene that places no phrase plays nothing in its span.
    template <class TTrack, class TResolve>
    std::vector<TSpan> spansOf(const TTrack& track, TResolve resolve) const {
        std::vector<TSpan> spans;
        const int steps = std::min(track.GetStepCount(), T_ / kTicksPerStep);
        const TPhrase* current = nullptr;
        int start = 0;
        for (int k = 0; k < steps; ++k) {
            const auto* scene = track.GetScene(k);
            if (!scene) continue;
            if (current) spans.push_back({start, k * kTicksPerStep, current});
            current = resolve(scene->GetPhraseIndex());
            start = k * kTicksPerStep;
        }
        if (current) spans.push_back({start, T_, current});
        return spans;
    }

    // The phrase prepared with its control changes expanded up to `bound` ticks past its start.
    const TPreparedPhrase& prepared(const TPhrase* phrase, int64_t bound) {
        std::unique_ptr<TPreparedPhrase>& p = prepared_[phrase];
        if (!p) {
            p = std::make_unique<TPreparedPhrase>();
            p->notes.Assign(phrase->GetNoteTrack());
            p->notes.MergeOverlaps();
            p->soundingEnd = phrase->SoundingEnd();
        }
        if (p->bound < bound) {
            p->bound = bound;
            for (int kind = 0; kind < TPhrase::CCKindCount; ++kind) p->cc[static_cast<size_t>(kind)] = phrase->GetCCTrack(kind).Expand(bound);
        }
        return *p;
    }

    void emit(int32_t tick, TSongEvent::Class cls, uint8_t kind, uint32_t msg) {
        checkCancel();
        out_.events.push_back({tick, static_cast<uint8_t>(cls), kind, track_, msg});
        if (cls != TSongEvent::Tempo) out_.tracks[track_].sends = true;
    }

    void playTrack(const std::vector<TSpan>& spans, bool sequencer) {
        // The first phrase: the one whose span holds the start tick, else the first after it.
        std::size_t first = spans.size();
        for (std::size_t i = 0; i < spans.size(); ++i) {
            if (spans[i].end > S_ && audible(*spans[i].phrase)) {
                first = i;
                break;
            }
        }
        std::array<TLastValue, 5> before{};
        for (std::size_t i = 0; i < spans.size(); ++i) {
            const TSpan& span = spans[i];
            const TPhrase& phrase = *span.phrase;
            // An instance of a looping phrase lasts its length and is cut there, as a looping
            // clip is; a phrase that plays once lasts its span. Control changes end with the
            // instance, and those of a phrase that plays once also at its sounding end, as in
            // test play; so no instance reaches into the next and the events grow with the song.
            const int64_t length = sequencer ? 0 : int64_t{phrase.MeasureTicks()} * phrase.GetMeasureCnt();
            const bool loop = !sequencer && phrase.GetLoop() && length > 0;
            const int64_t lastOffset =
                std::min<int64_t>(loop ? length - 1 : prepared(&phrase, -1).soundingEnd, int64_t{span.end} - span.start - 1);
            const TPreparedPhrase& p = prepared(&phrase, lastOffset);
            if (!audible(phrase)) {
                if (sequencer) playTempo(span, p.cc[CCKindTempo], lastOffset);
                continue;
            }
            if (i != first && span.start > S_ && phrase.GetInitValEnable()) {
                TCCStartValues own;
                for (int kind = 0; kind < kCCMessageKindCount; ++kind) own[static_cast<size_t>(kind)] = phraseInitialValue(phrase, kind);
                toneSetup(phrase, own, channel_, [&](uint32_t msg) { emit(span.start, TSongEvent::SpanSetup, 0, msg); });
            }
            for (int64_t instance = span.start; instance < span.end; instance += length) {
                checkCancel();
                const int from = static_cast<int>(instance);
                const int to = loop ? static_cast<int>(std::min<int64_t>(instance + length, span.end)) : span.end;
                if (to > S_) playNotes(from, to, phrase, p.notes);
                playControllers(from, to, lastOffset, p, before);
                if (sequencer) playTempo(span, p.cc[CCKindTempo], lastOffset);
                if (!loop) break;
            }
        }
        if (first < spans.size()) {
            const TPhrase& phrase = *spans[first].phrase;
            TCCStartValues start;
            for (int kind = 0; kind < kCCMessageKindCount; ++kind) {
                const TLastValue& v = before[static_cast<size_t>(kind)];
                start[static_cast<size_t>(kind)] = v.found ? v.value : phraseInitialValue(phrase, kind);
            }
            TSongTrackSetup setup{track_, {}};
            toneSetup(phrase, start, channel_, [&](uint32_t msg) { setup.msgs.push_back(msg); });
            out_.setup.push_back(std::move(setup));
            out_.tracks[track_].sends = true;
        }
    }

    // The song's scale or chord scenes that a phrase's rows are realised against, or none. Made
    // on first use, up to the last step that sounds.
    const TPlacedScenes* placedFor(const TPhrase& phrase) {
        const int stepLimit = T_ / kTicksPerStep + 1;
        switch (toneSource(phrase)) {
        case TToneSource::Chord:
            if (!chords_) chords_.emplace(song_.getChordProgress(), song_.getDefaultChordScene(), stepLimit);
            return &*chords_;
        case TToneSource::Scale:
            if (!scales_) scales_.emplace(song_.getScaleProgress(), song_.getDefaultScaleScene(), stepLimit);
            return &*scales_;
        case TToneSource::None: break;
        }
        return nullptr;
    }

    // The note a row sounds at a tick: chord and scale tones against the song's scene in force.
    int pitchAt(const TPhrase& phrase, const TPlacedScenes* placed, int row, int tick) {
        const TToneBitsScene* scene = placed ? &placed->inForce(tick < 0 ? -1 : tick / kTicksPerStep) : nullptr;
        return realisePitch(phrase, row, scene, &sceneNotes_);
    }

    void playPiece(int from, int to, int pitch, uint8_t velocity) {
        if (pitch < 0 || to <= S_) return;
        const uint8_t n = static_cast<uint8_t>(pitch);
        emit(to, TSongEvent::Release, 0, PackShortMsg(static_cast<uint8_t>(0x80 | channel_), n, 0));
        const uint32_t on = velocity == 0 ? PackShortMsg(static_cast<uint8_t>(0x80 | channel_), n, 0)
                                          : PackShortMsg(static_cast<uint8_t>(0x90 | channel_), n, std::min<uint8_t>(velocity, 127));
        emit(std::max(from, S_), TSongEvent::Start, 0, on);
    }

    // The notes of one instance that starts at `instance`, each cut at `end`.
    // A note of a phrase in scale or chord tones whose ChdCngNoteDiv is set is split where a
    // scene is placed strictly inside it and the row's note changes there.
    void playNotes(int instance, int end, const TPhrase& phrase, const TNoteTrack& notes) {
        const TPlacedScenes* placed = placedFor(phrase);
        const bool split = placed && phrase.GetChdCngNoteDiv();
        for (const TNote& note : notes) {
            checkCancel();
            const int64_t a = int64_t{instance} + note.position;
            if (a >= end) break;  // notes are in position order
            const int64_t b = std::min<int64_t>(a + note.length, end);
            if (b <= a || b <= S_ || a < instance) continue;
            const int from = static_cast<int>(a);
            const int to = static_cast<int>(b);
            int pitch = pitchAt(phrase, placed, note.row, from);
            if (!split) {
                playPiece(from, to, pitch, note.velocity);
                continue;
            }
            int pieceStart = from;
            for (std::size_t i = placed->firstAfter(from / kTicksPerStep); i < placed->size(); ++i) {
                const int at = placed->stepOf(i) * kTicksPerStep;
                if (at >= to) break;
                const int next = realisePitch(phrase, note.row, &placed->sceneOf(i), &sceneNotes_);
                if (next == pitch) continue;
                playPiece(pieceStart, at, pitch, note.velocity);
                pitch = next;
                pieceStart = at;
            }
            playPiece(pieceStart, to, pitch, note.velocity);
        }
    }

    // The control changes of one instance that starts at `instance`: those before `end` and at
    // most `lastOffset` ticks after the instance's start.
    void playControllers(int instance, int end, int64_t lastOffset, const TPreparedPhrase& p, std::array<TLastValue, 5>& before) {
        for (int kind = 0; kind < kCCMessageKindCount; ++kind) {
            for (const TCCMoment& m : p.cc[static_cast<size_t>(kind)]) {
                checkCancel();
                const int64_t t = int64_t{instance} + m.position;
                if (t >= end || m.position > lastOffset) break;  // moments are in position order
                if (t < instance) continue;
                const int tick = static_cast<int>(t);
                if (tick < S_) {
                    TLastValue& last = before[static_cast<size_t>(kind)];
                    if (!last.found || tick >= last.tick) last = {true, tick, m.value};
                    continue;
                }
                emit(tick, TSongEvent::Controller, static_cast<uint8_t>(kind), controllerMessage(kind, channel_, m.value));
            }
        }
    }

    void playTempo(const TSpan& span, const TCCTrack& tempo, int64_t lastOffset) {
        for (const TCCMoment& m : tempo) {
            if (m.position >= span.end || m.position > lastOffset) break;
            if (m.position < span.start) continue;
            const int16_t bpm = std::clamp<int16_t>(m.value, kTempoMin, kTempoMax);
            if (m.position <= S_) {
                if (!tempoBefore_ || m.position >= startTempoTick_) {
                    tempoBefore_ = true;
                    startTempoTick_ = m.position;
                    startTempo_ = bpm;
                }
                continue;
            }
            emit(m.position, TSongEvent::Tempo, 0, static_cast<uint32_t>(bpm));
        }
    }

    const TSong& song_;
    const int S_;
    const int T_;
    const TSongEventOptions& options_;
    TSongEvents& out_;
    uint16_t track_ = 0;
    uint8_t channel_ = 0;
    std::map<const TPhrase*, std::unique_ptr<TPreparedPhrase>> prepared_;
    std::optional<TPlacedScenes> chords_, scales_;
    TSceneNotes sceneNotes_;
    bool tempoBefore_ = false;
    int startTempoTick_ = 0;
    int16_t startTempo_ = 120;
};

}  // namespace

TSongEvents buildSongEvents(const TSong& song, int startTick) { return buildSongEvents(song, startTick, {}); }

TSongEvents buildSongEvents(const TSong& song, int startTick, const TSongEventOptions& options) {
    TSongEvents out;
    try {
        TSongEventBuilder(song, startTick, options, out).Build();
    } catch (const TBuildCancelled&) {
        out = TSongEvents{};
        out.cancelled = true;
    }
    return out;
}

void dropSilencedTracks(TSongEvents& events) {
    const bool anySolo = std::any_of(events.tracks.begin(), events.tracks.end(), [](const TSongTrackInfo& t) { return t.solo; });
    std::vector<bool> silent(events.tracks.size());
    for (std::size_t i = 0; i < events.tracks.size(); ++i) {
        TSongTrackInfo& t = events.tracks[i];
        silent[i] = t.mute || (anySolo && !t.solo);
        if (silent[i]) t.sends = false;
    }
    std::erase_if(events.events, [&](const TSongEvent& e) { return e.cls != TSongEvent::Tempo && silent[e.track]; });
    std::erase_if(events.setup, [&](const TSongTrackSetup& s) { return silent[s.track]; });
    std::array<bool, 16> used{};
    for (const TSongTrackInfo& t : events.tracks) {
        if (t.sends) used[t.channel & 0x0F] = true;
    }
    events.endChannels.clear();
    for (uint8_t ch = 0; ch < 16; ++ch) {
        if (used[ch]) events.endChannels.push_back(ch);
    }
}

std::vector<TTempoChange> songTempoMap(const TSong& song) {
    const int end = kTicksPerStep * song.getTotalEighths();
    std::vector<std::pair<int, int16_t>> moments;  // stable by track within a tick
    for (int i = 0; i < song.getSequencerTrackCount(); ++i) {
        const TPhrase* phrase = song.getSequencerTrack(i)->GetPhrase();
        if (!phrase) continue;
        for (const TCCMoment& m : phrase->GetCCTrack(CCKindTempo).Expand(end)) {
            if (m.position >= end) break;
            moments.emplace_back(std::max(m.position, 0), std::clamp<int16_t>(m.value, kTempoMin, kTempoMax));
        }
    }
    std::stable_sort(moments.begin(), moments.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<TTempoChange> map{{0, 120}};
    for (const auto& [tick, bpm] : moments) {
        if (map.back().tick == tick) {
            map.back().tempo = bpm;
        } else {
            map.push_back({tick, bpm});
        }
    }
    return map;
}

int firstSpanTickOf(const TSong& song, int phraseNumber) {
    const int steps = song.getTotalEighths();
    int first = -1;
    const auto scan = [&](const auto& track, int index) {
        for (int k = 0; k < std::min(steps, track.GetStepCount()); ++k) {
            const auto* scene = track.GetScene(k);
            if (scene && scene->GetPhraseIndex() == index) {
                if (first < 0 || k * kTicksPerStep < first) first = k * kTicksPerStep;
                return;
            }
        }
    };
    if (phraseNumber >= 0 && phraseNumber < TSong::kLibraryEnd) {
        for (int i = 0; i < song.getArrangerTrackCount(); ++i) scan(*song.getArrangerTrack(i), phraseNumber);
    } else if (phraseNumber >= TSong::kRhythmBase && phraseNumber < TSong::kRhythmEnd) {
        for (int i = 0; i < song.getRhythmTrackCount(); ++i) scan(*song.getRhythmTrack(i), phraseNumber - TSong::kRhythmBase);
    }
    return first;
}

int phraseRunEndOf(const TSong& song, int phraseNumber, int tick) {
    const int steps = song.getTotalEighths();
    int bestStart = -1, bestEnd = -1;
    const auto scan = [&](const auto& track, int index) {
        const int n = std::min(steps, track.GetStepCount());
        int runStart = -1;
        for (int k = 0; k <= n; ++k) {
            const auto* scene = k < n ? track.GetScene(k) : nullptr;
            if (k < n && !scene) continue;
            const bool places = scene && scene->GetPhraseIndex() == index;
            if (places) {
                if (runStart < 0) runStart = k;
                continue;
            }
            if (runStart < 0) continue;
            // The last scene's span lasts to the song's end.
            const int end = (k < n ? k : steps) * kTicksPerStep;
            if (end > tick) {
                if (bestStart < 0 || runStart * kTicksPerStep < bestStart) {
                    bestStart = runStart * kTicksPerStep;
                    bestEnd = end;
                }
                return;
            }
            runStart = -1;
        }
    };
    if (phraseNumber >= 0 && phraseNumber < TSong::kLibraryEnd) {
        for (int i = 0; i < song.getArrangerTrackCount(); ++i) scan(*song.getArrangerTrack(i), phraseNumber);
    } else if (phraseNumber >= TSong::kRhythmBase && phraseNumber < TSong::kRhythmEnd) {
        for (int i = 0; i < song.getRhythmTrackCount(); ++i) scan(*song.getRhythmTrack(i), phraseNumber - TSong::kRhythmBase);
    }
    return bestEnd;
}

std::vector<TSetupStep> songSetupBlock(const TSongEvents& events) {
    std::vector<TSetupStep> steps;
    steps.push_back({TSetupStep::Long, kSystemOn, 0, 0});
    steps.push_back({TSetupStep::Pause, {}, 0, 300});
    for (const TSongTrackSetup& setup : events.setup) {
        if (setup.msgs.empty()) continue;
        for (uint32_t msg : setup.msgs) steps.push_back({TSetupStep::Short, {}, msg, 0});
        steps.push_back({TSetupStep::Pause, {}, 0, 10});
    }
    return steps;
}

TPlayList songPlayList(const TSongEvents& events) {
    TPlayList list;
    list.setup = songSetupBlock(events);
    list.tempo = events.startTempo;
    list.events.reserve(events.events.size());
    for (const TSongEvent& e : events.events) {
        if (e.cls == TSongEvent::Tempo) {
            list.tempoChanges.push_back({e.tick, static_cast<int16_t>(e.msg)});
        } else {
            list.events.push_back({e.tick, e.msg});
        }
    }
    list.endChannels = events.endChannels;
    list.songEnd = events.songEnd;
    return list;
}

namespace {

// Appends the bytes as hexadecimal pairs separated by blanks.
void appendHex(std::string& text, const uint8_t* data, std::size_t length) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    if (length == 0) return;
    const std::size_t at = text.size();
    text.resize(at + 3 * length - 1);
    char* p = text.data() + at;
    for (std::size_t i = 0; i < length; ++i) {
        if (i) *p++ = ' ';
        *p++ = kDigits[data[i] >> 4];
        *p++ = kDigits[data[i] & 15];
    }
}

void appendHexShortMsg(std::string& text, uint32_t packed) {
    uint8_t b[3];
    appendHex(text, b, ShortMsgBytes(packed, b));
}

}  // namespace

std::string hexBytes(const uint8_t* data, std::size_t length) {
    std::string s;
    appendHex(s, data, length);
    return s;
}

std::string hexShortMsg(uint32_t packed) {
    std::string s;
    appendHexShortMsg(s, packed);
    return s;
}

namespace {

// Lines gathered before they are handed on.
constexpr std::size_t kTextPiece = 64 * 1024;

void appendNumber(std::string& text, int64_t v) {
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    text.append(buf, r.ptr);
}

}  // namespace

bool writeSongEventsText(const TSongEvents& e, const std::function<bool(std::string_view piece)>& write) {
    std::string text;
    text.reserve(kTextPiece + 64);
    const auto handOn = [&] {
        const bool written = write(text);
        text.clear();
        return written;
    };
    for (const TSetupStep& step : songSetupBlock(e)) {
        switch (step.kind) {
        case TSetupStep::Long: text += "setup " + hexBytes(step.bytes.data(), step.bytes.size()) + "\n"; break;
        case TSetupStep::Short: text += "setup " + hexShortMsg(step.packed) + "\n"; break;
        case TSetupStep::Pause:
            text += "pause ";
            appendNumber(text, step.pauseMs);
            text += '\n';
            break;
        }
        if (text.size() >= kTextPiece && !handOn()) return false;
    }
    appendNumber(text, e.startTick);
    text += " tempo ";
    appendNumber(text, e.startTempo);
    text += '\n';
    for (const TSongEvent& ev : e.events) {
        appendNumber(text, ev.tick);
        if (ev.cls == TSongEvent::Tempo) {
            text += " tempo ";
            appendNumber(text, ev.msg);
        } else {
            text += ' ';
            appendHexShortMsg(text, ev.msg);
        }
        text += '\n';
        if (text.size() >= kTextPiece && !handOn()) return false;
    }
    for (uint8_t ch : e.endChannels) text += "end " + hexShortMsg(PackShortMsg(static_cast<uint8_t>(0xB0 | ch), 123, 0)) + "\n";
    return text.empty() || handOn();
}

std::string songEventsText(const TSongEvents& e) {
    std::string text;
    writeSongEventsText(e, [&text](std::string_view piece) {
        text += piece;
        return true;
    });
    return text;
}

int songBeatStartTick(const TSong& song, int step) {
    const int tick = step * kTicksPerStep;
    int measureStart = 0;
    for (int i = 0; i < song.getMeasureCount(); ++i) {
        const TMeasure m = song.getMeasure(i);
        if (tick < measureStart + m.getTicks()) {
            const int beat = m.getTicksPerBeat();
            return measureStart + (tick - measureStart) / beat * beat;
        }
        measureStart += m.getTicks();
    }
    return tick;
}
