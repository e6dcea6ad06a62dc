/*
 * Builds pictures of the scale palette, the chord palette and the twelve-key window for a given
 * song. TShotOwner answers the palettes' owner interface with the song, cursor step 0, a MIDI
 * output over a TNullSink and empty handlers, and it passes repaint requests on to whichever
 * windows it has been given. PalletScreenshots creates the three windows on that owner and links
 * them to it. It presses three keys and clicks one cell in each palette, then captures each window
 * in turn through Render, which shows, activates, repaints, grabs and hides it.
 */
#include "ui/palettes/Tpalletshot.h"

#include <QApplication>
#include <QFrame>

#include "platform/Tmidisink.h"
#include "play/Tmidiout.h"
#include "ui/palettes/Tfrm12key.h"
#include "ui/palettes/Tfrmchordpallet.h"
#include "ui/palettes/Tfrmscalepallet.h"
#include "ui/palettes/Tpalletowner.h"

namespace {

// The song editor's part, at the start of the song, without a grid or sound.
class TShotOwner : public TPalletOwner {
public:
    // The MIDI output writes to a TNullSink, so nothing the palettes play reaches a device.
    explicit TShotOwner(TSong& song) : song_(song), midi_(std::make_unique<TNullSink>()) {}
    TSong* PalletSong() override { return &song_; }
    int GetCursorStep() const override { return 0; }
    void SetCursorRow(int) override {}
    void PalletKeyDown(TVclKey&, TShiftState) override {}
    void CursorLeftFromPalette() override {}
    void CursorRightFromPalette() override {}
    void SetScaleFromPalette() override {}
    void SetChordFromPalette() override {}
    void RemoveScaleScene() override {}
    void RemoveChordScene() override {}
    void RepaintOwner() override {}
    void RepaintPallets() override {
        if (scale) scale->Repaint();
        if (chord) chord->Repaint();
    }
    // With no twelve-key window linked yet the mask is 0, as if no key were held.
    uint16_t TwelveKeyMask() const override { return twelveKey ? twelveKey->KeyMask() : 0; }
    TMidiOut& MidiOut() override { return midi_; }

    TFrmScalePallet* scale = nullptr;
    TFrmChordPallet* chord = nullptr;
    TFrm12Key* twelveKey = nullptr;

private:
    // Held by reference, so the song must outlive the owner and every window built on it.
    TSong& song_;
    TMidiOut midi_;
};

// Shows the window active, so that the palette keys have the focus, and grabs it.
QImage Render(QWidget& window) {
    window.show();
    QApplication::setActiveWindow(&window);
    window.activateWindow();
    QApplication::processEvents();
    // Only windows that are a TFrmPalletBase get an explicit Repaint; the second round of event
    // processing lets that paint land before the grab.
    if (auto* pallet = dynamic_cast<TFrmPalletBase*>(&window)) pallet->Repaint();
    QApplication::processEvents();
    QImage picture = window.grab().toImage();
    window.hide();
    return picture;
}

}  // namespace

std::vector<std::pair<QString, QImage>> PalletScreenshots(TSong& song) {
    TShotOwner owner(song);
    TFrmScalePallet scale(owner);
    TFrmChordPallet chord(owner);
    TFrm12Key twelveKey(owner, song);
    // The links are set after all three windows are built, so repaint requests made during
    // construction find null pointers and are skipped.
    owner.scale = &scale;
    owner.chord = &chord;
    owner.twelveKey = &twelveKey;
    // Keys 0, 4 and 7 are pressed one after another, so that TwelveKeyMask reports them when the
    // palettes are clicked next.
    for (int key : {0, 4, 7}) twelveKey.PnlKeyMouseDown(key);

    // Cells are 16 pixels (kPalletCellSize) and +8 hits a cell's centre: x = 216, y = 40 is column
    // 13, row 2 of the chord palette, and x = 24 is column 1 of the scale palette.
    chord.PbxPalletMouseDown(16 * 13 + 8, 16 * 2 + 8);
    scale.PbxPalletMouseDown(16 * 1 + 8, 16 * 2 + 8);
    std::vector<std::pair<QString, QImage>> pictures;
    // Each Render hides its window again, so only one window is on screen at a time.
    pictures.emplace_back(QStringLiteral("chord_palette"), Render(chord));
    pictures.emplace_back(QStringLiteral("scale_palette"), Render(scale));
    pictures.emplace_back(QStringLiteral("twelve_key"), Render(twelveKey));
    return pictures;
}
