/*
 * Creates a named QLabel owned by its parent, set to width x 16 or moved into place and sized to
 * its text.
 */
#include "ui/common/Tlabels.h"

#include <QLabel>

QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, int x, int y, int width) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    // A negative width, like 0, sizes the label to its text.
    if (width > 0) {
        label->setGeometry(x, y, width, 16);
    } else {
        label->move(x, y);
        label->adjustSize();
    }
    return label;
}
