/*
 * Converts between TColor and QColor. Negative values are system colours, looked up in the
 * application's current palette on each call; all other values are unpacked from the 0x00BBGGRR
 * layout.
 */
#include "ui/common/Tcolors.h"

#include <QColor>
#include <QGuiApplication>
#include <QPalette>

namespace {
QColor SystemColor(TColor color) {
    const QPalette palette = QGuiApplication::palette();
    switch (color) {
        case clWindow: return palette.color(QPalette::Base);
        case clWindowText: return palette.color(QPalette::Text);
        case clHighlight: return palette.color(QPalette::Highlight);
        case clHighlightText: return palette.color(QPalette::HighlightedText);
        case clBtnFace: return palette.color(QPalette::Window);
        case clBtnShadow: return palette.color(QPalette::Dark);
        case clGrayText: return palette.color(QPalette::Disabled, QPalette::Text);
        case clBtnText: return palette.color(QPalette::ButtonText);
        case clBtnHighlight: return palette.color(QPalette::Light);
        default: return QColor(Qt::black);
    }
}
}  // namespace

QColor ToQColor(TColor color) {
    // System colours carry 0xFF in the top byte, so as int32 they are negative; clWindow
    // (0xFF000005) gives the palette's Base colour.
    if (color < 0) return SystemColor(color);
    return QColor(GetRValue(color), GetGValue(color), GetBValue(color));
}

TColor ToTColor(const QColor& color) {
    // toRgb turns an HSV or other colour into RGB first; pure red (255, 0, 0) gives 0x0000FF.
    const QColor rgb = color.toRgb();
    return RGBColor(rgb.red(), rgb.green(), rgb.blue());
}
