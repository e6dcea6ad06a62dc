/*
 * Answers the palette base's chord-specific hooks: the song's chord table, the chord progression's
 * scenes, the chord analysis mask, and set and remove commands built from the cursor selection.
 * Cells are coloured by whether each chord, rooted on each row's root, fits the scale in force at
 * the step. The owner's chord suggestions at that step are passed to the base as cells to mark.
 */
#include "ui/palettes/Tfrmchordpallet.h"

#include <QPainter>

#include "model/Globalvalue.h"
#include "song/Tcmdsong.h"
#include "song/Tsong.h"
#include "ui/palettes/Tpalletowner.h"

namespace {
const QColor kInsideScale(kScaleToneColour.red, kScaleToneColour.green, kScaleToneColour.blue);
const QColor kOutsideScale(kOutsideScaleColour.red, kOutsideScaleColour.green, kOutsideScaleColour.blue);
const QColor kStoredInside(170, 170, 0);  // olive
const QColor kStoredOutside(170, 0, 0);   // dark red

const TFrmPalletBase::TLayout kLayout{TFrmChordPallet::kClientWidth, 417, 470, 104, 470, 39, 455, 32};
}  // namespace

TFrmChordPallet::TFrmChordPallet(TPalletOwner& owner, QWidget* parent)
    : TFrmPalletBase(owner, kLayout, kColumns, TPalletOwner::kChordLineMode, QStringLiteral("コードパレット"),
                     "FrmChordPallet", parent) {
    Open();
}

TChordScene TFrmChordPallet::SelectedChord() const {
    // Without a song the scene is built on no table, the default scene. ApplySelection then
    // overwrites its id, root and shift from the cursor.
    TChordScene scene(song() != nullptr ? song()->getChordPallet() : nullptr);
    ApplySelection(scene);
    return scene;
}

std::unique_ptr<TCommand> TFrmChordPallet::MakeSetCommand(int step) const {
    // With no song there is no command; callers receive an empty pointer.
    if (song() == nullptr) return nullptr;
    const TChordScene scene = SelectedChord();
    return std::make_unique<TCmdChdCng>(song(), step, &scene, ChordSetDescription(scene));
}

std::unique_ptr<TCommand> TFrmChordPallet::MakeRemoveCommand(int step) const {
    if (song() == nullptr) return nullptr;
    // A null scene together with the delete description is the removal form of the same
    // chord-change command.
    return std::make_unique<TCmdChdCng>(song(), step, nullptr, kDescChordSceneDelete);
}

bool TFrmChordPallet::HasTable(const TSong& song) const { return song.getChordPallet() != nullptr; }

std::unique_ptr<TToneBitsScene> TFrmChordPallet::NewScene(const TSong& song) const {
    return std::make_unique<TChordScene>(song.getChordPallet());
}

const TToneBitsScene& TFrmChordPallet::SceneInForce(const TSong& song, int step) const {
    return song.getChordInForce(step);
}

const TToneBitsScene* TFrmChordPallet::SceneAt(const TSong& song, int step) const {
    return song.getChordProgress().getSceneAt(step);
}

std::string TFrmChordPallet::EntryName(const TSong& song, int id) const {
    // Reached from Picture with ids below the column count, and only after Open found a table, so
    // the table pointer is set here.
    return song.getChordPallet()->getChord(static_cast<uint8_t>(id)).getName();
}

uint16_t TFrmChordPallet::AnalysisMask(const TSong& song, int step) const {
    return ChordAnalysisMask(song, AnalysisTrack(), step, AnalysisWidth(), owner().TwelveKeyMask());
}

bool TFrmChordPallet::CountsShownFor(const TSong& song) const {
    // Item 0 of the analysis list is the twelve-key window and items 1..N are the sequencer
    // tracks. Counts hide only when the chosen number exceeds the track count. Picture asks this
    // before RefillAnalysisLists resets a stale track, so after tracks are removed the counts hide
    // for that one repaint.
    return AnalysisTrack() <= song.getSequencerTrackCount();
}

void TFrmChordPallet::PaintCells(QPainter& painter, const TSong& song, int step, bool) {
    const TScaleScene& scale = song.getScaleInForce(step);
    TChordScene candidate(song.getChordPallet());
    // One reused candidate tests every cell: column c sets the chord id, row r its root. Each cell
    // is filled one pixel inside its kCellSize square, leaving the grid lines.
    for (int c = 0; c < kColumns; ++c) {
        candidate.setID(static_cast<uint8_t>(c));
        for (int r = 0; r < kRows; ++r) {
            candidate.setRootID(RootOfRow(r));
            painter.fillRect(kCellSize * c + 1, kCellSize * r + 1, kCellSize - 1, kCellSize - 1,
                             candidate.isIncludedIn(scale) ? kInsideScale : kOutsideScale);
        }
    }
}

QColor TFrmChordPallet::StoredFill(const TSong& song, int step, const TToneBitsScene& inForce) const {
    // The stored marker follows the same fit test as the cells, but in darker colours: olive
    // inside the scale, dark red outside.
    return inForce.isIncludedIn(song.getScaleInForce(step)) ? kStoredInside : kStoredOutside;
}

std::vector<std::pair<int, int>> TFrmChordPallet::SuggestedCells(int step) const {
    std::vector<std::pair<int, int>> cells;
    for (const TChordChoice& choice : owner().ChordSuggestionsAt(step)) {
        // Suggestions whose id lies past the last column are dropped. Each kept suggestion becomes
        // (column, row), with the row taken from its root.
        if (choice.id < kColumns) cells.emplace_back(choice.id, RowOfRoot(choice.root));
    }
    return cells;
}

// Enter and double clicks reach these through the base; the owner performs the change.
void TFrmChordPallet::OwnerSet() { owner().SetChordFromPalette(); }
void TFrmChordPallet::OwnerRemove() { owner().RemoveChordScene(); }
