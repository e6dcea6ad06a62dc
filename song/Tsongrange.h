#pragma once
// Ranges of song steps over rows of the song grid, and the range clipboard.
//
// A range is a run of steps over some rows (texts, scales, chords, tracks). Copying it gives a
// clip: per row, what starts in the steps, counted from the range's first step; the scene in force
// at the first step is taken as a scene at step 0, and sequencer notes that cross the edges are
// cut there. Pasting a clip at a step replaces what its rows hold in as many steps from there;
// clearing a range empties those steps. Both keep what follows the steps sounding as before: when
// the span in force right after them changed, its scene is placed again there. Everything counts
// in steps (and ticks, 24 a step), so a clip from a song of other signatures pastes step for step.
//
// The clip as text (UTF-8, lines ending in CR LF), after the song editor's clipboard header:
//
//   Quintavard / SongEditor / Range
//   Steps N                                    the clip's length in steps
//   Row Text | Row Scale | Row Chord           a fixed row, then its entries
//   Row Sequencer,I,CH,"NAME" | Row Arranger,... | Row Rhythm,...   a track row: the track it
//                                              came from, its channel and name (",CH,NAME" may
//                                              be left out; the track's index then decides)
//   Text S,"..."                               a text at step S
//   Scene S,ID,ROOT,SHIFT[,OCTAVE]             a scale or chord scene (OCTAVE when not 0)
//   Scene S,INDEX                              an arranger or rhythm scene
//   Note POSITION,ROW,LENGTH,VELOCITY          a sequencer note, POSITION in ticks
//   CC KIND,TYPE,POSITION,VALUE,LENGTH,ENDVALUE,INTERVAL   a sequencer control change
//   EndRange
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/Tccmoment.h"
#include "model/Tnote.h"
#include "model/Tphrase.h"

class TSong;

// The grid's rows, in its order from the top (the measure row aside).
enum class TRangeRowKind : int { Text = 0, Scale, Chord, Sequencer, Arranger, Rhythm };

struct TRangeRow {
    TRangeRowKind kind = TRangeRowKind::Text;
    int index = 0;  // the track's index for track rows, 0 for the others
    bool operator==(const TRangeRow&) const = default;
};

struct TSongRange {
    int first = 0;  // step
    int count = 0;  // steps
    std::vector<TRangeRow> rows;
    bool Empty() const { return count <= 0 || rows.empty(); }
    int End() const { return first + count; }
};

// Every row of the song, in the grid's order.
std::vector<TRangeRow> SongRows(const TSong& song);
// All rows over all the song's steps.
TSongRange WholeSongRange(const TSong& song);

// A scale or chord scene's values, or an arranger or rhythm scene's phrase index (in id).
struct TSceneValue {
    int id = 0, root = 0, shift = 0, octave = 0;
    bool operator==(const TSceneValue&) const = default;
};

struct TRangeClipRow {
    TRangeRow source;  // the row it was copied from
    int channel = -1;  // a track row's channel, -1 when the clip does not say
    std::string name;  // a track row's name
    std::vector<std::pair<int, std::string>> texts;  // ascending step
    std::vector<std::pair<int, TSceneValue>> scenes;  // ascending step
    TNoteTrack notes;                                 // positions from the clip's start
    std::array<TCCTrack, TPhrase::CCKindCount> ccs;
    bool operator==(const TRangeClipRow&) const = default;
};

struct TRangeClip {
    int steps = 0;
    std::vector<TRangeClipRow> rows;
    bool operator==(const TRangeClip&) const = default;
};

TRangeClip CopyRange(const TSong& song, const TSongRange& range);

// Empties the range's steps on its rows: texts, scenes, notes (cut at the edges, the parts outside
// kept) and control changes starting there.
void ClearRange(TSong& song, const TSongRange& range);

// The song rows a clip's rows go to when pasted with the cursor on `anchor` (none: the measure
// row): the fixed rows to themselves; the track rows of the anchor's kind from the anchor's track
// on; those of other kinds to a track of the same kind and channel (the track they came from when
// it is such, else the first such one no other row of the clip takes). A row that finds no track
// gets a new one after the song's tracks of its kind (an index at or past their count), in the
// clip's order; a row whose clip does not say its channel goes to the track of its index, and
// when the song has none it is left out (nullopt at its place).
std::vector<std::optional<TRangeRow>> PasteTargets(const TSong& song, const TRangeClip& clip,
                                                  std::optional<TRangeRow> anchor);
// Adds the tracks that PasteTargets asks for, each with its clip row's name and channel.
void AddPasteTracks(TSong& song, const TRangeClip& clip, std::optional<TRangeRow> anchor);
// What a paste leaves out and adds, as one message, empty when it places every row in place:
// "貼り付けられなかった行があります: シーケンサトラック(2番目)" for rows left out (the place they
// came from), "新しいトラックに貼り付けました: アレンジャトラック「伴奏1」(チャンネル1)" for tracks added.
std::string PasteNotice(const TSong& song, const TRangeClip& clip, std::optional<TRangeRow> anchor);

// Pastes the clip at `step` (adding the tracks it needs); steps past the song's per-step lists are
// left out.
void PasteClip(TSong& song, const TRangeClip& clip, int step, std::optional<TRangeRow> anchor);

// The clip as clipboard text, and back. A text that is not a range clip, or any line of it that
// does not fit (an unknown key, a number out of its range, an entry outside the clip's steps)
// gives none: a paste never uses part of a damaged clip.
std::string RangeClip2Text(const TRangeClip& clip);
std::optional<TRangeClip> Text2RangeClip(std::string_view text);
// Whether the text begins with the range clip's header (what Paste then tries to read).
bool IsRangeClipText(std::string_view text);

// Transposes the range by `semitones` (-12..+12); see TCmdTranspose. Answers the library phrases
// copied, as (from, to) slot numbers. Raises TQvErr kind 2 with kTransposeOutOfRange when a note
// would leave what its phrase can hold, kTransposeNoFreeSlot when a copy finds no free slot (the
// song is then partly changed: TCmdTranspose puts it back), kind 1 for semitones out of range.
std::vector<std::pair<int, int>> TransposeRange(TSong& song, const TSongRange& range, int semitones);
// What a transpose of the range leaves alone, one line per tone mode, empty when nothing: the
// chord- and scale-tone library phrases that its arranger tracks (drums aside) place while the
// range does not hold the chord (scale) row whose roots they follow, e.g.
// "コードトーンのフレーズ(01)(03)はコードに従って鳴るため移調していません（コードの行も範囲に含めると移調されます）".
std::string TransposeLeftAlone(const TSong& song, const TSongRange& range);
inline constexpr const char* kTransposeOutOfRange = "移調すると音域を外れる音があります";
inline constexpr const char* kTransposeNoFreeSlot = "フレーズの空き番号がないため移調できません";

// Scenes that a cut of steps [at, at + removed) would drop while their span runs on past it: per
// scene row (scale, chord, arranger and rhythm tracks), the last scene inside the cut when the
// step right after the cut has none.
struct TCarriedScene {
    TRangeRow row;
    TSceneValue value;
};
std::vector<TCarriedScene> ScenesRunningPastCut(const TSong& song, int at, int removed);
// Places each carried scene at `step`, unless its row has a scene there already.
void PlaceCarriedScenes(TSong& song, const std::vector<TCarriedScene>& scenes, int step);
