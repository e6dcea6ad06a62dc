/*
 * Translates Qt key and mouse events into the toolkit's key codes and shift sets. VclKey tries, in
 * order, digits, letters, keypad operators and named keys, and last the native scan code of the
 * digit row. It answers 0 when none of these matches. VclShift gathers the modifier flags and the
 * held buttons into a TShiftState; the mouse overload adds ssDouble on a double click.
 */
#include "ui/common/Tvclkeys.h"

#include <QKeyEvent>
#include <QMouseEvent>

namespace {
// X11 and Wayland key codes of the digit row "1" ... "9", "0"; the toolkit names these keys by
// position, so Shift+1 is still key '1' whatever character the layout gives it.
constexpr quint32 kDigitRowFirst = 10, kDigitRowLast = 19;

TVclKey KeypadKey(int key) {
    switch (key) {
        case Qt::Key_Asterisk: return VK_MULTIPLY;
        case Qt::Key_Plus: return VK_ADD;
        case Qt::Key_Minus: return VK_SUBTRACT;
        case Qt::Key_Period:
        case Qt::Key_Comma: return VK_DECIMAL;
        case Qt::Key_Slash: return VK_DIVIDE;
        default: return 0;
    }
}

TVclKey NamedKey(int key) {
    switch (key) {
        case Qt::Key_Backspace: return VK_BACK;
        case Qt::Key_Tab:
        case Qt::Key_Backtab: return VK_TAB;
        case Qt::Key_Return:
        case Qt::Key_Enter: return VK_RETURN;
        case Qt::Key_Shift: return VK_SHIFT;
        case Qt::Key_Control: return VK_CONTROL;
        case Qt::Key_Alt: return VK_MENU;
        case Qt::Key_Escape: return VK_ESCAPE;
        case Qt::Key_Space: return VK_SPACE;
        case Qt::Key_PageUp: return VK_PRIOR;
        case Qt::Key_PageDown: return VK_NEXT;
        case Qt::Key_End: return VK_END;
        case Qt::Key_Home: return VK_HOME;
        case Qt::Key_Left: return VK_LEFT;
        case Qt::Key_Up: return VK_UP;
        case Qt::Key_Right: return VK_RIGHT;
        case Qt::Key_Down: return VK_DOWN;
        case Qt::Key_Insert: return VK_INSERT;
        case Qt::Key_Delete: return VK_DELETE;
        default: break;
    }
    // Qt's F-key codes run consecutively, so F5 gives VK_F1 + 4 = 116; any key past F24 falls
    // through to 0.
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return static_cast<TVclKey>(VK_F1 + (key - Qt::Key_F1));
    return 0;
}
}  // namespace

TVclKey VclKey(const QKeyEvent& event) {
    const int key = event.key();
    const bool keypad = event.modifiers().testFlag(Qt::KeypadModifier);
    if (key >= Qt::Key_0 && key <= Qt::Key_9) {
        // Qt's digit codes equal ASCII '0'..'9', which are also the toolkit's codes. With the
        // keypad flag, 7 becomes VK_NUMPAD0 + 7 = 103.
        return static_cast<TVclKey>(keypad ? VK_NUMPAD0 + (key - Qt::Key_0) : key);
    }
    // Qt's letter codes are the uppercase ASCII values, the same as the toolkit's, so no table is
    // needed.
    if (key >= Qt::Key_A && key <= Qt::Key_Z) return static_cast<TVclKey>(key);
    // Only the five operators are keypad-specific here; keypad Enter is not among them and still
    // reaches NamedKey as VK_RETURN.
    if (keypad) {
        if (TVclKey k = KeypadKey(key)) return k;
    }
    if (TVclKey k = NamedKey(key)) return k;
    const quint32 scan = event.nativeScanCode();
    // Reached only when Qt gave no digit key, for example when the layout yields other characters
    // on the digit row. Scan 10 gives '1', scan 18 gives '9' and scan 19 gives '0'.
    if (!keypad && scan >= kDigitRowFirst && scan <= kDigitRowLast) {
        return static_cast<TVclKey>(scan == kDigitRowLast ? '0' : '1' + (scan - kDigitRowFirst));
    }
    return 0;
}

TShiftState VclShift(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons) {
    TShiftState s;
    if (modifiers.testFlag(Qt::ShiftModifier)) s << ssShift;
    if (modifiers.testFlag(Qt::AltModifier)) s << ssAlt;
    if (modifiers.testFlag(Qt::ControlModifier)) s << ssCtrl;
    if (buttons.testFlag(Qt::LeftButton)) s << ssLeft;
    if (buttons.testFlag(Qt::RightButton)) s << ssRight;
    if (buttons.testFlag(Qt::MiddleButton)) s << ssMiddle;
    return s;
}

TShiftState VclShift(const QKeyEvent& event) { return VclShift(event.modifiers()); }

TShiftState VclShift(const QMouseEvent& event) {
    TShiftState s = VclShift(event.modifiers(), event.buttons());
    // The double-click flag is added on top of the buttons Qt reports as held during the second
    // press.
    if (event.type() == QEvent::MouseButtonDblClick) s << ssDouble;
    return s;
}
