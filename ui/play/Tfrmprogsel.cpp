/*
 * Lets the person pick a melody tone of the first synth from a grid of tone names, filled column
 * by column with kRowCount to a column. Each accepted cell is written straight into the caller's
 * name, program and bank references. TToneGrid sends every current-cell change through its own
 * selection model to an OfferCell callback, and the form refuses cells past the last tone. Its key
 * callback lets the form turn Up at a column's top and Down at its bottom into moves to the
 * neighbouring column. The space bar, caught by an event filter on each control, sends a program
 * change and a note-on, which a 100 ms timer releases after two quiet ticks.
 */
#include "ui/play/Tfrmprogsel.h"

#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>

#include "platform/Tmidisink.h"
#include "play/Tmidiout.h"
#include "play/Tsynthes.h"
#include "ui/common/Tdialogs.h"
#include "ui/common/Tlabels.h"

namespace {

// The grid's cells are 24 pixels high and its columns 128 wide, each with a line of 1 pixel.
constexpr int kRowHeight = 24;
// Each header section is the cell size plus this line; for example, a row takes 24 + 1 = 25
// pixels.
constexpr int kGridLineWidth = 1;
// Columns visible to the left of a preselected tone once the grid has scrolled to it.
constexpr int kColumnsLeftOfSelection = 5;
// Milliseconds between timer ticks; the ticks count a sounding audition down.
constexpr int kTimerInterval = 100;
constexpr uint8_t kAuditionVelocity = 100;
// Timer ticks an audition note lasts after the last space press, which is between 100 and 200 ms
// depending on the timer's phase.
constexpr int kAuditionCountdown = 2;

// The labels' "%hd".
QString HdText(int value) { return QString::number(static_cast<short>(value)); }

}  // namespace

// ---- TToneGrid ----

// Every current-cell change passes here; a refused cell leaves the current cell and the
// selection as they were. Cells without a tone are never selected.
class TToneGrid::TSelection : public QItemSelectionModel {
public:
    // Parented to the grid, so the grid owns it once it is set.
    TSelection(QAbstractItemModel* model, TToneGrid& grid) : QItemSelectionModel(model, &grid), grid_(grid) {}

    using QItemSelectionModel::select;

    void setCurrentIndex(const QModelIndex& index, QItemSelectionModel::SelectionFlags command) override {
        // An invalid index, which clears the current cell, is passed on without asking the grid.
        if (index.isValid() && !grid_.OfferCell(index)) return;
        QItemSelectionModel::setCurrentIndex(index, command);
    }

    // The base select overloads are brought back above by the using line, so only this overload is
    // overridden.
    void select(const QItemSelection& selection, QItemSelectionModel::SelectionFlags command) override {
        // Selecting only cells without a tone (indexes() leaves those out) changes nothing, where
        // the view would clear the selection.
        if (command.testFlag(QItemSelectionModel::Select) && selection.indexes().isEmpty()) return;
        QItemSelectionModel::select(selection, command);
    }

private:
    TToneGrid& grid_;
};

TToneGrid::TToneGrid(QWidget* parent) : QTableWidget(parent) {
    horizontalHeader()->hide();
    verticalHeader()->hide();
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setMinimumSectionSize(1);
    // The sections include the grid line, so each cell keeps the full column width and row height
    // for its content.
    horizontalHeader()->setDefaultSectionSize(TFrmProgSel::kColumnWidth + kGridLineWidth);
    verticalHeader()->setDefaultSectionSize(kRowHeight + kGridLineWidth);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The grid scrolls by whole columns, as a string grid does.
    setHorizontalScrollMode(QAbstractItemView::ScrollPerItem);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setTabKeyNavigation(false);
    setWordWrap(false);
    setCornerButtonEnabled(false);

    // The view's own selection model is replaced, and the old one is deleted here because
    // setSelectionModel does not delete it.
    QItemSelectionModel* previous = selectionModel();
    setSelectionModel(new TSelection(model(), *this));
    delete previous;
}

bool TToneGrid::OfferCell(const QModelIndex& index) {
    // Without a callback every cell is accepted. The form installs its callback only after the
    // first MoveTo, so the move to (0, 0) is never refused.
    return !onSelectCell_ || onSelectCell_(index.column(), index.row());
}

// Takes the column first, unlike setCurrentCell. The move passes through the selection model, so
// OfferCell is asked.
void TToneGrid::MoveTo(int column, int row) { setCurrentCell(row, column); }

void TToneGrid::SetLeftColumn(int column) {
    // The column is kept until updateGeometries, now or on a later layout pass, can scroll that
    // far; -1 means nothing is pending.
    pendingLeftColumn_ = column;
    updateGeometries();
}

// With per-item scrolling the scroll value counts columns, so it is the leftmost visible column.
int TToneGrid::LeftColumn() const { return horizontalScrollBar()->value(); }

void TToneGrid::updateGeometries() {
    QTableWidget::updateGeometries();
    // Until the grid has its size the scroll range may not reach the column yet.
    if (pendingLeftColumn_ >= 0 && horizontalScrollBar()->maximum() >= pendingLeftColumn_) {
        horizontalScrollBar()->setValue(pendingLeftColumn_);
        pendingLeftColumn_ = -1;
    }
}

void TToneGrid::keyPressEvent(QKeyEvent* event) {
    if (onKeyDown_) {
        // The callback may zero the key to claim it. A claimed key skips the table's own arrow
        // handling, so the table does not move a second time.
        TVclKey key = VclKey(*event);
        onKeyDown_(key, VclShift(*event));
        if (key == 0) {
            event->accept();
            return;
        }
    }
    QTableWidget::keyPressEvent(event);
}

// ---- TFrmProgSel ----

TFrmProgSel::TFrmProgSel(const TSynthes& synthes, TMidiOut& midiOut, TDialogs& dialogs, std::string& toneName,
                         int8_t& programNumber, uint8_t& bankLSB, uint8_t& bankMSB, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      synthes_(synthes),
      midiOut_(midiOut),
      dialogs_(dialogs),
      toneName_(toneName),
      programNumber_(programNumber),
      bankLSB_(bankLSB),
      bankMSB_(bankMSB) {
    setObjectName("FrmProgSel");
    setWindowTitle(QStringLiteral("音色選択"));
    BuildControls();
    FormCreate();
}

// A countdown above zero means an audition note is still sounding. It is released so that it does
// not keep sounding on the port after the window has gone.
TFrmProgSel::~TFrmProgSel() {
    // FormDestroy
    if (countdown_ > 0) ReleaseAudition();
}

void TFrmProgSel::BuildControls() {
    setFixedSize(kClientWidth, kClientHeight);

    SgrTones = new TToneGrid(this);
    SgrTones->setObjectName("SgrTones");
    SgrTones->setGeometry(4, 4, 781, 481);
    SgrTones->setRowCount(kRowCount);

    Label12 = MakeLabel(this, "Label12", QStringLiteral("音色"), 8, 492, 90);
    LblToneName = MakeLabel(this, "LblToneName", {}, 104, 492, 156);
    Label2 = MakeLabel(this, "Label2", QStringLiteral("BMSB"), 264, 492, 44);
    LblBMSB = MakeLabel(this, "LblBMSB", {}, 312, 492, 48);
    Label4 = MakeLabel(this, "Label4", QStringLiteral("BLSB"), 364, 492, 44);
    LblBLSB = MakeLabel(this, "LblBLSB", {}, 412, 492, 48);
    Label1 = MakeLabel(this, "Label1", QStringLiteral("PNUM"), 464, 492, 44);
    LblPNum = MakeLabel(this, "LblPNum", {}, 512, 492, 70);
    Label6 = MakeLabel(this, "Label6", QStringLiteral("試聴オクターブ"), 8, 519, 90);

    CmbOctave = new QComboBox(this);
    CmbOctave->setObjectName("CmbOctave");
    CmbOctave->setGeometry(100, 516, 145, 22);
    // Octaves 0 to 7; the list index picks the audition note in FormKeyDown.
    for (int octave = 0; octave <= 7; ++octave) CmbOctave->addItem(QString::number(octave));

    Label3 = MakeLabel(this, "Label3", QStringLiteral("スペースキーで音色を試聴出来ます"), 264, 520, 300);

    BtnOK = new QPushButton(QStringLiteral("決定"), this);
    BtnOK->setObjectName("BtnOK");
    BtnOK->setGeometry(588, 512, 75, 25);
    BtnOK->setAutoDefault(false);
    BtnCancel = new QPushButton(QStringLiteral("キャンセル"), this);
    BtnCancel->setObjectName("BtnCancel");
    BtnCancel->setGeometry(688, 512, 75, 25);
    BtnCancel->setAutoDefault(false);

    setTabOrder(SgrTones, CmbOctave);
    setTabOrder(CmbOctave, BtnOK);
    setTabOrder(BtnOK, BtnCancel);
    for (QWidget* control : {static_cast<QWidget*>(SgrTones), static_cast<QWidget*>(CmbOctave),
                             static_cast<QWidget*>(BtnOK), static_cast<QWidget*>(BtnCancel)}) {
        // Each focusable control passes its key presses to eventFilter, so the space bar auditions
        // whichever control has focus.
        control->installEventFilter(this);
    }

    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");
    Timer1->setInterval(kTimerInterval);

    connect(BtnOK, &QPushButton::clicked, this, [this] { CloseModal(*this, TModalResult::Ok); });
    connect(BtnCancel, &QPushButton::clicked, this, [this] { CloseModal(*this, TModalResult::Cancel); });
    connect(Timer1, &QTimer::timeout, this, &TFrmProgSel::Timer1Timer);
}

void TFrmProgSel::FormCreate() {
    ShowValues(bankMSB_, bankLSB_, programNumber_, toneName_);

    const TSynth* synth = synthes_.getSynth(0);
    // Without a synth the grid has no tones and refuses every cell.
    toneCount_ = synth ? synth->MelodyTones.getToneCount() : 0;
    // A string grid has at least one column, even without tones.
    const int columns = std::max(1, (toneCount_ + kRowCount - 1) / kRowCount);
    SgrTones->setColumnCount(columns);
    // Tone i goes to row i % kRowCount of column i / kRowCount. Cells past the last tone are
    // enabled but not selectable.
    for (int i = 0; i < columns * kRowCount; ++i) {
        auto* cell = new QTableWidgetItem;
        if (i < toneCount_) {
            cell->setText(QString::fromStdString(synth->MelodyTones.getTone(i)->Name));
            cell->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        } else {
            cell->setFlags(Qt::ItemIsEnabled);
        }
        SgrTones->setItem(i % kRowCount, i / kRowCount, cell);
    }
    // The grid starts on its first cell, as a string grid does, before any selection is offered.
    SgrTones->MoveTo(0, 0);
    // The callbacks are set only after the first move, so that move neither asks the form nor
    // changes the caller's tone.
    SgrTones->SetOnSelectCell([this](int column, int row) { return SgrTonesSelectCell(column, row); });
    SgrTones->SetOnKeyDown([this](TVclKey& key, TShiftState shift) { SgrTonesKeyDown(key, shift); });

    // The grid index of the tone already chosen, or -1 when there is no synth or no such tone.
    const int index = synth ? synth->MelodyTones.findTone(bankMSB_, bankLSB_, static_cast<uint8_t>(programNumber_)) : -1;
    if (index >= 0) {
        const int column = index / kRowCount;
        // This move asks SgrTonesSelectCell, which shows and stores the found tone, so the name
        // becomes the synth's name for that tone.
        SgrTones->MoveTo(column, index % kRowCount);
        // Scrolls so that kColumnsLeftOfSelection columns show left of the chosen one; for
        // example, with 5 such columns, column 8 puts column 3 at the left. Columns up to 5 need
        // no scroll.
        if (column > kColumnsLeftOfSelection) SgrTones->SetLeftColumn(column - kColumnsLeftOfSelection);
    } else {
        dialogs_.MessageBox("存在しない音色が選択されています。音色を選択しなおして下さい。", "要注意");
    }

    CmbOctave->setCurrentIndex(kDefaultOctave);
    Timer1->start();
}

void TFrmProgSel::ShowValues(int bankMSB, int bankLSB, int programNumber, const std::string& name) {
    LblBMSB->setText(HdText(bankMSB));
    LblBLSB->setText(HdText(bankLSB));
    LblPNum->setText(HdText(programNumber));
    LblToneName->setText(QString::fromStdString(name));
}

bool TFrmProgSel::SgrTonesSelectCell(int column, int row) {
    // The index runs down each column, so row r of column c is tone r + c * kRowCount.
    const int index = row + kRowCount * column;
    const TSynth* synth = synthes_.getSynth(0);
    // A refusal keeps the current cell, so cells past the last tone never become current.
    if (synth == nullptr || index >= toneCount_) return false;
    const TMelodyTone* tone = synth->MelodyTones.getTone(index);
    ShowValues(tone->BankMSB, tone->BankLSB, tone->ProgramNumber, tone->Name);
    bankMSB_ = tone->BankMSB;
    bankLSB_ = tone->BankLSB;
    programNumber_ = static_cast<int8_t>(tone->ProgramNumber);
    toneName_ = tone->Name;
    return true;
}

void TFrmProgSel::SgrTonesKeyDown(TVclKey& key, TShiftState) {
    const int column = SgrTones->currentColumn();
    const int row = SgrTones->currentRow();
    // Up from a column's top wraps to the bottom of the column before it, and Down from its bottom
    // wraps to the top of the next. Zeroing the key tells the grid the key is handled.
    if (key == VK_UP && row == 0 && column > 0) {
        SgrTones->MoveTo(column - 1, kRowCount - 1);
        key = 0;
    } else if (key == VK_DOWN && row == kRowCount - 1 && column < SgrTones->columnCount() - 1) {
        SgrTones->MoveTo(column + 1, 0);
        key = 0;
    }
}

void TFrmProgSel::FormKeyDown(TVclKey& key, TShiftState) {
    // Only the space bar auditions; other keys pass on unchanged.
    if (key != VK_SPACE) return;
    QWidget* active = focusWidget();
    // On a button the space bar presses the button instead, and with a closed port nothing is
    // sent.
    if (active == BtnOK || active == BtnCancel || !midiOut_.IsOpen()) return;
    // A note already sounding is not restarted; pressing space again only lengthens it.
    if (countdown_ == 0) {
        // A phrase without a program (-1) keeps whatever the port plays, as its set-up block does.
        if (programNumber_ >= 0) midiOut_.ShortMsg(PackShortMsg(0xC0, static_cast<uint8_t>(programNumber_)));
        // Octave index n gives note 12n + 12; for example, index 4 gives note 60.
        auditionNote_ = static_cast<uint8_t>(12 * CmbOctave->currentIndex() + 12);
        midiOut_.ShortMsg(PackShortMsg(0x90, auditionNote_, kAuditionVelocity));
    }
    // Reset on every press, so the note lasts until two timer ticks pass without a space.
    countdown_ = kAuditionCountdown;
}

void TFrmProgSel::Timer1Timer() {
    if (countdown_ <= 0) return;
    // Counts down only while a note sounds, and releases it on reaching zero.
    if (--countdown_ == 0) ReleaseAudition();
}

// A note-on with velocity 0 ends the note, as MIDI treats it as a note-off.
void TFrmProgSel::ReleaseAudition() { midiOut_.ShortMsg(PackShortMsg(0x90, auditionNote_, 0)); }

bool TFrmProgSel::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* keyEvent = static_cast<QKeyEvent*>(event);
        TVclKey key = VclKey(*keyEvent);
        FormKeyDown(key, VclShift(*keyEvent));
        if (key == 0) return true;
        // The space bar auditions; it does not open the octave list as well.
        if (watched == CmbOctave && key == VK_SPACE) return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TFrmProgSel::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Focus starts on the grid, so the arrows and the space bar act there at once.
    SgrTones->setFocus(Qt::OtherFocusReason);
}

bool RunProgSel(QWidget* parent, const TSynthes& synthes, TMidiOut& midiOut, TDialogs& dialogs, TToneChoice& tone) {
    TFrmProgSel form(synthes, midiOut, dialogs, tone.toneName, tone.programNumber, tone.bankLSB, tone.bankMSB, parent);
    // Only 決定 answers true. Either way, the caller's fields hold the last cell the grid accepted.
    return dialogs.ShowModal(form) == TModalResult::Ok;
}
