/*
 * Implements the helpers shared by the property dialogs. Leaving an edit box is caught by an event
 * filter parented to that box, so the filter is deleted along with the box. The note-length
 * presets become labelled list items and can be looked up by tick count. Enter walks the focus
 * chain to the next control that can take Tab focus.
 */
#include "ui/phrase_editor/properties/Tpepropertyfieldwidget.h"

#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QWidget>

#include "model/Globalvalue.h"

namespace {

class TLeaveFilter : public QObject {
public:
    TLeaveFilter(QLineEdit* edit, std::function<void()> handler) : QObject(edit), handler_(std::move(handler)) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        // Returns false in every case, so the edit box still gets its own focus-out handling after
        // the handler has run.
        if (event->type() != QEvent::FocusOut || busy_) return false;
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        // Window deactivation and popups are not leaving, because the focus comes back to the box
        // afterwards.
        if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason) return false;
        busy_ = true;
        handler_();
        busy_ = false;
        return false;
    }

private:
    std::function<void()> handler_;
    bool busy_ = false;  // the handler's own message box and refocusing do not leave again
};

// A candidate must belong to the same top-level window, be shown and enabled, and accept Tab
// focus, so labels and hidden controls are passed over.
bool TakesTabFocus(const QWidget* w, const QWidget& window) {
    return w->window() == &window && w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus);
}

}  // namespace

std::optional<int> IntegerOf(const QString& text) {
    bool ok = false;
    // Base 10 after trimming: " 12 " gives 12, while "0x10" or "1.5" give no value.
    const int value = text.trimmed().toInt(&ok, 10);
    if (!ok) return std::nullopt;
    return value;
}

const QStringList& NoteLengthItems() {
    static const QStringList items = [] {
        static const char* const names[] = {"全音符",         "２分音符",       "４分音符",       "８分音符",
                                            "１６分音符",     "３２分音符",     "６４分音符",     "付点２分音符",
                                            "付点４分音符",   "付点８分音符",   "付点１６分音符", "付点３２分音符",
                                            "三連８分音符",   "三連１６分音符", "三連３２分音符"};
        QStringList list;
        // names must have at least as many entries as kNoteLengthPresets; each item ends with its
        // tick count in brackets.
        for (size_t i = 0; i < kNoteLengthPresets.size(); ++i)
            list << QString::fromUtf8(names[i]) + QStringLiteral(" [%1]").arg(kNoteLengthPresets[i]);
        return list;
    }();
    return items;
}

// Linear search, where the first equal preset wins.
int NoteLengthIndex(int ticks) {
    for (size_t i = 0; i < kNoteLengthPresets.size(); ++i)
        if (kNoteLengthPresets[i] == ticks) return static_cast<int>(i);
    return -1;
}

void OnLeave(QLineEdit* edit, std::function<void()> handler) {
    // Installing twice on one box adds a second filter, and both handlers then run.
    edit->installEventFilter(new TLeaveFilter(edit, std::move(handler)));
}

bool HandlePropertyDialogKey(QWidget& dialog, const QKeyEvent& event, const std::function<void()>& redisplay) {
    switch (event.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        QWidget* current = dialog.focusWidget() ? dialog.focusWidget() : &dialog;
        // The walk stops on coming round to its start, so with no other Tab control the focus
        // stays put; Enter is still consumed.
        for (QWidget* w = current->nextInFocusChain(); w && w != current; w = w->nextInFocusChain()) {
            if (TakesTabFocus(w, dialog)) {
                w->setFocus(Qt::TabFocusReason);
                break;
            }
        }
        return true;
    }
    case Qt::Key_Escape:
        redisplay();
        return true;
    default:
        return false;
    }
}
