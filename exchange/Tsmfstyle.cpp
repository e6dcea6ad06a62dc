#include "exchange/Tsmfstyle.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <map>

#include "exchange/Tsmfimport.h"
#include "model/Globalvalue.h"
#include "model/Tphrase.h"
#include "model/Tqverr.h"
#include "song/Tcmddegree.h"
#include "song/Tsong.h"

namespace {

TStyleRole preferredRole(int channel, int program) {
    if (channel == 9) return TStyleRole::Drums;
    if (program >= 32 && program <= 39) return TStyleRole::Bass;
    if ((program >= 0 && program <= 7) || (program >= 16 && program <= 23)) return TStyleRole::Chords;
    if (program >= 24 && program <= 31) return TStyleRole::Guitar;
    if ((program >= 40 && program <= 55) || (program >= 88 && program <= 95)) return TStyleRole::Pad;
    return TStyleRole::Counter;
}

// The role for a track: its preferred one, else the first free pitched role after it.
std::optional<TStyleRole> freeRole(const TStyle& style, TStyleRole want) {
    if (!style.Part(want)) return want;
    if (want == TStyleRole::Drums) return std::nullopt;
    for (TStyleRole r : {TStyleRole::Counter, TStyleRole::Pad, TStyleRole::Guitar, TStyleRole::Chords, TStyleRole::Bass})
        if (!style.Part(r)) return r;
    return std::nullopt;
}

// The phrase the degree conversion makes of the first segment of a sequencer track, in the mode,
// or none when that segment cannot be represented.
std::unique_ptr<TPhrase> convertFirst(TSong& song, int track, TDegreeMode mode, int measures, TSong& owner) {
    TCmdDegree cmd(&song, track, mode, measures);
    if (cmd.ConvertedSegments() == 0) return nullptr;
    cmd.Execute();
    std::unique_ptr<TPhrase> out;
    const TArrangerTrack* converted = song.getArrangerTrack(song.getArrangerTrackCount() - 1);
    if (const TArrangeScene* s = converted->GetScene(0)) {
        out = std::make_unique<TPhrase>(&owner, TPhrase::TypePhrase);
        out->Assign(*song.GetPhrase(s->GetPhraseIndex()));
    }
    cmd.Undo();
    return out;
}

}  // namespace

TSmfStyleResult StyleFromSmfFile(const std::string& path, int measures, const TToneLookup* tones) {
    TSmfStyleResult r;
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
    auto style = std::make_unique<TStyle>();
    style->name = std::filesystem::path(path).stem().string();
    if (style->name.empty()) style->name = "スタイル";
    const TMeasure first = song.getMeasure(0);
    style->numerator = static_cast<uint8_t>(first.getNumerator());
    style->denominator = static_cast<uint8_t>(first.getDenominator());
    int end = 0;
    for (int m = 0; m < std::min(measures, song.getMeasureCount()); ++m) end += song.getMeasure(m).getTicks();

    for (int i = 0; i < song.getSequencerTrackCount(); ++i) {
        const TSequencerTrack& t = *song.getSequencerTrack(i);
        const TPhrase& src = *t.GetPhrase();
        const std::string label = t.GetName().empty() ? "トラック" + std::to_string(i + 1) : t.GetName();
        const auto role = freeRole(*style, preferredRole(t.GetChannel(), src.GetProgramNumber()));
        if (!role) {
            r.tracks.push_back(label + ": 役割に空きがありません");
            continue;
        }
        std::unique_ptr<TPhrase> phrase;
        std::string how;
        if (*role == TStyleRole::Drums) {
            phrase = std::make_unique<TPhrase>(&style->Owner(), TPhrase::TypeRhythm);
            std::map<int, int> slotOf;
            int dropped = 0;
            for (const TNote& n : src.GetNoteTrack()) {
                if (n.position >= end) continue;
                auto it = slotOf.find(n.row);
                if (it == slotOf.end()) {
                    if (slotOf.size() >= static_cast<size_t>(TRhythmSet::Count)) {
                        ++dropped;
                        continue;
                    }
                    const int slot = static_cast<int>(slotOf.size());
                    it = slotOf.emplace(n.row, slot).first;
                    phrase->GetRhythmTones().setTone(slot, {n.row, "Note " + std::to_string(n.row)});
                }
                phrase->GetNoteTrack().Add(TNote(n.position, static_cast<int8_t>(it->second), n.length, n.velocity, false));
            }
            phrase->GetNoteTrack().Sort();
            phrase->StoreTimes(static_cast<int8_t>(style->numerator), static_cast<int8_t>(style->denominator));
            phrase->SetMeasureCnt(static_cast<int16_t>(measures), false);
            how = "ドラム" + (dropped ? "（" + std::to_string(dropped) + "音は17種類目以降の音のため除外）" : std::string());
        } else {
            phrase = convertFirst(song, i, TDegreeMode::ChordTone, measures, style->Owner());
            how = "コードトーン";
            if (!phrase) {
                phrase = convertFirst(song, i, TDegreeMode::ScaleTone, measures, style->Owner());
                how = "スケールトーン";
            }
            if (!phrase) {
                r.tracks.push_back(label + ": 度数に変換できません");
                continue;
            }
        }
        if (phrase->GetNoteTrack().empty()) continue;
        phrase->SetName(std::string(StyleRoleKey(*role)) + " A");
        phrase->SetLoop(true);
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
    if (style->phrases.empty()) {
        r.error = "スタイルにできるトラックがありません。";
        return r;
    }
    r.style = std::move(style);
    return r;
}
