/*
 * Builds a style from a Standard MIDI File. StyleFromSmfFile imports the file as a song and may
 * first replace its chords through PlaceMeasureChords. It then turns each sequencer track's first
 * measures into one style part plus a Main A phrase. Drum-channel tracks are merged into one
 * rhythm phrase whose slots are the keys they play. Other tracks go through convertFirst, which
 * runs the degree command on a trimmed track and undoes it, first in chord tones and then in scale
 * tones. preferredRole and freeRole pick roles in track order, so an earlier track wins a
 * contested role.
 */
#include "exchange/Tsmfstyle.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <cstring>
#include <map>
#include <optional>

#include "exchange/Tsmfimport.h"
#include "model/Globalvalue.h"
#include "model/Tmidilimits.h"
#include "model/Tphrase.h"
#include "model/Tqverr.h"
#include "song/Tcmddegree.h"
#include "song/Tsong.h"

namespace {

// The program is compared as a zero-based number, and the drum channel wins over any program:
// program 33 gives Bass, 48 gives Pad, and 80 falls in no range and gives Counter.
TStyleRole preferredRole(int channel, int program) {
    if (channel == kDrumChannel) return TStyleRole::Drums;
    if (program >= 32 && program <= 39) return TStyleRole::Bass;
    if ((program >= 0 && program <= 7) || (program >= 16 && program <= 23)) return TStyleRole::Chords;
    if (program >= 24 && program <= 31) return TStyleRole::Guitar;
    if ((program >= 40 && program <= 55) || (program >= 88 && program <= 95)) return TStyleRole::Pad;
    return TStyleRole::Counter;
}

// The role for a track: its preferred one, else the first free pitched role after it.
std::optional<TStyleRole> freeRole(const TStyle& style, TStyleRole want) {
    // Drums has no fallback. A taken pitched role falls to the first free one in the fixed order
    // Counter, Pad, Guitar, Chords, Bass, so a second bass track gets Counter if that is free.
    if (!style.Part(want)) return want;
    if (want == TStyleRole::Drums) return std::nullopt;
    for (TStyleRole r : {TStyleRole::Counter, TStyleRole::Pad, TStyleRole::Guitar, TStyleRole::Chords, TStyleRole::Bass})
        if (!style.Part(r)) return r;
    return std::nullopt;
}

// The phrase the degree conversion makes of a sequencer track's first `end` ticks in the mode, or
// none. Notes that are no tone of the scene in force are left out first (counted in `lost`) and
// notes are cut at `end`, so that the conversion takes the segment; the track is put back after.
std::unique_ptr<TPhrase> convertFirst(TSong& song, int track, TDegreeMode mode, int measures, int end, TSong& owner, int* lost) {
    // The track's whole phrase is copied first because its notes are replaced below, and the copy
    // is what restores it at the end.
    TPhrase& seq = *song.getSequencerTrack(track)->GetPhrase();
    TPhrase saved(&song, TPhrase::TypeSequence);
    saved.Assign(seq);
    TNoteTrack kept;
    *lost = 0;
    for (const TNote& n : saved.GetNoteTrack()) {
        // Notes at or after `end` lie outside the segment; they are dropped without being counted
        // as lost.
        if (n.position >= end) continue;
        const int step = n.position / kTicksPerStep;
        // The scene is looked up per note at the step holding its start, so a note is tested
        // against the chord or scale in force there.
        const TToneBitsScene& scene = mode == TDegreeMode::ChordTone ? static_cast<const TToneBitsScene&>(song.getChordInForce(step))
                                                                     : static_cast<const TToneBitsScene&>(song.getScaleInForce(step));
        if (n.row < 0 || !scene.hasNote(n.row)) {
            ++*lost;
            continue;
        }
        TNote c = n;
        // A note running past `end` is shortened to stop there: with end 768, a note at 744 of
        // length 48 keeps 24.
        c.length = std::min(c.length, end - c.position);
        kept.Add(c);
    }
    // The track temporarily holds only the kept notes, so the command converts just the segment.
    seq.GetNoteTrack().Assign(kept);
    std::unique_ptr<TPhrase> out;
    {
        TCmdDegree cmd(&song, track, mode, measures);
        // When no segment converts, `out` stays empty and the caller treats the track as
        // unconvertible.
        if (cmd.ConvertedSegments() > 0) {
            cmd.Execute();
            // The last arranger track is taken as the one Execute just added, and its first scene
            // names the converted phrase.
            const TArrangerTrack* converted = song.getArrangerTrack(song.getArrangerTrackCount() - 1);
            if (const TArrangeScene* sc = converted->GetScene(0)) {
                // The copy belongs to `owner` (the style's song), not to the imported song, so it
                // outlives the Undo below.
                out = std::make_unique<TPhrase>(&owner, TPhrase::TypePhrase);
                out->Assign(*song.GetPhrase(sc->GetPhraseIndex()));
            }
            // Undo removes the conversion so the next call, e.g. the scale-tone retry, starts from
            // the same song.
            cmd.Undo();
        }
    }
    // Restoring from `saved` puts back every note, including those cut or left out above.
    seq.Assign(saved);
    return out;
}

// A chord symbol's chord id and root, or none.
std::optional<std::pair<int, int>> chordOf(const TChordPallet& pallet, std::string symbol) {
    // A letter's index in this table is its semitone: C 0, D 2, E 4, F 5, G 7, A 9, B 11.
    static const char* const kLetters = "C D EF G A B";
    if (symbol.empty()) return std::nullopt;
    const char* at = std::strchr(kLetters, symbol[0]);
    // A space is in the table as padding, so it must be refused explicitly.
    if (!at || symbol[0] == ' ') return std::nullopt;
    int root = static_cast<int>(at - kLetters);
    size_t i = 1;
    // One sharp or flat moves the root by a semitone: "Bb" gives 10, and "Cb" gives -1, which the
    // modulo below turns into 11.
    if (i < symbol.size() && (symbol[i] == '#' || symbol[i] == 'b')) root += symbol[i++] == '#' ? 1 : -1;
    std::string suffix = symbol.substr(i);
    // These spellings are mapped to the names the chord table uses before the lookup.
    if (suffix == "maj7") suffix = "M7";
    else if (suffix == "aug") suffix = "+5";
    else if (suffix == "m7b5") suffix = "m7-5";
    // The first table id whose name equals the suffix wins, and the root is wrapped into 0..11.
    for (int id = 0; id < 24; ++id)  // not the two user chords
        if (pallet.getChord(static_cast<uint8_t>(id)).getName() == suffix) return std::make_pair(id, (root + 12) % 12);
    return std::nullopt;
}

}  // namespace

bool PlaceMeasureChords(TSong& song, const std::vector<std::string>& symbols) {
    // Every symbol is parsed before anything changes, so one bad symbol returns false and leaves
    // the song as it was.
    std::vector<std::pair<int, int>> chords;
    for (const std::string& s : symbols) {
        const auto c = chordOf(*song.getChordPallet(), s);
        if (!c) return false;
        chords.push_back(*c);
    }
    // The whole chord row is cleared, so measures beyond the given symbols end up with no chord.
    for (int step = 0; step < song.getChordProgress().getStepCount(); ++step) song.setChordSceneAt(step, nullptr);
    // Symbols beyond the song's measure count are ignored.
    for (size_t m = 0; m < chords.size() && static_cast<int>(m) < song.getMeasureCount(); ++m) {
        auto scene = std::make_unique<TChordScene>(song.getChordPallet());
        scene->setID(static_cast<uint8_t>(chords[m].first));
        scene->setRootID(chords[m].second);
        song.setChordSceneAt(song.getMeasureStartEighth(static_cast<int>(m)), std::move(scene));
    }
    return true;
}

TSmfStyleResult StyleFromSmfFile(const std::string& path, int measures, const TToneLookup* tones,
                                 const std::vector<std::string>* knownChords) {
    TSmfStyleResult r;
    // The measure count is checked before the file is read.
    if (measures < 1 || measures > 16) {
        r.error = "スタイルにする小節数は1から16までです。";
        return r;
    }
    TSmfImportOptions options;
    TSmfImportResult imported = ImportSmfFile(path, options, tones);
    if (!imported.song) {
        r.error = imported.error ? imported.error->text : "SMFファイルを読み込めませんでした。";
        return r;
    }
    TSong& song = *imported.song;
    // The chords are replaced before any conversion, because convertFirst reads the chord and
    // scale in force at each step.
    if (knownChords && !PlaceMeasureChords(song, *knownChords)) {
        r.error = "コード名が正しくありません。";
        return r;
    }
    auto style = std::make_unique<TStyle>();
    style->name = std::filesystem::path(path).stem().string();
    if (style->name.empty()) style->name = "スタイル";
    // The style takes its signature from the first measure only.
    const TMeasure first = song.getMeasure(0);
    style->numerator = static_cast<uint8_t>(first.getNumerator());
    style->denominator = static_cast<uint8_t>(first.getDenominator());
    int end = 0;
    // `end` is the tick length of the first measures, capped at the song's measure count: four
    // measures of 192 ticks give 768.
    for (int m = 0; m < std::min(measures, song.getMeasureCount()); ++m) end += song.getMeasure(m).getTicks();

    for (int i = 0; i < song.getSequencerTrackCount(); ++i) {
        const TSequencerTrack& t = *song.getSequencerTrack(i);
        const TPhrase& src = *t.GetPhrase();
        const std::string label = t.GetName().empty() ? "トラック" + std::to_string(i + 1) : t.GetName();
        // The first drum track gathers every later drum-channel track, so later ones are skipped
        // once Drums is taken.
        if (t.GetChannel() == kDrumChannel && style->Part(TStyleRole::Drums)) continue;  // in the drum phrase already
        const auto role = freeRole(*style, preferredRole(t.GetChannel(), src.GetProgramNumber()));
        if (!role) {
            r.tracks.push_back(label + ": 役割に空きがありません");
            continue;
        }
        std::unique_ptr<TPhrase> phrase;
        std::string how;
        if (*role == TStyleRole::Drums) {
            // Every drum track of the file (one a drum in some files) plays in the one drum phrase.
            phrase = std::make_unique<TPhrase>(&style->Owner(), TPhrase::TypeRhythm);
            // Keys get slots in order of first sounding after the sort, so the earliest key played
            // takes slot 0.
            std::map<int, int> slotOf;
            int dropped = 0;
            TNoteTrack drums;
            for (int j = i; j < song.getSequencerTrackCount(); ++j)
                if (song.getSequencerTrack(j)->GetChannel() == kDrumChannel)
                    for (const TNote& n : song.getSequencerTrack(j)->GetPhrase()->GetNoteTrack()) drums.Add(n);
            drums.Sort();
            for (const TNote& n : drums) {
                if (n.position >= end) continue;
                auto it = slotOf.find(n.row);
                if (it == slotOf.end()) {
                    // Once TRhythmSet::Count keys have slots, notes of any further key are counted
                    // in `dropped` and left out.
                    if (slotOf.size() >= static_cast<size_t>(TRhythmSet::Count)) {
                        ++dropped;
                        continue;
                    }
                    const int slot = static_cast<int>(slotOf.size());
                    it = slotOf.emplace(n.row, slot).first;
                    phrase->GetRhythmTones().setTone(slot, {n.row, "Note " + std::to_string(n.row)});
                }
                // The note's row becomes its slot index, not its key.
                phrase->GetNoteTrack().Add(TNote(n.position, static_cast<int8_t>(it->second), n.length, n.velocity, false));
            }
            phrase->GetNoteTrack().Sort();
            phrase->StoreTimes(static_cast<int8_t>(style->numerator), static_cast<int8_t>(style->denominator));
            // The phrase is given the requested measure count even when the song had fewer
            // measures.
            phrase->SetMeasureCnt(static_cast<int16_t>(measures), false);
            how = "ドラム" + (dropped ? "（" + std::to_string(dropped) + "音は17種類目以降の音のため除外）" : std::string());
        } else {
            // Chord tones, unless scale tones keep more of the notes.
            int lostChord = 0, lostScale = 0;
            phrase = convertFirst(song, i, TDegreeMode::ChordTone, measures, end, style->Owner(), &lostChord);
            how = "コードトーン";
            // Scale tones are tried only when chord tones failed or lost notes. They are taken
            // only when they lose strictly fewer notes, so a tie keeps chord tones.
            if (!phrase || lostChord > 0) {
                auto scale = convertFirst(song, i, TDegreeMode::ScaleTone, measures, end, style->Owner(), &lostScale);
                if (scale && (!phrase || lostScale < lostChord)) {
                    phrase = std::move(scale);
                    how = "スケールトーン";
                    // `lostChord` now holds the loss of whichever conversion was kept, for the
                    // message below.
                    lostChord = lostScale;
                }
            }
            if (!phrase) {
                r.tracks.push_back(label + ": 度数に変換できません");
                continue;
            }
            if (lostChord > 0) how += "、和音にない" + std::to_string(lostChord) + "音を除外";
        }
        // An empty phrase adds neither a part nor a line to `tracks`.
        if (phrase->GetNoteTrack().empty()) continue;
        phrase->SetName(std::string(StyleRoleKey(*role)) + " A");
        phrase->SetLoop(true);
        // The part takes its sound settings (channel, program, bank, volume, pan, effects) from
        // the source track's phrase.
        TStylePart part;
        part.role = *role;
        part.channel = t.GetChannel();
        part.program = src.GetProgramNumber();
        part.bankMSB = src.GetBankMSB();
        part.bankLSB = src.GetBankLSB();
        part.volume = src.GetVolume();
        part.pan = src.GetPanpot();
        part.reverb = src.GetReverb();
        part.chorus = src.GetChorus();
        style->parts.push_back(part);
        TPhrase& added = style->AddPhrase(*role, TStyleSection::MainA);
        added.Assign(*phrase);
        r.tracks.push_back(label + ": " + StyleRoleKey(*role) + "（" + how + "）");
    }
    // With no phrase at all the style is dropped and only the error is returned.
    if (style->phrases.empty()) {
        r.error = "スタイルにできるトラックがありません。";
        return r;
    }
    r.style = std::move(style);
    return r;
}
