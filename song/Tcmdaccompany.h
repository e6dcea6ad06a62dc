#pragma once
// Accompaniment generation: a style's phrases placed as scenes, one arranger track per role (a
// rhythm track for the drums), named by role and reused when the song has one. The phrases go
// into the song's libraries as they are, in chord and scale tones, so the band follows any later
// chord edit as song play realises it.
//
// Over a range of measures with section marks (intro, A, B, ending): each section plays its main
// phrase from its first measure, looping; the measure before a change of section plays the fill
// into the next section (into A or B; before the ending, the fill of the section it leaves); a
// measure with a chord placed inside it plays the half-measure variant where the role has one;
// and a role with an approach phrase plays it on the last beat of a measure before a chord placed
// at the next measure's start, where its main phrase ends a cycle. A role without a phrase for a
// section falls back from a fill to its main phrase and from B to A; without an intro or ending
// phrase it is silent there, and so is, in the range, the track of a role the style does not
// play (left there by another style). A new track takes its part's channel, or the first one no
// other track uses (never 10, the drums'). What lay on those tracks inside the range is replaced,
// and what played after the range plays on from its end. Phrases that only the replaced scenes placed
// leave the library (so styles generated again and again never fill it), their slots taking the
// new phrases; undo puts them back.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "song/Tcommand.h"
#include "song/Tmiditrack.h"
#include "song/Tstyle.h"

class TPhrase;
class TSong;

struct TAccompanyMark {
    int measure;            // from 0
    TStyleSection section;  // Intro, MainA, MainB or Ending
    bool operator==(const TAccompanyMark&) const = default;
};

// "1:intro 3:A 11:B 19:ending": measures counted from 1, sections intro, A, B, ending (any case),
// separated by blanks or commas. None, with the reason, for anything else.
std::optional<std::vector<TAccompanyMark>> ParseSectionMarks(std::string_view text, std::string* why);

// The marks the text row gives: a text at a measure's first step that names a section ("intro",
// "A", "B", "ending" in any case, or "イントロ", "Aメロ", "Bメロ", "サビ" (B), "エンディング",
// "アウトロ" (ending)), for the measures first..end-1.
std::vector<TAccompanyMark> SectionMarksFromTexts(const TSong& song, int firstMeasure, int endMeasure);

// The section of every measure of the range (fills not yet chosen). Without marks: the style's
// intro, A, then its ending, when the range is long enough for them (else A throughout). With
// marks, the measures before the first mark play the intro (A for a style without one), and
// without an ending mark the style's ending closes the range where the last section keeps at
// least one measure.
std::vector<TStyleSection> PlanSections(const TStyle& style, int firstMeasure, int endMeasure,
                                        const std::vector<TAccompanyMark>& marks);

class TCmdAccompany : public TCommand {
public:
    // Plans the generation over measures first..end-1 (clipped to the song). Raises TQvErr kind 2
    // at "TCmdAccompany" when the range is empty or the song's libraries have no room for the
    // style's phrases.
    TCmdAccompany(TSong* song, const TStyle& style, int firstMeasure, int endMeasure, const std::vector<TAccompanyMark>& marks);
    ~TCmdAccompany() override;
    void Execute() override;
    void Undo() override;
    std::string GetName() const override { return "伴奏の生成"; }

    // Library and rhythm-library numbers the command fills, and those it empties.
    std::vector<int> LibraryNumbers() const;
    std::vector<int> RemovedNumbers() const;
    int CreatedTracks() const { return static_cast<int>(created_.size()); }

private:
    struct TSceneEdit {
        TTrackKind kind;
        int track;
        int step;
        int oldIndex;  // -1: no scene
        int newIndex;
    };
    struct TCreated {
        TTrackKind kind;
        int index;
        std::unique_ptr<TMidiTrack> held;  // while it is not in the song
    };

    void setScene(TTrackKind kind, int track, int step, int index);

    TSong* song_;
    std::vector<std::pair<int, std::unique_ptr<TPhrase>>> phrases_;
    std::vector<std::pair<int, std::unique_ptr<TPhrase>>> removed_;  // as they were
    std::vector<TCreated> created_;
    std::vector<TSceneEdit> edits_;
};
