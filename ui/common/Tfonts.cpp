/*
 * Registers substitute faces for the font family names the windows use, and builds fonts sized in
 * pixels, converting point sizes at a fixed 96 dots per inch.
 */
#include "ui/common/Tfonts.h"

#include <QStringList>

void InstallFontSubstitutes() {
    const QString gothic = QStringLiteral("IPAGothic");
    QFont::insertSubstitution(QStringLiteral("ＭＳ ゴシック"), gothic);
    QFont::insertSubstitution(QStringLiteral("ＭＳゴシック"), gothic);
    QFont::insertSubstitutions(QStringLiteral("Tahoma"), {QStringLiteral("DejaVu Sans"), gothic});
}

QFont PixelFont(const QString& family, int pixels) {
    QFont font(family);
    font.setPixelSize(pixels);
    return font;
}

QFont PointFont(const QString& family, int points) {
    // points x 96 / 72, rounded half away from zero.
    const int pixels = (points * 96 + (points >= 0 ? 36 : -36)) / 72;
    return PixelFont(family, pixels);
}
