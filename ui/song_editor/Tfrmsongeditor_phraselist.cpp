// The song editor's phrase list: the panel with its labels and tabs, drawing the entries, opening
// a phrase, Delete, the Edit menu's cut, copy and paste, and dragging an entry out.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDrag>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <optional>

#include "model/Tphrase.h"
#include "model/Tphrasetext.h"
#include "model/Tqverr.h"
#include "play/Tsynthes.h"
#include "song/Tcmdsong.h"
#include "song/Tsong.h"
#include "ui/common/Tcolors.h"
#include "ui/common/Tvclkeys.h"
#include "ui/song_editor/Tfrmsongeditor.h"
#include "ui/song_editor/Tseworkcmd.h"
#include "ui/song_editor/phrase_list/Tsephraselist.h"

namespace {

// Returns nothing when the clipboard holds no data or no text, so callers can tell that case apart
// from a text being present.
std::optional<QString> ClipboardText() {
    const QMimeData* data = QApplication::clipboard()->mimeData();
    if (!data || !data->hasText()) return std::nullopt;
    return data->text();
}

}  // namespace

// Draws an entry as the list's owner: its background colour and "%02d." with the name.
class TPhraseListDelegate : public QStyledItemDelegate {
public:
    // Parenting the delegate to the list makes Qt delete it with the list. window_ supplies the
    // song, the current tab and the font.
    explicit TPhraseListDelegate(TFrmSongEditor& window) : QStyledItemDelegate(window.LstPhraseList), window_(window) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        // The list number comes from the current tab and the row, so one row shows a different
        // entry on each tab.
        const bool selected = (option.state & QStyle::State_Selected) != 0;
        const TPhraseListEntryLook look =
            PhraseListEntryLook(window_.Session().Song(), ListNumber(window_.currentTab_, index.row()), selected);
        painter->save();
        painter->fillRect(option.rect, ToQColor(look.background));
        // The background comes from the entry's look; the text colour depends only on the
        // selection.
        painter->setPen(ToQColor(selected ? clHighlightText : clWindowText));
        painter->setFont(window_.LstPhraseList->font());
        // The text is drawn on one line, top-aligned, with a 1-pixel left inset.
        painter->drawText(option.rect.adjusted(1, 0, 0, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                          QString::fromStdString(look.text));
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        // Every row is kPhraseListItemHeight high whatever its content, which fits
        // setUniformItemSizes.
        return {option.rect.width(), kPhraseListItemHeight};
    }

private:
    TFrmSongEditor& window_;
};

void TFrmSongEditor::BuildPhraseList() {
    PnlPhrasePallet = new QFrame(Client);
    PnlPhrasePallet->setObjectName(QStringLiteral("PnlPhrasePallet"));
    PnlPhrasePallet->resize(kPhrasePanelWidth, 300);

    LblPhrasePallet = new QLabel(QStringLiteral("▼フレーズパレット"), PnlPhrasePallet);
    LblPhrasePallet->setObjectName(QStringLiteral("LblPhrasePallet"));
    LblPhrasePallet->setGeometry(0, 0, kPhrasePanelWidth, 16);
    // The label paints its background only with autoFillBackground on, and it takes white from its
    // palette's Window colour.
    QPalette white = LblPhrasePallet->palette();
    white.setColor(QPalette::Window, Qt::white);
    LblPhrasePallet->setPalette(white);
    LblPhrasePallet->setAutoFillBackground(true);

    LstPhraseList = new QListWidget(PnlPhrasePallet);
    LstPhraseList->setObjectName(QStringLiteral("LstPhraseList"));
    LstPhraseList->setGeometry(0, 16, kPhrasePanelWidth, 200);
    LstPhraseList->setSelectionMode(QAbstractItemView::SingleSelection);
    LstPhraseList->setUniformItemSizes(true);
    LstPhraseList->setItemDelegate(new TPhraseListDelegate(*this));
    // Tracking on the viewport delivers MouseMove with no button held, so listMouseX_ and
    // listMouseY_ follow the pointer.
    LstPhraseList->setMouseTracking(true);
    LstPhraseList->viewport()->setMouseTracking(true);
    // With no edit triggers, a double-click reaches LstPhraseListDblClick instead of editing a
    // row's text.
    LstPhraseList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // kPhraseListEntries rows, each reused on every tab; the delegate does not read their text.
    for (int i = 0; i < kPhraseListEntries; ++i) LstPhraseList->addItem(QString::asprintf("%02d", i));

    TbsPhraseTab = new QTabBar(PnlPhrasePallet);
    TbsPhraseTab->setObjectName(QStringLiteral("TbsPhraseTab"));
    TbsPhraseTab->setShape(QTabBar::RoundedSouth);
    TbsPhraseTab->setExpanding(false);
    TbsPhraseTab->setUsesScrollButtons(false);
    TbsPhraseTab->setDrawBase(false);
    // Seven tabs side by side in the panel's width.
    TbsPhraseTab->setStyleSheet(QStringLiteral("QTabBar::tab { padding: 1px 4px; min-width: 0px; }"));
    // Seven tabs. The chosen index becomes currentTab_, which ListNumber combines with the row.
    for (const char* caption : {"00", "20", "40", "60", "80", "R00", "R20"})
        TbsPhraseTab->addTab(QString::fromLatin1(caption));
    TbsPhraseTab->setCurrentIndex(0);
    TbsPhraseTab->setGeometry(0, 200, kPhrasePanelWidth, 22);
    connect(TbsPhraseTab, &QTabBar::currentChanged, this, &TFrmSongEditor::TbsPhraseTabChange);

    // Makes one small label on the panel; all four labels start at the same geometry.
    const auto key = [this](const char* name, const char* caption) {
        auto* label = new QLabel(QString::fromUtf8(caption), PnlPhrasePallet);
        label->setObjectName(QString::fromLatin1(name));
        label->setGeometry(4, 0, kPhrasePanelWidth - 8, 12);
        return label;
    };
    LblChordTone = key("LblChordTone", "コードトーン");
    LblScaleTone = key("LblScaleTone", "スケールトーン");
    LblChromaticTone = key("LblChromaticTone", "クロマチックトーン");
    LblRhythmTone = key("LblRhythmTone", "リズム");
}

void TFrmSongEditor::TbsPhraseTabChange(int index) {
    // The rows stay the same, so a repaint is enough for the delegate to draw the new tab's
    // entries. A selected row stays selected and now stands for that row's entry on the new tab.
    currentTab_ = index;
    LstPhraseList->viewport()->update();
}

// True only while the list itself has keyboard focus. The Edit items use this to choose between
// the list and the grid.
bool TFrmSongEditor::PhraseListActive() const { return focusWidget() == LstPhraseList; }

int TFrmSongEditor::SelectedPhraseNumber() const {
    const int row = LstPhraseList->currentRow();
    // A current row can exist without being selected, and then nothing counts as selected. -1
    // covers both that case and having no row.
    if (row < 0 || !LstPhraseList->item(row)->isSelected()) return -1;
    return PhraseNumberOfListNumber(ListNumber(currentTab_, row));
}

int TFrmSongEditor::ClipboardKind() const {
    const std::optional<QString> text = ClipboardText();
    // SongClipKind classifies the text; no text at all gives kSongClipNone.
    if (!text) return kSongClipNone;
    return SongClipKind(text->toStdString());
}

void TFrmSongEditor::CopySelectedEntry() {
    const int n = SelectedPhraseNumber();
    // Nothing is copied without a selection or for 99 and 1039. The text is the same one a drag of
    // the entry carries.
    if (n == -1 || n == 99 || n == 1039) return;
    QApplication::clipboard()->setText(QString::fromStdString(SongClipText(n, PhraseAt(session_.Song(), n))));
}

// ---- mouse and keys ----

bool TFrmSongEditor::PhraseListEvent(QObject* watched, QEvent* event) {
    // The viewport gets the mouse events. Returning false lets the list go on handling them, so a
    // press still selects a row.
    if (watched == LstPhraseList->viewport()) {
        switch (event->type()) {
        case QEvent::MouseMove:
            LstPhraseListMouseMove(static_cast<QMouseEvent&>(*event));
            return false;
        case QEvent::MouseButtonPress:
            LstPhraseListMousePress(static_cast<QMouseEvent&>(*event));
            return false;
        case QEvent::MouseButtonRelease:
            // A release ends any armed drag, so a later move can't start one.
            dragRow_ = -1;
            return false;
        case QEvent::MouseButtonDblClick: {
            const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
            listMouseX_ = at.x();
            listMouseY_ = at.y();
            LstPhraseListDblClick();
            // Returning true keeps the list's own double-click handling from running.
            return true;
        }
        default:
            return false;
        }
    }
    if (watched == LstPhraseList && event->type() == QEvent::KeyPress) {
        auto& key = static_cast<QKeyEvent&>(*event);
        // An Edit menu key whose item is disabled reaches the list: the list's own copy (the
        // entry's caption) must not take its place.
        const QKeySequence pressed(key.keyCombination());
        for (const QAction* item : {MitUndo, MitRedo, MitCut, MitCopy, MitPaste, MitSelectAll})
            if (item->shortcut() == pressed) return true;
        // Other keys go to LstPhraseListKeyDown, and its result decides whether the list sees
        // them.
        return LstPhraseListKeyDown(key);
    }
    return false;
}

void TFrmSongEditor::LstPhraseListMouseMove(QMouseEvent& event) {
    const QPoint at = event.position().toPoint();
    listMouseX_ = at.x();
    listMouseY_ = at.y();
    // A drag starts only from an entry, once the pointer has moved far enough with the button held.
    if (dragRow_ < 0 || !(event.buttons() & Qt::LeftButton)) return;
    // The Manhattan distance from the press point must reach the platform's drag distance. From
    // (10,20) to (13,22) it is 5, so with a distance of 10 no drag starts yet.
    if ((at - QPoint(dragStartX_, dragStartY_)).manhattanLength() < QApplication::startDragDistance()) return;
    const int row = dragRow_;
    // dragRow_ is cleared first, so one press starts at most one drag. exec blocks until the drop,
    // and the QDrag takes over the mime data.
    dragRow_ = -1;
    if (QMimeData* data = EntryDragData(row)) {
        auto* drag = new QDrag(LstPhraseList);
        drag->setMimeData(data);
        drag->exec(Qt::CopyAction);
    }
}

void TFrmSongEditor::LstPhraseListMousePress(QMouseEvent& event) {
    const QPoint at = event.position().toPoint();
    listMouseX_ = at.x();
    listMouseY_ = at.y();
    const QListWidgetItem* item = LstPhraseList->itemAt(at);
    // Only a left press on a row arms a drag; other buttons, or a press on empty space, set -1.
    dragRow_ = event.button() == Qt::LeftButton && item ? LstPhraseList->row(item) : -1;
    dragStartX_ = at.x();
    dragStartY_ = at.y();
}

QMimeData* TFrmSongEditor::EntryDragData(int row) const {
    // Returns a new QMimeData, or null for rows outside the list and for the numbers 99 and 1039.
    if (row < 0 || row >= kPhraseListEntries) return nullptr;
    const int n = PhraseNumberOfListNumber(ListNumber(currentTab_, row));
    if (n == 99 || n == 1039) return nullptr;
    auto* data = new QMimeData;
    data->setText(QString::fromStdString(SongClipText(n, PhraseAt(session_.Song(), n))));
    // Besides the clipboard text, the phrase number is stored as decimal bytes under its own type;
    // 42, for example, becomes "42".
    data->setData(QString::fromLatin1(kSEPhraseNumberMime), QByteArray::number(n));
    return data;
}

void TFrmSongEditor::LstPhraseListDblClick() {
    // Uses the position saved by the event filter, since this handler takes no event.
    const QListWidgetItem* item = LstPhraseList->itemAt(listMouseX_, listMouseY_);
    if (!item) return;
    const int n = PhraseNumberOfListNumber(ListNumber(currentTab_, LstPhraseList->row(item)));
    // Only library and rhythm phrases open; every other number does nothing.
    if (TSong::IsLibraryPhrase(n) || TSong::IsRhythmPhrase(n)) OpenPhraseEditor(n);
}

bool TFrmSongEditor::LstPhraseListKeyDown(QKeyEvent& event) {
    if (VclKey(event) != VK_DELETE) return false;
    const int n = SelectedPhraseNumber();
    // Only library phrases are removed by the key; rhythm entries and empty slots stay as they are.
    if (n >= 0 && n <= 98 && PhraseAt(session_.Song(), n))
        RecordOrShow(std::make_unique<TCmdSngCngPhr>(&session_.Song(), n, nullptr, kDescPhraseDelete));
    // Delete is consumed whether or not anything was removed; other keys return false.
    return true;
}

// ---- cut, copy, paste ----

void TFrmSongEditor::MitCopyClick() {
    // A grid range takes the copy first. The list is used only when it has focus.
    if (RangeCopy()) return;
    if (PhraseListActive()) CopySelectedEntry();
}

void TFrmSongEditor::MitCutClick() {
    if (RangeCut()) return;
    if (!PhraseListActive()) return;
    const int n = SelectedPhraseNumber();
    if (n == -1 || n == 99 || n == 1039) return;
    CopySelectedEntry();
    // The entry goes to the clipboard before the slot is emptied. Passing nullptr records the
    // change as a delete named kDescPhraseDelete.
    RecordOrShow(std::make_unique<TCmdSngCngPhr>(&session_.Song(), n, nullptr, kDescPhraseDelete));
}

void TFrmSongEditor::MitPasteClick() {
    if (RangePaste()) return;
    const int kind = ClipboardKind();
    const int n = SelectedPhraseNumber();
    // Nothing happens without a recognised clipboard kind and a selected entry.
    if (kind == kSongClipNone || n == -1) return;
    // A library phrase goes only into the phrase library, a rhythm only into the rhythm library;
    // the end markers take nothing.
    const bool fits = (kind == kSongClipPhrase && TSong::IsLibraryPhrase(n)) || (kind == kSongClipRhythm && TSong::IsRhythmPhrase(n));
    if (!fits) return;
    const std::string text = ClipboardText().value_or(QString()).toStdString();
    const std::vector<std::string> lines = SplitClipLines(text);
    // A fourth line reading "Null" empties the slot instead of parsing a phrase, and the change is
    // still recorded as a paste.
    if (lines.size() > 3 && lines[3] == "Null") {
        RecordOrShow(std::make_unique<TCmdSngCngPhr>(&session_.Song(), n, nullptr, kDescPhrasePaste));
        return;
    }
    // Otherwise the clip's body is parsed into a fresh phrase with the session's tones, and the
    // slot is set to that phrase.
    TPhrase pasted(&session_.Song(), TPhrase::TypePhrase);
    Text2Phrase(pasted, SongClipBody(text), &session_.Tones());
    RecordOrShow(std::make_unique<TCmdSngCngPhr>(&session_.Song(), n, &pasted, kDescPhrasePaste));
}
