#pragma once
// The scale palette ("スケールパレット"): the 12 scales at the 12 roots, on white cells.
#include "model/Tscale.h"
#include "ui/palettes/Tpalletbase.h"

class TFrmScalePallet : public TFrmPalletBase {
public:
    static constexpr int kClientWidth = 318;
    static constexpr int kClientHeight = 317;
    static constexpr int kColumns = 12;

    // Takes the owner's song and attaches to it; without a song or scale table the window closes
    // and stays inert (IsOpen() is false). Created hidden.
    explicit TFrmScalePallet(TPalletOwner& owner, QWidget* parent = nullptr);

    // The selection as a scene on the song's table: id = cursor column, root = 11 - cursor row,
    // the cursor's shift. Without a song, the table-less default scene.
    TScaleScene SelectedScale() const;
    std::unique_ptr<TCommand> MakeSetCommand(int step) const override;
    std::unique_ptr<TCommand> MakeRemoveCommand(int step) const override;

protected:
    bool HasTable(const TSong& song) const override;
    std::unique_ptr<TToneBitsScene> NewScene(const TSong& song) const override;
    const TToneBitsScene& SceneInForce(const TSong& song, int step) const override;
    const TToneBitsScene* SceneAt(const TSong& song, int step) const override;
    std::string EntryName(const TSong& song, int id) const override;
    uint16_t AnalysisMask(const TSong& song, int step) const override;
    bool CountsShownFor(const TSong& song) const override;
    void PaintCells(QPainter& painter, const TSong& song, int step, bool cursorShown) override;
    bool FramesCursorOverCounts() const override { return false; }
    QColor StoredFill(const TSong& song, int step, const TToneBitsScene& inForce) const override;
    void OwnerSet() override;
    void OwnerRemove() override;
};
