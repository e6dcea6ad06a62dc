#include "song/Tharmony.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <cstdint>
#include <memory>
#include <queue>
#include <unordered_map>

#include "model/Globalvalue.h"
#include "model/Tchord.h"
#include "model/Tmeasure.h"
#include "model/Tphrase.h"
#include "model/Tscale.h"
#include "song/Tpalletfit.h"
#include "song/Tsong.h"

namespace {

constexpr double kMissingTonePenalty = 0.15;
constexpr double kRootBassBonus = 0.15;
constexpr double kToneBassBonus = 0.05;
constexpr double kInScaleBonus = 0.03;
constexpr double kKeepChordBonus = 0.1;
constexpr double kKeepKeyTolerance = 0.03;  // of a window's weight

// Krumhansl and Kessler's key profiles, from the tonic.
constexpr std::array<double, 12> kMajorProfile = {6.35, 2.23, 3.48, 2.33, 4.38, 4.09, 2.52, 5.19, 2.39, 3.66, 2.29, 2.88};
constexpr std::array<double, 12> kMinorProfile = {6.33, 2.68, 3.52, 5.38, 2.60, 3.53, 2.54, 4.75, 3.98, 2.69, 3.34, 3.17};

// The chords tried, simplest first: on equal scores the earlier wins. USER1 and USER2 repeat the
// triads and are left out.
constexpr std::array<uint8_t, 24> kChordOrder = {12, 13, 7, 16, 3, 22, 17, 11, 8, 15, 23, 9, 6, 19, 10, 14, 0, 1, 2, 4, 5, 18, 20, 21};
// The scales tried: SPANISH repeats H MINOR and USER repeats MAJOR.
constexpr std::array<uint8_t, 10> kScaleOrder = {0, 1, 2, 3, 4, 5, 6, 8, 9, 10};

uint16_t rotate(uint16_t bits, int root) {
    const uint32_t b = bits & 0x0FFF;
    return static_cast<uint16_t>(((b << root) | (b >> (12 - root))) & 0x0FFF);
}

double contained(uint16_t set, const std::array<double, 12>& w) {
    double s = 0;
    for (int pc = 0; pc < 12; ++pc)
        if (set & (1 << pc)) s += w[static_cast<size_t>(pc)];
    return s;
}

double correlation(const std::array<double, 12>& w, const std::array<double, 12>& profile, int root) {
    double mw = 0, mp = 0;
    for (int i = 0; i < 12; ++i) {
        mw += w[static_cast<size_t>(i)];
        mp += profile[static_cast<size_t>(i)];
    }
    mw /= 12;
    mp /= 12;
    double num = 0, dw = 0, dp = 0;
    for (int i = 0; i < 12; ++i) {
        const double a = w[static_cast<size_t>((i + root) % 12)] - mw;
        const double b = profile[static_cast<size_t>(i)] - mp;
        num += a * b;
        dw += a * a;
        dp += b * b;
    }
    return dw > 0 && dp > 0 ? num / std::sqrt(dw * dp) : 0;
}

// One chord span: [start, end) in ticks, the measure it lies in.
struct TSpan {
    int start;
    int end;
    int measure;
};

std::vector<TSpan> chordSpans(const TSong& song, TChordResolution resolution) {
    std::vector<TSpan> spans;
    int start = 0;
    for (int i = 0; i < song.getMeasureCount(); ++i) {
        const TMeasure m = song.getMeasure(i);
        const int length = m.getTicks();
        const int beat = m.getDenominator() == 4 ? 48 : (m.getNumerator() % 3 == 0 ? 72 : 48);
        std::vector<int> cuts;
        if (resolution == TChordResolution::Beat) {
            for (int t = beat; t < length; t += beat) cuts.push_back(t);
        } else if (resolution == TChordResolution::Half) {
            const int beats = (length + beat - 1) / beat;
            const int half = (beats + 1) / 2 * beat;
            if (half < length) cuts.push_back(half);
        }
        int from = 0;
        for (int c : cuts) {
            spans.push_back({start + from, start + c, i});
            from = c;
        }
        spans.push_back({start + from, start + length, i});
        start += length;
    }
    return spans;
}

// The tracks whose notes the harmony reads: sequencer tracks off the drums' channel.
bool harmonyReads(const TSequencerTrack& track) { return track.GetChannel() != kDrumChannel && track.GetPhrase() != nullptr; }

// Duration-weighted pitch classes and the lowest note of every span, from every sequencer track
// that is not on the drums' channel; linear in the notes and spans. A note that starts inside a
// span (after its start) counts `offBeat` of its duration there. The spans may begin after the
// song's start (a range): a note held into the first span counts from there.
std::vector<TPitchWeights> spanWeights(const TSong& song, const std::vector<TSpan>& spans, double offBeat = 1.0) {
    const size_t n = spans.size();
    std::vector<TPitchWeights> w(n);
    if (n == 0) return w;
    const int songStart = spans.front().start, songEnd = spans.back().end;
    std::vector<std::array<int32_t, 12>> cover(n + 1);
    std::vector<int> lowestStart(n, 128);
    struct TSounding {
        int key;
        int end;
        bool operator<(const TSounding& o) const { return key > o.key; }  // lowest on top
    };
    struct TStart {
        int start;
        int end;
        int key;
    };
    std::vector<TStart> starts;
    auto spanOf = [&](int tick) {
        auto it = std::upper_bound(spans.begin(), spans.end(), tick, [](int t, const TSpan& s) { return t < s.start; });
        return static_cast<size_t>(it - spans.begin()) - 1;
    };
    for (int t = 0; t < song.getSequencerTrackCount(); ++t) {
        const TSequencerTrack* track = song.getSequencerTrack(t);
        if (!harmonyReads(*track)) continue;
        for (const TNote& note : track->GetPhrase()->GetNoteTrack()) {
            const int onset = note.position;
            const int b = static_cast<int>(std::min<int64_t>(int64_t{onset} + note.length, songEnd));
            const int a = std::max(onset, songStart);
            if (onset < 0 || a >= songEnd || b <= a || note.row < 0) continue;
            const int pc = note.row % 12;
            const size_t i0 = spanOf(a), i1 = spanOf(b - 1);
            const double first = a == spans[i0].start ? 1.0 : offBeat;
            if (i0 == i1) {
                w[i0].weight[static_cast<size_t>(pc)] += (b - a) * first;
            } else {
                w[i0].weight[static_cast<size_t>(pc)] += (spans[i0].end - a) * first;
                w[i1].weight[static_cast<size_t>(pc)] += b - spans[i1].start;
                ++cover[i0 + 1][static_cast<size_t>(pc)];
                --cover[i1][static_cast<size_t>(pc)];
            }
            if (onset == a) lowestStart[i0] = std::min<int>(lowestStart[i0], note.row);
            starts.push_back({onset, b, note.row});
        }
    }
    std::array<int32_t, 12> running{};
    for (size_t i = 0; i < n; ++i) {
        for (int pc = 0; pc < 12; ++pc) {
            running[static_cast<size_t>(pc)] += cover[i][static_cast<size_t>(pc)];
            w[i].weight[static_cast<size_t>(pc)] += double(running[static_cast<size_t>(pc)]) * (spans[i].end - spans[i].start);
        }
    }
    // The bass: the lowest note sounding at the span's start.
    std::sort(starts.begin(), starts.end(), [](const TStart& a, const TStart& b) { return a.start < b.start; });
    std::priority_queue<TSounding> sounding;
    size_t next = 0;
    for (size_t i = 0; i < n; ++i) {
        const int s = spans[i].start;
        while (next < starts.size() && starts[next].start <= s) {
            sounding.push({starts[next].key, starts[next].end});
            ++next;
        }
        while (!sounding.empty() && sounding.top().end <= s) sounding.pop();
        // The lowest note sounding at the span's start, else the lowest starting in it.
        const int low = !sounding.empty() ? sounding.top().key : lowestStart[i];
        w[i].bass = low < 128 ? low % 12 : -1;
    }
    return w;
}

void add(std::array<double, 12>& into, const std::array<double, 12>& w) {
    for (size_t i = 0; i < 12; ++i) into[i] += w[i];
}

double total(const std::array<double, 12>& w) {
    double s = 0;
    for (double x : w) s += x;
    return s;
}

uint16_t scaleSet(const TSong& song, const TScaleChoice& c) {
    return rotate(song.getScalePallet()->getScale(c.id).getBits(), c.root);
}

// Places the scale scenes; answers the absolute scale set in force at each span.
std::vector<uint16_t> placeScales(TSong& song, const std::vector<TSpan>& spans, const std::vector<TPitchWeights>& w,
                                  const std::vector<TKeySignature>& keys, int& placed) {
    struct TRun {
        int step;
        TScaleChoice scale;
    };
    std::vector<TRun> runs;
    if (!keys.empty()) {
        for (const TKeySignature& k : keys)
            runs.push_back({k.tick / kTicksPerStep, {static_cast<uint8_t>(k.minor ? 1 : 0), static_cast<uint8_t>(k.root)}});
        if (runs.front().step > 0) runs.insert(runs.begin(), {0, runs.front().scale});
    } else {
        // Window weights.
        const int measures = song.getMeasureCount();
        const int windows = (measures + kKeyWindowMeasures - 1) / kKeyWindowMeasures;
        std::vector<std::array<double, 12>> win(static_cast<size_t>(windows));
        for (size_t i = 0; i < spans.size(); ++i) add(win[static_cast<size_t>(spans[i].measure / kKeyWindowMeasures)], w[i].weight);
        // Runs of windows that keep one key.
        std::vector<std::pair<int, std::array<double, 12>>> groups;  // first window, weights
        std::optional<TScaleChoice> current;
        for (int i = 0; i < windows; ++i) {
            const auto& ww = win[static_cast<size_t>(i)];
            const double t = total(ww);
            const auto best = BestScale(song, ww);
            bool keep = !groups.empty() && (t == 0 || !best ||
                        (current && contained(scaleSet(song, *current), ww) >= contained(scaleSet(song, *best), ww) - kKeepKeyTolerance * t));
            if (keep) {
                add(groups.back().second, ww);
                if (!current) current = best;
            } else {
                groups.push_back({i, ww});
                current = best;
            }
        }
        for (const auto& [first, ww] : groups) {
            const auto best = BestScale(song, ww);
            if (!best) continue;
            const int step = song.getMeasureStartEighth(first * kKeyWindowMeasures);
            if (!runs.empty() && runs.back().scale == *best) continue;
            runs.push_back({step, *best});
        }
        if (!runs.empty()) runs.front().step = 0;
    }
    std::vector<TRun> merged;
    for (const TRun& r : runs) {
        if (!merged.empty() && merged.back().step == r.step) merged.back() = r;
        else if (merged.empty() || !(merged.back().scale == r.scale)) merged.push_back(r);
    }
    for (const TRun& r : merged) {
        auto scene = std::make_unique<TScaleScene>(song.getScalePallet());
        scene->setID(r.scale.id);
        scene->setRootID(r.scale.root);
        if (r.step < song.getStepCount()) {
            song.setScaleSceneAt(r.step, std::move(scene));
            ++placed;
        }
    }
    std::vector<uint16_t> inForce(spans.size(), 0);
    size_t k = 0;
    for (size_t i = 0; i < spans.size(); ++i) {
        while (k + 1 < merged.size() && merged[k + 1].step * kTicksPerStep <= spans[i].start) ++k;
        if (!merged.empty()) inForce[i] = scaleSet(song, merged[k].scale);
    }
    return inForce;
}

// CountFit's counts for a mask, made once per mask.
class TFitCache {
public:
    explicit TFitCache(const TSong& song) : candidate_(song.getChordPallet()), inForce_(song.getChordPallet()) {}
    const TPalletFit& fit(uint16_t mask) {
        auto it = cache_.find(mask);
        if (it == cache_.end()) it = cache_.emplace(mask, CountFit(candidate_, TChordPallet::kCount, mask, inForce_)).first;
        return it->second;
    }

private:
    TChordScene candidate_;
    TChordScene inForce_;
    std::unordered_map<uint16_t, TPalletFit> cache_;
};

std::optional<TChordChoice> bestChord(const TSong& song, const TPitchWeights& w, uint16_t scaleBits, TFitCache& cache,
                                      const std::optional<TChordChoice>& previous = std::nullopt) {
    const double t = w.total();
    if (t <= 0) return std::nullopt;
    std::array<double, 12> p{};
    uint16_t mask = 0;
    for (int pc = 0; pc < 12; ++pc) {
        p[static_cast<size_t>(pc)] = w.weight[static_cast<size_t>(pc)] / t;
        if (p[static_cast<size_t>(pc)] >= 0.05) mask = static_cast<uint16_t>(mask | (1 << pc));
    }
    const TPalletFit& fit = cache.fit(mask);
    std::optional<TChordChoice> best;
    double bestScore = -1e9;
    for (uint8_t id : kChordOrder) {
        const uint16_t bits = song.getChordPallet()->getChord(id).getBits();
        const int size = __builtin_popcount(bits);
        for (int root = 0; root < 12; ++root) {
            const uint16_t set = rotate(bits, root);
            const double in = contained(set, p);
            const int missing = size - fit.count(id, RowOfRoot(root));
            double score = in - (1 - in) - kMissingTonePenalty * missing;
            if (w.bass == root) score += kRootBassBonus;
            else if (w.bass >= 0 && (set & (1 << w.bass))) score += kToneBassBonus;
            if (scaleBits && (set & ~scaleBits) == 0) score += kInScaleBonus;
            if (previous && previous->id == id && previous->root == root) score += kKeepChordBonus;
            if (score > bestScore + 1e-9) {
                bestScore = score;
                best = TChordChoice{id, static_cast<uint8_t>(root)};
            }
        }
    }
    return best;
}


// ---- keys and chords together: a hidden-Markov model over beats ----

// The model's parameters (log units), described in the README's "Reading the harmony".
namespace model {
constexpr double kOffBeat = 0.6;         // weight of a note's part after a beat it starts inside
constexpr double kOutside = 0.015;       // probability mass of the tones outside the chord
constexpr double kOutsideMelody = 0.25;  // the same for a melody to harmonise (more passing tones)
constexpr double kMaxEvidence = 8.0;     // a beat's pitch weight, in beats of one voice, at most
constexpr double kMissing = 0.1;         // per chord tone that sounds less than kPresent of the beat
constexpr double kPresent = 0.04;
constexpr double kBassWeight = 0.6;      // the lowest note counts again, this many beats
constexpr double kRootBass = 0.8;        // the chord's root in the bass
constexpr double kToneBass = 0.2;        // another chord tone in the bass
constexpr double kForeignBass = -0.6;    // a bass outside the chord
constexpr double kKeyEvidence = 0.25;    // weight of the key profile per beat of evidence
constexpr double kOutOfKey = 0.4;        // per chord tone outside the key's scale
constexpr double kTonicDominant = 0.5;   // I, IV, V, V7 (i, iv, V, V7 in minor)
constexpr double kRelative = 0.25;       // ii, iii, vi (III, VI, VII, ii half-diminished in minor)
constexpr double kChangeDownbeat = 1.2;  // a new chord on a measure's first beat
constexpr double kChangeHalf = 2.0;      // on the middle of the measure
constexpr double kChangeWeak = 3.5;      // on any other beat
constexpr double kKeyChange = 7.0;       // a new key (on a measure's first beat only)
// Per chord id: how much less likely the chord is than a triad, before any key (the dominant
// seventh, the minor seventh and the half-diminished seventh come almost free).
constexpr std::array<double, 24> kComplexity = {
    3.5, 3.5, 3.5, 0.3, 2.2, 2.5, 1.6, 0.04, 1.2, 1.6, 2.8, 1.3,  // M7+5 .. sus4
    0.0, 0.05, 3.5, 1.3, 0.05, 0.09, 3.5, 2.2, 3.5, 3.5, 1.2, 1.2};  // major .. dim7
}  // namespace model

constexpr int kKeys = 24;     // 0..11 major on that tonic, 12..23 minor
constexpr int kChords = 288;  // chord id * 12 + root, ids 0..23
constexpr size_t kStates = kKeys * kChords;

uint16_t keyScale(int key) {
    // Minor: the natural minor and its raised seventh.
    return key < 12 ? rotate(0x0AB5, key) : rotate(0x05AD | 0x0800, key - 12);
}

// The chord's prior in a key: its complexity, its tones outside the key, and the chords a key
// leans on (tonic, subdominant, dominant and its seventh; the relative chords a little less).
double chordPrior(int key, int id, int root) {
    const uint16_t set = rotate(kChordTable[static_cast<size_t>(id)].bits, root);
    double p = -model::kComplexity[static_cast<size_t>(id)] - model::kOutOfKey * __builtin_popcount(set & ~keyScale(key));
    const int tonic = key % 12;
    const int degree = (root - tonic + 12) % 12;
    const bool major = id == 12, minor = id == 13, dom7 = id == 7;
    if (key < 12) {
        if ((degree == 0 && major) || (degree == 5 && major) || (degree == 7 && (major || dom7))) p += model::kTonicDominant;
        else if ((degree == 9 || degree == 2 || degree == 4) && (minor || id == 16)) p += model::kRelative;
        else if (degree == 0 && id == 3) p += model::kRelative / 2;
    } else {
        if ((degree == 0 && minor) || (degree == 5 && minor) || (degree == 7 && (major || dom7))) p += model::kTonicDominant;
        else if ((degree == 8 || degree == 3 || degree == 10) && major) p += model::kRelative;
        else if (degree == 2 && (id == 17 || id == 22)) p += model::kRelative;
    }
    return p;
}

struct TModelTables {
    std::array<uint16_t, kChords> set{};
    std::array<double, kChords> inLog{}, outLog{};
    std::vector<double> prior;  // key * kChords + chord
    std::array<std::array<double, 12>, kKeys> keyLog{};
    bool melody;  // a melody alone
    TModelTables(double outside, bool alone) : prior(kStates), melody(alone) {
        for (int c = 0; c < kChords; ++c) {
            set[static_cast<size_t>(c)] = rotate(kChordTable[static_cast<size_t>(c / 12)].bits, c % 12);
            const int n = __builtin_popcount(set[static_cast<size_t>(c)]);
            inLog[static_cast<size_t>(c)] = std::log((1 - outside) / n);
            outLog[static_cast<size_t>(c)] = std::log(outside / (12 - n));
        }
        for (int k = 0; k < kKeys; ++k) {
            for (int c = 0; c < kChords; ++c) prior[static_cast<size_t>(k * kChords + c)] = chordPrior(k, c / 12, c % 12);
            const auto& profile = k < 12 ? kMajorProfile : kMinorProfile;
            double sum = 0;
            for (double x : profile) sum += x;
            for (int pc = 0; pc < 12; ++pc)
                keyLog[static_cast<size_t>(k)][static_cast<size_t>(pc)] = std::log(profile[static_cast<size_t>((pc - k % 12 + 12) % 12)] / sum);
        }
    }
};

// The tables for music with its accompaniment, or for a melody alone.
const TModelTables& tables(bool melody) {
    static const TModelTables full(model::kOutside, false), alone(model::kOutsideMelody, true);
    return melody ? alone : full;
}

// The beats' chord emissions (kChords each) and key emissions (kKeys each).
void emissions(const TModelTables& t, const TPitchWeights& w, int beatTicks, double* chord, double* key) {
    std::array<double, 12> x{};
    double total = 0;
    for (int pc = 0; pc < 12; ++pc) total += x[static_cast<size_t>(pc)] = w.weight[static_cast<size_t>(pc)] / beatTicks;
    if (total <= 0) {
        std::fill(chord, chord + kChords, 0.0);
        std::fill(key, key + kKeys, 0.0);
        return;
    }
    if (total > model::kMaxEvidence) {
        for (double& v : x) v *= model::kMaxEvidence / total;
        total = model::kMaxEvidence;
    }
    const int bass = w.bass;
    const double bassWeight = bass >= 0 ? model::kBassWeight : 0;
    if (bass >= 0) x[static_cast<size_t>(bass)] += bassWeight;
    for (int c = 0; c < kChords; ++c) {
        const uint16_t set = t.set[static_cast<size_t>(c)];
        double in = 0;
        for (int pc = 0; pc < 12; ++pc)
            if (set & (1 << pc)) in += x[static_cast<size_t>(pc)];
        double e = in * t.inLog[static_cast<size_t>(c)] + (total + bassWeight - in) * t.outLog[static_cast<size_t>(c)];
        for (int pc = 0; pc < 12; ++pc)
            if ((set & (1 << pc)) && x[static_cast<size_t>(pc)] < model::kPresent * total) e -= model::kMissing;
        if (bass >= 0) {
            if (bass == c % 12) e += model::kRootBass;
            else if (set & (1 << bass)) e += model::kToneBass;
            else e += model::kForeignBass;
        }
        chord[c] = e;
    }
    for (int k = 0; k < kKeys; ++k) {
        double e = 0;
        for (int pc = 0; pc < 12; ++pc) e += x[static_cast<size_t>(pc)] * t.keyLog[static_cast<size_t>(k)][static_cast<size_t>(pc)];
        key[k] = model::kKeyEvidence * e;
    }
}

struct TBeatState {
    int key;    // 0..23
    int chord;  // id * 12 + root
};

// The most likely key and chord of every beat. `mayChange[i]`: a chord may start at beat i;
// `downbeat[i]`: beat i begins a measure (the only place a key may change); `half[i]`: it begins
// the measure's second half. `fixedKey[i]` >= 0 holds the key there. `ids`: the chord ids taken
// (bit i for id i).
std::vector<TBeatState> decode(const std::vector<TPitchWeights>& w, const std::vector<int>& beatTicks,
                               const std::vector<uint8_t>& mayChange, const std::vector<uint8_t>& downbeat,
                               const std::vector<uint8_t>& half, const std::vector<int>& fixedKey, uint32_t ids,
                               bool melody, double* score = nullptr) {
    const size_t n = w.size();
    std::vector<TBeatState> path(n);
    if (n == 0) return path;
    const TModelTables& t = tables(melody);
    // Scores in float, kept near 0: every beat's best is taken off and added to `offset`.
    constexpr float kNone = -1e30f;
    std::vector<float> v(kStates), next(kStates), prior(kStates);
    for (size_t s = 0; s < kStates; ++s) prior[s] = (ids >> (s % kChords / 12)) & 1 ? static_cast<float>(t.prior[s]) : kNone;
    std::array<double, kChords> ce{};
    std::array<double, kKeys> ke{};
    std::array<float, kChords> cf{};
    std::vector<uint8_t> code(kStates);
    // Back pointers: per beat and state, 0 = the same state, 1 = the best chord of the same key,
    // 2 = the best state overall; two bits each.
    std::vector<uint8_t> back(n * (kStates / 4), 0);
    std::vector<std::array<uint16_t, kKeys>> bestOfKey(n);
    std::vector<uint32_t> bestOfAll(n, 0);
    double offset = 0;
    auto allowed = [&](size_t i, int k) { return fixedKey[i] < 0 || fixedKey[i] == k; };
    emissions(t, w[0], beatTicks[0], ce.data(), ke.data());
    for (int k = 0; k < kKeys; ++k)
        for (int c = 0; c < kChords; ++c) {
            const size_t s = static_cast<size_t>(k * kChords + c);
            v[s] = allowed(0, k) ? static_cast<float>(ce[static_cast<size_t>(c)] + ke[static_cast<size_t>(k)]) + prior[s] : kNone;
        }
    for (size_t i = 1; i < n; ++i) {
        emissions(t, w[i], beatTicks[i], ce.data(), ke.data());
        for (int c = 0; c < kChords; ++c) cf[static_cast<size_t>(c)] = static_cast<float>(ce[static_cast<size_t>(c)]);
        std::array<float, kKeys> keyBest{};
        size_t all = 0;
        for (int k = 0; k < kKeys; ++k) {
            const float* row = &v[static_cast<size_t>(k * kChords)];
            int arg = 0;
            for (int c = 1; c < kChords; ++c)
                if (row[c] > row[arg]) arg = c;
            keyBest[static_cast<size_t>(k)] = row[arg];
            bestOfKey[i][static_cast<size_t>(k)] = static_cast<uint16_t>(arg);
            if (row[arg] > v[all]) all = static_cast<size_t>(k * kChords + arg);
        }
        bestOfAll[i] = static_cast<uint32_t>(all);
        const float base = v[all];
        offset += base;
        const float change = static_cast<float>(downbeat[i] ? model::kChangeDownbeat : half[i] ? model::kChangeHalf : model::kChangeWeak);
        for (int k = 0; k < kKeys; ++k) {
            const size_t row = static_cast<size_t>(k * kChords);
            if (!allowed(i, k)) {
                std::fill(next.begin() + static_cast<long>(row), next.begin() + static_cast<long>(row + kChords), kNone);
                std::fill(code.begin() + static_cast<long>(row), code.begin() + static_cast<long>(row + kChords), 0);
                continue;
            }
            const float fromKey = mayChange[i] ? keyBest[static_cast<size_t>(k)] - base - change : kNone;
            const float fromAll = mayChange[i] && downbeat[i] && all / kChords != static_cast<size_t>(k)
                                      ? -change - static_cast<float>(model::kKeyChange) : kNone;
            const float add = static_cast<float>(ke[static_cast<size_t>(k)]);
            const float* vk = &v[row];
            const float* pk = &prior[row];
            float* nk = &next[row];
            uint8_t* ck = &code[row];
            for (size_t c = 0; c < kChords; ++c) {
                const float stay = vk[c] - base;
                const bool byKey = fromKey > stay;
                const float m = byKey ? fromKey : stay;
                const bool byAll = fromAll > m;
                nk[c] = (byAll ? fromAll : m) + cf[c] + add + pk[c];
                ck[c] = static_cast<uint8_t>(byAll ? 2 : byKey ? 1 : 0);
            }
        }
        uint8_t* b = &back[i * (kStates / 4)];
        for (size_t s = 0; s < kStates; s += 4)
            b[s / 4] = static_cast<uint8_t>(code[s] | (code[s + 1] << 2) | (code[s + 2] << 4) | (code[s + 3] << 6));
        v.swap(next);
    }
    size_t s = static_cast<size_t>(std::max_element(v.begin(), v.end()) - v.begin());
    if (score) *score = offset + v[s];
    for (size_t i = n; i-- > 0;) {
        path[i] = {static_cast<int>(s / kChords), static_cast<int>(s % kChords)};
        if (i == 0) break;
        const int c = (back[i * (kStates / 4) + s / 4] >> (2 * (s % 4))) & 3;
        if (c == 1) s = (s / kChords) * kChords + bestOfKey[i][s / kChords];
        else if (c == 2) s = bestOfAll[i];
    }
    return path;
}

// The beats of the song (or of the steps first..last - 1) with their weights and where chords may
// change at a resolution.
struct TBeats {
    std::vector<TSpan> spans;
    std::vector<TPitchWeights> weights;
    std::vector<int> ticks, fixedKey;
    std::vector<uint8_t> mayChange, downbeat, half;
};

TBeats beatsOf(const TSong& song, TChordResolution resolution, int firstStep = 0, int lastStep = -1) {
    TBeats b;
    const std::vector<TSpan> all = chordSpans(song, TChordResolution::Beat);
    const std::vector<TSpan> halves = chordSpans(song, TChordResolution::Half);
    const int from = firstStep * kTicksPerStep, to = lastStep < 0 ? INT32_MAX : lastStep * kTicksPerStep;
    for (const TSpan& s : all)
        if (s.start >= from && s.start < to) b.spans.push_back(s);
    b.weights = spanWeights(song, b.spans, model::kOffBeat);
    const size_t n = b.spans.size();
    b.ticks.resize(n);
    b.fixedKey.assign(n, -1);
    b.mayChange.resize(n);
    b.downbeat.resize(n);
    b.half.resize(n);
    size_t h = 0;
    for (size_t i = 0; i < n; ++i) {
        const TSpan& s = b.spans[i];
        b.ticks[i] = s.end - s.start;
        b.downbeat[i] = song.getMeasureStartEighth(s.measure) * kTicksPerStep == s.start;
        while (h < halves.size() && halves[h].start < s.start) ++h;
        b.half[i] = !b.downbeat[i] && h < halves.size() && halves[h].start == s.start;
        b.mayChange[i] = resolution == TChordResolution::Beat || b.downbeat[i] || (resolution == TChordResolution::Half && b.half[i]);
    }
    return b;
}

constexpr uint32_t kAllChords = (1u << 24) - 1;
// Triads and the dominant seventh; the sevenths, sixths and diminished chords of jazz.
constexpr uint32_t kSimpleChords = (1u << 12) | (1u << 13) | (1u << 7);
constexpr uint32_t kJazzChords = kSimpleChords | (1u << 3) | (1u << 16) | (1u << 17) | (1u << 23) | (1u << 8) | (1u << 15) | (1u << 6);

std::unique_ptr<TChordScene> sceneOf(const TSong& song, int chord) {
    auto scene = std::make_unique<TChordScene>(song.getChordPallet());
    scene->setID(static_cast<uint8_t>(chord / 12));
    scene->setRootID(static_cast<uint8_t>(chord % 12));
    return scene;
}

}  // namespace


std::optional<TChordResolution> ChordResolutionOf(std::string_view text) {
    if (text == "beat") return TChordResolution::Beat;
    if (text == "half") return TChordResolution::Half;
    if (text == "measure") return TChordResolution::Measure;
    return std::nullopt;
}

TKeySignature KeyOfSignature(int tick, int sharps, bool minor) {
    const int major = ((sharps * 7) % 12 + 12) % 12;
    return {tick, minor ? (major + 9) % 12 : major, minor};
}

double TPitchWeights::total() const { return ::total(weight); }

std::optional<TScaleChoice> BestScale(const TSong& song, const std::array<double, 12>& weight) {
    const double t = total(weight);
    if (t <= 0) return std::nullopt;
    double most = 0;
    for (uint8_t id : kScaleOrder)
        for (int root = 0; root < 12; ++root) most = std::max(most, contained(scaleSet(song, {id, static_cast<uint8_t>(root)}), weight));
    std::optional<TScaleChoice> best;
    std::tuple<int, double> bestRank{};
    for (uint8_t id : kScaleOrder)
        for (int root = 0; root < 12; ++root) {
            const TScaleChoice c{id, static_cast<uint8_t>(root)};
            if (contained(scaleSet(song, c), weight) < most - 1e-9 * t) continue;
            const int family = id <= 2 ? 1 : 0;
            const double corr = correlation(weight, id == 0 || id > 2 ? kMajorProfile : kMinorProfile, root);
            const std::tuple<int, double> rank{family, corr};
            if (!best || rank > bestRank) {
                best = c;
                bestRank = rank;
            }
        }
    return best;
}

std::optional<TChordChoice> BestChord(const TSong& song, const TPitchWeights& w, uint16_t scaleBits) {
    TFitCache cache(song);
    return bestChord(song, w, scaleBits, cache);
}

THarmonySummary AnalyseHarmony(TSong& song, TChordResolution resolution, const std::vector<TKeySignature>& keys) {
    THarmonySummary summary;
    for (int step = 0; step < song.getStepCount(); ++step) {
        song.setScaleSceneAt(step, nullptr);
        song.setChordSceneAt(step, nullptr);
    }
    TBeats b = beatsOf(song, resolution);
    const size_t n = b.spans.size();
    size_t k = 0;
    for (size_t i = 0; i < n && !keys.empty(); ++i) {
        while (k + 1 < keys.size() && keys[k + 1].tick <= b.spans[i].start) ++k;
        b.fixedKey[i] = keys[k].root + (keys[k].minor ? 12 : 0);
    }
    const std::vector<TBeatState> path = decode(b.weights, b.ticks, b.mayChange, b.downbeat, b.half, b.fixedKey, kAllChords, false);

    if (!keys.empty()) {
        placeScales(song, b.spans, b.weights, keys, summary.scaleScenes);
    } else {
        for (size_t i = 0; i < n; ++i) {
            if (i > 0 && path[i].key == path[i - 1].key) continue;
            const int step = b.spans[i].start / kTicksPerStep;
            if (step >= song.getStepCount()) break;
            auto scene = std::make_unique<TScaleScene>(song.getScalePallet());
            scene->setID(path[i].key < 12 ? 0 : 1);
            scene->setRootID(static_cast<uint8_t>(path[i].key % 12));
            song.setScaleSceneAt(step, std::move(scene));
            ++summary.scaleScenes;
        }
    }
    for (size_t i = 0; i < n; ++i) {
        if (i > 0 && path[i].chord == path[i - 1].chord) continue;
        const int step = b.spans[i].start / kTicksPerStep;
        if (step >= song.getStepCount()) break;
        auto scene = sceneOf(song, path[i].chord);
        // A chord tone other than the root in the bass where the chord starts: a slash chord (G/B),
        // kept as the shift that puts that tone lowest.
        const int bass = b.weights[i].bass;
        const uint16_t bits = kChordTable[static_cast<size_t>(path[i].chord / 12)].bits;
        const int above = bass < 0 ? 0 : (bass - path[i].chord % 12 + 12) % 12;
        if (above > 0 && (bits & (1 << above))) scene->setShift(__builtin_popcount(bits & ((1u << above) - 1)));
        song.setChordSceneAt(step, std::move(scene));
        ++summary.chordScenes;
    }
    return summary;
}

std::optional<TChordVocabulary> ChordVocabularyOf(std::string_view text) {
    if (text == "simple") return TChordVocabulary::Simple;
    if (text == "jazz") return TChordVocabulary::Jazz;
    return std::nullopt;
}

std::vector<TChordSuggestion> SuggestChords(const TSong& song, int first, int last, TChordResolution resolution,
                                            TChordVocabulary vocabulary) {
    const TBeats b = beatsOf(song, resolution, first, last);
    const uint32_t ids = vocabulary == TChordVocabulary::Simple ? kSimpleChords : kJazzChords;
    const std::vector<TBeatState> path = decode(b.weights, b.ticks, b.mayChange, b.downbeat, b.half, b.fixedKey, ids, true);
    const TModelTables& t = tables(true);
    std::vector<TChordSuggestion> out;
    std::array<double, kChords> ce{}, sum{};
    std::array<double, kKeys> ke{};
    // Each stretch between places a chord may change: the path's chord, then the two other chords
    // of the vocabulary that explain the stretch best in the path's key.
    for (size_t i = 0; i < path.size();) {
        size_t j = i + 1;
        while (j < path.size() && !b.mayChange[j]) ++j;
        sum.fill(0);
        for (size_t x = i; x < j; ++x) {
            emissions(t, b.weights[x], b.ticks[x], ce.data(), ke.data());
            for (int c = 0; c < kChords; ++c) sum[static_cast<size_t>(c)] += ce[static_cast<size_t>(c)];
        }
        const int key = path[i].key;
        std::vector<std::pair<double, int>> ranked;
        for (int c = 0; c < kChords; ++c)
            if ((ids >> (c / 12)) & 1 && c != path[i].chord)
                ranked.push_back({sum[static_cast<size_t>(c)] + t.prior[static_cast<size_t>(key * kChords + c)], c});
        std::partial_sort(ranked.begin(), ranked.begin() + 2, ranked.end(), std::greater<>());
        TChordSuggestion s{b.spans[i].start / kTicksPerStep, {}};
        for (int c : {path[i].chord, ranked[0].second, ranked[1].second})
            s.choices.push_back({static_cast<uint8_t>(c / 12), static_cast<uint8_t>(c % 12)});
        if (out.empty() || !(out.back().choices.front() == s.choices.front())) out.push_back(std::move(s));
        i = j;
    }
    return out;
}

bool HarmonyHasNotes(const TSong& song, int first, int last) {
    const int from = first * kTicksPerStep;
    const int64_t to = last < 0 ? INT64_MAX : int64_t{last} * kTicksPerStep;
    for (int t = 0; t < song.getSequencerTrackCount(); ++t) {
        const TSequencerTrack& track = *song.getSequencerTrack(t);
        if (!harmonyReads(track)) continue;
        for (const TNote& note : track.GetPhrase()->GetNoteTrack()) {
            if (note.position >= to) break;
            if (note.row >= 0 && int64_t{note.position} + note.length > from) return true;
        }
    }
    return false;
}

int PickupLeadIn(const TSong& song) {
    if (song.getMeasureCount() < 2) return 0;
    const TMeasure first = song.getMeasure(0);
    const int measureTicks = first.getTicks();
    const int measures = std::min(kPickupMeasures, song.getMeasureCount());
    for (int i = 1; i < measures; ++i)
        if (song.getMeasure(i).getTimesID() != first.getTimesID()) return 0;
    const std::vector<TSpan> plain = chordSpans(song, TChordResolution::Beat);
    const int beat = plain.front().end - plain.front().start;
    const int halfAt = (measureTicks / beat + 1) / 2 * beat;
    const int end = measures * measureTicks;
    if (measureTicks / beat < 2 || measureTicks % beat != 0) return 0;
    double best = 0;
    int bestLead = 0;
    // Each lead-in, a whole number of steps: the beats of the grid it makes, from the song's start.
    for (int lead = 0; lead < measureTicks; lead += kTicksPerStep) {
        std::vector<TSpan> spans;
        for (int t = 0; t < end;) {
            const int next = std::min(end, t + beat - (t + lead) % beat);
            spans.push_back({t, next, (t + lead) / measureTicks});
            t = next;
        }
        const size_t n = spans.size();
        // Every note weighs its duration here, so that each grid has the same evidence.
        const std::vector<TPitchWeights> w = spanWeights(song, spans, 1.0);
        if (w.front().total() <= 0) return 0;  // the music does not start at once
        std::vector<int> ticks(n), fixedKey(n, -1);
        std::vector<uint8_t> mayChange(n, 1), downbeat(n), half(n);
        for (size_t i = 0; i < n; ++i) {
            const int at = (spans[i].start + lead) % measureTicks;
            ticks[i] = beat;  // a part of a beat weighs as the part it is
            downbeat[i] = at == 0;
            half[i] = at == halfAt;
        }
        double score = 0;
        decode(w, ticks, mayChange, downbeat, half, fixedKey, kAllChords, false, &score);
        if (lead == 0 || score > best + (bestLead == 0 ? kPickupMargin * measures : 0)) {
            best = score;
            bestLead = lead;
        }
    }
    return bestLead;
}
