#pragma once
// Colours as the toolkit writes them: a TColor is 0x00BBGGRR (16755370 is red 170, green 170,
// blue 255), or a system colour (0xFF0000nn) that follows the desktop's palette.
#include <cstdint>

class QColor;

using TColor = int32_t;

// The Win32 RGB macro: a (red, green, blue) triple as a TColor.
constexpr TColor RGBColor(int red, int green, int blue) {
    return static_cast<TColor>((static_cast<uint32_t>(blue & 0xFF) << 16) |
                               (static_cast<uint32_t>(green & 0xFF) << 8) | static_cast<uint32_t>(red & 0xFF));
}
constexpr int GetRValue(TColor c) { return static_cast<int>(static_cast<uint32_t>(c) & 0xFF); }
constexpr int GetGValue(TColor c) { return static_cast<int>((static_cast<uint32_t>(c) >> 8) & 0xFF); }
constexpr int GetBValue(TColor c) { return static_cast<int>((static_cast<uint32_t>(c) >> 16) & 0xFF); }

constexpr TColor clBlack = 0x000000, clMaroon = 0x000080, clGreen = 0x008000, clOlive = 0x008080,
                 clNavy = 0x800000, clPurple = 0x800080, clTeal = 0x808000, clGray = 0x808080,
                 clSilver = 0xC0C0C0, clRed = 0x0000FF, clLime = 0x00FF00, clYellow = 0x00FFFF,
                 clBlue = 0xFF0000, clFuchsia = 0xFF00FF, clAqua = 0xFFFF00, clWhite = 0xFFFFFF;

// System colours: clSystemColor | the colour's index.
constexpr TColor clSystemColor = static_cast<TColor>(0xFF000000u);
constexpr TColor clWindow = clSystemColor | 5, clWindowText = clSystemColor | 8, clHighlight = clSystemColor | 13,
                 clHighlightText = clSystemColor | 14, clBtnFace = clSystemColor | 15,
                 clBtnShadow = clSystemColor | 16, clGrayText = clSystemColor | 17, clBtnText = clSystemColor | 18,
                 clBtnHighlight = clSystemColor | 20;

// An RGB TColor as it is; a system colour from the application's palette (clBtnFace is the
// window background, clWindow the background of edit boxes and lists). Unknown system colours
// and other negative values give black.
QColor ToQColor(TColor color);
// The TColor of an opaque QColor (alpha is dropped).
TColor ToTColor(const QColor& color);
