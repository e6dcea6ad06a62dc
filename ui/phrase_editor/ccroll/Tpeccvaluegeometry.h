#pragma once
// The value axis of the control-change roll for each control-change kind: where the zero line
// lies, how far the maximum and the minimum reach from it, the grid step, the axis labels, the
// values' range and the values of the digit keys. Plain numbers, so that the geometry can be
// checked without a window.
#include <array>
#include <cstdint>
#include <string>

#include "model/Tccmoment.h"


// The roll's top margin: the zero line is at y = zero + 15.
inline constexpr int kCCRollTopMargin = 15;

struct TCCValueAxis {
    int zero = 127;   // Z: rows from the top margin to the zero line
    int upper = 127;  // U: pixels from the zero line up to the maximum
    int lower = 0;    // D: pixels from the zero line down to the minimum
    int middle = 64;  // M: pixels from the zero line up to the middle line
    int grid = 16;    // S: pixels between horizontal grid lines
    int16_t maximum = 127;  // the largest value; drawn `upper` pixels above the zero line
    int16_t minimum = 0;    // the smallest value
    int keyStep = 16;       // value step of Shift/Ctrl+Up and Down while snapping to grid lines
    std::string maxLabel = "127", middleLabel = "64", minLabel = "0";

    int ZeroY() const { return zero + kCCRollTopMargin; }
    int MaxY() const { return zero - upper + kCCRollTopMargin; }
    int MinY() const { return zero + lower + kCCRollTopMargin; }

    // y(v) = Z - round(v x U / maximum) + 15, halves away from zero.
    int ValueToY(int value) const;
    // The value at a y, divisions truncating (unclamped: a y beyond the axis gives a value beyond
    // the range).
    int YToValue(int y) const;
    // The nearest horizontal grid line (a multiple of S away from the zero line), halves away
    // from the zero line.
    int SnapY(int y) const;
    int Clamp(int value) const;
    // The value at the grid line nearest to the value's y.
    int SnapValue(int value) const;
};

// The value axis of a kind. The tempo kind (5) gets an axis of its own: 0 to 280 quarter notes per
// minute over 112 pixels above the zero line of expression, grid lines every 20, the middle line
// at 120, values 30..280.
TCCValueAxis CCValueAxis(int kind);

// Values of the digit keys 1 to 9 (index 0 to 8); the value presets of the property dialog too.
const std::array<int16_t, 9>& CCDigitValues(int kind);

// "エクスプレッション" .. "ピッチベンド", "テンポ".
std::string CCKindName(int kind);

// a / b rounded to the nearest integer, halves away from zero (b > 0).
constexpr int RoundDiv(long long a, long long b) {
    return static_cast<int>(a >= 0 ? (2 * a + b) / (2 * b) : -((-2 * a + b) / (2 * b)));
}
