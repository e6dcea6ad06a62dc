/*
 * Implements the palette windows' shared body: a grid of columns × rows cells, a shift column,
 * root names, a location panel and two analysis lists. TPalletPaintBox paints each part into an
 * off-screen image. Each Repaint builds a TPalletPicture from the song at the owner's cursor step
 * through the subclass hooks; every box then redraws its image from that picture. Keys reach the
 * palette through a hidden combo box's filter and go to the owner, while a timer plays the
 * selected scene's tones one per tick. Open must run from the subclass constructor, because it
 * calls the overridden HasTable and NewScene.
 */
#include "ui/palettes/Tpalletbase.h"

#include <QComboBox>
#include <QEvent>
#include <QFontMetrics>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <algorithm>

#include "model/Globalvalue.h"
#include "model/Ttonebits.h"
#include "play/Tmidiout.h"
#include "song/Tsong.h"
#include "ui/common/Tcolors.h"
#include "ui/common/Tfonts.h"
#include "ui/common/Tlabels.h"
#include "ui/common/Tscenetext.h"
#include "ui/palettes/Tpalletowner.h"
#include "ui/palettes/Tpalletpaint.h"

namespace {

constexpr int kLocationWidth = 82;
constexpr int kLocationHeight = 78;
// Channel number 0 is used for every audition note on and off.
constexpr uint8_t kAuditionChannel = 0;

// Every list is 21 pixels high; only its position and width vary.
QComboBox* MakeList(QWidget* parent, const char* name, int x, int y, int width) {
    auto* list = new QComboBox(parent);
    list->setObjectName(name);
    list->setGeometry(x, y, width, 21);
    return list;
}

}  // namespace

// ---- TPalletPaintBox ----

TPalletPaintBox::TPalletPaintBox(QWidget* parent, const char* name, int x, int y, int width, int height)
    : QWidget(parent), image_(width, height, QImage::Format_RGB32) {
    setObjectName(name);
    setGeometry(x, y, width, height);
    // Starts white, so a box with no paint handler shows white.
    image_.fill(Qt::white);
}

// Draws into the stored image with the box's font and a black pen, then schedules an update.
// paintEvent only copies the image, so what the handler drew stays visible until the next Repaint.
void TPalletPaintBox::Repaint() {
    if (onPaint_) {
        QPainter painter(&image_);
        painter.setFont(font());
        painter.setPen(Qt::black);
        onPaint_(painter);
    }
    update();
}

void TPalletPaintBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawImage(0, 0, image_);
}

void TPalletPaintBox::mousePressEvent(QMouseEvent* event) {
    // The handler receives box-local positions truncated to whole pixels.
    if (event->button() == Qt::LeftButton && onMouseDown_) {
        const QPoint p = event->position().toPoint();
        onMouseDown_(p.x(), p.y());
    }
}

// The second press of a double click is a mouse down too, then the double click.
void TPalletPaintBox::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    mousePressEvent(event);
    // The press handler runs first, so the double click acts on the cell it has just selected.
    if (onDblClick_) onDblClick_();
}

// ---- TFrmPalletBase ----

TFrmPalletBase::TFrmPalletBase(TPalletOwner& owner, const TLayout& layout, int columns, int lineMode,
                               const QString& caption, const char* objectName, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::MSWindowsFixedSizeDialogHint),
      owner_(owner),
      columns_(std::clamp(columns, 1, TPalletFit::kMaxColumns)),
      lineMode_(lineMode) {
    setObjectName(objectName);
    // Closing only hides the window, and it stays alive for the owner to show it again.
    setAttribute(Qt::WA_DeleteOnClose, false);
    BuildControls(layout, caption);
}

TFrmPalletBase::~TFrmPalletBase() {
    // FormDestroy. The controls go after this body: nothing may call back into the form then.
    Timer1->stop();
    CmbKeyIn->removeEventFilter(this);
    // Sends the note off for a note still sounding.
    StopAudition();
    // song_ is set only when Open attached, so a palette that closed itself detaches nothing.
    if (song_ != nullptr) song_->Detach(this);
}

void TFrmPalletBase::BuildControls(const TLayout& layout, const QString& caption) {
    setWindowTitle(caption);
    setFont(PixelFont(QStringLiteral("Tahoma"), 11));
    // The height is 317 for both palettes; the layout varies only the width.
    setFixedSize(layout.clientWidth, 317);

    PbxName = new TPalletPaintBox(this, "PbxName", 32, 32, layout.gridWidth, kPalletNameHeight);
    PbxNote = new TPalletPaintBox(this, "PbxNote", 8, 116, kPalletNoteWidth, kPalletGridHeight);
    PbxPallet = new TPalletPaintBox(this, "PbxPallet", 32, 116, layout.gridWidth, kPalletGridHeight);
    PbxShift = new TPalletPaintBox(this, "PbxShift", layout.shiftX, layout.shiftY, kPalletShiftWidth, kPalletShiftHeight);
    PbxShift->setFont(PixelFont(QStringLiteral("ＭＳゴシック"), 12));

    Label2 = MakeLabel(this, "Label2", QStringLiteral("Anlz Track"), 8, 8);
    Label3 = MakeLabel(this, "Label3", QStringLiteral("Anlz Width"), 200, 8);
    CmbAnaTrk = MakeList(this, "CmbAnaTrk", 62, 5, 129);
    CmbAnaLen = MakeList(this, "CmbAnaLen", 257, 5, 48);
    // Items 0..3 map to analysisWidth_ 0, 1 and 3 in CmbAnaLenChange; the last item falls back to
    // 0.
    CmbAnaLen->addItems({QStringLiteral("8分"), QStringLiteral("4分"), QStringLiteral("2分"), QStringLiteral("小節")});
    CmbAnaLen->setCurrentIndex(0);
    // The palette keys' focus target lies under the location panel: it takes keys, it shows nothing.
    CmbKeyIn = MakeList(this, "CmbKeyIn", layout.keyInX, layout.keyInY, 58);
    CmbKeyIn->installEventFilter(this);
    // The palette keys have the focus whenever the window becomes active.
    CmbKeyIn->setFocus(Qt::OtherFocusReason);

    PnlLocation = new QFrame(this);
    PnlLocation->setObjectName("PnlLocation");
    PnlLocation->setGeometry(layout.locationX, layout.locationY, kLocationWidth, kLocationHeight);
    PnlLocation->setFrameShape(QFrame::Panel);
    PnlLocation->setFrameShadow(QFrame::Raised);
    PnlLocation->setAutoFillBackground(true);
    // Raised above the list made before it, so the list stays covered.
    PnlLocation->raise();
    Label1 = MakeLabel(PnlLocation, "Label1", QStringLiteral("▼Location"), 4, 3);
    MemTim8Loc = new QLineEdit(PnlLocation);
    MemTim8Loc->setObjectName("MemTim8Loc");
    MemTim8Loc->setGeometry(4, 20, 74, 21);
    // For display only: the text is written by ShowLocation.
    MemTim8Loc->setEnabled(false);
    BtnLeft = new QPushButton(QStringLiteral("←"), PnlLocation);
    BtnLeft->setObjectName("BtnLeft");
    BtnLeft->setGeometry(4, 46, 36, 26);
    BtnRight = new QPushButton(QStringLiteral("→"), PnlLocation);
    BtnRight->setObjectName("BtnRight");
    BtnRight->setGeometry(42, 46, 36, 26);
    // The chord palette's shift column begins 6 pixels above the panel's bottom edge: its caption
    // stays readable on top.
    PbxShift->raise();

    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");
    // The audition advances one tone per tick of this interval.
    Timer1->setInterval(kTimerInterval);

    // Every paint handler reads picture_, the snapshot Picture builds, so the boxes must repaint
    // only after picture_ is set.
    PbxName->SetOnPaint([this](QPainter& p) { PaintPalletNames(p, PbxName->width(), picture_); });
    PbxNote->SetOnPaint([this](QPainter& p) { PaintPalletNotes(p, picture_); });
    PbxPallet->SetOnPaint([this](QPainter& p) {
        PaintPalletGrid(p, PbxPallet->width(), picture_,
                        [this](QPainter& cells) { PaintCells(cells, *song_, owner_.GetCursorStep(), picture_.cursorShown); });
    });
    PbxShift->SetOnPaint([this](QPainter& p) { PaintPalletShift(p, picture_); });
    PbxPallet->SetOnMouseDown([this](int x, int y) { PbxPalletMouseDown(x, y); });
    PbxShift->SetOnMouseDown([this](int x, int y) { PbxShiftMouseDown(x, y); });
    PbxPallet->SetOnDblClick([this] { PbxPalletDblClick(); });
    PbxShift->SetOnDblClick([this] { PbxShiftDblClick(); });
    connect(BtnLeft, &QPushButton::clicked, this, [this] { BtnLeftClick(); });
    connect(BtnRight, &QPushButton::clicked, this, [this] { BtnRightClick(); });
    // activated is emitted only on a user choice, not on setCurrentIndex, so RefillAnalysisLists
    // does not loop back into Repaint.
    connect(CmbAnaTrk, &QComboBox::activated, this, [this] { CmbAnaTrkChange(); });
    connect(CmbAnaLen, &QComboBox::activated, this, [this] { CmbAnaLenChange(); });
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
}

void TFrmPalletBase::Open() {
    TSong* song = owner_.PalletSong();
    // Without a song or a table the window closes and song_ stays null. Every handler checks
    // song_, so the window then stays inert.
    if (song == nullptr || !HasTable(*song)) {
        close();
        return;
    }
    song_ = song;
    song_->Attach(this);
    // One scene is reused for every audition.
    auditionScene_ = NewScene(*song_);
    // The timer runs for as long as the palette is open; Timer1Timer returns at once when no
    // audition is pending.
    Timer1->start();
}

// ---- the owner's operations ----

void TFrmPalletBase::moveCursorColumn(int delta) {
    // Wraps both ways: from column 0, -1 gives columns_ - 1, which is 25 on the chord palette.
    cursorColumn_ = static_cast<int16_t>(((cursorColumn_ + delta) % columns_ + columns_) % columns_);
}

void TFrmPalletBase::moveCursorRow(int delta) {
    // Rows wrap the same way: from row 0, -1 gives kRows - 1.
    cursorRow_ = static_cast<int16_t>(((cursorRow_ + delta) % kRows + kRows) % kRows);
}

void TFrmPalletBase::stepShift(int delta) {
    // The shift does not wrap; it stops at kMinShift and kMaxShift.
    cursorShift_ = static_cast<int16_t>(std::clamp(cursorShift_ + delta, kMinShift, kMaxShift));
}

void TFrmPalletBase::ApplySelection(TToneBitsScene& scene) const {
    scene.setID(static_cast<uint8_t>(cursorColumn_));
    scene.setRootID(RootOfRow(cursorRow_));
    scene.setShift(cursorShift_);
}

// Ignored while an audition is running. The total is tones + 2: with 3 tones the total is 5. Ticks
// 1 to 4 sound degrees 0, 1, 2 and 3, each released on the next tick, and tick 5 only releases.
void TFrmPalletBase::startAudition() {
    if (song_ == nullptr || auditionRemaining_ != 0) return;
    ApplySelection(*auditionScene_);
    auditionTotal_ = static_cast<int16_t>(auditionScene_->countTones() + 2);
    auditionRemaining_ = auditionTotal_;
}

int TFrmPalletBase::AuditionNote(int degree) const { return auditionScene_->getNoteNumber(degree, kAuditionOctave); }

void TFrmPalletBase::Timer1Timer() {
    if (auditionRemaining_ == 0) return;
    TMidiOut& midi = owner_.MidiOut();
    if (auditionRemaining_ != auditionTotal_) {
        // The degree sounding now is total - remaining - 1, computed before the count drops.
        const int note = AuditionNote(auditionTotal_ - auditionRemaining_ - 1);
        if (note >= 0) midi.NoteOff(static_cast<uint8_t>(note), kAuditionChannel);
    }
    --auditionRemaining_;
    // The negative-note checks skip degrees with no playable note, but the timing stays the same.
    if (auditionRemaining_ != 0) {
        const int note = AuditionNote(auditionTotal_ - auditionRemaining_ - 1);
        if (note >= 0) midi.NoteOn(static_cast<uint8_t>(note), kAuditionChannel);
    }
}

void TFrmPalletBase::StopAudition() {
    // At remaining == total nothing has started yet, so only a later state has a note to release.
    if (auditionRemaining_ != 0 && auditionRemaining_ != auditionTotal_) {
        const int note = AuditionNote(auditionTotal_ - auditionRemaining_ - 1);
        if (note >= 0) owner_.MidiOut().NoteOff(static_cast<uint8_t>(note), kAuditionChannel);
    }
    auditionRemaining_ = 0;
    auditionTotal_ = 0;
}

void TFrmPalletBase::syncToLocation() {
    if (song_ == nullptr) return;
    const TToneBitsScene& scene = SceneInForce(*song_, owner_.GetCursorStep());
    // An id beyond the palette's columns is clamped to the last column.
    cursorColumn_ = static_cast<int16_t>(std::clamp<int>(scene.getID(), 0, columns_ - 1));
    cursorRow_ = static_cast<int16_t>(RowOfRoot(scene.getRootID()));
    cursorShift_ = scene.getShift();
    // Takes the focus so that the cursor is shown, since Picture shows the cursor only while the
    // list has focus.
    CmbKeyIn->setFocus(Qt::OtherFocusReason);
    Repaint();
}

// Answers false for keys left to the owner. Ctrl+Left/Right move the column, Ctrl+Up/Down the row,
// and Ctrl+Shift+Up/Down the shift; Ctrl+Shift+Left/Right are not taken. Enter, Space and Delete
// are taken whatever modifiers are held.
bool TFrmPalletBase::OwnerKeyDown(TVclKey key, TShiftState shift) {
    if (song_ == nullptr) return false;
    const bool ctrl = shift.Contains(ssCtrl);
    const bool withShift = shift.Contains(ssShift);
    switch (key) {
        case VK_RETURN: OwnerSet(); break;
        case VK_SPACE: startAudition(); break;
        case VK_DELETE: OwnerRemove(); break;
        case VK_LEFT:
        case VK_RIGHT:
            if (!ctrl || withShift) return false;
            moveCursorColumn(key == VK_LEFT ? -1 : 1);
            break;
        case VK_UP:
        case VK_DOWN:
            if (!ctrl) return false;
            if (withShift) {
                stepShift(key == VK_UP ? 1 : -1);
            } else {
                moveCursorRow(key == VK_UP ? -1 : 1);
            }
            break;
        default: return false;
    }
    // Every handled key repaints, Enter and Delete included, after the owner's change.
    Repaint();
    return true;
}

// ---- painting ----

bool TFrmPalletBase::KeyInFocused() const { return CmbKeyIn->hasFocus(); }

void TFrmPalletBase::Repaint() {
    if (song_ == nullptr) return;
    // picture_ must be rebuilt before the boxes paint from it.
    picture_ = Picture();
    PbxName->Repaint();
    PbxNote->Repaint();
    PbxPallet->Repaint();
    PbxShift->Repaint();
    ShowLocation();
    RefillAnalysisLists();
}

TPalletPicture TFrmPalletBase::Picture() {
    const int step = owner_.GetCursorStep();
    const TToneBitsScene& inForce = SceneInForce(*song_, step);
    const TToneBitsScene* stored = SceneAt(*song_, step);
    countsShown_ = CountsShownFor(*song_);
    const std::unique_ptr<TToneBitsScene> candidate = NewScene(*song_);

    TPalletPicture picture;
    // With counts off, CountFit gets an empty mask in place of the analysis mask.
    picture.fit = CountFit(*candidate, columns_, countsShown_ ? AnalysisMask(*song_, step) : 0, inForce);
    picture.columns = columns_;
    for (int c = 0; c < columns_; ++c) picture.names.push_back(EntryName(*song_, c));
    // The cursor shows only while the hidden list has focus, so a palette without focus hides its
    // cursor.
    picture.cursorShown = KeyInFocused();
    picture.framesCursor = FramesCursorOverCounts();
    picture.cursorColumn = cursorColumn_;
    picture.cursorRow = cursorRow_;
    picture.cursorShift = cursorShift_;
    picture.inForceColumn = inForce.getID();
    picture.inForceRow = RowOfRoot(inForce.getRootID());
    picture.inForceShift = inForce.getShift();
    picture.stored = stored != nullptr;
    if (stored) picture.storedFill = StoredFill(*song_, step, inForce);
    const TScaleScene& key = song_->getScaleInForce(step);
    // Root names for each row follow the owner's spell-in-key setting and the scale in force at
    // the step.
    for (int r = 0; r < kRows; ++r) picture.rootNames[static_cast<size_t>(r)] = RootText(RootOfRow(r), key, owner_.SpellInKey());
    picture.suggested = SuggestedCells(step);
    return picture;
}

void TFrmPalletBase::ShowLocation() {
    // The cursor step times kTicksPerStep gives the song tick. Measure and beat are shown counted
    // from 1, the tick from 0.
    const TTimePos pos = song_->songTickToTimePos(owner_.GetCursorStep() * kTicksPerStep);
    MemTim8Loc->setText(QStringLiteral("(%1:%2:%3)")
                            .arg(static_cast<int>(pos.measure) + 1)
                            .arg(static_cast<short>(pos.beat + 1))
                            .arg(static_cast<short>(pos.tick)));
}

void TFrmPalletBase::RefillAnalysisLists() {
    const int tracks = song_->getSequencerTrackCount();
    // Filled again only when a track's name or the number of tracks changed: every repaint passes
    // here, and a song may have thousands of tracks.
    std::vector<std::string> names(static_cast<size_t>(tracks));
    for (int i = 0; i < tracks; ++i) names[static_cast<size_t>(i)] = song_->getSequencerTrack(i)->GetName();
    // The count test also catches a list not yet filled: a song with no tracks still needs its
    // first item.
    if (names != analysisTrackNames_ || CmbAnaTrk->count() != tracks + 1) {
        CmbAnaTrk->clear();
        CmbAnaTrk->addItem(QStringLiteral("１２キーウィンドゥ"));
        for (int i = 1; i <= tracks; ++i) {
            CmbAnaTrk->addItem(QString::asprintf("Seq%.2d:", i) + QString::fromStdString(names[static_cast<size_t>(i - 1)]));
        }
        analysisTrackNames_ = std::move(names);
    }
    // A track past the end, after tracks were removed, falls back to the twelve-key window.
    if (analysisTrack_ > tracks) analysisTrack_ = 0;
    CmbAnaTrk->setCurrentIndex(analysisTrack_);

    int index = 0;
    // analysisWidth_ holds only 0, 1 or 3, shown as items 0, 1 and 2. Any other value is reset to
    // 0 and shows item 0.
    switch (analysisWidth_) {
        case 0: index = 0; break;
        case 1: index = 1; break;
        case 3: index = 2; break;
        default: analysisWidth_ = 0; break;
    }
    CmbAnaLen->setCurrentIndex(index);
}

// ---- handlers ----

void TFrmPalletBase::FormActivate() {
    if (song_ == nullptr) return;
    // Activating a palette points the owner's cursor row at this palette's line before repainting.
    owner_.SetCursorRow(lineMode_);
    Repaint();
}

void TFrmPalletBase::PbxPalletMouseDown(int x, int y) {
    CmbKeyIn->setFocus(Qt::MouseFocusReason);
    // Pixel to cell is x / kCellSize, clamped so that a click on the grid's outer edge stays in
    // range.
    cursorColumn_ = static_cast<int16_t>(std::clamp(x / kCellSize, 0, columns_ - 1));
    cursorRow_ = static_cast<int16_t>(std::clamp(y / kCellSize, 0, kRows - 1));
    Repaint();
}

void TFrmPalletBase::PbxShiftMouseDown(int x, int y) {
    CmbKeyIn->setFocus(Qt::MouseFocusReason);
    // The top cell of the shift column is shift +5, and each cell below is one less: the second
    // cell gives 4. The result is then clamped to kMinShift..kMaxShift.
    cursorShift_ = static_cast<int16_t>(std::clamp(5 - y / kCellSize, kMinShift, kMaxShift));
    Repaint();
}

void TFrmPalletBase::PbxPalletDblClick() {
    // The preceding mouse down has already moved the cursor to the clicked cell.
    if (song_ != nullptr) OwnerSet();
}

void TFrmPalletBase::PbxShiftDblClick() {
    if (song_ != nullptr) OwnerSet();
}

void TFrmPalletBase::CmbKeyInKeyDown(TVclKey& key, TShiftState shift) {
    if (song_ == nullptr) return;
    // The window repaints after every key, whether the owner handled it or not.
    owner_.PalletKeyDown(key, shift);
    Repaint();
}

// Focus in and out repaint, because the cursor's visibility follows KeyInFocused.
void TFrmPalletBase::CmbKeyInEnter() { Repaint(); }
void TFrmPalletBase::CmbKeyInExit() { Repaint(); }

void TFrmPalletBase::BtnLeftClick() {
    if (song_ == nullptr) return;
    // The owner moves its cursor and repaints. The focus returns to the list so that keys go on
    // reaching the palette.
    owner_.CursorLeftFromPalette();
    owner_.RepaintOwner();
    CmbKeyIn->setFocus(Qt::OtherFocusReason);
}

void TFrmPalletBase::BtnRightClick() {
    if (song_ == nullptr) return;
    owner_.CursorRightFromPalette();
    owner_.RepaintOwner();
    CmbKeyIn->setFocus(Qt::OtherFocusReason);
}

void TFrmPalletBase::CmbAnaTrkChange() {
    // currentIndex is -1 for an empty list; max keeps the track at 0 in that case.
    analysisTrack_ = static_cast<int16_t>(std::max(0, CmbAnaTrk->currentIndex()));
    Repaint();
    CmbKeyIn->setFocus(Qt::OtherFocusReason);
}

void TFrmPalletBase::CmbAnaLenChange() {
    switch (CmbAnaLen->currentIndex()) {
        case 1: analysisWidth_ = 1; break;
        case 2: analysisWidth_ = 3; break;
        case 3:
            // A measure's width is not offered: the list goes back to an eighth.
            CmbAnaLen->setCurrentIndex(0);
            analysisWidth_ = 0;
            break;
        default: analysisWidth_ = 0; break;
    }
    Repaint();
    CmbKeyIn->setFocus(Qt::OtherFocusReason);
}

bool TFrmPalletBase::event(QEvent* event) {
    switch (event->type()) {
        // Each activation syncs the owner's cursor row and repaints.
        case QEvent::WindowActivate: FormActivate(); break;
        // A closed window falls silent; the audition of a hidden palette (keys of the song
        // editor) goes on.
        case QEvent::Close: StopAudition(); break;
        default: break;
    }
    return QWidget::event(event);
}

bool TFrmPalletBase::eventFilter(QObject* watched, QEvent* event) {
    if (watched == CmbKeyIn) {
        switch (event->type()) {
            case QEvent::KeyPress: {
                auto* keyEvent = static_cast<QKeyEvent*>(event);
                // Tab still moves the focus between the controls.
                if (keyEvent->key() == Qt::Key_Tab || keyEvent->key() == Qt::Key_Backtab) break;
                // Keys the toolkit has no code for arrive as 0 and are still consumed.
                TVclKey key = VclKey(*keyEvent);
                CmbKeyInKeyDown(key, VclShift(*keyEvent));
                // The list holds no items: every other key is the palette's.
                return true;
            }
            // Focus changes repaint so that the cursor appears or disappears.
            case QEvent::FocusIn: CmbKeyInEnter(); break;
            case QEvent::FocusOut: CmbKeyInExit(); break;
            default: break;
        }
    }
    return QWidget::eventFilter(watched, event);
}
