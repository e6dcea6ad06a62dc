// Key codes, colours and fonts of the toolkit layer.
#include <gtest/gtest.h>

#include <QFontInfo>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QRawFont>
#include <QTest>
#include <QWidget>

#include "model/Tsubject.h"
#include "ui/common/Tcolors.h"
#include "ui/common/Tfonts.h"
#include "ui/common/Tvclkeys.h"

namespace {
// The native virtual key and native modifiers are zero, so the expected codes depend only on the
// Qt key, the modifiers and the scan code.
QKeyEvent Press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, quint32 scanCode = 0) {
    return QKeyEvent(QEvent::KeyPress, key, modifiers, scanCode, 0, 0);
}

// A widget whose key handler works in key codes, as the windows' handlers do.
struct KeyRecorder : QWidget {
    // The recorder keeps only the code and shift state of the last press; the key stays 0 until a
    // press arrives.
    TVclKey key = 0;
    TShiftState shift;
    void keyPressEvent(QKeyEvent* e) override {
        key = VclKey(*e);
        shift = VclShift(*e);
    }
};
}  // namespace

// With the keypad modifier, digits map to 96 plus the digit (keypad 7 gives 103) and * maps to
// 106, while a plain * gives 0. F1 to F12 map to 112 to 123. Shifted punctuation is resolved by
// scan code: 10 gives 49 ('1'), 19 gives 48 ('0') and scan 0 gives 0.
TEST(VclKey, CodesFromQtKeys) {
    struct Case { int key; Qt::KeyboardModifiers modifiers; quint32 scan; TVclKey expected; };
    const Case cases[] = {
        {Qt::Key_Return, Qt::NoModifier, 0, 13},
        {Qt::Key_Enter, Qt::KeypadModifier, 0, 13},
        {Qt::Key_Escape, Qt::NoModifier, 0, 27},
        {Qt::Key_Space, Qt::NoModifier, 0, 32},
        {Qt::Key_Backspace, Qt::NoModifier, 0, 8},
        {Qt::Key_Tab, Qt::NoModifier, 0, 9},
        {Qt::Key_Backtab, Qt::ShiftModifier, 0, 9},
        {Qt::Key_Left, Qt::NoModifier, 0, 37},
        {Qt::Key_Up, Qt::NoModifier, 0, 38},
        {Qt::Key_Right, Qt::NoModifier, 0, 39},
        {Qt::Key_Down, Qt::NoModifier, 0, 40},
        {Qt::Key_Left, Qt::KeypadModifier, 0, 37},  // keypad 4 without Num Lock
        {Qt::Key_Delete, Qt::NoModifier, 0, 46},
        {Qt::Key_PageUp, Qt::NoModifier, 0, 33},
        {Qt::Key_Home, Qt::NoModifier, 0, 36},
        {Qt::Key_0, Qt::NoModifier, 0, 48},
        {Qt::Key_9, Qt::NoModifier, 0, 57},
        {Qt::Key_0, Qt::KeypadModifier, 0, 96},
        {Qt::Key_7, Qt::KeypadModifier, 0, 103},
        {Qt::Key_9, Qt::KeypadModifier, 0, 105},
        {Qt::Key_Asterisk, Qt::KeypadModifier, 0, 106},
        {Qt::Key_Asterisk, Qt::NoModifier, 0, 0},
        {Qt::Key_A, Qt::NoModifier, 0, 65},
        {Qt::Key_Z, Qt::ControlModifier, 0, 90},
        {Qt::Key_F1, Qt::NoModifier, 0, 112},
        {Qt::Key_F12, Qt::NoModifier, 0, 123},
        {Qt::Key_Control, Qt::ControlModifier, 0, 17},
        {Qt::Key_Shift, Qt::ShiftModifier, 0, 16},
        // Shift+1 on a keyboard of the digit row still is key '1'; without the key's position, no code.
        {Qt::Key_Exclam, Qt::ShiftModifier, 10, 49},
        {Qt::Key_ParenRight, Qt::ShiftModifier, 19, 48},
        {Qt::Key_Exclam, Qt::ShiftModifier, 0, 0},
        {Qt::Key_unknown, Qt::NoModifier, 0, 0},
    };
    for (const Case& c : cases) {
        const QKeyEvent e = Press(c.key, c.modifiers, c.scan);
        // Printing the Qt key in hex names the failing row of the table.
        EXPECT_EQ(VclKey(e), c.expected) << "Qt key 0x" << std::hex << c.key;
    }
    // The digits meet the observer form's KeyToDigit.
    TObserverForm form;
    // KeyToDigit accepts both the keypad code 103 and the top-row code 51, and it returns -1 for a
    // letter code such as 65.
    EXPECT_EQ(form.KeyToDigit(VclKey(Press(Qt::Key_7, Qt::KeypadModifier))), 7);
    EXPECT_EQ(form.KeyToDigit(VclKey(Press(Qt::Key_3))), 3);
    EXPECT_EQ(form.KeyToDigit(VclKey(Press(Qt::Key_A))), -1);
}

// The keypad modifier has no shift state of its own, so Alt plus keypad yields only ssAlt. Mouse
// events add the buttons still held, plus ssDouble for a double click.
TEST(VclShift, ModifiersAndMouseButtons) {
    EXPECT_TRUE(VclShift(Qt::NoModifier).Empty());
    const TShiftState both = VclShift(Press(Qt::Key_Left, Qt::ShiftModifier | Qt::ControlModifier));
    EXPECT_TRUE(both.Contains(ssShift));
    EXPECT_TRUE(both.Contains(ssCtrl));
    EXPECT_FALSE(both.Contains(ssAlt));
    EXPECT_EQ(both, (TShiftState{ssShift, ssCtrl}));
    EXPECT_EQ(VclShift(Qt::AltModifier | Qt::KeypadModifier), TShiftState{ssAlt});

    const QPointF at(3, 4);
    const QMouseEvent press(QEvent::MouseButtonPress, at, at, Qt::RightButton, Qt::RightButton, Qt::ControlModifier);
    EXPECT_EQ(VclShift(press), (TShiftState{ssRight, ssCtrl}));
    const QMouseEvent twice(QEvent::MouseButtonDblClick, at, at, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    EXPECT_EQ(VclShift(twice), (TShiftState{ssLeft, ssDouble}));
    // On release the released button is no longer held.
    const QMouseEvent release(QEvent::MouseButtonRelease, at, at, Qt::LeftButton, Qt::NoButton, Qt::ShiftModifier);
    // The release event's buttons are NoButton, so only the Shift modifier remains.
    EXPECT_EQ(VclShift(release), TShiftState{ssShift});

    // << adds a member to the set and >> removes one, giving just ssMiddle.
    TShiftState s{ssShift};
    s << ssMiddle;
    s >> ssShift;
    EXPECT_EQ(s, TShiftState{ssMiddle});
}

// These presses go through real event delivery: keypad 5 arrives as 96 + 5 = 101, and Shift with
// Right yields VK_RIGHT with ssShift.
TEST(VclKey, DeliveredKeysReachHandlersAsCodes) {
    KeyRecorder w;
    w.show();
    QTest::keyClick(&w, Qt::Key_5, Qt::KeypadModifier);
    EXPECT_EQ(w.key, 101);
    QTest::keyClick(&w, Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(w.key, VK_RIGHT);
    EXPECT_EQ(w.shift, TShiftState{ssShift});
    QTest::keyClick(&w, Qt::Key_Return);
    EXPECT_EQ(w.key, VK_RETURN);
    EXPECT_TRUE(w.shift.Empty());
}

TEST(TColor, ValuesTriplesAndNamedColours) {
    // Red sits in the lowest byte: 170 + 170·256 + 255·65536 = 16755370.
    EXPECT_EQ(RGBColor(170, 170, 255), 16755370);
    struct Case { TColor color; QColor expected; };
    const Case cases[] = {
        {16755370, QColor(170, 170, 255)},  // rhythm
        {11184895, QColor(255, 170, 170)},  // chromatic tone
        {11206655, QColor(255, 255, 170)},  // scale tone
        {11206570, QColor(170, 255, 170)},  // chord tone
        {13421772, QColor(204, 204, 204)},  // light grey of the measure grid
        {clWhite, QColor(255, 255, 255)},    {clBlack, QColor(0, 0, 0)},       {clRed, QColor(255, 0, 0)},
        {clBlue, QColor(0, 0, 255)},         {clNavy, QColor(0, 0, 128)},      {clGray, QColor(128, 128, 128)},
        {clSilver, QColor(192, 192, 192)},   {clYellow, QColor(255, 255, 0)},  {clOlive, QColor(128, 128, 0)},
        {clMaroon, QColor(128, 0, 0)},       {clLime, QColor(0, 255, 0)},
    };
    // Each colour is checked three ways: to QColor, back to TColor, and rebuilt from its extracted
    // R, G and B values.
    for (const Case& c : cases) {
        EXPECT_EQ(ToQColor(c.color), c.expected) << c.color;
        EXPECT_EQ(ToTColor(c.expected), c.color);
        EXPECT_EQ(RGBColor(GetRValue(c.color), GetGValue(c.color), GetBValue(c.color)), c.color);
    }
    // Through an image and back, as the window tests read a paint box's pixels.
    QImage image(4, 4, QImage::Format_RGB32);
    // A pixel read back from an RGB32 image converts to the same TColor, so window tests can
    // compare painted pixels with TColor values.
    image.fill(ToQColor(11206570));
    EXPECT_EQ(ToTColor(image.pixelColor(1, 1)), 11206570);
}

// System colours are resolved through the application palette when converted, not fixed at
// start-up. An unknown index such as 99 gives black, and the saved palette is restored so later
// tests see the original.
TEST(TColor, SystemColoursFollowThePalette) {
    const QPalette saved = QGuiApplication::palette();
    QPalette p = saved;
    p.setColor(QPalette::Window, QColor(1, 2, 3));
    p.setColor(QPalette::Base, QColor(4, 5, 6));
    p.setColor(QPalette::Text, QColor(7, 8, 9));
    p.setColor(QPalette::Highlight, QColor(10, 11, 12));
    QGuiApplication::setPalette(p);
    EXPECT_EQ(ToQColor(clBtnFace), QColor(1, 2, 3));
    EXPECT_EQ(ToQColor(clWindow), QColor(4, 5, 6));
    EXPECT_EQ(ToQColor(clWindowText), QColor(7, 8, 9));
    EXPECT_EQ(ToQColor(clHighlight), QColor(10, 11, 12));
    EXPECT_EQ(ToQColor(clSystemColor | 99), QColor(Qt::black));
    QGuiApplication::setPalette(saved);
}

namespace {
// Draws the text in black on white into a 48 × 32 image with its baseline at y 24.
QImage Render(const QFont& font, const QString& text) {
    QImage image(48, 32, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(2, 24, text);
    return image;
}

// Counts pixels whose grey value is below 128.
int Ink(const QImage& image) {
    int dark = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) dark += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
    }
    return dark;
}
}  // namespace

// The window font names resolve to the installed faces named here. Point sizes convert to pixels
// as pt × 96 / 72 rounded: 9 gives 12, 8 gives 10.67, rounded to 11, and 10 gives 13.33, rounded
// to 13.
TEST(Fonts, WindowFontNamesResolveToInstalledFaces) {
    EXPECT_EQ(QFontInfo(PixelFont(QStringLiteral("ＭＳ ゴシック"), 12)).family(), QStringLiteral("IPAGothic"));
    EXPECT_EQ(QFontInfo(PixelFont(QStringLiteral("ＭＳゴシック"), 12)).family(), QStringLiteral("IPAGothic"));
    EXPECT_EQ(QFontInfo(PixelFont(QStringLiteral("Tahoma"), 11)).family(), QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(PixelFont(QStringLiteral("Tahoma"), 11).pixelSize(), 11);
    EXPECT_EQ(PointFont(QStringLiteral("ＭＳ ゴシック"), 9).pixelSize(), 12);
    EXPECT_EQ(PointFont(QStringLiteral("ＭＳ ゴシック"), 8).pixelSize(), 11);
    EXPECT_EQ(PointFont(QStringLiteral("ＭＳ ゴシック"), 10).pixelSize(), 13);
}

TEST(Fonts, JapaneseRendersAsGlyphsNotBoxes) {
    // A missing glyph draws the same box (or nothing) for every character; real glyphs have ink and
    // differ from each other and from a character no font has.
    const QString text = QStringLiteral("クインタバード音符拍小節ｷｶｿﾙ▼●");  // all different
    for (const QString& family : {QStringLiteral("ＭＳ ゴシック"), QStringLiteral("ＭＳゴシック"), QStringLiteral("Tahoma")}) {
        const QFont font = PixelFont(family, 12);
        // U+E000 is a private-use character that no font is expected to cover, so its render
        // stands for a missing glyph.
        const QImage missing = Render(font, QString(QChar(0xE000)));
        std::vector<QImage> seen;
        for (QChar c : text) {
            const QImage glyph = Render(font, QString(c));
            // A glyph needs more than four dark pixels, must differ from the missing-glyph render,
            // and must differ from every earlier character in the string.
            EXPECT_GT(Ink(glyph), 4) << family.toStdString() << " " << QString(c).toStdString();
            EXPECT_NE(glyph, missing) << family.toStdString() << " " << QString(c).toStdString();
            for (const QImage& other : seen) EXPECT_NE(glyph, other) << QString(c).toStdString();
            seen.push_back(glyph);
        }
        // The raw-font coverage check applies only to the two Japanese family names; Tahoma is
        // checked by rendering alone.
        if (family != QStringLiteral("Tahoma")) {
            const QRawFont raw = QRawFont::fromFont(font);
            for (QChar c : text) EXPECT_TRUE(raw.supportsCharacter(c)) << QString(c).toStdString();
            EXPECT_TRUE(QFontMetrics(font).inFont(QChar(0x30C6)));  // テ
        }
    }
}
