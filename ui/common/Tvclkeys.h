#pragma once
// Key codes and shift states as the toolkit's key handlers see them, made from Qt's events, so that
// a handler reads "if (key == VK_LEFT && shift.Contains(ssCtrl))".
#include <Qt>
#include <cstdint>
#include <initializer_list>

class QKeyEvent;
class QMouseEvent;

using TVclKey = uint16_t;  // 0: no key (a handler that consumes a key sets it to 0)

constexpr TVclKey VK_BACK = 8, VK_TAB = 9, VK_RETURN = 13, VK_SHIFT = 16, VK_CONTROL = 17, VK_MENU = 18,
                  VK_ESCAPE = 27, VK_SPACE = 32, VK_PRIOR = 33, VK_NEXT = 34, VK_END = 35, VK_HOME = 36,
                  VK_LEFT = 37, VK_UP = 38, VK_RIGHT = 39, VK_DOWN = 40, VK_INSERT = 45, VK_DELETE = 46,
                  VK_NUMPAD0 = 96, VK_MULTIPLY = 106, VK_ADD = 107, VK_SUBTRACT = 109, VK_DECIMAL = 110,
                  VK_DIVIDE = 111, VK_F1 = 112;
// Digits are '0' to '9' (48 to 57), letters 'A' to 'Z' (65 to 90), keypad digits VK_NUMPAD0 + d,
// function keys VK_F1 + n - 1.

enum TShiftStateValue : uint8_t { ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble };

// The set of modifier keys and mouse buttons held during an event.
class TShiftState {
public:
    constexpr TShiftState() = default;
    constexpr TShiftState(std::initializer_list<TShiftStateValue> values) {
        for (TShiftStateValue v : values) bits_ |= Bit(v);
    }
    constexpr bool Contains(TShiftStateValue v) const { return (bits_ & Bit(v)) != 0; }
    constexpr bool Empty() const { return bits_ == 0; }
    constexpr TShiftState& operator<<(TShiftStateValue v) { bits_ |= Bit(v); return *this; }
    constexpr TShiftState& operator>>(TShiftStateValue v) { bits_ &= static_cast<uint8_t>(~Bit(v)); return *this; }
    constexpr bool operator==(const TShiftState&) const = default;

private:
    static constexpr uint8_t Bit(TShiftStateValue v) { return static_cast<uint8_t>(1u << v); }
    uint8_t bits_ = 0;
};

// The key code of a key press or release; 0 for a key the toolkit has no code for.
TVclKey VclKey(const QKeyEvent& event);
TShiftState VclShift(const QKeyEvent& event);
// Buttons held during a move, or the button pressed; ssDouble for a double click.
TShiftState VclShift(const QMouseEvent& event);
TShiftState VclShift(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons = Qt::NoButton);
