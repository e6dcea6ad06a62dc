// State, the editor's operations, painting, the timer and the status panels of the
// control-change roll.
#include "ui/phrase_editor/ccroll/Tpeccroll.h"

#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <QWidget>
#include <algorithm>

#include "model/Tphrase.h"
#include "song/Tcmdphrase.h"
#include "ui/common/Tdialogs.h"
#include "ui/phrase_editor/ccroll/Tpeccrollpaint.h"
#include "ui/common/Tformat.h"
#include "ui/phrase_editor/Tpeowner.h"

namespace {

const std::string kCCsLeftText = "コントロールチェンジロールの外にはみ出したコントロールチェンジは削除されますが、よろしいですか？";
const std::string kCCsLeftCaption = "はみ出したコントロールチェンジがあります";

}  // namespace

TPECCRoll::TPECCRoll(TPEOwner& editor)
    : TRollCommon(editor, editor.CCRollControls(), "CCRoll"), axis_(CCValueAxis(0)) {
    connect(editor.CCRollControls().popup, &QMenu::aboutToShow, this, &TPECCRoll::PopupOpening);
    const auto& items = popupItems_;
    connect(items[0], &QAction::triggered, this, &TPECCRoll::CCProperties);
    connect(items[1], &QAction::triggered, this, &TPECCRoll::PlayFromCursor);
    // A lambda is needed because a pointer to DeleteSelected cannot supply its default
    // description.
    connect(items[5], &QAction::triggered, this, [this] { DeleteSelected(); });
    connect(items[6], &QAction::triggered, this, &TPECCRoll::NewCCAtMouse);
    // Reset sets the drag, key edit, cursor and scroll to their starting state before the roll is
    // first used.
    Reset();
}

TPECCRoll::~TPECCRoll() = default;

TCCTrack& TPECCRoll::Track() { return editor_.Phrase().GetCCTrack(kind_); }

TCCRollView TPECCRoll::View() const {
    TCCRollView view;
    view.axis = axis_;
    // The zoom is never below 1, even when the phrase holds 0 or less.
    view.hzoom = std::max<int>(1, editor_.Phrase().GetEDPianoRollHZoom());
    view.scroll = scroll_;
    return view;
}

TCCEditRules TPECCRoll::Rules() {
    const TPhrase& p = Phrase();
    TCCEditRules rules;
    rules.fitVL = p.GetEDCCRollFitVL();
    rules.fitHL = p.GetEDCCRollFitHL();
    rules.vlineInterval = std::max<int>(1, p.GetEDVLineInterval());
    rules.endTick = EndTick();
    return rules;
}

// 24 ticks per eighth: a phrase of 16 eighths ends at tick 384.
int TPECCRoll::EndTick() { return 24 * Phrase().GetTotalEighths(); }

// The roll has the keyboard only while its hidden combo box is the window's focus widget.
bool TPECCRoll::HasKeyboard() const { return editor_.ActiveControl() == &keyControl_; }

// Kind and axis are kept; everything of a drag or keyboard edit is dropped without recording.
void TPECCRoll::Reset() {
    drag_ = TCCDrag();
    dragResult_ = TCCDragResult();
    mouseX_ = mouseY_ = 0;
    cursorTick_ = 0;
    blink_.Show();
    cursorEnabled_ = true;
    lastDigit_ = kNoDigit;
    keyEdit_ = TCCKeyEdit();
    countdown_.Clear();
    scroll_ = 0;
    ignorePress_.Clear();
}

void TPECCRoll::SetCCKind(int kind) {
    // Kinds outside 0 to CCKindCount-1 are ignored and leave the shown kind as it was.
    if (kind < 0 || kind >= TPhrase::CCKindCount) return;
    // Committing after the change would record work_ under the new kind.
    if (kind != kind_ && countdown_.Pending()) CommitKeyEdit();  // the edit belongs to the kind shown
    kind_ = kind;
    axis_ = CCValueAxis(kind);
}

void TPECCRoll::SetCursorTick(int tick) {
    cursorTick_ = tick;
    // Show makes the cursor visible at once, restarting the blink at its new place.
    blink_.Show();
}

// ---- painting ----

const TCCTrack& TPECCRoll::ShownTrack() { return drag_.mode != 0 || countdown_.Pending() ? work_ : Track(); }

void TPECCRoll::Repaint() { Paint(ShownTrack()); }

void TPECCRoll::Paint(const TCCTrack& track) {
    TCCRollScene scene;
    scene.track = &track;
    scene.keyEditPending = countdown_.Pending();
    // The selection band is drawn only while dragging from an empty place, from the press x to the
    // mouse x.
    scene.band = drag_.mode == CCPartEmpty;
    scene.bandX0 = drag_.originX;
    scene.bandX1 = drag_.mouseX;
    // The cursor is drawn only while it is enabled, the blink is in its visible phase and the roll
    // has the keyboard.
    scene.cursorShown = cursorEnabled_ && blink_.Visible() && HasKeyboard();
    scene.cursorTick = cursorTick_;
    PaintCCRoll(bitmap_, Phrase(), View(), scene);
    paintBox_.update();
}

// ---- timer ----

void TPECCRoll::TimerStep() {
    // During a drag the timer scrolls instead of blinking; a blink repaints only when Step answers
    // true.
    if (drag_.mode != 0) {
        AutoScroll();
    } else if (cursorEnabled_ && blink_.Step(true)) {
        Paint(ShownTrack());
    }
    // The countdown is stepped on every tick, dragging or not; when it runs out, the pending
    // keyboard edit is recorded.
    if (countdown_.Step()) CommitKeyEdit();
}

// ---- status panels ----

std::string TPECCRoll::TimeText(int tick) {
    const TTimePos pos = Phrase().phraseTickToTimePos(tick);
    return RollTimeText(pos.measure, pos.beat, pos.tick);
}

void TPECCRoll::ShowKeyCursor() {
    // A pending keyboard edit is described from work_, so the panel shows the value being typed.
    const TCCTrack& track = countdown_.Pending() ? work_ : Track();
    const int index = CCIndexAtTick(track, cursorTick_);
    std::string text = "ｷｰｶｰｿﾙ/";
    // A negative index means no control change at the cursor: only the cursor's time is shown.
    if (index < 0) {
        text += "ＣＣロール：時間(" + TimeText(cursorTick_) + ")";
    } else {
        const TCCMoment& m = track[static_cast<size_t>(index)];
        if (m.IsContinuous()) {
            text += "連続ＣＣ：時間(" + TimeText(m.position) + ")" + Sprintf(",開始値(%hd)", m.value) +
                    Sprintf(",長さ(%ld)", long{m.length}) + Sprintf(",終了値(%hd)", m.endValue) +
                    Sprintf(",間隔(%hd)", m.interval);
        } else {
            text += "単ＣＣ：時間(" + TimeText(m.position) + ")" + Sprintf(",値(%hd)", m.value);
        }
    }
    SetRollStatus(editor_, 0, text);
}

void TPECCRoll::UpdateMouseStatus() {
    std::string text = "ﾏｳｽｶｰｿﾙ/";
    const TCCMoment& moved = dragResult_.moved;
    const long dt = dragResult_.tickDelta;
    // Narrowed to short to match the %hd format; %ld is matched by the long casts.
    const short dv = static_cast<short>(dragResult_.valueDelta);
    switch (drag_.mode) {
    case CCPartEmpty:
        text += Sprintf("ＣＣ選択：%d個", work_.CountSelected());
        break;
    case CCPartPoint:
        SetRollPointer(paintBox_, TRollPointer::Hand);
        text += "移動＆開始値変更：時間(" + TimeText(moved.position) + Sprintf(")[%ld],値(%hd)[%hd]", dt, moved.value, dv);
        break;
    case CCPartBar:
    case CCPartInside:
        SetRollPointer(paintBox_, drag_.mode == CCPartBar ? TRollPointer::SizeHorizontal : TRollPointer::Hand);
        text += "移動：時間(" + TimeText(moved.position) + Sprintf(")[%ld]", dt);
        break;
    case CCPartEnd:
        SetRollPointer(paintBox_, TRollPointer::Move);
        text += Sprintf("終了位置変更：長さ(%ld)[%ld],値(%hd)[%hd]", long{moved.length}, dt, moved.endValue, dv);
        break;
    case CCPartStart:
        SetRollPointer(paintBox_, TRollPointer::Move);
        text += "開始位置変更：時間(" + TimeText(moved.position) + Sprintf(")[%ld],値(%hd)[%hd]", dt, moved.value, dv);
        break;
    case CCPartTopLine:
        SetRollPointer(paintBox_, TRollPointer::SizeVertical);
        text += Sprintf("開始値＆終了値変更：開始値(%hd),終了値(%hd)[%hd]", moved.value, moved.endValue, dv);
        break;
    case CCPartRight:
        SetRollPointer(paintBox_, TRollPointer::SizeHorizontal);
        text += Sprintf("終了時間変更：長さ(%ld)[%ld]", long{moved.length}, dt);
        break;
    case CCPartLeft:
        SetRollPointer(paintBox_, TRollPointer::SizeHorizontal);
        text += "開始時間変更：時間(" + TimeText(moved.position) + Sprintf(")[%ld]", dt);
        break;
    // With no drag the panel and pointer describe whatever the hit test finds under the last mouse
    // position.
    default: {
        const TCCTrack& track = countdown_.Pending() ? work_ : Track();
        const TCCHit hit = HitTestCC(track, View(), mouseX_, mouseY_);
        TRollPointer pointer = TRollPointer::Default;
        if (hit.part == CCPartOutside) {
            text += "余白";
        } else if (hit.part == CCPartEmpty) {
            text += "ＣＣロール：時間(" + TimeText(hit.tick) + Sprintf("),値(%hd)", static_cast<short>(hit.value));
        } else {
            const TCCMoment& m = track[static_cast<size_t>(hit.index)];
            text += std::string(CCPartName(hit.part));
            if (m.IsContinuous()) {
                text += "-連続CC：時間(" + TimeText(hit.tick) + Sprintf("),開始値(%hd),長さ(%ld),終了値(%hd),間隔(%hd)",
                                                                       m.value, long{m.length}, m.endValue, m.interval);
                // On a continuous control change the top line sizes vertically, the left and right
                // edges horizontally, the inside moves with a hand, and other parts use the move
                // pointer.
                pointer = hit.part == CCPartTopLine                             ? TRollPointer::SizeVertical
                          : hit.part == CCPartRight || hit.part == CCPartLeft ? TRollPointer::SizeHorizontal
                          : hit.part == CCPartInside                          ? TRollPointer::Hand
                                                                              : TRollPointer::Move;
            } else {
                text += "-単CC：時間(" + TimeText(hit.tick) + Sprintf("),値(%hd)", m.value);
                pointer = hit.part == CCPartBar ? TRollPointer::SizeHorizontal : TRollPointer::Move;
            }
        }
        SetRollPointer(paintBox_, pointer);
        break;
    }
    }
    SetRollStatus(editor_, 1, text);
}

// ---- commands ----

void TPECCRoll::RecordTrack(const TCCTrack& track, const std::string& description) {
    RecordOrShow([&] {
        return std::make_unique<TCmdPhrChangeCCTr>(&editor_.Song(), &Phrase(), track, description, kind_);
    });
    // The phrase's track is painted whether the command ran or was refused, so the working track's
    // picture is dropped.
    Paint(Track());
}

void TPECCRoll::AskAndRecord(bool leftRoll, const std::string& description) {
    if (ConfirmChange(editor_.Dialogs(), countdown_, leftRoll, kCCsLeftText, kCCsLeftCaption, work_, Track())) {
        RecordTrack(work_, description);
    } else {
        // A refused confirmation discards work_ by painting the phrase's unchanged track.
        Paint(Track());
    }
}

void TPECCRoll::CreateAtCursor(int value) {
    const TPhrase& p = Phrase();
    TCCTrack work = Track();
    // Every existing control change is deselected before the new one is added.
    work.DeselectAll();
    // A nonzero EDNewCCType makes the new control change type 1, else 0; the value is clamped to
    // the kind's axis.
    work.Add(NewCCMoment(p.GetEDNewCCType() != 0 ? 1 : 0, cursorTick_, axis_.Clamp(value), p.GetEDNewCCLength(),
                         p.GetEDNewCCInterval(), true));
    RecordTrack(work, "コントロールチェンジ作成");
}

// ---- focus ----

void TPECCRoll::Enter() { Paint(ShownTrack()); }
