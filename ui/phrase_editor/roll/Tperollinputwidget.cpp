/*
 * Implements the Qt side that both rolls share: a delete-confirmation question that freezes the
 * keyboard-edit countdown while its modal loop runs, clipboard text helpers, status text, pointer
 * shapes, the m:b:t time text, and the event filter that routes the paint box's and keyboard combo
 * box's events to a roll's TRollInput handlers. TRollEvents installs itself on both widgets when
 * it is built and removes itself when destroyed, so both widgets must still exist when it is
 * destroyed.
 */
#include "ui/phrase_editor/roll/Tperollinputwidget.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QImage>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QWidget>

#include "ui/common/Tdialogs.h"
#include "ui/common/Tformat.h"
#include "ui/phrase_editor/Tpeowner.h"

bool ConfirmLeftRoll(TDialogs& dialogs, TRollKeyEditCountdown& countdown, const std::string& text,
                     const std::string& caption) {
    // The hold resets the countdown's held flag in its destructor, so the flag is restored when
    // the function returns and also if the dialog throws.
    TRollKeyEditCountdown::THold hold(countdown);
    // Only OK answers true; Cancel or any other result counts as a refusal.
    return dialogs.MessageBox(text, caption, TMsgButtons::OkCancel) == TModalResult::Ok;
}

// ---- clipboard ----

std::optional<std::string> RollClipboardText() {
    const QMimeData* data = QApplication::clipboard()->mimeData();
    // A clipboard with no MIME data, or data without text, gives nothing rather than an empty
    // string.
    if (!data || !data->hasText()) return std::nullopt;
    return data->text().toStdString();
}

void SetRollClipboardText(const std::string& text) {
    QApplication::clipboard()->setText(QString::fromStdString(text));
}

bool RollClipboardBeginsWith(const std::string& header) {
    const std::optional<std::string> text = RollClipboardText();
    // A text shorter than the header compares unequal, so it does not match.
    return text && text->compare(0, header.size(), header) == 0;
}

std::vector<std::string> SplitClipLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    // Example: "a\r\nb\n" gives "a" and "b", because the LF after the CR is skipped and the loop
    // stops at the end; "a\n\nb" gives "a", "" and "b"; empty text gives no lines.
    while (start < text.size()) {
        const std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
        // Skipping an LF that follows a CR makes CR LF a single break instead of leaving an empty
        // line between them.
        if (text[end] == '\r' && start < text.size() && text[start] == '\n') ++start;
    }
    return lines;
}

void ShowClipboardReadError(TDialogs& dialogs) {
    dialogs.MessageBox("クリップボード読み取りエラー", "フレーズエディタ");
}

// ---- status panels and pointers ----

void SetRollStatus(TPEOwner& editor, int panel, const std::string& text) {
    editor.SetStatusText(panel, QString::fromStdString(text));
}

void SetRollPointer(QWidget& paintBox, TRollPointer pointer) {
    // Any pointer value the switch does not list falls back to the arrow.
    Qt::CursorShape shape = Qt::ArrowCursor;
    switch (pointer) {
        case TRollPointer::Default: shape = Qt::ArrowCursor; break;
        case TRollPointer::Move: shape = Qt::SizeAllCursor; break;
        case TRollPointer::SizeHorizontal: shape = Qt::SizeHorCursor; break;
        case TRollPointer::SizeVertical: shape = Qt::SizeVerCursor; break;
        case TRollPointer::Cross: shape = Qt::CrossCursor; break;
        case TRollPointer::Hand: shape = Qt::PointingHandCursor; break;
    }
    // The cursor is set only when the shape changes, because this runs on every mouse move.
    if (paintBox.cursor().shape() != shape) paintBox.setCursor(shape);
}

std::string RollTimeText(int measure, int beat, int tick) {
    // Example: measure 0, beat 2, tick 15 gives "1:3:15"; the tick is shown as it is, without
    // adding 1.
    return Sprintf("%hd:%hd:%hd", static_cast<short>(measure + 1), static_cast<short>(beat + 1),
                   static_cast<short>(tick));
}

// ---- event plumbing ----

TRollEvents::TRollEvents(QWidget& paintBox, QWidget& keyControl, TRollInput& input)
    : paintBox_(paintBox), keyControl_(keyControl), input_(input) {
    // Tracking delivers moves with no button held, so the mouse status can update while the
    // pointer simply hovers.
    paintBox_.setMouseTracking(true);
    // Qt does not clear the background before painting; the paint handler draws the roll's bitmap
    // over it.
    paintBox_.setAttribute(Qt::WA_OpaquePaintEvent);
    // With this policy the right button or the menu key sends a ContextMenu event, which is routed
    // to RollContextMenu.
    paintBox_.setContextMenuPolicy(Qt::DefaultContextMenu);
    paintBox_.installEventFilter(this);
    keyControl_.installEventFilter(this);
}

TRollEvents::~TRollEvents() {
    paintBox_.removeEventFilter(this);
    keyControl_.removeEventFilter(this);
}

bool TRollEvents::eventFilter(QObject* watched, QEvent* event) {
    // Events of any other object pass through untouched.
    if (watched == &paintBox_) return PaintBoxEvent(event);
    if (watched == &keyControl_) return KeyControlEvent(event);
    return false;
}

bool TRollEvents::PaintBoxEvent(QEvent* event) {
    switch (event->type()) {
        case QEvent::Paint: {
            // Returning true keeps the widget's own paint handler from running after the bitmap
            // has been drawn.
            QPainter painter(&paintBox_);
            painter.drawImage(0, 0, input_.RollBitmap());
            return true;
        }
        case QEvent::MouseButtonPress: {
            auto* e = static_cast<QMouseEvent*>(event);
            const QPoint p = e->position().toPoint();
            // The button pressed, not every button held, as the toolkit's OnMouseDown gives it.
            input_.RollMouseDown(p.x(), p.y(), VclShift(e->modifiers(), e->button()));
            return true;
        }
        case QEvent::MouseButtonDblClick: {
            auto* e = static_cast<QMouseEvent*>(event);
            const QPoint p = e->position().toPoint();
            input_.RollDblClick(p.x(), p.y());
            // The double click goes to the roll before the marked press, so the ignore-press flag
            // that the double click sets is already in place when the press arrives.
            input_.RollMouseDown(p.x(), p.y(), VclShift(e->modifiers(), e->button()) << ssDouble);
            return true;
        }
        case QEvent::MouseMove: {
            auto* e = static_cast<QMouseEvent*>(event);
            const QPoint p = e->position().toPoint();
            input_.RollMouseMove(p.x(), p.y(), VclShift(*e));
            return true;
        }
        case QEvent::MouseButtonRelease: {
            auto* e = static_cast<QMouseEvent*>(event);
            // On a release, buttons() no longer holds the button just released; only buttons still
            // held reach the roll.
            input_.RollMouseUp(VclShift(e->modifiers(), e->buttons()));
            return true;
        }
        case QEvent::ContextMenu: {
            auto* e = static_cast<QContextMenuEvent*>(event);
            // The event's position is relative to the paint box, the same coordinates the mouse
            // handlers use.
            input_.RollContextMenu(e->pos().x(), e->pos().y());
            return true;
        }
        default:
            return false;
    }
}

bool TRollEvents::KeyControlEvent(QEvent* event) {
    switch (event->type()) {
        case QEvent::KeyPress: {
            auto* e = static_cast<QKeyEvent*>(event);
            // Tab and Backtab are not consumed, so Qt's focus navigation can still leave the roll.
            if (e->key() == Qt::Key_Tab || e->key() == Qt::Key_Backtab) return false;
            // A key VclKey cannot map is swallowed without reaching the roll, and the roll's
            // answer does not change the return value.
            if (const TVclKey key = VclKey(*e)) input_.RollKeyDown(key, VclShift(*e));
            // The combo box only stands for the roll's keyboard: it never opens or changes.
            return true;
        }
        case QEvent::KeyRelease: {
            auto* e = static_cast<QKeyEvent*>(event);
            input_.RollKeyUp(VclKey(*e), VclShift(*e));
            // The release is not consumed, so the combo box also receives it.
            return false;
        }
        case QEvent::FocusIn:
            // Focus changes are forwarded to the roll and still reach the combo box.
            input_.RollEnter();
            return false;
        case QEvent::FocusOut:
            input_.RollExit();
            return false;
        default:
            return false;
    }
}
