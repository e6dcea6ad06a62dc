/*
 * Builds the twelve-key window from twelve framed panels, each with a hidden ● label, plus a
 * painted strip of note names. A left click on a panel or on its label reaches eventFilter, which
 * toggles that pitch class in keyMask_. It then repaints this window and the owner's palettes.
 * Repaint colours each panel from the chord and scale in force at the owner's cursor step and
 * shows the label of each held key. The song calls Repaint through UpdateView while the window is
 * attached.
 */
#include "ui/palettes/Tfrm12key.h"

#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <cstring>

#include "model/Globalvalue.h"
#include "song/Tsong.h"
#include "ui/common/Tcolors.h"
#include "ui/common/Tfonts.h"
#include "ui/palettes/Tpalletbase.h"
#include "ui/palettes/Tpalletowner.h"

namespace {
struct TKeyPlace {
    int x, y, width, height;
};
// Index = pitch class. The sharps are narrower and shorter and lie on top.
constexpr TKeyPlace kKeyPlaces[TFrm12Key::kKeys] = {
    {8, 8, 25, 122},   {24, 8, 17, 106},  {32, 8, 32, 122},  {55, 8, 17, 106},
    {63, 8, 25, 122},  {87, 8, 25, 122},  {103, 8, 17, 106}, {111, 8, 33, 122},
    {135, 8, 17, 106}, {143, 8, 33, 122}, {167, 8, 17, 106}, {175, 8, 25, 122}};
// Marks pitch classes 1, 3, 6, 8 and 10, the five short keys; the other seven are wide.
constexpr bool IsSharp(int i) { return i == 1 || i == 3 || i == 6 || i == 8 || i == 10; }
constexpr int kLabelHeight = 16;
constexpr int kLabelBottomGap = 4;

QColor Colour(const TRgb& rgb) { return QColor(rgb.red, rgb.green, rgb.blue); }
}  // namespace

TFrm12Key::TFrm12Key(TPalletOwner& owner, TSong& song, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      owner_(owner),
      song_(song) {
    setObjectName("Frm12Key");
    setWindowTitle(QStringLiteral("１２キーウィンドゥ"));
    setFixedSize(kClientWidth, kClientHeight);
    setFont(PixelFont(QStringLiteral("Tahoma"), 11));
    // The window's background is the window colour (that of edit boxes), not the button face.
    QPalette background = palette();
    background.setColor(QPalette::Window, ToQColor(clWindow));
    setPalette(background);
    setAutoFillBackground(true);

    // The wide keys first, so that the sharps made after them lie on top.
    for (const bool sharps : {false, true}) {
        for (int i = 0; i < kKeys; ++i) {
            // Two passes over the keys: the first makes the seven wide ones, the second the five
            // sharps. Later siblings paint over earlier ones, so each sharp covers the edges of
            // its wide neighbours.
            if (IsSharp(i) != sharps) continue;
            const TKeyPlace& place = kKeyPlaces[i];
            auto* panel = new QFrame(this);
            panel->setObjectName(QString::asprintf("PnlKey%02d", i));
            panel->setGeometry(place.x, place.y, place.width, place.height);
            panel->setFrameShape(QFrame::Box);
            panel->setFrameShadow(QFrame::Plain);
            panel->setLineWidth(1);
            panel->setAutoFillBackground(true);
            // The panel and its label both send their events to this window's filter, so a click
            // on either one toggles the same key.
            panel->installEventFilter(this);
            auto* label = new QLabel(QStringLiteral("●"), panel);
            label->setObjectName(QString::asprintf("LblKey%02d", i));
            label->setFont(PixelFont(QStringLiteral("Tahoma"), 13));
            label->setAlignment(Qt::AlignCenter);
            // The label sits at the bottom of its key; for a wide key of height 122, y = 122 - 16
            // - 4 = 102.
            label->setGeometry(0, place.height - kLabelHeight - kLabelBottomGap, place.width, kLabelHeight);
            label->installEventFilter(this);
            label->setVisible(false);
            // Stored by pitch class, not by creation order, so index i always names key i, even
            // though the sharps were made last.
            PnlKey[static_cast<size_t>(i)] = panel;
            LblKey[static_cast<size_t>(i)] = label;
        }
    }

    PbxNoteName = new TPalletPaintBox(this, "PbxNoteName", 8, 136, 192, 17);
    PbxNoteName->setFont(PixelFont(QStringLiteral("ＭＳゴシック"), 12));
    PbxNoteName->SetOnPaint([this](QPainter& p) { PaintNoteName(p); });

    // Attached only after every panel and label exists, since the song's UpdateView calls Repaint,
    // which reads all of them.
    song_.Attach(this);
    Repaint();
}

// Detaching stops the song from calling UpdateView on a destroyed window.
TFrm12Key::~TFrm12Key() { song_.Detach(this); }

void TFrm12Key::Repaint() {
    const int step = owner_.GetCursorStep();
    const TChordScene& chord = song_.getChordInForce(step);
    const TScaleScene& scale = song_.getScaleInForce(step);
    for (int i = 0; i < kKeys; ++i) {
        // 60 is a multiple of 12, so note 60 + i has pitch class i for the scenes' membership
        // tests.
        const int note = 60 + i;
        // A chord tone wins over a scale tone, and a scale tone over an outside tone. A chord tone
        // that lies outside the scale still shows the chord-tone colour.
        const TRgb& rgb = chord.hasNote(note)   ? kChordToneColour
                          : scale.hasNote(note) ? kScaleToneColour
                                                : kOutsideScaleColour;
        QFrame* panel = PnlKey[static_cast<size_t>(i)];
        // The palette is replaced only when the colour differs, so unchanged keys are not given a
        // new palette on every repaint.
        if (panel->palette().color(QPalette::Window) != Colour(rgb)) {
            QPalette palette = panel->palette();
            palette.setColor(QPalette::Window, Colour(rgb));
            panel->setPalette(palette);
        }
        // kBitTable[i] selects key i's bit in keyMask_; the label shows exactly while that bit is
        // set.
        LblKey[static_cast<size_t>(i)]->setVisible((keyMask_ & kBitTable[static_cast<size_t>(i)]) != 0);
    }
    PbxNoteName->Repaint();
    update();
}

void TFrm12Key::PaintNoteName(QPainter& painter) {
    painter.fillRect(0, 0, PbxNoteName->width(), PbxNoteName->height(), ToQColor(clWindow));
    painter.setPen(Qt::black);
    for (int i = 0; i < kKeys; ++i) {
        const char* name = kNoteNames[static_cast<size_t>(i)];
        // Each name gets a 16-pixel slot. A one-character name is pushed right by 4 and a
        // two-character one by 1: one character at slot 4 starts at x = 68, two at slot 3 at x =
        // 49.
        const int x = 16 * i + (std::strlen(name) == 2 ? 1 : 4);
        painter.drawText(QRect(x, 0, 16, PbxNoteName->height()), Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip,
                         QString::fromLatin1(name));
    }
}

void TFrm12Key::Toggle(int i) {
    if (i < 0 || i >= kKeys) return;
    // XOR flips only key i's bit, so a second press releases a held key.
    keyMask_ = static_cast<uint16_t>(keyMask_ ^ kBitTable[static_cast<size_t>(i)]);
    Repaint();
    // The palettes pass owner().TwelveKeyMask() into their analysis, so they must be repainted
    // once the mask has changed.
    owner_.RepaintPallets();
}

void TFrm12Key::PnlKeyMouseDown(int i) { Toggle(i); }
void TFrm12Key::LblKeyMouseDown(int i) { Toggle(i); }

bool TFrm12Key::eventFilter(QObject* watched, QEvent* event) {
    // Only left presses are taken. Every other event, and presses on widgets that are not keys, go
    // to the default filter.
    if (event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        for (int i = 0; i < kKeys; ++i) {
            if (watched == PnlKey[static_cast<size_t>(i)]) {
                PnlKeyMouseDown(i);
                // Consumed, so the frame or label does nothing further with the press.
                return true;
            }
            if (watched == LblKey[static_cast<size_t>(i)]) {
                LblKeyMouseDown(i);
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}
