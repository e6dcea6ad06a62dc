/*
 * Converts a sequencer track's notes into chord-tone or scale-tone library phrases that an
 * arranger track plays as scenes, leaving on the sequencer track only the notes it could not
 * convert. The constructor does all the planning: it cuts the song into segments of up to the
 * given number of measures of one time signature, turns each segment's notes into degree rows
 * against the chord or scale in force, and stores each distinct result once in the lowest free
 * library slot. Execute copies those phrases into the song, adds the new arranger track or writes
 * the scenes onto a matching existing one, and swaps in the thinned phrase. Undo reverses these
 * steps in the opposite order.
 */
#include "song/Tcmddegree.h"

#include <algorithm>
#include <map>

#include "model/Globalvalue.h"
#include "model/Tmeasure.h"
#include "model/Tphrase.h"
#include "model/Tphrasetext.h"
#include "model/Tqverr.h"
#include "song/Tsong.h"

namespace {

// A run of consecutive measures of one time signature, with its start and end in ticks from the
// song's start.
struct TSegment {
    int start;  // ticks
    int end;
    int timesID;
    int measures;
};

// Walks the measures once, closing a segment when it holds `measures` measures or the signature
// changes. With measures 2 and signatures 4/4, 4/4, 4/4, 3/4, the segments are measures 0-1, then
// 2, then 3. Segments abut, and each measure lands in exactly one.
std::vector<TSegment> segmentsOf(const TSong& song, int measures) {
    std::vector<TSegment> segments;
    int tick = 0;
    for (int i = 0; i < song.getMeasureCount();) {
        const TMeasure first = song.getMeasure(i);
        TSegment s{tick, tick, first.getTimesID(), 0};
        while (i < song.getMeasureCount() && s.measures < measures && song.getMeasure(i).getTimesID() == s.timesID) {
            s.end += song.getMeasure(i).getTicks();
            ++s.measures;
            ++i;
        }
        tick = s.end;
        segments.push_back(s);
    }
    return segments;
}

// The degree whose realisation against `scene` at `octave` is `key`, or none.
std::optional<int> degreeOf(const TToneBitsScene& scene, int key, int octave) {
    if (!scene.hasNote(key)) return std::nullopt;
    // Counting starts at the scene's root, in the octave given by the phrase's octave plus the
    // scene's. n is the number of scene tones from there up to key.
    const int from = 12 * (octave + scene.getOctave()) + scene.getRootID();
    if (key < from) return std::nullopt;
    int n = 0;
    for (int k = from; k < key; ++k) n += scene.hasNote(k);
    // The row is offset by one octave's worth of tones and by the scene's shift. The check below
    // rejects any row that does not realise back to key.
    const int row = n - scene.countTones() - scene.getShift();
    if (row < -128 || row > 127 || scene.getNoteNumber(row, octave) != key) return std::nullopt;
    return row;
}

// Whether the phrase's notes come back unchanged from the text a song file keeps of it.
bool readsBack(TSong& song, const TPhrase& phrase) {
    TPhrase back(&song, TPhrase::TypePhrase);
    Text2Phrase(back, Phrase2Text(phrase), nullptr);
    return back.GetNoteTrack() == phrase.GetNoteTrack();
}

// What makes two segments' phrases equal.
std::string phraseKey(const TSegment& s, int octave, const std::vector<TNote>& notes) {
    std::string k = std::to_string(s.timesID) + "," + std::to_string(s.measures) + "," + std::to_string(octave);
    for (const TNote& n : notes)
        k += ";" + std::to_string(n.position) + "," + std::to_string(n.row) + "," + std::to_string(n.length) + "," +
             std::to_string(n.velocity);
    return k;
}

}  // namespace

// Throws TQvErr kind 1 when measures is below 1.
TCmdDegree::TCmdDegree(TSong* song, int track, TDegreeMode mode, int measures)
    : song_(song), track_(track), arrangerIndex_(song->getArrangerTrackCount())
{
    if (measures < 1) throw TQvErr("TCmdDegree::TCmdDegree", 1);
    const TSequencerTrack* source = song->getSequencerTrack(track);
    const TPhrase& src = *source->GetPhrase();
    // old_ is kept for Undo, and new_ will receive the notes that stay on the sequencer track.
    old_ = std::make_unique<TPhrase>(song, TPhrase::TypeSequence);
    old_->Assign(src);
    new_ = std::make_unique<TPhrase>(song, TPhrase::TypeSequence);
    new_->Assign(src);

    // Merging and sorting lets `next` walk the notes in position order, and lets the overlap check
    // below stop at the first later note.
    TNoteTrack merged;
    merged.Assign(src.GetNoteTrack());
    merged.MergeOverlaps();
    merged.Sort();

    auto arranger = std::make_unique<TArrangerTrack>(song);
    arranger->SetName(source->GetName());
    arranger->SetChannel(source->GetChannel());
    // The new track spans the whole song, so a scene can be set at any segment's start step.
    arranger->Resize(song->getStepCount());
    // A track converted before (in the other mode, or in part) has its arranger track: the new
    // scenes go there, where it has none.
    for (int i = 0; i < song->getArrangerTrackCount(); ++i) {
        const TArrangerTrack* t = song->getArrangerTrack(i);
        if (t->GetName() == source->GetName() && t->GetChannel() == source->GetChannel()) {
            reused_ = i;
            break;
        }
    }

    // Slots are pushed from the highest number down, so back() is the lowest free slot and slots
    // are taken lowest first.
    std::vector<int> freeSlots;
    for (int n = TSong::kLibraryEnd - 1; n >= 0; --n)
        if (!song->GetPhrase(n)) freeSlots.push_back(n);
    std::map<std::string, int> slotOfKey;

    TNoteTrack keptNotes;
    size_t next = 0;
    const auto notes = std::vector<TNote>(merged.begin(), merged.end());
    const std::vector<TSegment> segments = segmentsOf(*song, measures);
    // si can also advance inside the loop when a tied note pulls the next segments into this one.
    for (size_t si = 0; si < segments.size(); ++si) {
        TSegment seg = segments[si];
        std::vector<TNote> in;
        for (;;) {
            while (next < notes.size() && notes[next].position < seg.end) {
                if (notes[next].position >= seg.start) in.push_back(notes[next]);
                else keptNotes.Add(notes[next]);  // before the first measure: cannot happen for positions >= 0
                ++next;
            }
            // A note tied over the segment's end takes the next segment of the same signature into
            // this one (up to kMaxTiedMeasures measures).
            const bool tied = std::any_of(in.begin(), in.end(), [&](const TNote& n) { return int64_t{n.position} + n.length > seg.end; });
            if (!tied || si + 1 >= segments.size() || segments[si + 1].timesID != seg.timesID ||
                seg.measures + segments[si + 1].measures > kMaxTiedMeasures)
                break;
            ++si;
            seg.end = segments[si].end;
            seg.measures += segments[si].measures;
        }
        // A segment with no notes gets no phrase and no scene.
        if (in.empty()) continue;
        // The segment's notes stay on the sequencer track unchanged, and kept_ counts the segment.
        auto keep = [&] {
            for (const TNote& n : in) keptNotes.Add(n);
            ++kept_;
        };
        int lowest = 127;
        bool fits = true;
        for (const TNote& n : in) {
            lowest = std::min<int>(lowest, n.row);
            // A negative key, or a note still running past the end after tie extension, leaves the
            // segment unconverted.
            if (n.row < 0 || int64_t{n.position} + n.length > seg.end) fits = false;
        }
        // The rows at an octave, or none when a note is not a tone of its scene. A lower octave
        // raises every row by a scene's count of tones; the highest octave whose rows are all in
        // the file's range (0..127) is taken, so that the phrase reads back as it was written.
        auto rowsAt = [&](int octave) -> std::optional<std::vector<TNote>> {
            std::vector<TNote> out;
            for (const TNote& n : in) {
                const int step = n.position / kTicksPerStep;
                const TToneBitsScene& scene = mode == TDegreeMode::ChordTone
                                                  ? static_cast<const TToneBitsScene&>(song->getChordInForce(step))
                                                  : static_cast<const TToneBitsScene&>(song->getScaleInForce(step));
                const auto row = degreeOf(scene, n.row, octave);
                if (!row) return std::nullopt;
                out.push_back(TNote(n.position - seg.start, static_cast<int8_t>(*row), n.length, n.velocity, false));
            }
            return out;
        };
        // The search starts from the lowest key: a lowest key of 60 gives (60-11)/12 = 4. Integer
        // division truncates toward zero, so keys below 11 give 0.
        int octave = std::clamp((lowest - 11) / 12, 0, 7);
        std::vector<TNote> rows;
        if (fits) {
            fits = false;
            // Octaves are tried downward until every row is at least 0. A note that is not a tone
            // of its scene ends the search as a failure.
            for (; octave >= 0; --octave) {
                const auto at = rowsAt(octave);
                if (!at) break;
                if (std::all_of(at->begin(), at->end(), [](const TNote& n) { return n.row >= 0; })) {
                    rows = *at;
                    fits = true;
                    break;
                }
            }
        }
        // Two notes on one degree that overlap would merge where the keys did not.
        for (size_t i = 0; fits && i < rows.size(); ++i)
            for (size_t j = i + 1; j < rows.size() && rows[j].position < int64_t{rows[i].position} + rows[i].length; ++j)
                if (rows[j].row == rows[i].row) fits = false;
        if (!fits) {
            keep();
            continue;
        }
        // When a reused track already has a scene at this step, that scene stays and the segment's
        // notes are kept. This lets Undo clear every recorded scene without losing an earlier one.
        if (reused_ >= 0 && song->getArrangerTrack(reused_)->GetScene(seg.start / kTicksPerStep)) {
            keep();
            continue;
        }
        const std::string key = phraseKey(seg, octave, rows);
        int slot;
        // The same key within this command shares one slot and one phrase.
        if (auto it = slotOfKey.find(key); it != slotOfKey.end()) {
            slot = it->second;
        } else {
            if (freeSlots.empty()) {
                keep();
                continue;
            }
            slot = freeSlots.back();
            freeSlots.pop_back();
            auto phrase = std::make_unique<TPhrase>(song, TPhrase::TypePhrase);
            // The phrase takes the segment's signature and length, the mode and octave its rows
            // were found at, and the source's name and sound.
            const TMeasure m(seg.timesID);
            phrase->StoreTimes(static_cast<int8_t>(m.getNumerator()), static_cast<int8_t>(m.getDenominator()));
            phrase->SetMeasureCnt(static_cast<int16_t>(seg.measures), false);
            phrase->SetMode(static_cast<int8_t>(mode == TDegreeMode::ChordTone ? TPhrase::ModeChordTone : TPhrase::ModeScaleTone));
            phrase->SetOctave(static_cast<int8_t>(octave));
            phrase->SetName(source->GetName());
            phrase->SetBankMSB(static_cast<int8_t>(src.GetBankMSB()));
            phrase->SetBankLSB(static_cast<int8_t>(src.GetBankLSB()));
            phrase->SetProgramNumber(src.GetProgramNumber());
            phrase->SetToneName(src.GetToneName());
            phrase->SetInitValEnable(false);
            int highest = 0;
            for (const TNote& n : rows) highest = std::max<int>(highest, n.row);
            // The roll height is raised so that the highest row is visible.
            phrase->SetRollHeight(static_cast<int16_t>(std::max<int>(phrase->GetRollHeight(), highest + 1)));
            for (const TNote& n : rows) phrase->GetNoteTrack().Add(n);
            phrase->GetNoteTrack().Sort();
            // A phrase that would change when saved is not stored: its slot goes back to the free
            // list and its notes stay.
            if (!readsBack(*song, *phrase)) {
                freeSlots.push_back(slot);
                keep();
                continue;
            }
            slotOfKey.emplace(key, slot);
            phrases_.emplace_back(slot, std::move(phrase));
        }
        // The scene goes on the new track, and is also recorded in scenes_ for a reused track,
        // because the new track is discarded in that case.
        arranger->SetScene(seg.start / kTicksPerStep, std::make_unique<TArrangeScene>(static_cast<uint8_t>(slot)));
        scenes_.emplace_back(seg.start / kTicksPerStep, static_cast<uint8_t>(slot));
        ++converted_;
    }
    // Notes at or beyond the last segment's end were never reached by the loop, so they stay.
    for (; next < notes.size(); ++next) keptNotes.Add(notes[next]);  // past the last measure
    new_->GetNoteTrack().Assign(keptNotes);
    // The new track is held only when it received a scene and no matching track exists; otherwise
    // it is discarded.
    if (converted_ > 0 && reused_ < 0) held_ = std::move(arranger);
}

TCmdDegree::~TCmdDegree() = default;

std::vector<int> TCmdDegree::LibraryNumbers() const {
    std::vector<int> numbers;
    for (const auto& [slot, phrase] : phrases_) numbers.push_back(slot);
    return numbers;
}

void TCmdDegree::Execute() {
    for (const auto& [slot, phrase] : phrases_) {
        // The song gets a copy, so the command's own phrase survives for a later Execute after
        // Undo has emptied the slot.
        auto copy = std::make_unique<TPhrase>(song_, TPhrase::TypePhrase);
        copy->Assign(*phrase);
        song_->SetPhrase(slot, std::move(copy));
    }
    // The track is inserted at the arranger count recorded at construction, after the tracks that
    // existed then. Undo refills held_ by removing the track at that same index.
    if (held_) song_->insertTrack(TTrackKind::Arranger, arrangerIndex_, std::move(held_));
    if (reused_ >= 0) {
        TArrangerTrack* t = song_->getArrangerTrack(reused_);
        for (const auto& [step, slot] : scenes_) t->SetScene(step, std::make_unique<TArrangeScene>(slot));
    }
    song_->getSequencerTrack(track_)->GetPhrase()->Assign(*new_);
    song_->SetModified(true);
    song_->Notify();
}

void TCmdDegree::Undo() {
    if (converted_ > 0 && reused_ < 0) held_ = song_->removeTrack(TTrackKind::Arranger, arrangerIndex_);
    if (reused_ >= 0) {
        TArrangerTrack* t = song_->getArrangerTrack(reused_);
        // These steps had no scene before, because segments with one were kept, so clearing them
        // restores the track.
        for (const auto& [step, slot] : scenes_) t->SetScene(step, nullptr);
    }
    // These slots were free at construction, so emptying them restores the library.
    for (const auto& [slot, phrase] : phrases_) song_->SetPhrase(slot, nullptr);
    song_->getSequencerTrack(track_)->GetPhrase()->Assign(*old_);
    song_->SetModified(true);
    song_->Notify();
}
