// Construction, Open, UpdateView, the layout, closing and the window-level keyboard and mouse.
#include "ui/phrase_editor/Tfrmphraseeditor.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QMenuBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QWheelEvent>
#include <algorithm>
#include <cstdio>

#include "model/Globalvalue.h"
#include "model/Tphrase.h"
#include "model/Tphrasetext.h"
#include "model/Tqverr.h"
#include "song/Tcmdsong.h"
#include "song/Tsong.h"
#include "ui/common/Tdialogs.h"
#include "ui/phrase_editor/ccroll/Tpeccroll.h"
#include "ui/phrase_editor/Tpeeditmenu.h"
#include "ui/common/Tformat.h"
#include "ui/phrase_editor/Tpeowner.h"
#include "ui/phrase_editor/pianoroll/Tpepianoroll.h"
#include "ui/phrase_editor/properties/Tpepropertypane.h"
#include "ui/phrase_editor/roll/Tperoll.h"

namespace {

// The vertical scroll bar starts below the roll's two header strips.
constexpr int kVScrollTop = 36;
// The horizontal scroll bar leaves the roll's row-label column free.
constexpr int kHScrollLeft = 130;

// The keyboard focus of a roll: a list-only combo box that never shows anything, not even its
// (empty) list.
class TRollKeyCombo : public QComboBox {
public:
    using QComboBox::QComboBox;
    // The empty override keeps the list from ever opening, whether by click or by keyboard, so the
    // combo only serves as a focus target for key events.
    void showPopup() override {}
};

// The caption's number: "05" for the phrase library, "R05" for rhythms, "S03" for sequences.
std::string PhraseNumberText(int number) {
    // For example, library number 5 gives "05", and kRhythmBase + 5 gives "R05"; any number that
    // is neither library nor rhythm is treated as a sequence.
    if (TSong::IsLibraryNumber(number)) return Sprintf("%02d", number);
    if (TSong::IsRhythmNumber(number)) return Sprintf("R%02d", number - TSong::kRhythmBase);
    return Sprintf("S%02d", number - TSong::kSequenceBase);
}

}  // namespace

// The working phrase starts as an empty phrase-type phrase tied to the session's song; parts_ is
// given the editor, the owner and the members the editing parts share.
TFrmPhraseEditor::TFrmPhraseEditor(TPhraseEditorOwner& owner, QWidget* parent)
    : QMainWindow(parent),
      owner_(owner),
      phrase_(std::make_unique<TPhrase>(&owner.Session().Song(), TPhrase::TypePhrase)),
      parts_({*this, *this, owner, phrase_, phraseNumber_, history_, pianoRoll_, ccRoll_}) {
    // Every phrase editor is a top-level window with its own task-bar entry.
    setWindowFlag(Qt::Window, true);
    setObjectName("FrmPhraseEditor");
    // If the song has no phrase 0, SongPhrase yields null and the empty phrase stays.
    if (const TPhrase* first = SongPhrase(0)) phrase_->Assign(*first);

    BuildControls();
    BuildMenus();
    BuildPopupMenus();
    // The menu bar's height is added so that the client area itself gets kClientHeight.
    resize(kClientWidth, kClientHeight + MainMenu1->sizeHint().height());
    setMinimumSize(277, 256);
    // The controls are handed to parts_ after BuildControls has created them and before the rolls
    // are built from parts_.
    parts_.SetControls({{PbxPianoRoll, CmbPianoRoll, PomPianoRoll, PomPianoRollItems},
                        {PbxCCRoll, CmbCCRoll, PomCCRoll, PomCCRollItems},
                        ScbPianoRollH,
                        ScbPianoRollV,
                        StbPanels});
    AttachPianoRoll(std::make_unique<TPEPianoRoll>(parts_));
    AttachCCRoll(std::make_unique<TPECCRoll>(parts_));

    AttachToPhrase();
    Song().Attach(this);
    owner_.Session().AddView(*this);
    // The form sees every key, wheel turn and mouse move of its controls before they do.
    qApp->installEventFilter(this);
    // FormCreate runs last, so its UpdateView reaches both rolls, the observers and a filled CC
    // list.
    FormCreate();
}

TFrmPhraseEditor::~TFrmPhraseEditor() {
    // Set first so that UpdateView, FormResize and eventFilter all do nothing while the window is
    // being torn down.
    destroying_ = true;
    owner_.Session().RemoveView(*this);
    // The application-wide filter is removed before members go, so no late event reaches a
    // half-destroyed form.
    qApp->removeEventFilter(this);
    DetachFromPhrase();
    Song().Detach(this);
    // The rolls go before the history and the phrase they point into.
    pianoRoll_.reset();
    ccRoll_.reset();
    history_.Clear();
}

TSong& TFrmPhraseEditor::Song() { return owner_.Session().Song(); }

TDialogs& TFrmPhraseEditor::Dialogs() { return owner_.Dialogs(); }

void TFrmPhraseEditor::RecordCommand(std::unique_ptr<TCommand> command) { parts_.RecordCommand(std::move(command)); }

// Turns the song's TQvErr for an unknown number into null, so callers only test the pointer.
TPhrase* TFrmPhraseEditor::SongPhrase(int number) {
    try {
        return Song().GetPhrase(number);
    } catch (const TQvErr&) {
        return nullptr;  // a number the song does not know holds no phrase
    }
}

void TFrmPhraseEditor::BuildControls() {
    Client = new QWidget(this);
    Client->setObjectName("Client");
    Client->setMouseTracking(true);
    setCentralWidget(Client);

    ScrProperty = new QScrollArea(Client);
    ScrProperty->setObjectName("ScrProperty");
    ScrProperty->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ScrProperty->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    ScrProperty->setFrameShape(QFrame::StyledPanel);
    ScrProperty->viewport()->setMouseTracking(true);
    Pane = new TPEPropertyPane(parts_);
    Pane->setMouseTracking(true);
    ScrProperty->setWidget(Pane);

    PnlPianoRoll = new QWidget(Client);
    PnlPianoRoll->setObjectName("PnlPianoRoll");
    PbxPianoRoll = new QWidget(PnlPianoRoll);
    PbxPianoRoll->setObjectName("PbxPianoRoll");
    QFont rollFont(QStringLiteral("ＭＳ ゴシック"));
    rollFont.setPixelSize(12);
    PbxPianoRoll->setFont(rollFont);

    // Both scroll bars take the style's bar thickness and start with the range 0..0; FormResize
    // gives them their real geometry and range.
    const int barExtent = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    ScbPianoRollV = new QScrollBar(Qt::Vertical, Client);
    ScbPianoRollV->setObjectName("ScbPianoRollV");
    ScbPianoRollV->resize(barExtent, 100);
    ScbPianoRollV->setRange(0, 0);
    ScbPianoRollV->setPageStep(1);
    ScbPianoRollH = new QScrollBar(Qt::Horizontal, Client);
    ScbPianoRollH->setObjectName("ScbPianoRollH");
    ScbPianoRollH->resize(100, barExtent);
    ScbPianoRollH->setRange(0, 0);
    ScbPianoRollH->setPageStep(1);
    connect(ScbPianoRollV, &QScrollBar::valueChanged, this, &TFrmPhraseEditor::ScbPianoRollVChange);
    connect(ScbPianoRollH, &QScrollBar::valueChanged, this, &TFrmPhraseEditor::ScbPianoRollHChange);

    PnlCCRoll = new QWidget(Client);
    PnlCCRoll->setObjectName("PnlCCRoll");
    ShpCCRoll = new QFrame(PnlCCRoll);
    ShpCCRoll->setObjectName("ShpCCRoll");
    ShpCCRoll->setMouseTracking(true);
    static_cast<QFrame*>(ShpCCRoll)->setFrameShape(QFrame::Panel);
    static_cast<QFrame*>(ShpCCRoll)->setFrameShadow(QFrame::Raised);
    LblCCRoll = new QLabel(QStringLiteral("▼コントロールチェンジ"), ShpCCRoll);
    LblCCRoll->setObjectName("LblCCRoll");
    LblCCRoll->setGeometry(8, 7, 130, 16);
    CmbCCSelect = new QComboBox(ShpCCRoll);
    CmbCCSelect->setObjectName("CmbCCSelect");
    CmbCCSelect->setGeometry(140, 4, 140, 21);
    CmbCCSelect->setToolTip(QStringLiteral("編集するコントロールチェンジを選択出来ます"));
    // activated fires only on a user's choice, so the setCurrentIndex calls in FormCreate and
    // UpdateView do not run CmbCCSelectChange.
    connect(CmbCCSelect, &QComboBox::activated, this, &TFrmPhraseEditor::CmbCCSelectChange);
    PbxCCRoll = new QWidget(PnlCCRoll);
    PbxCCRoll->setObjectName("PbxCCRoll");

    // The rolls' keyboard focus: out of sight, never showing anything.
    CmbPianoRoll = new TRollKeyCombo(Client);
    CmbPianoRoll->setObjectName("CmbPianoRoll");
    // Negative coordinates put both combos outside the client area: they can hold focus but are
    // never seen.
    CmbPianoRoll->setGeometry(-200, -100, 60, 20);
    CmbCCRoll = new TRollKeyCombo(Client);
    CmbCCRoll->setObjectName("CmbCCRoll");
    CmbCCRoll->setGeometry(-200, -70, 60, 20);

    StbStatus = new QStatusBar(Client);
    StbStatus->setObjectName("StbStatus");
    StbStatus->setSizeGripEnabled(false);
    // Panel 0 shows the key cursor and panel 1 shows the mouse cursor, as UpdateView fills them.
    for (int i = 0; i < 2; ++i) {
        StbPanels[i] = new QLabel(StbStatus);
        StbPanels[i]->setObjectName(QStringLiteral("StbStatusPanel%1").arg(i));
        StbPanels[i]->setFixedWidth(kStatusPanelWidth);
        StbPanels[i]->setFrameShape(QFrame::Panel);
        StbPanels[i]->setFrameShadow(QFrame::Sunken);
        StbStatus->addWidget(StbPanels[i]);
    }

    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");
    // Every 100 ms both rolls get a TimerStep; the timer starts here and keeps running while the
    // window is hidden.
    Timer1->setInterval(100);
    connect(Timer1, &QTimer::timeout, this, &TFrmPhraseEditor::Timer1Timer);
    Timer1->start();
}

void TFrmPhraseEditor::FormCreate() {
    Pane->FillTimes();
    FillCCSelect();
    CmbCCSelect->setCurrentIndex(0);
    UpdateView();
}

// ---- Open and UpdateView ----

void TFrmPhraseEditor::Open(int phraseNumber) {
    // A stored phrase is copied in; otherwise a new phrase is made whose type and name come from
    // the number's range, e.g. kSequenceBase + 3 becomes a sequence named with 03.
    if (const TPhrase* stored = SongPhrase(phraseNumber)) {
        phrase_->Assign(*stored);
    } else {
        // Numbers that are neither library nor sequence numbers become rhythm phrases.
        int32_t type = TPhrase::TypeRhythm;
        std::string name;
        if (TSong::IsLibraryNumber(phraseNumber)) {
            type = TPhrase::TypePhrase;
            name = Sprintf("フレーズ(%02d)", phraseNumber);
        } else if (TSong::IsSequenceNumber(phraseNumber)) {
            type = TPhrase::TypeSequence;
            name = Sprintf("シーケンス(%02d)", phraseNumber - TSong::kSequenceBase);
        } else {
            name = Sprintf("リズム(%02d)", phraseNumber - TSong::kRhythmBase);
        }
        TPhrase fresh(&Song(), type);
        fresh.SetName(name);
        // Only a new rhythm phrase takes the session's rhythm set's tones.
        if (type == TPhrase::TypeRhythm) fresh.SetRhythmTones(owner_.Session().RhythmSet());
        phrase_->Assign(fresh);
    }
    phraseNumber_ = phraseNumber;
    FillCCSelect();
    if (pianoRoll_) pianoRoll_->Reset();
    if (ccRoll_) ccRoll_->Reset();
    ScbPianoRollH->setValue(0);
    // This is the inverse of ScbPianoRollVChange's top = height − position: with a roll height of
    // 128 and a top note of 100, the value is 28.
    ScbPianoRollV->setValue(phrase_->GetRollHeight() - phrase_->GetEDTopNoteNum());
    // Cleared after the scroll bars move, because the vertical bar's change handler marks sequence
    // phrases modified.
    phrase_->SetModified(false);

    showNormal();
    // AttachToPhrase checks its flag, so opening an editor that is already attached does not
    // attach it twice.
    AttachToPhrase();
    UpdateView();
}

// Only the number changes; the phrase content and the history are kept, and UpdateView refreshes
// the caption.
void TFrmPhraseEditor::Renumber(int phraseNumber) {
    phraseNumber_ = phraseNumber;
    UpdateView();
}

// Drops the edits and the undo history without writing anything back to the song.
void TFrmPhraseEditor::Abandon() {
    DetachFromPhrase();
    history_.Clear();
    phrase_->SetModified(false);
    hide();
}

// If the song no longer holds this number, nothing changes; otherwise the editor is detached while
// the phrase is replaced, the history cleared and the rolls reset, then attached again.
void TFrmPhraseEditor::Reload() {
    const TPhrase* stored = SongPhrase(phraseNumber_);
    if (stored == nullptr) return;
    DetachFromPhrase();
    history_.Clear();
    phrase_->Assign(*stored);
    phrase_->SetModified(false);
    if (pianoRoll_) pianoRoll_->Reset();
    if (ccRoll_) ccRoll_->Reset();
    AttachToPhrase();
    UpdateView();
}

// -1 means the editor is hidden, whatever number it last held.
int TFrmPhraseEditor::ShownPhraseNumber() const { return isVisible() ? phraseNumber_ : -1; }

void TFrmPhraseEditor::PhraseMayHaveChanged() {
    // Only an unmodified sequence is refreshed, so unsaved edits are never overwritten from the
    // song.
    if (!TSong::IsSequenceNumber(phraseNumber_) || phrase_->IsModified()) return;
    const TPhrase* stored = SongPhrase(phraseNumber_);
    // The phrases are compared in text form, and Reload runs only when the texts differ.
    if (stored != nullptr && Phrase2Text(*stored) != Phrase2Text(*phrase_)) Reload();
}

bool TFrmPhraseEditor::SettleBeforeTimeChange() {
    // Returns true without asking when the window is hidden, the phrase is not a sequence, or
    // nothing is modified; returns false when the user cancels.
    if (!isVisible() || !TSong::IsSequenceNumber(phraseNumber_) || !phrase_->IsModified()) return true;
    if (!CloseQuery()) return false;
    Reload();  // what was kept or given up: the song's phrase from now on
    return true;
}

// The number is not used: any phrase leaving ends with the same question and the editor hidden.
bool TFrmPhraseEditor::PhraseLeaving(int number) {
    if (!CloseQuery()) return false;
    hide();
    return true;
}

void TFrmPhraseEditor::FillCCSelect() {
    static const char* const kinds[] = {"エクスプレッション", "パンポット", "モジュレーション",
                                        "ブライトネス", "ピッチベンド", "テンポ"};
    const int type = phrase_->GetType();
    // Rhythms get the first 2 kinds, sequences all 6 and other phrases the first 5; the list is
    // rebuilt only when its size differs, so the current selection otherwise survives.
    const int count = type == TPhrase::TypeRhythm ? 2 : type == TPhrase::TypeSequence ? 6 : 5;
    if (CmbCCSelect->count() == count) return;
    CmbCCSelect->clear();
    for (int i = 0; i < count; ++i) CmbCCSelect->addItem(QString::fromUtf8(kinds[i]));
}

void TFrmPhraseEditor::UpdateView() {
    if (destroying_) return;
    const TPhrase& p = *phrase_;
    setWindowTitle(QString::fromStdString("フレーズエディタ[" + PhraseNumberText(phraseNumber_) + "." + p.GetName() + "]"));
    Pane->ShowPhrase();
    // FormResize runs twice: the first call sets the vertical range that the following setValue is
    // clamped to, and the second decides from the new value whether the bar stays visible.
    FormResize();
    SetStatusText(0, QStringLiteral("ｷｰｶｰｿﾙ/"));
    SetStatusText(1, QStringLiteral("ﾏｳｽｶｰｿﾙ/"));
    UpdateMenuChecks();

    FillCCSelect();  // an import or its undo may have changed the type
    // Index -1 clears the selection when the stored CC id lies beyond the list this phrase type
    // offers.
    CmbCCSelect->setCurrentIndex(p.GetEDCCID() < CmbCCSelect->count() ? p.GetEDCCID() : -1);
    if (ccRoll_) ccRoll_->SetCCKind(p.GetEDCCID());

    ScbPianoRollV->setValue(p.GetRollHeight() - p.GetEDTopNoteNum());
    FormResize();
    if (pianoRoll_) pianoRoll_->Repaint();
    if (ccRoll_) ccRoll_->Repaint();
    Pane->EnableByPhraseNumber(phraseNumber_);
}

// ---- layout ----

void TFrmPhraseEditor::FormResize() {
    // Returns early during teardown and before BuildControls has made the status bar.
    if (destroying_ || !StbStatus) return;
    const TPhrase& p = *phrase_;
    const int clientWidth = Client->width();
    const int clientHeight = Client->height();
    const int H = StbStatus->sizeHint().height();
    const int V = ScbPianoRollV->width();
    const int hBarHeight = ScbPianoRollH->height();
    const bool propertyVisible = p.GetEDPropertyVisible();
    const int ccHeight = p.GetEDCCVisible() ? kCCRollHeight : 0;

    ScrProperty->setGeometry(0, 0, kPropertyWidth, std::max(0, clientHeight - H));
    ScrProperty->setVisible(propertyVisible);
    const int L = propertyVisible ? kPropertyWidth : 0;

    // W is the roll width left of the vertical bar and right of the property pane; P is the height
    // above the horizontal bar and the CC roll.
    const int W = clientWidth - V - L;
    const int P = clientHeight - hBarHeight - ccHeight;
    // With no room left, the piano roll and both bars are hidden, but the CC panel below is still
    // placed, at width max(0, W).
    if (W <= 0 || P <= 0) {
        PnlPianoRoll->hide();
        ScbPianoRollV->hide();
        ScbPianoRollH->hide();
    } else {
        const int panelHeight = std::max(0, P - H);
        PnlPianoRoll->setGeometry(L, 0, W, panelHeight);
        PnlPianoRoll->show();
        // The paint box sits inside a 1-pixel border; the roll's bitmap is never smaller than 1×1.
        PbxPianoRoll->setGeometry(1, 1, std::max(0, W - 2), std::max(0, panelHeight - 2));
        if (pianoRoll_) pianoRoll_->ResizeBitmap(std::max(1, W - 2), std::max(1, panelHeight - 2));

        // A is the vertical bar's length: from below the header strips down to the horizontal bar,
        // the CC roll and the status bar.
        const int A = clientHeight - H - ccHeight - hBarHeight - kVScrollTop;
        if (A > 0) {
            ScbPianoRollV->setGeometry(clientWidth - V, kVScrollTop, V, A);
            // For example, A = 360 with 12-pixel rows shows 30 rows, so a 128-row roll can scroll
            // by M = 98.
            const int rows = A / PianoRollRowHeight(p.GetEDPianoRollVZoom());
            const int M = std::max(0, p.GetRollHeight() - rows);
            // The bar hides only when everything fits and the roll is at its top; a scrolled roll
            // keeps its bar so the user can scroll back.
            if (M == 0 && ScbPianoRollV->value() == 0) {
                ScbPianoRollV->setRange(0, 0);
                ScbPianoRollV->hide();
            } else {
                ScbPianoRollV->setRange(0, M);
                ScbPianoRollV->show();
            }
        } else {
            ScbPianoRollV->hide();
        }

        const int B = clientWidth - L - V - kHScrollLeft;
        if (B > 0) {
            ScbPianoRollH->setGeometry(L + kHScrollLeft, clientHeight - H - hBarHeight, B, hBarHeight);
            int last;
            // A sequence scrolls over the whole song; another phrase scrolls over its own
            // measures, e.g. 4 measures of e eighths give a last position of 4e − 1.
            if (p.GetType() == TPhrase::TypeSequence)
                last = Song().getTotalEighths();
            else
                last = p.GetMeasureCnt() * timesEighths(p.GetNumerator(), p.GetDenominator()) - 1;
            ScbPianoRollH->setRange(0, std::max(0, last));
            ScbPianoRollH->show();
        } else {
            ScbPianoRollH->hide();
        }
    }

    const int ccWidth = std::max(0, W);
    // P − H equals the piano roll panel's height, so the CC panel starts directly beneath it.
    PnlCCRoll->setGeometry(L, P - H, ccWidth, kCCRollHeight);
    PnlCCRoll->setVisible(ccHeight != 0);
    ShpCCRoll->setGeometry(0, 0, ccWidth, kCCHeaderHeight);
    const int ccBoxHeight = kCCRollHeight - kCCHeaderHeight - 2;
    PbxCCRoll->setGeometry(1, kCCHeaderHeight + 1, std::max(0, ccWidth - 2), ccBoxHeight);
    if (ccRoll_) ccRoll_->ResizeBitmap(std::max(1, ccWidth - 2), ccBoxHeight);

    StbStatus->setGeometry(0, clientHeight - H, clientWidth, H);
}

// ---- observers ----

void TFrmPhraseEditor::AttachToPhrase() {
    // The flag keeps the editor from being attached to, or detached from, the phrase twice.
    if (attachedToPhrase_) return;
    phrase_->Attach(this);
    attachedToPhrase_ = true;
}

void TFrmPhraseEditor::DetachFromPhrase() {
    if (!attachedToPhrase_) return;
    phrase_->Detach(this);
    attachedToPhrase_ = false;
}

// ---- rolls ----

void TFrmPhraseEditor::AttachPianoRoll(std::unique_ptr<TPERoll> roll) {
    // A null roll is accepted and leaves that roll absent; a new roll takes the current horizontal
    // scroll before it is laid out and painted.
    pianoRoll_ = std::move(roll);
    if (!pianoRoll_) return;
    pianoRoll_->Reset();
    pianoRoll_->SetScroll(ScbPianoRollH->value());
    FormResize();
    pianoRoll_->Repaint();
}

void TFrmPhraseEditor::AttachCCRoll(std::unique_ptr<TPECCRollBase> roll) {
    ccRoll_ = std::move(roll);
    if (!ccRoll_) return;
    ccRoll_->Reset();
    ccRoll_->SetScroll(ScbPianoRollH->value());
    // The CC roll must know the phrase's selected controller before its first paint.
    ccRoll_->SetCCKind(phrase_->GetEDCCID());
    FormResize();
    ccRoll_->Repaint();
}

// ---- status bar and focus ----

QString TFrmPhraseEditor::StatusText(int panel) const { return StbPanels.at(panel)->text(); }

void TFrmPhraseEditor::SetStatusText(int panel, const QString& text) { parts_.SetStatusText(panel, text); }

void TFrmPhraseEditor::SetHorizontalScroll(int eighths) { parts_.SetHorizontalScroll(eighths); }

QWidget* TFrmPhraseEditor::ActiveControl() const { return parts_.ActiveControl(); }

void TFrmPhraseEditor::SetActiveControl(QWidget* control) { parts_.SetActiveControl(control); }

void TFrmPhraseEditor::SendPhraseTone() { parts_.SendPhraseTone(); }

// ---- Edit menu ----

void TFrmPhraseEditor::MitEditClick() {
    // Brings the Edit items' enabled states up to date from parts_ before the menu shows.
    UpdateEditMenu(parts_, {MitUndo, MitRedo, MitCut, MitCopy, MitPaste, MitSelectAll});
}

void TFrmPhraseEditor::MitUndoClick() { EditUndo(parts_); }

void TFrmPhraseEditor::MitRedoClick() { EditRedo(parts_); }

void TFrmPhraseEditor::MitCutClick() { EditCut(parts_); }

void TFrmPhraseEditor::MitCopyClick() { EditCopy(parts_); }

void TFrmPhraseEditor::MitPasteClick() { EditPaste(parts_); }

void TFrmPhraseEditor::MitSelectAllClick() { EditSelectAll(parts_); }

// ---- write back and closing ----

void TFrmPhraseEditor::ShowSongError(const std::string& message) {
    Dialogs().MessageBox(message, "クインタバード", TMsgButtons::Ok);
}

bool TFrmPhraseEditor::WriteBack() {
    try {
        // The change goes through the session's Record as a command; on a TQvErr the message is
        // shown, the phrase stays modified and false is returned.
        owner_.Session().Record(std::make_unique<TCmdSngCngPhr>(&Song(), phraseNumber_, phrase_.get(), "フレーズの更新"));
    } catch (const TQvErr& error) {
        ShowSongError(error.Message());
        return false;
    }
    phrase_->SetModified(false);
    return true;
}

bool TFrmPhraseEditor::CloseQuery() {
    if (!AskCloseQuestion()) return false;
    ReleasePhrase();
    return true;
}

bool TFrmPhraseEditor::AskCloseQuestion() {
    // Focus moves to the roll's key combo before the modified flag is read, so any field being
    // edited loses focus first.
    SetActiveControl(CmbPianoRoll);
    if (phrase_->IsModified()) {
        const TModalResult answer = Dialogs().MessageBox("フレーズが更新されていますが、ソングに反映しますか？", "終了",
                                                         TMsgButtons::YesNoCancel, TModalResult::Cancel);
        // Cancel, which is also the default, or a closed dialog stops the close; No closes without
        // writing back.
        if (answer != TModalResult::Yes && answer != TModalResult::No) return false;
        if (answer == TModalResult::Yes) {
            // The roll opens scrolled to its top row next time.
            if (phrase_->GetType() != TPhrase::TypeSequence) phrase_->SetEDTopNoteNum(phrase_->GetRollHeight());
            // A failed write back keeps the window open with the edits intact.
            if (!WriteBack()) return false;
        }
    }
    return true;
}

void TFrmPhraseEditor::ReleasePhrase() {
    DetachFromPhrase();
    history_.Clear();
}

void TFrmPhraseEditor::closeEvent(QCloseEvent* event) {
    if (!CloseQuery()) {
        event->ignore();
        return;
    }
    event->accept();
    // Closing this window closes the whole program through the owner.
    owner_.CloseProgram();
}

// ---- window-level keyboard, wheel and mouse ----

bool TFrmPhraseEditor::OwnsWidget(const QObject* object) const {
    // The filter is installed on the whole application, so events for widgets of other windows are
    // passed on untouched.
    return object->isWidgetType() && static_cast<const QWidget*>(object)->window() == this;
}

// Keys, shortcut overrides and wheel turns on this window's widgets can be consumed; mouse moves,
// releases and resizes are only observed and always passed on.
bool TFrmPhraseEditor::eventFilter(QObject* watched, QEvent* event) {
    if (destroying_) return false;
    switch (event->type()) {
    case QEvent::KeyPress:
        if (OwnsWidget(watched)) return FormKeyPress(static_cast<QKeyEvent&>(*event));
        break;
    case QEvent::ShortcutOverride:
        if (OwnsWidget(watched)) return FormShortcutOverride(static_cast<QKeyEvent&>(*event));
        break;
    case QEvent::Wheel:
        if (OwnsWidget(watched)) {
            FormMouseWheel(static_cast<QWheelEvent&>(*event));
            return true;
        }
        break;
    case QEvent::MouseMove:
        if (watched == Client) {
            FormMouseMove(static_cast<QMouseEvent&>(*event));
        } else if (watched == ScrProperty->viewport() || watched == Pane || watched == ShpCCRoll) {
            ShowDefaultMouseStatus();
        }
        break;
    case QEvent::MouseButtonRelease:
        if (watched == Client) FormMouseUp(static_cast<QMouseEvent&>(*event));
        break;
    case QEvent::Resize:
        if (watched == Client) FormResize();
        break;
    default:
        break;
    }
    return false;
}

bool TFrmPhraseEditor::FormKeyPress(QKeyEvent& event) {
    switch (event.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Return or Enter in any of this window's widgets, text fields included, moves focus to
        // the next control instead of reaching the widget.
        focusNextChild();
        return true;
    case Qt::Key_Escape:
        UpdateView();  // gives up typed text that no handler has applied
        return true;
    default:
        return false;
    }
}

bool TFrmPhraseEditor::FormShortcutOverride(QKeyEvent& event) {
    // The menu's shortcuts win over a text field's own (Ctrl+Z is the editor's Undo everywhere),
    // and the Edit menu's enabled states are brought up to date before one of its items fires.
    const QKeySequence pressed(event.keyCombination());
    // Consuming the override keeps a focused text field from taking Ctrl+Z and the other Edit keys
    // for itself.
    for (QAction* item : {MitUndo, MitRedo, MitCut, MitCopy, MitPaste, MitSelectAll}) {
        if (item->shortcut() == pressed) {
            MitEditClick();
            return true;
        }
    }
    // The play shortcuts are also kept from the focused widget, without any menu refresh.
    for (QAction* item : {MitPlayFromStart, MitPlayFromCursor}) {
        if (item->shortcut() == pressed) return true;
    }
    return false;
}

void TFrmPhraseEditor::FormMouseWheel(QWheelEvent& event) {
    const QPoint global = event.globalPosition().toPoint();
    const int delta = event.angleDelta().y();
    // The wheel goes to the roll under the pointer, not to the focused one; outside both rolls it
    // is swallowed.
    if (PnlPianoRoll->isVisible() && PnlPianoRoll->rect().contains(PnlPianoRoll->mapFromGlobal(global))) {
        if (pianoRoll_) pianoRoll_->Wheel(delta);
    } else if (PnlCCRoll->isVisible() && PnlCCRoll->rect().contains(PnlCCRoll->mapFromGlobal(global))) {
        if (ccRoll_) ccRoll_->Wheel(delta);
    }
    event.accept();
}

void TFrmPhraseEditor::ShowDefaultMouseStatus() {
    SetStatusText(1, QStringLiteral("ﾏｳｽｶｰｿﾙ/"));
    Client->setCursor(Qt::ArrowCursor);
}

void TFrmPhraseEditor::FormMouseMove(QMouseEvent& event) {
    SetStatusText(1, QStringLiteral("ﾏｳｽｶｰｿﾙ/"));
    const QPoint at = event.position().toPoint();
    const TShiftState shift = VclShift(event);
    if (pianoRoll_ && pianoRoll_->IsDragging()) {
        // Client coordinates are turned into paint-box coordinates: the panel's offset plus the
        // 1-pixel border, e.g. a panel at x = 200 and a pointer at 250 give 49.
        pianoRoll_->DragMove(at.x() - PnlPianoRoll->x() - 1, at.y() - PnlPianoRoll->y() - 1, shift);
    } else if (ccRoll_ && ccRoll_->IsDragging()) {
        // The CC box lies below the header strip, so its own y inside the panel is subtracted.
        ccRoll_->DragMove(at.x() - PnlCCRoll->x() - 1, at.y() - PnlCCRoll->y() - PbxCCRoll->y(), shift);
    }
}

void TFrmPhraseEditor::FormMouseUp(QMouseEvent& event) {
    const TShiftState shift = VclShift(event);
    // Each roll is checked on its own, so a release ends whichever drag is running.
    if (pianoRoll_ && pianoRoll_->IsDragging()) pianoRoll_->DragRelease(shift);
    if (ccRoll_ && ccRoll_->IsDragging()) ccRoll_->DragRelease(shift);
}

// ---- scroll bars and timer ----

void TFrmPhraseEditor::ScbPianoRollVChange(int position) {
    TPhrase& p = *phrase_;
    // Position 0 shows the roll's highest row at the top; larger positions move the top note down.
    const int top = p.GetRollHeight() - position;
    // An unchanged top returns early, so the setValue calls in UpdateView and Open neither repaint
    // nor mark anything.
    if (top == p.GetEDTopNoteNum()) return;
    p.SetEDTopNoteNum(static_cast<int16_t>(top));
    // Only a sequence counts the scroll position as a change to the phrase.
    if (p.GetType() == TPhrase::TypeSequence) p.SetModified(true);
    if (pianoRoll_) pianoRoll_->Repaint();
}

void TFrmPhraseEditor::ScbPianoRollHChange(int position) {
    // Both rolls share the one horizontal bar, so they always scroll together.
    if (pianoRoll_) {
        pianoRoll_->SetScroll(position);
        pianoRoll_->Repaint();
    }
    if (ccRoll_) {
        ccRoll_->SetScroll(position);
        ccRoll_->Repaint();
    }
}

void TFrmPhraseEditor::Timer1Timer() {
    if (pianoRoll_) pianoRoll_->TimerStep();
    if (ccRoll_) ccRoll_->TimerStep();
}
