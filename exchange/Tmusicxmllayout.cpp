/*
 * Turns one part's notes into written measures. mxQuantise first moves starts and lengths onto
 * written grids. mxLayout then groups equal notes into chords, stacks overlapping chords into
 * voices, and cuts each voice at barlines and triplet beats into tied note values, with rests in
 * the gaps. Straight spans are split by mxNoteValues from a table, built once by dynamic
 * programming over kValues, of the cheapest split of each length. Beats that tripletBeats finds
 * off the 3-tick grid are written in greedy triplet values and bracketed by markTuplets.
 */
#include "exchange/Tmusicxmllayout.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <limits>

namespace {

// Every written value with its ticks, type, dots and triplet flag, longest first. TValueTable
// relies on this order to prefer the longer of two equally cheap values, and tripletValues relies
// on it to go greedy. The 1-tick triplet value makes every whole length reachable.
constexpr std::array<TMxValue, 21> kValues = {{
    {288, 0, 1, false}, {192, 0, 0, false}, {144, 1, 1, false}, {128, 0, 0, true}, {96, 1, 0, false},
    {72, 2, 1, false},  {64, 1, 0, true},   {48, 2, 0, false},  {36, 3, 1, false}, {32, 2, 0, true},
    {24, 3, 0, false},  {18, 4, 1, false},  {16, 3, 0, true},   {12, 4, 0, false}, {9, 5, 1, false},
    {8, 4, 0, true},    {6, 5, 0, false},   {4, 5, 0, true},    {3, 6, 0, false},  {2, 6, 0, true},
    {1, 7, 0, true},
}};

// Shortest decomposition by dynamic programming: cost = pieces x 64 + triplet pieces; the
// longest value that reaches the least cost is taken first.
struct TValueTable {
    // cost[r] is the least cost of writing r ticks, valid for every index below cost.size().
    std::vector<int> cost;
    std::vector<uint8_t> first;  // index into kValues

    // Extends both vectors to upTo and reuses the entries already computed. Each r takes the
    // cheapest cost[r - ticks] plus one piece, and the strict < keeps the earliest, so longest,
    // value among ties. For 60, 48+12 and 36+24 both cost 128, and 48 is picked.
    void grow(int upTo) {
        int r = static_cast<int>(cost.size());
        if (r > upTo) return;
        cost.resize(static_cast<std::size_t>(upTo) + 1);
        first.resize(static_cast<std::size_t>(upTo) + 1);
        // Zero ticks cost nothing and seed the recurrence.
        if (r == 0) cost[0] = 0, first[0] = 0, r = 1;
        for (; r <= upTo; ++r) {
            int best = std::numeric_limits<int>::max();
            uint8_t pick = 0;
            for (std::size_t i = 0; i < kValues.size(); ++i) {
                const TMxValue& v = kValues[i];
                if (v.ticks > r) continue;
                const int c = cost[static_cast<std::size_t>(r - v.ticks)] + 64 + (v.triplet ? 1 : 0);
                if (c < best) best = c, pick = static_cast<uint8_t>(i);
            }
            cost[static_cast<std::size_t>(r)] = best;
            first[static_cast<std::size_t>(r)] = pick;
        }
    }
};

// A table up to 576 ticks is built once. A longer request grows a second table, kept between
// calls, so each call returns a table covering upTo.
const TValueTable& valueTable(int upTo) {
    static TValueTable table = [] {
        TValueTable t;
        t.grow(2 * 288);
        return t;
    }();
    if (upTo >= static_cast<int>(table.cost.size())) {
        static TValueTable big;
        big.grow(upTo);
        return big;
    }
    return table;
}

// Brackets over groups of triplet values adding up to a straight length; a lone triplet value
// gets none (a bracket that starts and stops on one note is not a tuplet a reader accepts).
void markTuplets(std::vector<TMxPiece>& pieces) {
    int sum = 0;
    TMxPiece* first = nullptr;
    TMxPiece* last = nullptr;
    // Marks a group only when it has two or more pieces, then starts afresh.
    auto close = [&] {
        if (first && last && first != last) {
            first->tuplet |= TMxPiece::TupletStart;
            last->tuplet |= TMxPiece::TupletStop;
        }
        first = last = nullptr;
        sum = 0;
    };
    for (TMxPiece& p : pieces) {
        if (!p.value.triplet) {
            close();
            continue;
        }
        if (!first) first = &p;
        sum += p.value.ticks;
        last = &p;
        // No triplet value is a multiple of 3, so one value alone never closes here. 16 + 16 + 16
        // = 48 closes on the third piece, bracketing the first to the third.
        if (sum % 3 == 0) close();  // the group adds up to a straight length
    }
    // A run still open at the end gets its bracket if it has several pieces.
    close();
}

// Coarsest grid first, so a start takes the coarsest grid it is close enough to.
constexpr std::array<int, 8> kGrids = {48, 24, 16, 12, 8, 6, 4, 3};

// Snaps to the nearest multiple of g when within g/8 of it. Offset 17: grid 48 gives 0 (17 off),
// 24 gives 24 (7 off, more than 3), 16 gives 16 (1 off, within 2), so 17 becomes 16. An offset
// close to no grid stays.
int32_t snapOffset(int32_t offset) {
    for (int g : kGrids) {
        const int32_t nearest = (offset + g / 2) / g * g;
        if (std::abs(offset - nearest) * 8 <= g) return nearest;
    }
    return offset;
}

// The written length for a sounding one (see mxQuantise).
int32_t snapLength(int32_t length) {
    // up is the shortest candidate at least length; down is the longest at most it.
    int32_t up = std::numeric_limits<int32_t>::max(), down = 0;
    auto consider = [&](int32_t v) {
        if (v >= length) up = std::min(up, v);
        if (v <= length) down = std::max(down, v);
    };
    for (const TMxValue& v : kValues) consider(v.ticks);
    // Besides the single values, the multiples of 24 just around length are candidates, so long
    // notes can snap to whole eighths.
    for (int32_t k = length / 24; k <= length / 24 + 1; ++k) {
        if (k > 0) consider(k * 24);
    }
    if (up == length || down == length) return length;
    // Up fits when the length is short of it by at most a quarter of it; down fits when over it by
    // at most a sixteenth. For 190, up 192 fits (2 x 4 <= 192) and down 168 does not, so 192. For
    // 50, up 64 and down 48 both fit, and 48 is nearer.
    const bool upFits = up != std::numeric_limits<int32_t>::max() && static_cast<int64_t>(up - length) * 4 <= up;
    const bool downFits = down > 0 && static_cast<int64_t>(length - down) * 16 <= down;
    // Equal distances go to up; a length that fits neither stays.
    if (downFits && (!upFits || length - down < up - length)) return down;
    return upFits ? up : length;
}

// Beats for triplets: a measure's quarters (an eighth at its end when it is left over). A beat is
// a triplet beat when a note starts or ends inside it off the straight grid of 3 ticks: it is
// written wholly in triplet values, one bracket a beat, so no triplet value stands alone.
constexpr int32_t kBeat = 48;
constexpr int32_t kTripletStep = 8;  // the triplet 16th: where a triplet beat's notes start and end

// One entry per beat, the last one partial when the measure is not a whole number of beats.
// Offsets at or outside the measure's ends, and those on the 3-tick grid, mark nothing.
std::vector<bool> tripletBeats(int32_t measureLength, const std::vector<int32_t>& offsets) {
    std::vector<bool> beats(static_cast<std::size_t>((measureLength + kBeat - 1) / kBeat), false);
    for (int32_t x : offsets) {
        if (x <= 0 || x >= measureLength || x % 3 == 0) continue;
        if (x % kBeat != 0) beats[static_cast<std::size_t>(x / kBeat)] = true;
    }
    return beats;
}

// Triplet values that make `ticks`, longest first.
std::vector<TMxValue> tripletValues(int ticks) {
    // Greedy, longest first; the 1-tick value makes it use up every tick, so 40 gives 32 + 8.
    std::vector<TMxValue> out;
    for (const TMxValue& v : kValues) {
        if (!v.triplet) continue;
        while (ticks >= v.ticks) {
            out.push_back(v);
            ticks -= v.ticks;
        }
    }
    return out;
}

// Notes merged into one chord: the span [start, end) and its keys in ascending order, each once.
struct TChordGroup {
    int32_t start;
    int32_t end;
    std::vector<TMxKey> keys;
};

}  // namespace

// Reads the cheapest split back from the table, then orders it. On the grid straight values come
// before triplet ones, off it the reverse, and longer values come first within each kind. 60 gives
// 48 then 12.
std::vector<TMxValue> mxNoteValues(int ticks, bool onGrid) {
    std::vector<TMxValue> out;
    if (ticks <= 0) return out;
    const TValueTable& t = valueTable(ticks);
    for (int r = ticks; r > 0;) {
        const TMxValue& v = kValues[t.first[static_cast<std::size_t>(r)]];
        out.push_back(v);
        r -= v.ticks;
    }
    std::stable_sort(out.begin(), out.end(), [onGrid](const TMxValue& a, const TMxValue& b) {
        if (a.triplet != b.triplet) return onGrid ? !a.triplet : a.triplet;
        return a.ticks > b.ticks;
    });
    return out;
}

void mxQuantise(std::vector<TMxNote>& notes, const std::vector<int32_t>& measureLengths) {
    std::vector<int32_t> starts;  // of the measures, and the end
    int32_t total = 0;
    for (int32_t len : measureLengths) {
        starts.push_back(total);
        total += len;
    }
    starts.push_back(total);
    // The original ends, taken before starts move, so a moved note keeps its sounding end.
    std::vector<int32_t> ends(notes.size());
    for (std::size_t i = 0; i < notes.size(); ++i) {
        TMxNote& n = notes[i];
        ends[i] = n.start + n.length;
        // Notes with no length, or starting outside the measures, keep their start.
        if (n.length <= 0 || n.start < 0 || n.start >= total) continue;
        // The measure holding the start: the last measure start not past it.
        const auto m = std::upper_bound(starts.begin(), starts.end(), n.start) - 1;
        const int32_t snapped = *m + snapOffset(n.start - *m);
        // Rounding up near the end of the last measure can reach total; such a start stays put.
        if (snapped < total) n.start = snapped;
    }
    std::vector<int32_t> onsets;
    // All starts after snapping, zero-length notes included, limit how far a note may be
    // lengthened.
    for (const TMxNote& n : notes) onsets.push_back(n.start);
    std::sort(onsets.begin(), onsets.end());
    for (std::size_t i = 0; i < notes.size(); ++i) {
        TMxNote& n = notes[i];
        if (n.length <= 0) continue;
        // At least 1 tick, since a start snapped past the original end would leave nothing or
        // less.
        const int32_t sounding = std::max<int32_t>(1, ends[i] - n.start);
        int32_t written = snapLength(sounding);
        const auto next = std::upper_bound(onsets.begin(), onsets.end(), n.start);
        // A lengthened note stops at the next later start, unless that start already fell inside
        // the sounding note.
        if (written > sounding && next != onsets.end() && *next >= n.start + sounding) written = std::min(written, *next - n.start);
        n.length = written;
    }
    // In a triplet beat every start and end moves to the nearest triplet 16th.
    auto measureOf = [&](int32_t tick) -> int {
        // Tick 0 and the song's end belong to no measure here.
        if (tick <= 0 || tick >= total) return -1;
        return static_cast<int>(std::upper_bound(starts.begin(), starts.end(), tick) - starts.begin()) - 1;
    };
    std::vector<std::vector<int32_t>> offsets(measureLengths.size());
    for (const TMxNote& n : notes) {
        if (n.length <= 0) continue;
        // Both ends of every note. An end on a barline gives offset 0, which tripletBeats ignores.
        for (const int32_t tick : {n.start, n.start + n.length}) {
            const int m = measureOf(tick);
            if (m >= 0) offsets[static_cast<std::size_t>(m)].push_back(tick - starts[static_cast<std::size_t>(m)]);
        }
    }
    std::vector<std::vector<bool>> beats(measureLengths.size());
    bool any = false;
    for (std::size_t m = 0; m < measureLengths.size(); ++m) {
        beats[m] = tripletBeats(measureLengths[m], offsets[m]);
        any = any || std::find(beats[m].begin(), beats[m].end(), true) != beats[m].end();
    }
    // Without any triplet beat nothing more moves.
    if (!any) return;
    auto snap = [&](int32_t tick) {
        const int m = measureOf(tick);
        if (m < 0) return tick;
        const int32_t offset = tick - starts[static_cast<std::size_t>(m)];
        const std::size_t beat = static_cast<std::size_t>(offset / kBeat);
        // Beat boundaries and straight beats stay; 8 divides 48, so a beat's triplet 16ths count
        // from its first tick.
        if (offset % kBeat == 0 || !beats[static_cast<std::size_t>(m)][beat]) return tick;
        const int32_t beatStart = starts[static_cast<std::size_t>(m)] + static_cast<int32_t>(beat) * kBeat;
        // Rounds to the nearest multiple of 8 from the beat's start: offset 21 in the beat becomes
        // 24, and 46 becomes 48, the next beat.
        return beatStart + ((tick - beatStart) + kTripletStep / 2) / kTripletStep * kTripletStep;
    };
    for (TMxNote& n : notes) {
        if (n.length <= 0) continue;
        const int32_t a = snap(n.start), b = snap(n.start + n.length);
        n.start = a;
        // When both ends round together the note keeps one triplet 16th, so it does not vanish.
        n.length = b > a ? b - a : kTripletStep;
    }
}

// Takes the notes by value so they can be filtered and sorted here.
std::vector<TMxMeasure> mxLayout(std::vector<TMxNote> notes, const std::vector<int32_t>& measureLengths) {
    std::vector<TMxMeasure> measures;
    int32_t total = 0;
    for (int32_t len : measureLengths) {
        measures.push_back({total, len, {}});
        total += len;
    }

    // Chords: equal start and length, each key once.
    std::erase_if(notes, [total](const TMxNote& n) { return n.length <= 0 || n.start < 0 || n.start >= total; });
    // Sorting by start, then length, then key puts each chord's notes together and its duplicate
    // keys side by side.
    std::stable_sort(notes.begin(), notes.end(), [](const TMxNote& a, const TMxNote& b) {
        if (a.start != b.start) return a.start < b.start;
        if (a.length != b.length) return a.length < b.length;
        return a.key < b.key;
    });
    std::vector<TChordGroup> chords;
    for (const TMxNote& n : notes) {
        // Ends are clipped to the last measure, summed in 64 bits so start plus length cannot
        // overflow. Notes of one start whose clipped ends agree form one chord.
        const int32_t end = std::min<int64_t>(static_cast<int64_t>(n.start) + n.length, total);
        if (!chords.empty() && chords.back().start == n.start && chords.back().end == end) {
            // A duplicate key keeps the first note's velocity.
            if (chords.back().keys.back().key != n.key) chords.back().keys.push_back({n.key, n.velocity});
            continue;
        }
        chords.push_back({n.start, end, {{n.key, n.velocity}}});
    }

    // Voices: the first one free at the chord's start.
    std::vector<std::vector<const TChordGroup*>> voices(1);
    std::vector<int32_t> voiceEnd(1, 0);
    for (const TChordGroup& c : chords) {
        std::size_t v = 0;
        while (v < voices.size() && voiceEnd[v] > c.start) ++v;
        if (v == voices.size()) {
            voices.emplace_back();
            voiceEnd.push_back(0);
        }
        // The pointers stay valid because chords does not change after this.
        voices[v].push_back(&c);
        voiceEnd[v] = c.end;
    }

    // Every start and end, by the measure it falls inside.
    std::vector<std::vector<int32_t>> offsets(measures.size());
    // Records only offsets strictly inside a measure; a tick on a barline or past the last measure
    // is left out.
    auto mark = [&](int32_t tick) {
        auto it = std::upper_bound(measures.begin(), measures.end(), tick, [](int32_t t, const TMxMeasure& m) { return t < m.start; });
        if (it == measures.begin()) return;
        --it;
        if (tick > it->start && tick < it->start + it->length) offsets[static_cast<std::size_t>(it - measures.begin())].push_back(tick - it->start);
    };
    for (const TChordGroup& c : chords) {
        mark(c.start);
        mark(c.end);
    }

    // Per voice, the index of its next unfinished chord. It persists across measures, so a chord
    // crossing a barline is taken up again in the next one.
    std::vector<std::size_t> next(voices.size(), 0);
    for (TMxMeasure& m : measures) {
        const int32_t mEnd = m.start + m.length;
        const std::vector<bool> triplets = tripletBeats(m.length, offsets[static_cast<std::size_t>(&m - measures.data())]);
        for (std::size_t v = 0; v < voices.size(); ++v) {
            TMxVoice voice{static_cast<int>(v) + 1, {}};
            int32_t cursor = m.start;
            // Writes [from, to) for chord c, or rests when c is null, cutting at triplet beats.
            // Inside a triplet beat a piece ends at the beat's end. In straight time it ends where
            // the next triplet beat starts, if that comes before to.
            auto put = [&](int32_t from, int32_t to, const TChordGroup* c) {
                int32_t pos = from;
                while (pos < to) {
                    // A triplet beat is written on its own, in triplet values.
                    const int32_t offset = pos - m.start;
                    const std::size_t beat = static_cast<std::size_t>(offset / kBeat);
                    int32_t end = to;
                    bool triplet = beat < triplets.size() && triplets[beat];
                    if (triplet) {
                        end = std::min(to, m.start + static_cast<int32_t>(beat + 1) * kBeat);
                    } else {
                        for (std::size_t b = beat + 1; b < triplets.size(); ++b) {
                            if (triplets[b] && m.start + static_cast<int32_t>(b) * kBeat < to) {
                                end = m.start + static_cast<int32_t>(b) * kBeat;
                                break;
                            }
                        }
                    }
                    // A straight span is split by mxNoteValues, counted as on the grid when its
                    // offset is a multiple of 3.
                    for (const TMxValue& value : triplet ? tripletValues(end - pos) : mxNoteValues(end - pos, offset % 3 == 0)) {
                        TMxPiece p{pos - m.start, c ? c->start : pos, value, {}, false, false, TMxPiece::NoTuplet};
                        if (c) {
                            p.keys = c->keys;
                            // Tied from before when the piece starts after the chord does, and
                            // tied on when the chord reaches past the piece.
                            p.tieStop = pos > c->start;
                            p.tieStart = pos + value.ticks < c->end;
                        }
                        voice.pieces.push_back(std::move(p));
                        pos += value.ticks;
                    }
                }
            };
            bool sounds = false;
            std::size_t& i = next[v];
            while (i < voices[v].size() && voices[v][i]->start < mEnd) {
                const TChordGroup* c = voices[v][i];
                const int32_t from = std::max(c->start, m.start);
                const int32_t to = std::min(c->end, mEnd);
                // A gap before the chord is filled with rests.
                if (from > cursor) put(cursor, from, nullptr);
                put(from, to, c);
                sounds = true;
                cursor = to;
                // i stays, so the chord is written again from m.start in the next measure, tied.
                if (c->end > mEnd) break;  // goes on in the next measure
                ++i;
            }
            // Voices after the first appear only in measures where they sound, so a measure's
            // voice numbers can skip.
            if (!sounds && v > 0) continue;
            if (!sounds) {
                // A measure of rest: one rest lasting the whole measure.
                voice.pieces.push_back({0, m.start, {m.length, 0, 0, false}, {}, false, false, TMxPiece::NoTuplet, true});
            } else {
                // Rests fill up to the barline after the voice's last chord, then its triplet runs
                // get brackets.
                if (cursor < mEnd) put(cursor, mEnd, nullptr);
                markTuplets(voice.pieces);
            }
            m.voices.push_back(std::move(voice));
        }
    }
    return measures;
}
