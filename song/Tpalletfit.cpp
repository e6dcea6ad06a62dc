/*
 * Chooses the pitch-class mask that a palette analyses, and counts how many of each table entry's
 * tones that mask holds at every root. The mask comes either from a sequencer track's phrase near
 * the location or from the twelve-key window. CountFit reuses one scratch scene for every cell,
 * setting its id for each column and its root for each row. It keeps the largest count and the
 * count for the scene in force.
 */
#include "song/Tpalletfit.h"

#include <algorithm>

#include "model/Tphrase.h"
#include "model/Ttonebits.h"
#include "song/Tsong.h"

const TPhrase* AnalysisPhrase(const TSong& song, int track) {
    if (track < 1 || track > song.getSequencerTrackCount()) return nullptr;
    return song.GetPhrase(TSong::kSequenceBase + track - 1);
}

uint16_t TrackPitchClassMask(const TSong& song, int track, int step, int width) {
    const TPhrase* phrase = AnalysisPhrase(song, track);
    return phrase != nullptr ? phrase->GetPitchClassMask(step, width) : 0;
}

uint16_t ChordAnalysisMask(const TSong& song, int track, int step, int width, uint16_t twelveKeyMask) {
    // Only the chord palette uses track 0 for the window. Any other missing track gives an empty
    // mask, while the scale palette falls back to the window instead.
    if (track == 0) return twelveKeyMask;
    return TrackPitchClassMask(song, track, step, width);
}

uint16_t ScaleAnalysisMask(const TSong& song, int track, int step, int width, uint16_t twelveKeyMask) {
    if (const TPhrase* phrase = AnalysisPhrase(song, track)) return phrase->GetPitchClassMask(step, width);
    return twelveKeyMask;
}

int TPalletFit::count(int column, int row) const {
    if (column < 0 || column >= columns || row < 0 || row >= kRows) return 0;
    return counts[static_cast<size_t>(column)][static_cast<size_t>(row)];
}

TPalletFit CountFit(TToneBitsScene& candidate, int columns, uint16_t mask, const TToneBitsScene& inForce) {
    TPalletFit fit;
    fit.columns = std::clamp(columns, 0, TPalletFit::kMaxColumns);
    // The shift is set once for all cells, because each cell varies only the id and the root.
    candidate.setShift(0);
    for (int column = 0; column < fit.columns; ++column) {
        candidate.setID(static_cast<uint8_t>(column));
        for (int row = 0; row < TPalletFit::kRows; ++row) {
            candidate.setRootID(RootOfRow(row));
            const int n = candidate.countTonesIn(mask);
            fit.counts[static_cast<size_t>(column)][static_cast<size_t>(row)] = static_cast<uint8_t>(n);
            fit.maximum = std::max(fit.maximum, n);
        }
    }
    // The in-force cell is read through count(). An id past the palette's columns therefore gives
    // 0 instead of reading outside the grid.
    fit.inForceCount = fit.count(inForce.getID(), RowOfRoot(inForce.getRootID()));
    return fit;
}
