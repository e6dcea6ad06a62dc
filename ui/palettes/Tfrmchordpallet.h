#pragma once
// The chord palette ("コードパレット"): the 26 chords at the 12 roots, each cell coloured light
// yellow when the chord lies inside the scale in force at the location and light red otherwise.
#include "model/Tchord.h"
#include "ui/palettes/Tpalletbase.h"

class TFrmChordPallet : public TFrmPalletBase {
public:
    static constexpr int kClientWidth = 540;
    static constexpr int kClientHeight = 317;
    static constexpr int kColumns = 26;

    // Takes the owner's song and attaches to it; without a song or chord table the window closes
    // and stays inert (IsOpen() is false). Created hidden.
    explicit TFrmChordPallet(TPalletOwner& owner, QWidget* parent = nullptr);

    // The selection as a scene on the song's table: id = cursor column, root = 11 - cursor row,
    // the cursor's shift. Without a song, the table-less default scene.
    TChordScene SelectedChord() const;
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
    QColor StoredFill(const TSong& song, int step, const TToneBitsScene& inForce) const override;
    std::vector<std::pair<int, int>> SuggestedCells(int step) const override;
    void OwnerSet() override;
    void OwnerRemove() override;
};
