#pragma once
// How well every chord or scale fits what the user analyses: the pitch classes of the analysis
// source (the twelve-key window or a sequencer track's phrase near the location) counted against
// every table entry at every root. The chord and scale palettes show these numbers.
#include <array>
#include <cstdint>

class TPhrase;
class TSong;
class TToneBitsScene;

// The phrase of sequencer track `track` (1-based, as the palettes' track list counts), or none
// when the song has no such track (0, negative, or beyond the last track).
const TPhrase* AnalysisPhrase(const TSong& song, int track);

// Pitch classes (bit 0 = C) of the notes of sequencer track `track` that start within steps
// step .. step + width, both ends included; 0 without such a track.
uint16_t TrackPitchClassMask(const TSong& song, int track, int step, int width);

// The chord palette's source: track 0 is the twelve-key window (`twelveKeyMask`), a track that
// exists its phrase, any other track nothing.
uint16_t ChordAnalysisMask(const TSong& song, int track, int step, int width, uint16_t twelveKeyMask);
// The scale palette's source: the track's phrase when it exists, otherwise the twelve-key window.
uint16_t ScaleAnalysisMask(const TSong& song, int track, int step, int width, uint16_t twelveKeyMask);

// The counts of one palette: cell (column, row) is table entry `column` at root 11 - row, shift 0.
struct TPalletFit {
    static constexpr int kMaxColumns = 26;
    static constexpr int kRows = 12;

    int columns = 0;
    std::array<std::array<uint8_t, kRows>, kMaxColumns> counts{};
    int maximum = 0;       // over all cells
    int inForceCount = 0;  // the cell of the scene in force (0 when its id is not a column)

    // 0 outside the grid.
    int count(int column, int row) const;
};

// Counts `mask` in every cell. `candidate` is a scratch scene on the palette's table (a chord
// scene for the chord palette, a scale scene for the scale palette); its id, root and shift are
// overwritten. `columns` is the table's size (at most kMaxColumns).
TPalletFit CountFit(TToneBitsScene& candidate, int columns, uint16_t mask, const TToneBitsScene& inForce);

// Row of a root and root of a row: row 0 is B, row 11 is C.
constexpr int RowOfRoot(int root) { return 11 - root; }
constexpr int RootOfRow(int row) { return 11 - row; }
