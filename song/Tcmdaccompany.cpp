/*
 * Builds an undoable command that fills a range of measures with a style's accompaniment. Section
 * marks are parsed from typed text or read from the song's texts, and PlanSections turns them into
 * one section per measure. The constructor then picks fills, approach phrases and restarts, and
 * records for each role a before and after list of scene indexes over the range's steps. New
 * phrases carry placeholder indexes until library slots are found; equal phrases are reused by
 * their text form, and phrases only the replaced scenes used are removed. Execute and Undo replay
 * these precomputed phrase, track and scene edits in opposite orders.
 */
#include "song/Tcmdaccompany.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <map>
#include <set>

#include "model/Globalvalue.h"
#include "model/Tmeasure.h"
#include "model/Tmidilimits.h"
#include "model/Tphrase.h"
#include "model/Tphrasetext.h"
#include "model/Tqverr.h"
#include "song/Tsong.h"

namespace {

constexpr const char* kWhere = "TCmdAccompany";

std::string lower(std::string_view s) {
    std::string out(s);
    // Each byte goes through tolower on its own, so ASCII letters fold: "Intro" and "INTRO" both
    // match.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::optional<TStyleSection> markSection(std::string_view word) {
    const std::string w = lower(word);
    if (w == "intro" || w == "イントロ") return TStyleSection::Intro;
    // A songwriter's section names: the verse parts ("Aメロ", "Bメロ"), the chorus ("サビ") on the
    // style's fuller variation, the outro as the ending.
    if (w == "a" || w == "aメロ") return TStyleSection::MainA;
    if (w == "b" || w == "bメロ" || w == "サビ") return TStyleSection::MainB;
    if (w == "ending" || w == "エンディング" || w == "アウトロ") return TStyleSection::Ending;
    return std::nullopt;
}

// The first step of every measure from `first` to `end` (inclusive: the range's end), in one walk.
std::vector<int> measureStarts(const TSong& song, int first, int end) {
    std::vector<int> starts;
    // The list has one entry more than the measures: for first 2 and end 4 it holds the starts of
    // measures 2 and 3 and the step where measure 3 ends.
    starts.reserve(static_cast<size_t>(end - first + 1));
    int step = song.getMeasureStartEighth(first);
    for (int m = first; m <= end; ++m) {
        starts.push_back(step);
        // Measure end itself is never read, so end may equal the measure count.
        if (m < end) step += song.getMeasure(m).getEighths();
    }
    return starts;
}

bool isMain(TStyleSection s) { return s == TStyleSection::MainA || s == TStyleSection::MainB; }

// The longest phrase, in measures, that any role of the style has for a section.
int sectionMeasures(const TStyle& style, TStyleSection section) {
    int n = 0;
    for (const TStylePhrase& p : style.phrases)
        if (p.section == section && !p.half && !p.approach) n = std::max<int>(n, p.phrase->GetMeasureCnt());
    return n;
}

// What a role plays for a section, falling back from a fill to its main phrase and from B to A;
// in a measure with two chords, the first half-measure variant along the same way.
const TStylePhrase* phraseFor(const TStyle& style, TStyleRole role, TStyleSection section, bool half) {
    std::vector<TStyleSection> order{section};
    // Fallback orders: FillA tries FillA then MainA; FillB tries FillB, MainB, MainA; MainB tries
    // MainB then MainA; the others try only themselves.
    if (section == TStyleSection::FillA) order.push_back(TStyleSection::MainA);
    if (section == TStyleSection::FillB) order = {TStyleSection::FillB, TStyleSection::MainB, TStyleSection::MainA};
    if (section == TStyleSection::MainB) order.push_back(TStyleSection::MainA);
    // Half variants are searched along the whole order before any full phrase, so a half-measure A
    // variant wins over a full B phrase.
    if (half)
        for (TStyleSection s : order)
            if (const TStylePhrase* p = style.Find(role, s, true)) return p;
    for (TStyleSection s : order)
        if (const TStylePhrase* p = style.Find(role, s)) return p;
    return nullptr;
}

const TStylePhrase* approachFor(const TStyle& style, TStyleRole role, TStyleSection section) {
    if (const TStylePhrase* p = style.Find(role, section, false, true)) return p;
    // Without an approach for the section, the one for MainA is used.
    return style.Find(role, TStyleSection::MainA, false, true);
}

// Off-beat eighths moved to the swing ratio, and the eighths before them lengthened to meet them.
void applySwing(TPhrase& phrase, int ratio) {
    const int beat = phrase.BeatTicks();
    // Only phrases with a 48-tick beat are swung; any other beat is left as it is.
    if (beat != 48) return;
    // Ratio 66 gives off = 48 * 66 / 100 = 31 ticks into the beat.
    const int off = beat * ratio / 100;
    TNoteTrack swung;
    for (TNote n : phrase.GetNoteTrack()) {
        const int at = n.position % beat;
        if (at == 24) {
            // With off 31, a note at tick 24 of the beat moves to 31, and a 24-tick length becomes
            // 24 * 17 / 24 = 17, never less than 1.
            n.position += off - 24;
            if (n.length <= 24) n.length = std::max(1, n.length * (beat - off) / 24);
        } else if (at == 0 && n.length == 24) {
            // An on-beat eighth of exactly 24 ticks is stretched to reach the moved off-beat.
            n.length = off;
        }
        swung.Add(n);
    }
    // The moved notes are collected in a new track, sorted, and then assigned back to the phrase.
    swung.Sort();
    phrase.GetNoteTrack().Assign(swung);
}

// The style phrase made ready for the song: the part's tone and initial values, the feel.
std::unique_ptr<TPhrase> songPhrase(TSong* song, const TStyle& style, const TStylePhrase& sp) {
    auto p = std::make_unique<TPhrase>(song, sp.phrase->GetType());
    p->Assign(*sp.phrase);
    if (const TStylePart* part = style.Part(sp.role)) {
        p->SetProgramNumber(part->program);
        p->SetBankMSB(static_cast<int8_t>(part->bankMSB));
        p->SetBankLSB(static_cast<int8_t>(part->bankLSB));
        p->SetVolume(part->volume);
        p->SetPanpot(part->pan);
        p->SetReverbt(part->reverb);
        p->SetChorus(part->chorus);
    }
    p->SetInitValEnable(false);
    if (style.swing) applySwing(*p, style.swingRatio);
    return p;
}

}  // namespace

// Words are separated by spaces, commas or tabs, and measures count from 1 in the text and from 0
// in the result: "1:intro, 5:A" gives {0, Intro} and {4, MainA}. On failure the reason goes to why
// when it is given, and no marks are returned.
std::optional<std::vector<TAccompanyMark>> ParseSectionMarks(std::string_view text, std::string* why) {
    std::vector<TAccompanyMark> marks;
    size_t i = 0;
    auto fail = [&](std::string reason) -> std::optional<std::vector<TAccompanyMark>> {
        if (why) *why = std::move(reason);
        return std::nullopt;
    };
    while (i < text.size()) {
        if (text[i] == ' ' || text[i] == ',' || text[i] == '\t') {
            ++i;
            continue;
        }
        size_t end = text.find_first_of(" ,\t", i);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view word = text.substr(i, end - i);
        i = end;
        const size_t colon = word.find(':');
        if (colon == std::string_view::npos) return fail("a section mark is MEASURE:SECTION, not " + std::string(word));
        int measure = 0;
        const auto [p, ec] = std::from_chars(word.data(), word.data() + colon, measure);
        // The number must run exactly up to the colon and be at least 1, so "3x:A", ":A" and "0:A"
        // fail.
        if (ec != std::errc() || p != word.data() + colon || measure < 1)
            return fail("a section mark's measure counts from 1: " + std::string(word));
        const auto section = markSection(word.substr(colon + 1));
        if (!section) return fail("a section is intro, A, B or ending: " + std::string(word));
        marks.push_back({measure - 1, *section});
    }
    // The stable sort puts equal measures next to each other, so "5:A 5:B" is caught below as two
    // sections at measure 5.
    std::stable_sort(marks.begin(), marks.end(), [](const auto& a, const auto& b) { return a.measure < b.measure; });
    for (size_t k = 1; k < marks.size(); ++k)
        if (marks[k].measure == marks[k - 1].measure) return fail("two sections at measure " + std::to_string(marks[k].measure + 1));
    return marks;
}

std::vector<TAccompanyMark> SectionMarksFromTexts(const TSong& song, int firstMeasure, int endMeasure) {
    std::vector<TAccompanyMark> marks;
    // The range is clamped to the song's measures; an empty result comes back for an empty range.
    const int first = std::max(0, firstMeasure);
    const int end = std::min(endMeasure, song.getMeasureCount());
    if (first >= end) return marks;
    const std::vector<int> starts = measureStarts(song, first, end);
    for (int m = first; m < end; ++m) {
        // Only a text at a measure's first step counts as its mark.
        const auto text = song.getText(starts[static_cast<size_t>(m - first)]);
        if (!text) continue;
        std::string t = *text;
        while (!t.empty() && std::isspace(static_cast<unsigned char>(t.back()))) t.pop_back();
        // For an all-blank text the trailing trim leaves it empty, and the min turns npos into the
        // length, so the erase stays in range.
        t.erase(0, std::min(t.size(), t.find_first_not_of(" \t")));
        if (const auto s = markSection(t)) marks.push_back({m, *s});
    }
    return marks;
}

std::vector<TStyleSection> PlanSections(const TStyle& style, int firstMeasure, int endMeasure,
                                        const std::vector<TAccompanyMark>& marks) {
    const int n = std::max(0, endMeasure - firstMeasure);
    // Every measure starts as MainA; the cases below overwrite parts of it.
    std::vector<TStyleSection> plan(static_cast<size_t>(n), TStyleSection::MainA);
    if (marks.empty()) {
        const int intro = sectionMeasures(style, TStyleSection::Intro);
        const int ending = sectionMeasures(style, TStyleSection::Ending);
        // Without marks, the intro and ending are placed only if at least one measure lies between
        // them: with intro 2 and ending 1, four measures give I I A E and three stay all A.
        if (n >= intro + ending + 1) {
            for (int k = 0; k < intro; ++k) plan[static_cast<size_t>(k)] = TStyleSection::Intro;
            for (int k = n - ending; k < n; ++k) plan[static_cast<size_t>(k)] = TStyleSection::Ending;
        }
        return plan;
    }
    // Before the first mark the intro plays (A for a style without one).
    const bool intro = sectionMeasures(style, TStyleSection::Intro) > 0;
    for (int m = firstMeasure; m < std::min(marks.front().measure, endMeasure); ++m)
        plan[static_cast<size_t>(m - firstMeasure)] = intro ? TStyleSection::Intro : TStyleSection::MainA;
    for (size_t i = 0; i < marks.size(); ++i) {
        // Each mark holds until the next mark or the range's end; a mark before the range starts
        // at its first measure.
        const int from = std::max(marks[i].measure, firstMeasure);
        const int to = i + 1 < marks.size() ? std::min(marks[i + 1].measure, endMeasure) : endMeasure;
        for (int m = from; m < to; ++m) plan[static_cast<size_t>(m - firstMeasure)] = marks[i].section;
    }
    // Without an ending mark the ending closes the range, where the last section keeps a measure.
    const int ending = sectionMeasures(style, TStyleSection::Ending);
    const bool marked = std::any_of(marks.begin(), marks.end(), [](const TAccompanyMark& m) { return m.section == TStyleSection::Ending; });
    const int lastStart = std::clamp(marks.back().measure, firstMeasure, endMeasure) - firstMeasure;
    // With 16 measures, a last mark at relative measure 12 and a 2-measure ending, 4 > 2, so
    // measures 14 and 15 become Ending. A last mark at 14 keeps its section.
    if (!marked && ending > 0 && n - lastStart > ending)
        for (int k = n - ending; k < n; ++k) plan[static_cast<size_t>(k)] = TStyleSection::Ending;
    return plan;
}

TCmdAccompany::TCmdAccompany(TSong* song, const TStyle& style, int firstMeasure, int endMeasure,
                             const std::vector<TAccompanyMark>& marks)
    : song_(song) {
    const int first = std::max(0, firstMeasure);
    const int end = std::min(endMeasure, song->getMeasureCount());
    // An empty range after clamping throws before anything is planned.
    if (first >= end) throw TQvErr(kWhere, 2, "伴奏を生成する小節がありません。");
    const std::vector<TStyleSection> plan = PlanSections(style, first, end, marks);
    const int count = end - first;

    // Per measure: its section with the fills chosen, and whether a chord is placed inside it or at its start.
    std::vector<TStyleSection> kind(plan);
    std::vector<bool> markedAt(static_cast<size_t>(count) + 1, false), blockStart(static_cast<size_t>(count), false);
    for (const TAccompanyMark& m : marks)
        if (m.measure >= first && m.measure < end) markedAt[static_cast<size_t>(m.measure - first)] = true;
    for (int k = 0; k < count; ++k) {
        const size_t i = static_cast<size_t>(k);
        // A block begins at the first measure, at any change of section, or at a mark even when
        // the section repeats ("1:A 5:A" starts a new block at measure 5).
        blockStart[i] = k == 0 || plan[i] != plan[i - 1] || markedAt[i];
        const bool lastOfBlock = k + 1 < count && (plan[i + 1] != plan[i] || markedAt[i + 1]);
        if (lastOfBlock && isMain(plan[i]) && plan[i + 1] != TStyleSection::Intro) {
            // The last measure of a main block becomes a fill that leads into the next section,
            // and into an Ending it keeps its own section. So A before B becomes FillB, B before
            // the ending becomes FillB, and A before a new A mark becomes FillA.
            const TStyleSection next = plan[i + 1] == TStyleSection::Ending ? plan[i] : plan[i + 1];
            kind[i] = next == TStyleSection::MainB ? TStyleSection::FillB : TStyleSection::FillA;
        }
    }
    const std::vector<int> starts = measureStarts(*song, first, end);
    const TChordProgress& chords = song->getChordProgress();
    auto chordAt = [&](int step) { return chords.getSceneAt(step) != nullptr; };
    std::vector<bool> inner(static_cast<size_t>(count), false), changeAfter(static_cast<size_t>(count), false);
    for (int k = 0; k < count; ++k) {
        const int s = starts[static_cast<size_t>(k)];
        const int e = starts[static_cast<size_t>(k + 1)];
        for (int step = s + 1; step < e; ++step)
            if (chordAt(step)) inner[static_cast<size_t>(k)] = true;
        changeAfter[static_cast<size_t>(k)] = k + 1 < count && chordAt(e);
    }

    // The style phrases the scenes place, in the order of first use; a planned scene holds -2 - k
    // for the k-th of them until its library number is known.
    std::vector<const TStylePhrase*> used;
    // The first phrase used gets -2, the second -3, and a phrase used again gets its first number
    // back; -1 - size after the push equals -2 - its index.
    auto pending = [&](const TStylePhrase* sp) -> int {
        const auto it = std::find(used.begin(), used.end(), sp);
        if (it != used.end()) return -2 - static_cast<int>(it - used.begin());
        used.push_back(sp);
        return -1 - static_cast<int>(used.size());
    };

    // Channels the song's other tracks use: a new track takes its part's channel when it is free.
    std::set<int> usedChannels;
    for (TTrackKind k : {TTrackKind::Sequencer, TTrackKind::Arranger, TTrackKind::Rhythm})
        for (int i = 0; i < song->getTrackCount(k); ++i) usedChannels.insert(song->getTrack(k, i)->GetChannel());
    auto channelFor = [&](const TStylePart& part) -> uint8_t {
        // Drums always keep their part's channel. Another part takes the first free channel other
        // than the drum channel, and shares its own channel when all are taken.
        if (part.role == TStyleRole::Drums || !usedChannels.count(part.channel)) return part.channel;
        for (int ch = 0; ch < 16; ++ch)
            if (ch != kDrumChannel && !usedChannels.count(ch)) return static_cast<uint8_t>(ch);
        return part.channel;
    };
    struct TRolePlan {
        TTrackKind kind;
        int track;
        bool created;
        std::vector<int> old, now;  // scene indexes at s0..s1, -1 for none
    };
    std::vector<TRolePlan> roles;
    int arrangerCount = song->getArrangerTrackCount();
    int rhythmCount = song->getRhythmTrackCount();
    const int s0 = starts.front();
    const int s1 = starts.back();
    // Every role, in role order: a role the style plays gets its track; the track of a role it
    // does not play (left by another style) falls silent in the range.
    for (int roleIndex = 0; roleIndex < kStyleRoleCount; ++roleIndex) {
        const TStyleRole role = static_cast<TStyleRole>(roleIndex);
        const TStylePart* part = style.Part(role);
        const bool plays = part && std::any_of(style.phrases.begin(), style.phrases.end(), [&](const TStylePhrase& p) { return p.role == role; });
        const bool drums = role == TStyleRole::Drums;
        const TTrackKind trackKind = drums ? TTrackKind::Rhythm : TTrackKind::Arranger;
        // The index placed for silence is one past the last phrase index the track's kind can
        // hold.
        const int silent = drums ? TSong::kRhythmEnd - TSong::kRhythmBase : TSong::kLibraryEnd;
        const std::string name = StyleRoleTrackName(role);

        // The track: the last one of its kind with the role's name, else a new one.
        int track = -1;
        const int have = song->getTrackCount(trackKind);
        // When several tracks carry the name, the last one is used.
        for (int i = 0; i < have; ++i)
            if (song->getTrack(trackKind, i)->GetName() == name) track = i;
        std::vector<int> old(static_cast<size_t>(s1 - s0 + 1), -1);
        int inForceAtEnd = -1;
        const bool created = track < 0;
        // A role that is not played and has no track has nothing to silence and is skipped.
        if (created && !plays) continue;
        if (!created) {
            auto indexAt = [&](int step) -> int {
                if (drums) {
                    const TRhythmScene* sc = song->getRhythmTrack(track)->GetScene(step);
                    return sc ? sc->GetPhraseIndex() : -1;
                }
                const TArrangeScene* sc = song->getArrangerTrack(track)->GetScene(step);
                return sc ? sc->GetPhraseIndex() : -1;
            };
            for (int step = s0; step <= s1; ++step) old[static_cast<size_t>(step - s0)] = indexAt(step);
            // The scene in force at the range's end is found by walking back from s1 toward step
            // 0.
            for (int step = s1; step >= 0 && inForceAtEnd < 0; --step) inForceAtEnd = indexAt(step);
        } else {
            std::unique_ptr<TMidiTrack> t;
            if (drums) t = std::make_unique<TRhythmTrack>(song);
            else t = std::make_unique<TArrangerTrack>(song);
            t->SetName(name);
            t->SetChannel(channelFor(*part));
            usedChannels.insert(t->GetChannel());
            // A new track is appended to its kind; the counter gives a second new track of that
            // kind the index after it.
            track = drums ? rhythmCount++ : arrangerCount++;
            // The command holds the created track until Execute inserts it.
            created_.push_back({trackKind, track, std::move(t)});
        }

        std::vector<int> now(old.size(), -1);
        auto put = [&](int step, int index) {
            if (step >= s0 && step <= s1) now[static_cast<size_t>(step - s0)] = index;
        };
        const TStylePhrase* current = nullptr;
        int cycleStart = 0;
        bool interrupted = true;
        // A track the style does not play gets a single silent scene at the range's start.
        if (!plays) put(s0, silent);
        for (int k = 0; plays && k < count; ++k) {
            const size_t i = static_cast<size_t>(k);
            const int ms = starts[static_cast<size_t>(k)];
            const int me = starts[static_cast<size_t>(k + 1)];
            const TStylePhrase* want = phraseFor(style, role, kind[i], inner[i] && isMain(plan[i]));
            // A phrase whose measure is not the song's starts again at every measure, keeping the
            // bar lines (a 4/4 style over a 3/4 song plays each measure's first three beats).
            const bool otherMeasure = want && want->phrase->MeasureTicks() != (me - ms) * kTicksPerStep;
            // A scene is placed when the phrase changes, at a block start, after a half variant or
            // an approach, for a half variant itself, or when the phrase's measure length differs
            // from the song's.
            if (want != current || blockStart[i] || interrupted || (want && want->half) || otherMeasure) {
                put(ms, want ? pending(want) : silent);
                cycleStart = k;
            }
            current = want;
            interrupted = want && want->half;
            if (!want || want->half || !isMain(kind[i]) || inner[i] || !changeAfter[i]) continue;
            // An approach is placed only at the end of a whole phrase cycle: a 2-measure phrase
            // restarted at k = 4 allows one at k = 5, since (5 - 4 + 1) % 2 == 0.
            if ((k - cycleStart + 1) % std::max<int>(1, want->phrase->GetMeasureCnt()) != 0) continue;
            const TStylePhrase* approach = approachFor(style, role, plan[i]);
            if (!approach) continue;
            const TMeasure m = song->getMeasure(first + k);
            // One beat in steps: 2 in a quarter-note meter, 3 when the numerator is a multiple of
            // 3 (6/8), else 1. In 4/4 the approach starts 2 steps before the measure's end.
            const int beatSteps = m.getDenominator() == 4 ? 2 : (m.getNumerator() % 3 == 0 ? 3 : 1);
            if (me - beatSteps <= ms) continue;
            put(me - beatSteps, pending(approach));
            interrupted = true;
        }
        // What played after the range plays on from its end.
        if (s1 < song->getStepCount()) now.back() = old.back() >= 0 ? old.back() : inForceAtEnd >= 0 ? inForceAtEnd : silent;
        roles.push_back({trackKind, track, created, std::move(old), std::move(now)});
    }

    // Library numbers: an equal phrase already in the library is used again.
    std::map<std::string, int> existing;
    // emplace keeps the first entry, so equal phrases map to the lowest library number that holds
    // them.
    for (int n = 0; n < TSong::kLibraryEnd; ++n)
        if (const TPhrase* p = song->GetPhrase(n)) existing.emplace(Phrase2Text(*p), n);
    for (int n = TSong::kRhythmBase; n < TSong::kRhythmEnd; ++n)
        if (const TPhrase* p = song->GetPhrase(n)) existing.emplace(Phrase2Text(*p), n);
    std::vector<int> numberOf(used.size(), -1);
    std::vector<std::unique_ptr<TPhrase>> made(used.size());
    std::vector<std::string> texts(used.size());
    for (size_t k = 0; k < used.size(); ++k) {
        // Phrases are compared after the part's settings and swing are applied, which makes the
        // text form match what would be stored.
        made[k] = songPhrase(song, style, *used[k]);
        texts[k] = Phrase2Text(*made[k]);
        if (auto it = existing.find(texts[k]); it != existing.end()) numberOf[k] = it->second;
    }
    // Scene indexes become library numbers here; rhythm indexes are offset by kRhythmBase. An
    // index outside the kind's range, such as the silent one, gives -1.
    auto phraseNumber = [](TTrackKind kind, int index) {
        if (kind == TTrackKind::Rhythm) return index < TSong::kRhythmEnd - TSong::kRhythmBase ? TSong::kRhythmBase + index : -1;
        return index < TSong::kLibraryEnd ? index : -1;
    };

    // Phrases that only the replaced scenes placed leave the library, their slots free again.
    std::set<int> replaced, kept;
    for (const TRolePlan& r : roles)
        for (size_t i = 0; i < r.old.size(); ++i)
            if (r.old[i] >= 0 && r.old[i] != r.now[i]) replaced.insert(phraseNumber(r.kind, r.old[i]));
    // A number is kept if any scene still places it once the command is applied: the new scenes of
    // existing tracks inside the range, and every other scene as it stands.
    for (TTrackKind k : {TTrackKind::Arranger, TTrackKind::Rhythm}) {
        for (int t = 0; t < song->getTrackCount(k); ++t) {
            const TRolePlan* r = nullptr;
            for (const TRolePlan& p : roles)
                if (p.kind == k && p.track == t && !p.created) r = &p;
            const int steps = k == TTrackKind::Rhythm ? song->getRhythmTrack(t)->GetStepCount() : song->getArrangerTrack(t)->GetStepCount();
            for (int step = 0; step < steps; ++step) {
                int index = -1;
                if (r && step >= s0 && step <= s1) {
                    index = r->now[static_cast<size_t>(step - s0)];
                    if (index <= -2) {
                        // A placeholder keeps a number only when it reuses a phrase already in the
                        // library.
                        if (const int n = numberOf[static_cast<size_t>(-2 - index)]; n >= 0) kept.insert(n);
                        continue;
                    }
                } else if (k == TTrackKind::Rhythm) {
                    if (const TRhythmScene* sc = song->getRhythmTrack(t)->GetScene(step)) index = sc->GetPhraseIndex();
                } else if (const TArrangeScene* sc = song->getArrangerTrack(t)->GetScene(step)) {
                    index = sc->GetPhraseIndex();
                }
                if (index >= 0) kept.insert(phraseNumber(k, index));
            }
        }
    }
    for (int n : replaced) {
        // Only phrases that no kept scene places are removed; a copy of each is kept for Undo.
        if (n < 0 || kept.count(n) || !song->GetPhrase(n)) continue;
        auto copy = std::make_unique<TPhrase>(song, song->GetPhrase(n)->GetType());
        copy->Assign(*song->GetPhrase(n));
        removed_.emplace_back(n, std::move(copy));
    }
    std::set<int> free;
    for (int n = 0; n < TSong::kLibraryEnd; ++n)
        if (!song->GetPhrase(n)) free.insert(n);
    for (int n = TSong::kRhythmBase; n < TSong::kRhythmEnd; ++n)
        if (!song->GetPhrase(n)) free.insert(n);
    // Slots of the removed phrases become free for the new ones.
    for (const auto& [n, phrase] : removed_) free.insert(n);
    for (size_t k = 0; k < used.size(); ++k) {
        if (numberOf[k] >= 0) continue;
        const bool rhythm = made[k]->GetType() == TPhrase::TypeRhythm;
        // An equal phrase made a moment ago takes the same slot.
        for (size_t j = 0; j < k && numberOf[k] < 0; ++j)
            if (numberOf[j] >= 0 && texts[j] == texts[k]) numberOf[k] = numberOf[j];
        if (numberOf[k] >= 0) continue;
        const auto it = free.lower_bound(rhythm ? TSong::kRhythmBase : 0);
        // Each phrase takes the lowest free number of its kind; a free number at or past the
        // kind's end means the library is full.
        if (it == free.end() || *it >= (rhythm ? TSong::kRhythmEnd : TSong::kLibraryEnd))
            throw TQvErr(kWhere, 2, rhythm ? "リズムライブラリに空きがないため、伴奏を生成できません。" : "フレーズライブラリに空きがないため、伴奏を生成できません。");
        numberOf[k] = *it;
        free.erase(it);
        // Only phrases given a new slot are stored; reused ones are placed by number alone.
        phrases_.emplace_back(numberOf[k], std::move(made[k]));
    }

    for (const TRolePlan& r : roles) {
        // The step-count bound drops the boundary step when the range ends at the song's end.
        for (int step = s0; step <= s1 && step < song->getStepCount(); ++step) {
            const size_t i = static_cast<size_t>(step - s0);
            int now = r.now[i];
            if (now <= -2) {
                const int number = numberOf[static_cast<size_t>(-2 - now)];
                // Rhythm scenes hold the number minus kRhythmBase.
                now = r.kind == TTrackKind::Rhythm ? number - TSong::kRhythmBase : number;
            }
            // Only steps whose scene changes are recorded, each keeping its old index for Undo.
            if (r.old[i] != now) edits_.push_back({r.kind, r.track, step, r.old[i], now});
        }
    }
}

TCmdAccompany::~TCmdAccompany() = default;

std::vector<int> TCmdAccompany::LibraryNumbers() const {
    std::vector<int> numbers;
    for (const auto& [slot, phrase] : phrases_) numbers.push_back(slot);
    return numbers;
}

std::vector<int> TCmdAccompany::RemovedNumbers() const {
    std::vector<int> numbers;
    for (const auto& [slot, phrase] : removed_) numbers.push_back(slot);
    return numbers;
}

void TCmdAccompany::setScene(TTrackKind kind, int track, int step, int index) {
    if (kind == TTrackKind::Rhythm)
        song_->getRhythmTrack(track)->SetScene(step, index < 0 ? nullptr : std::make_unique<TRhythmScene>(static_cast<uint8_t>(index)));
    else
        song_->getArrangerTrack(track)->SetScene(step, index < 0 ? nullptr : std::make_unique<TArrangeScene>(static_cast<uint8_t>(index)));
}

void TCmdAccompany::Execute() {
    // Freed slots are emptied first so the new phrases can take them. Copies are stored so the
    // command keeps its own phrases for a later redo.
    for (const auto& [slot, phrase] : removed_) song_->SetPhrase(slot, nullptr);
    for (const auto& [slot, phrase] : phrases_) {
        auto copy = std::make_unique<TPhrase>(song_, phrase->GetType());
        copy->Assign(*phrase);
        song_->SetPhrase(slot, std::move(copy));
    }
    // Tracks are inserted before the scene edits so the created tracks' indexes exist when their
    // scenes are set.
    for (TCreated& c : created_) song_->insertTrack(c.kind, c.index, std::move(c.held));
    for (const TSceneEdit& e : edits_) setScene(e.kind, e.track, e.step, e.newIndex);
    song_->SetModified(true);
    song_->Notify();
}

void TCmdAccompany::Undo() {
    for (const TSceneEdit& e : edits_) setScene(e.kind, e.track, e.step, e.oldIndex);
    // Undo runs in reverse: scenes are restored first, created tracks leave in reverse order so
    // their indexes stay valid, and new phrases are cleared before the removed ones return,
    // possibly to the same slots.
    for (auto it = created_.rbegin(); it != created_.rend(); ++it) it->held = song_->removeTrack(it->kind, it->index);
    for (const auto& [slot, phrase] : phrases_) song_->SetPhrase(slot, nullptr);
    for (const auto& [slot, phrase] : removed_) {
        auto copy = std::make_unique<TPhrase>(song_, phrase->GetType());
        copy->Assign(*phrase);
        song_->SetPhrase(slot, std::move(copy));
    }
    song_->SetModified(true);
    song_->Notify();
}
