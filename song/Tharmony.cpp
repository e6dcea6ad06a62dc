#include "song/Tharmony.h"

#include <algorithm>
#include <cmath>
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

// Duration-weighted pitch classes and the lowest note of every span, from every sequencer track
// that is not on the drums' channel; linear in the notes and spans.
std::vector<TPitchWeights> spanWeights(const TSong& song, const std::vector<TSpan>& spans) {
    const size_t n = spans.size();
    std::vector<TPitchWeights> w(n);
    if (n == 0) return w;
    const int songEnd = spans.back().end;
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
        if (track->GetChannel() == kDrumChannel) continue;
        for (const TNote& note : track->GetPhrase()->GetNoteTrack()) {
            const int a = note.position;
            const int b = static_cast<int>(std::min<int64_t>(int64_t{a} + note.length, songEnd));
            if (a < 0 || a >= songEnd || b <= a || note.row < 0) continue;
            const int pc = note.row % 12;
            const size_t i0 = spanOf(a), i1 = spanOf(b - 1);
            if (i0 == i1) {
                w[i0].weight[static_cast<size_t>(pc)] += b - a;
            } else {
                w[i0].weight[static_cast<size_t>(pc)] += spans[i0].end - a;
                w[i1].weight[static_cast<size_t>(pc)] += b - spans[i1].start;
                ++cover[i0 + 1][static_cast<size_t>(pc)];
                --cover[i1][static_cast<size_t>(pc)];
            }
            lowestStart[i0] = std::min<int>(lowestStart[i0], note.row);
            starts.push_back({a, b, note.row});
        }
    }
    std::array<int32_t, 12> running{};
    for (size_t i = 0; i < n; ++i) {
        for (int pc = 0; pc < 12; ++pc) {
            running[static_cast<size_t>(pc)] += cover[i][static_cast<size_t>(pc)];
            w[i].weight[static_cast<size_t>(pc)] += double(running[static_cast<size_t>(pc)]) * (spans[i].end - spans[i].start);
        }
    }
    // The lowest note starting in the span or sounding at its start.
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
        int low = lowestStart[i];
        if (!sounding.empty()) low = std::min(low, sounding.top().key);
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
    const std::vector<TSpan> spans = chordSpans(song, resolution);
    const std::vector<TPitchWeights> w = spanWeights(song, spans);
    const std::vector<uint16_t> scales = placeScales(song, spans, w, keys, summary.scaleScenes);
    TFitCache cache(song);
    std::optional<TChordChoice> previous;
    for (size_t i = 0; i < spans.size(); ++i) {
        const auto chord = bestChord(song, w[i], scales[i], cache, previous);
        if (!chord || (previous && *previous == *chord)) continue;
        previous = chord;
        const int step = spans[i].start / kTicksPerStep;
        if (step >= song.getStepCount()) break;
        auto scene = std::make_unique<TChordScene>(song.getChordPallet());
        scene->setID(chord->id);
        scene->setRootID(chord->root);
        song.setChordSceneAt(step, std::move(scene));
        ++summary.chordScenes;
    }
    return summary;
}
