#pragma once
// The twelve-key window ("１２キーウィンドゥ"): a one-octave keyboard on which the user holds
// pitch classes, the default analysis source of the palettes. Each key shows how its pitch class
// relates to the chord and scale in force at the owner's location.
#include <QWidget>
#include <array>
#include <cstdint>

#include "song/Tobserverform.h"

class QFrame;
class QLabel;
class QPainter;
class TPalletOwner;
class TPalletPaintBox;
class TSong;

class TFrm12Key : public QWidget, public TObserverForm {
public:
    static constexpr int kClientWidth = 208;
    static constexpr int kClientHeight = 167;
    static constexpr int kKeys = 12;

    // Attaches to `song` with an empty key mask. Created hidden.
    TFrm12Key(TPalletOwner& owner, TSong& song, QWidget* parent = nullptr);
    ~TFrm12Key() override;

    // Held pitch classes, bit 0 = C.
    uint16_t KeyMask() const { return keyMask_; }
    // Colours the keys from the harmony in force at the location and shows the held ones. The
    // owner calls it whenever its location moves.
    void Repaint();
    void UpdateView() override { Repaint(); }

    // Toggles key i (0..11), repaints this window and then both palettes.
    void PnlKeyMouseDown(int i);
    void LblKeyMouseDown(int i);

    std::array<QFrame*, kKeys> PnlKey{};
    std::array<QLabel*, kKeys> LblKey{};
    TPalletPaintBox* PbxNoteName = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void PaintNoteName(QPainter& painter);
    void Toggle(int i);

    TPalletOwner& owner_;
    TSong& song_;
    uint16_t keyMask_ = 0;
};
