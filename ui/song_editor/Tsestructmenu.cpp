/*
 * Turns menus, double-clicks and keys on the song editor grid into song-structure commands. These
 * add, remove, rename, re-channel and move tracks; insert, remove and duplicate measures; set time
 * signatures and shift bar lines; convert a track to degrees; and edit the song text row. Each
 * command goes through Record, which turns a thrown TQvErr into a message box. AskUntilAccepted
 * repeats an input dialog until its callback accepts or the user cancels. Measure edits call
 * SettleViews first, so edits held in open phrase editors reach the song. popup_ and textEditor_
 * are owned here.
 */
#include "ui/song_editor/Tsestructmenu.h"

#include <QAction>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "model/Tphrasetext.h"
#include "model/Tqverr.h"
#include "session/Tsongsession.h"
#include "song/Tcmdrange.h"
#include "song/Tcmdstructure.h"
#include "song/Tharmony.h"
#include "song/Tsong.h"
#include "ui/common/Tdialogs.h"
#include "ui/common/Tformat.h"
#include "ui/song_editor/Tsestructowner.h"
#include "ui/song_editor/grid/Tsepanebase.h"

namespace {

constexpr const char* kCaption = "クインタバード";

// Track rows are the contiguous kinds from sequencer to rhythm; KindOfRow and RowOfKind rely on
// TTrackKind following that same order.
bool IsTrackRow(int kind) { return kind >= kSEKindSequencer && kind <= kSEKindRhythm; }
TTrackKind KindOfRow(int kind) { return static_cast<TTrackKind>(kind - kSEKindSequencer); }
int RowOfKind(TTrackKind kind) { return kSEKindSequencer + static_cast<int>(kind); }

QString Q(const std::string& text) { return QString::fromStdString(text); }

QAction* AddItem(QMenu* menu, const char* objectName, const QString& caption) {
    QAction* item = menu->addAction(caption);
    item->setObjectName(QString::fromLatin1(objectName));
    return item;
}

// For example, a signature of numerator 3 and denominator 4 gives "3/4".
std::string TimesText(int timesID) {
    const TMeasure measure(timesID);
    return std::to_string(measure.getNumerator()) + "/" + std::to_string(measure.getDenominator());
}

}  // namespace

TSEStructMenu::TSEStructMenu(TSEStructOwner& window, QObject* parent) : QObject(parent), window_(window) {}

// Both are owned here: a popup stays until the next one replaces it.
TSEStructMenu::~TSEStructMenu() {
    delete popup_;
    delete textEditor_;
}

TSong& TSEStructMenu::Song() const { return window_.Session().Song(); }

// False unless the cursor is on a track row whose index exists in the song; kind and index may be
// written even when it answers false.
bool TSEStructMenu::CursorTrack(TTrackKind& kind, int& index) const {
    TSEPaneBase& grid = window_.Grid();
    if (!IsTrackRow(grid.GetCursorKind())) return false;
    kind = KindOfRow(grid.GetCursorKind());
    index = grid.GetCursorIndex();
    return index >= 0 && index < Song().getTrackCount(kind);
}

void TSEStructMenu::ShowError(const std::string& message) {
    window_.Dialogs().MessageBox(message, kCaption, TMsgButtons::Ok);
}

// make is called inside the try, so a command constructor that throws is reported like a refused
// recording.
bool TSEStructMenu::Record(const std::function<std::unique_ptr<TCommand>()>& make) {
    try {
        window_.Session().Record(make());
        return true;
    } catch (const TQvErr& error) {
        ShowError(error.Message());
        return false;
    }
}

void TSEStructMenu::AskUntilAccepted(const std::string& caption, const std::string& prompt, std::string text,
                                     int maxLength, const std::function<bool(const std::string&)>& accept) {
    // Ends on Cancel or when accept answers true. A false answer or a thrown TQvErr asks again.
    for (;;) {
        const std::optional<std::string> typed = window_.Dialogs().InputText({caption, prompt, text, maxLength});
        if (!typed) return;
        try {
            if (accept(*typed)) return;
        } catch (const TQvErr& error) {
            ShowError(error.Message());
        }
        text = *typed;  // asked again with what was typed, so nothing is lost
    }
}

// ---- tracks ----

void TSEStructMenu::AddTrack(TTrackKind kind, int index) {
    const int count = Song().getTrackCount(kind);
    // A negative or too-large index appends. For example, with 3 tracks and index -1, the track
    // goes in at 3.
    const int at = index < 0 || index > count ? count : index;
    if (Record([&] {
            return std::make_unique<TCmdTrkAdd>(&Song(), kind, at, TrackKindName(kind), FreeTrackChannel(Song(), kind));
        })) {
        TSEPaneBase& grid = window_.Grid();
        // The cursor follows the new track only when the command was recorded.
        grid.PlaceCursor(RowOfKind(kind), at, grid.GetCursorStep());
        window_.RepaintGrid();
    }
}

void TSEStructMenu::RemoveTrack() {
    TTrackKind kind;
    int index;
    if (!CursorTrack(kind, index)) return;
    if (kind == TTrackKind::Sequencer) {
        // An editor open on the track may hold edits: it is asked first, and a Cancel keeps the track.
        if (!window_.Session().AskPhraseLeaving(TSong::kSequenceBase + index)) return;
    }
    Record([&] { return std::make_unique<TCmdTrkRemove>(&Song(), kind, index); });
}

void TSEStructMenu::RenameTrack() {
    TTrackKind kind;
    int index;
    if (!CursorTrack(kind, index)) return;
    const std::string old = Song().getTrack(kind, index)->GetName();
    AskUntilAccepted("トラック名の変更", "トラック名:", old, kMaxTrackNameLength, [&](const std::string& name) {
        // Confirming the unchanged name closes the dialog without a command.
        if (name == old) return true;
        auto command = std::make_unique<TCmdTrkName>(&Song(), kind, index, name);  // checks the name
        // The command is built outside Record, so a name check that throws reaches
        // AskUntilAccepted, and the dialog comes back with the typed name.
        return Record([&] { return std::move(command); });
    });
}

void TSEStructMenu::SetTrackChannel() {
    TTrackKind kind;
    int index;
    if (!CursorTrack(kind, index)) return;
    const int old = Song().getTrack(kind, index)->GetChannel();
    // The current channel is shown with two digits; for example, 3 shows as "03".
    AskUntilAccepted("チャンネルの設定", "チャンネル(0～15):", Sprintf("%02d", old), 0, [&](const std::string& text) {
        const int channel = ParseTrackChannel(text);
        // Confirming the same channel closes the dialog without recording anything.
        if (channel == old) return true;
        return Record([&] { return std::make_unique<TCmdTrkChannel>(&Song(), kind, index, channel); });
    });
}

void TSEStructMenu::MoveTrack(bool up) {
    TTrackKind kind;
    int index;
    if (!CursorTrack(kind, index)) return;
    const int to = up ? index - 1 : index + 1;
    // A move past either end of the track group does nothing.
    if (to < 0 || to >= Song().getTrackCount(kind)) return;
    if (Record([&] { return std::make_unique<TCmdTrkMove>(&Song(), kind, index, up); })) {
        TSEPaneBase& grid = window_.Grid();
        grid.PlaceCursor(RowOfKind(kind), to, grid.GetCursorStep());
        window_.RepaintGrid();
    }
}

// ---- measures ----

void TSEStructMenu::InsertMeasures() {
    TSEPaneBase& grid = window_.Grid();
    const int measure = grid.StepToMeasure(grid.GetCursorStep()).measure;
    const int count = Song().getMeasureCount();
    // New measures take the signature of the measure they are put before (the last one's at the end).
    const int timesID = Song().getMeasures().getMeasure(std::min(measure, count - 1)).getTimesID();
    // Settled before the dialog, so the commands built in the callback see the phrase editors'
    // edits.
    if (!window_.Session().SettleViews()) return;
    AskUntilAccepted("小節の挿入", "挿入する小節数(1～" + std::to_string(kMaxInsertMeasures) + "):", "1", 0,
                     [&](const std::string& text) {
                         const int inserted = ParseInsertMeasureCount(text);
                         auto command = std::make_unique<TCmdMeaInsert>(&Song(), measure, inserted, timesID);
                         return Record([&] { return std::move(command); });
                     });
}

void TSEStructMenu::RemoveMeasure() {
    TSEPaneBase& grid = window_.Grid();
    const int measure = grid.StepToMeasure(grid.GetCursorStep()).measure;
    if (measure >= Song().getMeasureCount() || !window_.Session().SettleViews()) return;
    Record([&] { return std::make_unique<TCmdMeaRemove>(&Song(), measure); });
}

void TSEStructMenu::DuplicateMeasures() {
    const auto [first, count] = window_.Grid().CoveredMeasures();
    // A count of 0 covers nothing (the end cell), so there is nothing to copy.
    if (count == 0) return;
    RecordSettled([&] { return std::make_unique<TCmdMeaDuplicate>(&Song(), first, count); });
}

void TSEStructMenu::ShiftBarLines() {
    if (!window_.Session().SettleViews()) return;
    AskUntilAccepted("小節線をずらす", "ずらす拍数(+: 先頭に拍を足す、-: 先頭の拍を削る):", "1", 4, [&](const std::string& text) {
        int beats = 0;
        size_t used = 0;
        try {
            // The whole text must be the number: "2x" and "2 " leave used short and are refused,
            // while "-1" and "+2" are read. The thrown TQvErr makes AskUntilAccepted show the
            // message and ask again.
            beats = std::stoi(text, &used);
        } catch (const std::exception&) {
            used = 0;
        }
        if (used == 0 || used != text.size()) throw TQvErr("TSEStructMenu::ShiftBarLines", 1, "拍数を整数で入力して下さい");
        auto command = std::make_unique<TCmdBarShift>(&Song(), beats);  // checks the count
        return Record([&] { return std::move(command); });
    });
}

// A settle that is refused records nothing, and make is then never called.
bool TSEStructMenu::RecordSettled(const std::function<std::unique_ptr<TCommand>()>& make) {
    return window_.Session().SettleViews() && Record(make);
}

void TSEStructMenu::SetMeasureTimes(int timesID) {
    TSEPaneBase& grid = window_.Grid();
    const int measure = grid.StepToMeasure(grid.GetCursorStep()).measure;
    if (measure >= Song().getMeasureCount()) return;
    // Choosing the signature the measure already has records nothing and does not settle the
    // views.
    if (Song().getMeasures().getMeasure(measure).getTimesID() == timesID || !window_.Session().SettleViews()) return;
    Record([&] { return std::make_unique<TCmdMeaTimes>(&Song(), measure, timesID); });
}

// ---- menus ----

QMenu* TSEStructMenu::BuildTimesMenu(QMenu* parent) {
    TSEPaneBase& grid = window_.Grid();
    const int measure = grid.StepToMeasure(grid.GetCursorStep()).measure;
    const bool inside = measure < Song().getMeasureCount();
    const int current = inside ? Song().getMeasures().getMeasure(measure).getTimesID() : -1;
    // As a submenu it is owned by the parent menu; alone it is a top-level menu for ShowPopup.
    QMenu* menu = parent != nullptr ? parent->addMenu(QStringLiteral("拍子の変更(&T)")) : new QMenu(&window_.MenuParent());
    menu->setObjectName(QStringLiteral("MitMeaTimes"));
    // Disabled on the end cell, where there is no measure to change.
    menu->setEnabled(inside);
    for (int id = 0; id < static_cast<int>(kTimesTable.size()); ++id) {
        // Each signature takes its place in the list as its key: "3/4(&1)" ... "9/8(&9)".
        QAction* item = menu->addAction(Q(TimesText(id)) + QStringLiteral("(&%1)").arg(id + 1));
        item->setObjectName(QStringLiteral("MitMeaTimes%1").arg(id));
        item->setCheckable(true);
        item->setChecked(id == current);
        // id is captured by value, so each item sets its own signature.
        connect(item, &QAction::triggered, this, [this, id] { SetMeasureTimes(id); });
    }
    return menu;
}

QMenu* TSEStructMenu::BuildMeasureMenu() {
    TSEPaneBase& grid = window_.Grid();
    const bool inside = grid.StepToMeasure(grid.GetCursorStep()).measure < Song().getMeasureCount();
    // A range keeps the menu on the whole measures covering it: the copy takes them all, and the
    // edits of one measure wait for a range of one measure.
    const bool range = grid.Range().Active() && !grid.SelectedRange().Empty();
    const int covered = grid.CoveredMeasures().second;
    auto* menu = new QMenu(&window_.MenuParent());
    menu->setObjectName(QStringLiteral("PopMeasure"));
    connect(AddItem(menu, "MitMeaInsert", QStringLiteral("小節の挿入(&I)...")), &QAction::triggered, this,
            &TSEStructMenu::InsertMeasures);
    QAction* remove = AddItem(menu, "MitMeaRemove", QStringLiteral("小節の削除(&D)"));
    // Removal needs a real measure, a range of at most one measure, and at least one other measure
    // left in the song.
    remove->setEnabled(inside && covered == 1 && Song().getMeasureCount() > 1);
    connect(remove, &QAction::triggered, this, &TSEStructMenu::RemoveMeasure);
    QAction* duplicate =
        AddItem(menu, "MitMeaDuplicate", range ? QStringLiteral("範囲を複製(&C)") : QStringLiteral("小節を複製(&C)"));
    duplicate->setEnabled(covered > 0);
    connect(duplicate, &QAction::triggered, this, &TSEStructMenu::DuplicateMeasures);
    QMenu* times = BuildTimesMenu(menu);
    times->setEnabled(inside && covered == 1);
    connect(AddItem(menu, "MitBarShift", QStringLiteral("小節線をずらす(&B)...")), &QAction::triggered, this,
            &TSEStructMenu::ShiftBarLines);
    return menu;
}

QMenu* TSEStructMenu::BuildTrackMenu(int kind, int index) {
    auto* menu = new QMenu(&window_.MenuParent());
    menu->setObjectName(QStringLiteral("PopTrack"));
    const struct {
        const char* name;
        const char* caption;
        TTrackKind kind;
    } adds[] = {{"MitTrkAddSequencer", "シーケンサトラックの追加(&S)", TTrackKind::Sequencer},
                {"MitTrkAddArranger", "アレンジャトラックの追加(&A)", TTrackKind::Arranger},
                {"MitTrkAddRhythm", "リズムトラックの追加(&R)", TTrackKind::Rhythm}};
    for (const auto& add : adds) {
        // After the clicked track in its own group; at a group's end otherwise.
        const int at = IsTrackRow(kind) && KindOfRow(kind) == add.kind && index >= 0 ? index + 1 : -1;
        const TTrackKind addKind = add.kind;
        connect(AddItem(menu, add.name, QString::fromUtf8(add.caption)), &QAction::triggered, this,
                [this, addKind, at] { AddTrack(addKind, at); });
    }
    menu->addSeparator();
    const bool onTrack = IsTrackRow(kind) && index >= 0 && index < Song().getTrackCount(KindOfRow(kind));
    const int count = onTrack ? Song().getTrackCount(KindOfRow(kind)) : 0;
    // A generic lambda so that each item's handler lambda keeps its own type for connect.
    const auto item = [&](const char* name, const char* caption, bool enabled, auto handler) {
        QAction* action = AddItem(menu, name, QString::fromUtf8(caption));
        action->setEnabled(enabled);
        connect(action, &QAction::triggered, this, handler);
    };
    item("MitTrkRemove", "トラックの削除(&D)", onTrack, [this] { RemoveTrack(); });
    item("MitTrkName", "トラック名の変更(&N)...", onTrack, [this] { RenameTrack(); });
    item("MitTrkChannel", "チャンネルの設定(&C)...", onTrack, [this] { SetTrackChannel(); });
    menu->addSeparator();
    item("MitTrkUp", "上へ移動(&U)", onTrack && index > 0, [this] { MoveTrack(true); });
    // count is the group size only when onTrack, so Down is disabled otherwise.
    item("MitTrkDown", "下へ移動(&W)", onTrack && index + 1 < count, [this] { MoveTrack(false); });
    // Drums have no pitch to follow a chord.
    AddDegreeMenu(menu, onTrack && KindOfRow(kind) == TTrackKind::Sequencer &&
                            Song().getSequencerTrack(index)->GetChannel() != kDrumChannel);
    return menu;
}

// ---- degree conversion ----

void TSEStructMenu::AddDegreeMenu(QMenu* menu, bool onSequencerTrack) {
    menu->addSeparator();
    QMenu* sub = menu->addMenu(QStringLiteral("度数変換(&G)"));
    sub->setObjectName(QStringLiteral("MitTrkDegree"));
    sub->setEnabled(onSequencerTrack);
    connect(AddItem(sub, "MitTrkDegreeChord", QStringLiteral("コードトーン(&C)")), &QAction::triggered, this,
            [this] { ConvertToDegrees(TDegreeMode::ChordTone); });
    connect(AddItem(sub, "MitTrkDegreeScale", QStringLiteral("スケールトーン(&S)")), &QAction::triggered, this,
            [this] { ConvertToDegrees(TDegreeMode::ScaleTone); });
}

void TSEStructMenu::ConvertToDegrees(TDegreeMode mode) {
    TTrackKind kind;
    int index;
    if (!CursorTrack(kind, index) || kind != TTrackKind::Sequencer) return;
    // An editor's unsaved edits of the track's phrase go into the song first (or are given up).
    if (!window_.Session().SettleViews()) return;
    std::unique_ptr<TCmdDegree> command;
    try {
        command = std::make_unique<TCmdDegree>(&Song(), index, mode);
    } catch (const TQvErr& error) {
        ShowError(error.Message());
        return;
    }
    if (command->ConvertedSegments() == 0) {
        ShowError("度数で表せる小節がありません。");
        return;
    }
    Record([&] { return std::move(command); });
}

void TSEStructMenu::ShowPopup(QMenu* menu, const QPoint& globalPos) {
    // The previous popup is deleted when the next is shown; popup returns at once and does not
    // wait for a choice.
    delete popup_;
    popup_ = menu;
    popup_->popup(globalPos);
}

bool TSEStructMenu::ContextMenuAt(int x, int y, const QPoint& globalPos) {
    TSEPaneBase& grid = window_.Grid();
    const TSEHit hit = grid.HitTest(x, y);
    // Any part of a track's header counts as the title for the track menu.
    const bool title = hit.result == TSEHitResult::Title || hit.result == TSEHitResult::ChannelBox ||
                       hit.result == TSEHitResult::FirstMark || hit.result == TSEHitResult::SecondMark ||
                       hit.result == TSEHitResult::GroupTitle;
    if (IsTrackRow(hit.kind) && title) {
        // A hit with a negative index leaves the cursor where it is but still shows the menu.
        if (hit.index >= 0) grid.PlaceCursor(hit.kind, hit.index, grid.GetCursorStep());
        window_.RepaintGrid();
        ShowPopup(BuildTrackMenu(hit.kind, hit.index), globalPos);
        return true;
    }
    if (hit.kind == kSEKindMeasure && hit.result != TSEHitResult::Nothing && hit.result != TSEHitResult::Title) {
        // A click on a measure that the range covers keeps the range for the menu's items.
        const auto [first, count] = grid.CoveredMeasures();
        const int measure = grid.StepToMeasure(hit.step).measure;
        // A range that is not active never keeps the click, even when CoveredMeasures covers the
        // measure.
        const bool inRange = grid.Range().Active() && measure >= first && measure < first + count;
        if (!inRange) {
            grid.ClearRange();
            grid.PlaceCursor(kSEKindMeasure, 0, hit.step);
        }
        window_.RepaintGrid();
        ShowPopup(BuildMeasureMenu(), globalPos);
        return true;
    }
    return false;
}

// The same hits as the measure case of ContextMenuAt, so a right press there does not clear the
// range before the menu needs it.
bool TSEStructMenu::RightPressKeepsRange(int x, int y) const {
    const TSEHit hit = window_.Grid().HitTest(x, y);
    return hit.kind == kSEKindMeasure && hit.result != TSEHitResult::Nothing && hit.result != TSEHitResult::Title;
}

bool TSEStructMenu::DoubleClickAt(int x, int y) {
    TSEPaneBase& grid = window_.Grid();
    const TSEHit hit = grid.HitTest(x, y);
    if (IsTrackRow(hit.kind) && hit.index >= 0 &&
        (hit.result == TSEHitResult::ChannelBox || hit.result == TSEHitResult::Title)) {
        grid.PlaceCursor(hit.kind, hit.index, grid.GetCursorStep());
        // The channel box opens the channel dialog; the title opens the rename dialog.
        if (hit.result == TSEHitResult::ChannelBox)
            SetTrackChannel();
        else
            RenameTrack();
        return true;
    }
    if (hit.kind == kSEKindMeasure && hit.result == TSEHitResult::MeasureBox) {
        grid.PlaceCursor(kSEKindMeasure, 0, hit.step);
        // Hit coordinates are paint box coordinates, mapped to the screen for the popup.
        ShowPopup(BuildTimesMenu(nullptr), window_.GridPaintBox().mapToGlobal(QPoint(x, y)));
        return true;
    }
    if (hit.kind == kSEKindText && hit.result == TSEHitResult::Data) {
        grid.PlaceCursor(kSEKindText, 0, hit.step);
        EditText();
        return true;
    }
    return false;
}

bool TSEStructMenu::KeyDown(TVclKey key, TShiftState shift) {
    TSEPaneBase& grid = window_.Grid();
    const int row = grid.GetCursorKind();
    // ctrlOnly is Ctrl with neither Shift nor Alt; plain has none of the three.
    const bool ctrlOnly = shift.Contains(ssCtrl) && !shift.Contains(ssShift) && !shift.Contains(ssAlt);
    const bool plain = !shift.Contains(ssCtrl) && !shift.Contains(ssShift) && !shift.Contains(ssAlt);
    const bool insert = plain && key == VK_INSERT;
    const bool remove = ctrlOnly && key == VK_DELETE;
    // VK_F1 + 1 is F2, as the virtual-key codes of the function keys are consecutive.
    const bool f2 = plain && key == VK_F1 + 1;
    if (row == kSEKindMeasure) {
        if (insert) InsertMeasures();
        else if (remove) RemoveMeasure();
        else if (f2) {
            const TSERect caret = grid.CaretRect();
            ShowPopup(BuildTimesMenu(nullptr),
                      window_.GridPaintBox().mapToGlobal(QPoint(caret.left + 1, caret.bottom + 1)));
        } else return false;
        return true;
    }
    if (row == kSEKindText && (f2 || (plain && key == VK_RETURN))) {
        EditText();
        return true;
    }
    // On the other rows, Ctrl+Delete is answered as used without doing anything; all other keys
    // are not used.
    if (!IsTrackRow(row)) return remove;  // Ctrl+Delete removes what its row names, else nothing
    // Inserts after the cursor's track, or at 0 when the group is still empty.
    if (insert) AddTrack(KindOfRow(row), Song().getTrackCount(KindOfRow(row)) > 0 ? grid.GetCursorIndex() + 1 : 0);
    else if (remove) RemoveTrack();
    else if (f2) RenameTrack();
    else if (ctrlOnly && (key == VK_UP || key == VK_DOWN)) MoveTrack(key == VK_UP);
    else return false;
    return true;
}

// ---- the text row's in-place editor ----

void TSEStructMenu::EditText() {
    TSEPaneBase& grid = window_.Grid();
    const int step = grid.GetCursorStep();
    if (step >= grid.SongLength()) return;  // the end cell holds no text
    const TSELine* line = grid.FindLine(kSEKindText, 0);
    if (line == nullptr) return;
    EndTextEdit(false);
    textStep_ = step;
    textEditor_ = new QLineEdit(&window_.GridPaintBox());
    textEditor_->setObjectName(QStringLiteral("EdtSongText"));
    textEditor_->setMaxLength(kMaxSongTextLength);
    textEditor_->setFrame(false);
    // A step with no text opens an empty editor; selectAll lets typing replace existing text.
    textEditor_->setText(Q(Song().getText(step).value_or(std::string())));
    textEditor_->selectAll();
    const int left = std::max(grid.XOfStep(step), grid.GetTitleWidth() + 1) + 1;
    // The width is kept between 80 and 240. For example, a paint box 300 px wide with left 100
    // gives 300 − 100 − 2 = 198.
    const int width = std::max(80, std::min(240, window_.GridPaintBox().width() - left - 2));
    textEditor_->setGeometry(left, line->rect.top + 1, width, line->rect.Height());
    textEditor_->installEventFilter(this);
    connect(textEditor_, &QLineEdit::returnPressed, this, [this] { EndTextEdit(true); });
    textEditor_->show();
    textEditor_->setFocus(Qt::OtherFocusReason);
}

void TSEStructMenu::EndTextEdit(bool keep) {
    // Returns when no editor is open, or when an end is already running, such as the focus-out a
    // message box causes.
    if (textEditor_ == nullptr || endingText_) return;
    endingText_ = true;
    const std::string text = textEditor_->text().toStdString();
    if (keep) {
        try {
            auto command = std::make_unique<TCmdSngText>(&Song(), textStep_, text);
            // Text that changes nothing closes the editor without a command.
            if (command->Changes() && !Record([&] { return std::move(command); })) {
                endingText_ = false;  // refused: the editor stays with what was typed
                return;
            }
        } catch (const TQvErr& error) {
            ShowError(error.Message());
            endingText_ = false;
            // The message box took the focus; the editor gets it back with the typed text still in
            // it.
            if (textEditor_) textEditor_->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
    // textEditor_ is cleared before hide, so the focus-out that hide sends no longer matches in
    // eventFilter. deleteLater is used because this can run inside returnPressed.
    QLineEdit* editor = textEditor_;
    textEditor_ = nullptr;
    editor->removeEventFilter(this);
    editor->hide();
    editor->deleteLater();
    endingText_ = false;
    window_.FocusGrid();
    window_.RepaintGrid();
}

bool TSEStructMenu::eventFilter(QObject* watched, QEvent* event) {
    if (watched == textEditor_) {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            EndTextEdit(false);
            return true;
        }
        // Clicking elsewhere keeps what was typed, as leaving a cell does.
        if (event->type() == QEvent::FocusOut && !endingText_) {
            const auto reason = static_cast<QFocusEvent*>(event)->reason();
            if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason)
                QMetaObject::invokeMethod(this, [this] { EndTextEdit(true); }, Qt::QueuedConnection);
        }
    }
    return QObject::eventFilter(watched, event);
}
