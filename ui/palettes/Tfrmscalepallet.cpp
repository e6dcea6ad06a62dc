/*
 * Answers the same base hooks as the chord palette, with the song's scale table, the scale
 * progression and the scale analysis mask. The cells carry no fit colour, so the cursor is drawn
 * here in the cells and not framed over the counts. Stored steps are marked in black. The
 * suggestion hook is left to the base.
 */
#include "ui/palettes/Tfrmscalepallet.h"

#include <QPainter>

#include "song/Tcmdsong.h"
#include "song/Tsong.h"
#include "ui/palettes/Tpalletowner.h"

namespace {
const TFrmPalletBase::TLayout kLayout{TFrmScalePallet::kClientWidth, 193, 247, 124, 247, 63, 232, 32};
}  // namespace

TFrmScalePallet::TFrmScalePallet(TPalletOwner& owner, QWidget* parent)
    : TFrmPalletBase(owner, kLayout, kColumns, TPalletOwner::kScaleLineMode, QStringLiteral("スケールパレット"),
                     "FrmScalePallet", parent) {
    Open();
}

TScaleScene TFrmScalePallet::SelectedScale() const {
    // Without a song the scene is built on no table; ApplySelection then sets its id, root and
    // shift from the cursor.
    TScaleScene scene(song() != nullptr ? song()->getScalePallet() : nullptr);
    ApplySelection(scene);
    return scene;
}

std::unique_ptr<TCommand> TFrmScalePallet::MakeSetCommand(int step) const {
    // With no song there is no command; callers receive an empty pointer.
    if (song() == nullptr) return nullptr;
    const TScaleScene scene = SelectedScale();
    return std::make_unique<TCmdSclCng>(song(), step, &scene, ScaleSetDescription(scene));
}

std::unique_ptr<TCommand> TFrmScalePallet::MakeRemoveCommand(int step) const {
    if (song() == nullptr) return nullptr;
    // A null scene together with the delete description is the removal form of the scale-change
    // command.
    return std::make_unique<TCmdSclCng>(song(), step, nullptr, kDescScaleSceneDelete);
}

bool TFrmScalePallet::HasTable(const TSong& song) const { return song.getScalePallet() != nullptr; }

std::unique_ptr<TToneBitsScene> TFrmScalePallet::NewScene(const TSong& song) const {
    return std::make_unique<TScaleScene>(song.getScalePallet());
}

const TToneBitsScene& TFrmScalePallet::SceneInForce(const TSong& song, int step) const {
    return song.getScaleInForce(step);
}

const TToneBitsScene* TFrmScalePallet::SceneAt(const TSong& song, int step) const {
    return song.getScaleProgress().getSceneAt(step);
}

std::string TFrmScalePallet::EntryName(const TSong& song, int id) const {
    // Reached from Picture only after Open found a scale table, so the table pointer is set here.
    return song.getScalePallet()->getScale(static_cast<uint8_t>(id)).getName();
}

uint16_t TFrmScalePallet::AnalysisMask(const TSong& song, int step) const {
    // The twelve-key mask is passed along, since analysis item 0 is the twelve-key window.
    return ScaleAnalysisMask(song, AnalysisTrack(), step, AnalysisWidth(), owner().TwelveKeyMask());
}

// Unlike the chord palette, the counts are shown with no check of the chosen track against the
// track count.
bool TFrmScalePallet::CountsShownFor(const TSong&) const { return true; }

void TFrmScalePallet::PaintCells(QPainter& painter, const TSong&, int, bool cursorShown) {
    // No fit colours: white cells, and the cursor as a white box under the counts.
    for (int c = 0; c < kColumns; ++c) {
        for (int r = 0; r < kRows; ++r) {
            painter.fillRect(kCellSize * c + 1, kCellSize * r + 1, kCellSize - 1, kCellSize - 1, Qt::white);
        }
    }
    if (cursorShown) {
        painter.setPen(Qt::black);
        painter.setBrush(Qt::white);
        // A 14 × 14 box one pixel inside the cursor cell, drawn with the black pen. The brush is
        // cleared afterwards, so later drawing with this painter is unfilled.
        painter.drawRect(kCellSize * CursorColumn() + 1, kCellSize * CursorRow() + 1, 14, 14);
        painter.setBrush(Qt::NoBrush);
    }
}

// Black whatever the scale, since the cells carry no fit colour for it to match.
QColor TFrmScalePallet::StoredFill(const TSong&, int, const TToneBitsScene&) const { return Qt::black; }

// Enter and double clicks reach these through the base; the owner performs the change.
void TFrmScalePallet::OwnerSet() { owner().SetScaleFromPalette(); }
void TFrmScalePallet::OwnerRemove() { owner().RemoveScaleScene(); }
