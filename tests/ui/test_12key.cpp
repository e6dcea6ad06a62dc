// The twelve-key window: holding and releasing keys from panel or label, the colours from the
// harmony in force at the location, the sharps on top, and the palettes told of every change.
#include <gtest/gtest.h>

#include <QFrame>
#include <QLabel>
#include <QTest>
#include <algorithm>

#include "RecordingPalletOwner.h"
#include "song/Tcmdsong.h"

namespace {

const QColor kGreen(170, 255, 170), kYellow(255, 255, 170), kRed(255, 170, 170);

// Reads the Window role of the key panel's palette, which is the background colour the window sets
// for that key.
QColor KeyColour(const TFrm12Key& keys, int i) {
    return keys.PnlKey[static_cast<size_t>(i)]->palette().color(QPalette::Window);
}
bool LabelShown(const TFrm12Key& keys, int i) { return !keys.LblKey[static_cast<size_t>(i)]->isHidden(); }

class TwelveKey : public ::testing::Test {
protected:
    // CreateWindows must run first, since keys() dereferences owner.twelveKey.
    void SetUp() override { owner.CreateWindows(); }
    TFrm12Key& keys() { return *owner.twelveKey; }
    RecordingPalletOwner owner;
};

// Each press toggles bit i of KeyMask, so key 0 gives 0x001 and key 10 gives 1 << 10 = 0x400. The
// label toggles the same key as its panel, and the four toggles here give four RepaintPallets
// calls.
TEST_F(TwelveKey, PanelAndLabelToggleTheKeyAndRepaintThePalettes) {
    EXPECT_EQ(keys().KeyMask(), 0);
    QTest::mouseClick(keys().PnlKey[0], Qt::LeftButton);
    EXPECT_EQ(keys().KeyMask(), 0x001);
    EXPECT_TRUE(LabelShown(keys(), 0));
    EXPECT_EQ(owner.chord->ShownFit().count(12, 11), 1);  // the palettes were repainted
    QTest::mouseClick(keys().PnlKey[0], Qt::LeftButton);
    EXPECT_EQ(keys().KeyMask(), 0);
    EXPECT_FALSE(LabelShown(keys(), 0));

    QTest::mouseClick(keys().PnlKey[10], Qt::LeftButton);
    EXPECT_EQ(keys().KeyMask(), 0x400);
    QTest::mouseClick(keys().LblKey[10], Qt::LeftButton);
    EXPECT_EQ(keys().KeyMask(), 0);
    EXPECT_FALSE(LabelShown(keys(), 10));
    EXPECT_EQ(std::count(owner.calls.begin(), owner.calls.end(), "RepaintPallets"), 4);
    // After every release no key label stays visible.
    for (int i = 0; i < TFrm12Key::kKeys; ++i) EXPECT_FALSE(LabelShown(keys(), i)) << i;
}

TEST_F(TwelveKey, KeysAreColouredByTheHarmonyInForceAtTheLocation) {
    // The default song: C major scale and chord.
    const QColor byDefault[12] = {kGreen, kRed, kYellow, kRed, kGreen, kYellow,
                                  kRed, kGreen, kRed, kYellow, kRed, kYellow};
    for (int i = 0; i < 12; ++i) EXPECT_EQ(KeyColour(keys(), i), byDefault[i]) << i;

    // F# dim from step 2, in D major from step 4, seen from step 5: the song's notifications
    // repaint.
    owner.step = 5;
    TSong& song = *owner.song;
    TChordScene chord(song.getChordPallet());
    chord.setID(22);
    chord.setRootID(6);
    owner.history.Record(std::make_unique<TCmdChdCng>(&song, 2, &chord, ChordSetDescription(chord)));
    TScaleScene scale(song.getScalePallet());
    scale.setRootID(2);
    owner.history.Record(std::make_unique<TCmdSclCng>(&song, 4, &scale, ScaleSetDescription(scale)));

    const QColor atFive[12] = {kGreen, kYellow, kYellow, kRed, kYellow, kRed,
                               kGreen, kYellow, kRed, kGreen, kRed, kYellow};
    for (int i = 0; i < 12; ++i) EXPECT_EQ(KeyColour(keys(), i), atFive[i]) << i;
    // Step 0 lies before both changes at steps 2 and 4, so after an explicit Repaint the default
    // colours return.
    owner.step = 0;
    keys().Repaint();
    for (int i = 0; i < 12; ++i) EXPECT_EQ(KeyColour(keys(), i), byDefault[i]) << i;
}

TEST_F(TwelveKey, SharpsLieOnTopOfTheWideKeys) {
    const struct {
        int x, y, key;
    } points[] = {{28, 20, 1}, {28, 125, 0}, {12, 20, 0}, {60, 50, 3}, {60, 120, 2}, {170, 20, 10}, {190, 20, 11}};
    // At the same x, a high point and a low point can hit different keys: (28, 20) lands on key 1
    // while (28, 125) lands on key 0.
    for (const auto& p : points) {
        QWidget* hit = keys().childAt(p.x, p.y);
        ASSERT_NE(hit, nullptr) << p.x << "," << p.y;
        // childAt can return the label lying inside a panel, so a label hit is counted as a hit on
        // its parent panel.
        if (hit == keys().LblKey[static_cast<size_t>(p.key)]) hit = hit->parentWidget();
        EXPECT_EQ(hit, keys().PnlKey[static_cast<size_t>(p.key)]) << p.x << "," << p.y;
    }
}

}  // namespace
