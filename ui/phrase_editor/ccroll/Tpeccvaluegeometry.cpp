/*
 * Converts control-change values to y pixels of the roll and back, kind by kind, and snaps them to
 * horizontal grid lines. CCValueAxis fills the per-kind constants that ValueToY, YToValue and
 * SnapY read. SnapValue chains all three, so a value moves to the value of its nearest grid line.
 */
#include "ui/phrase_editor/ccroll/Tpeccvaluegeometry.h"

#include <algorithm>

#include "model/Tmidilimits.h"
#include "ui/phrase_editor/roll/Tperolltimeaxis.h"

int TCCValueAxis::ValueToY(int value) const {
    // Negative values also scale by upper/maximum. For panpot, -64 gives -64·63/63 = -64, so y =
    // 63 + 64 + 15 = 142, which is MinY. The long long product cannot overflow for pitch-bend
    // values.
    return zero - RoundDiv(static_cast<long long>(value) * upper, maximum) + kCCRollTopMargin;
}

int TCCValueAxis::YToValue(int y) const {
    const int b = ZeroY();
    // An axis whose middle line is not at zero always uses upper/maximum. On a signed axis, panpot
    // at y = 142 takes the lower branch: (142 - 78)·-64/64 = -64. A zero upper or lower reads as
    // value 0 instead of dividing by zero.
    if (middle != 0 || y <= b) return upper == 0 ? 0 : maximum * (b - y) / upper;
    return lower == 0 ? 0 : (y - b) * minimum / lower;
}

int TCCValueAxis::SnapY(int y) const {
    const int b = ZeroY();
    return b - RoundToMultiple(b - y, grid);
}

int TCCValueAxis::Clamp(int value) const { return std::clamp<int>(value, minimum, maximum); }

// For tempo, 120 maps to y = 127 - 48 + 15 = 94, which is already a grid line, so it reads back as
// 280·48/112 = 120.
int TCCValueAxis::SnapValue(int value) const { return YToValue(SnapY(ValueToY(value))); }

TCCValueAxis CCValueAxis(int kind) {
    TCCValueAxis s;  // expression and modulation
    switch (kind) {
    case CCKindPanpot:
    case CCKindBrightness:
        // Panpot and brightness get one pixel per value, 63 above and 64 below the zero line.
        s.zero = 63, s.upper = 63, s.lower = 64, s.middle = 0, s.grid = 16;
        s.maximum = 63, s.minimum = -64, s.keyStep = 16;
        s.maxLabel = "63", s.middleLabel = "0", s.minLabel = "-64";
        break;
    case CCKindPitchBend:
        s.zero = 63, s.upper = 60, s.lower = 60, s.middle = 0, s.grid = 5;
        s.maximum = 8191, s.minimum = -8192, s.keyStep = 683;
        s.maxLabel = "8191", s.middleLabel = "0", s.minLabel = "-8192";
        break;
    case CCKindTempo:
        // Five tempo units to two pixels over the zero line of expression: the bars read as
        // tempos, and every grid line is a round tempo (20, 40, ... 280).
        s.zero = 127, s.upper = 112, s.lower = 0, s.middle = 48, s.grid = 8;
        s.maximum = kTempoMax, s.minimum = kTempoMin, s.keyStep = 20;
        s.maxLabel = "280", s.middleLabel = "120", s.minLabel = "0";
        break;
    // Expression, modulation and any unknown kind keep the default axis of 0 to 127.
    default:
        break;
    }
    return s;
}

// The arrays are static, so the returned reference stays valid after the call.
const std::array<int16_t, 9>& CCDigitValues(int kind) {
    static constexpr std::array<int16_t, 9> unsignedValues = {0, 16, 32, 48, 64, 80, 96, 112, 127};
    static constexpr std::array<int16_t, 9> signedValues = {-64, -48, -32, -16, 0, 16, 32, 48, 63};
    static constexpr std::array<int16_t, 9> pitchBend = {-2730, -2048, -1365, -682, 0, 682, 1365, 2047, 2730};
    static constexpr std::array<int16_t, 9> tempo = {30, 60, 90, 120, 150, 180, 210, 240, 280};
    switch (kind) {
    case CCKindPanpot:
    case CCKindBrightness: return signedValues;
    case CCKindPitchBend: return pitchBend;
    case CCKindTempo: return tempo;
    default: return unsignedValues;
    }
}

std::string CCKindName(int kind) {
    static const char* const names[] = {"エクスプレッション", "パンポット", "モジュレーション",
                                        "ブライトネス", "ピッチベンド", "テンポ"};
    // A kind outside 0 to CCKindTempo gets an empty name.
    return kind >= 0 && kind <= CCKindTempo ? names[kind] : "";
}
