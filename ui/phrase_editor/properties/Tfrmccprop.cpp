/*
 * Edits the selected control changes of one kind in a TCCTrack, using a fixed dialog with a shape
 * combo and four edit/combo pairs. The constructor folds the selection into five stored fields,
 * fills the combos from the kind's presets and shows the fields. From then on, each combo choice
 * or accepted edit updates one stored field and calls ShowValues, so the edits, combos and enabled
 * state stay in step. BtnOKClick checks the focused edit once more, writes each specified field
 * into every selected moment, re-sorts the track and closes the dialog with OK.
 */
#include "ui/phrase_editor/properties/Tfrmccprop.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "model/Globalvalue.h"
#include "ui/common/Tdialogs.h"
#include "ui/phrase_editor/ccroll/Tpeccvaluegeometry.h"
#include "ui/phrase_editor/Tpeformat.h"
#include "ui/phrase_editor/properties/Tpepropertyfieldwidget.h"

namespace {

// Pitch-bend values of -12 to +12 semitones.
constexpr int16_t kPitchBendSemitones[25] = {-8192, -7509, -6826, -6144, -5461, -4778, -4096, -3413, -2730,
                                             -2048, -1365, -682,  0,     682,   1365,  2047,  2730,  3412,
                                             4095,  4778,  5460,  6143,  6825,  7508,  8191};

// Item 0 of every combo; it stands for NotSpecified or ValueNotSpecified.
const QString kNotSpecified = QStringLiteral("無指定");
// Last item of the value, length and interval combos; choosing it moves the focus to the paired
// edit and leaves the stored value alone.
const QString kOther = QStringLiteral("その他");

// Non-editable, so every choice arrives through the activated signal.
QComboBox* ListCombo(QWidget* parent, const char* name) {
    auto* combo = new QComboBox(parent);
    combo->setObjectName(QString::fromLatin1(name));
    combo->setEditable(false);
    combo->setMaxVisibleItems(25);
    return combo;
}

QLineEdit* Edit(QWidget* parent, const char* name) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    return edit;
}

}  // namespace

TFrmCCProp::TFrmCCProp(TDialogs& dialogs, int kind, TCCTrack& track, QWidget* parent)
    : QDialog(parent), dialogs_(dialogs), kind_(kind), track_(track) {
    // The axis fixes the range that ReadValueField accepts for start and end values.
    const TCCValueAxis axis = CCValueAxis(kind);
    minimum_ = axis.minimum;
    maximum_ = axis.maximum;
    // For pitch bend, preset i stands for i - 12 semitones. Other kinds take CCDigitValues, which
    // FillPresets numbers from 1.
    if (kind == CCKindPitchBend)
        presets_.assign(std::begin(kPitchBendSemitones), std::end(kPitchBendSemitones));
    else
        presets_.assign(CCDigitValues(kind).begin(), CCDigitValues(kind).end());

    setObjectName("FrmCCProp");
    setWindowTitle(QStringLiteral("ｺﾝﾄﾛｰﾙﾁｪﾝｼﾞのﾌﾟﾛﾊﾟﾃｨ"));
    BuildControls();
    // ReadSelection sets the fields, and FillPresets must add the items before ShowValues selects
    // them by index.
    ReadSelection();
    FillPresets();
    ShowValues();
}

void TFrmCCProp::BuildControls() {
    setFixedSize(330, 250);
    LblInformation = new QLabel(this);
    LblInformation->setObjectName("LblInformation");
    LblInformation->setGeometry(16, 12, 300, 16);

    auto label = [this](const char* text, int y) {
        auto* l = new QLabel(QString::fromUtf8(text), this);
        l->setGeometry(16, y + 3, 60, 16);
    };
    // Layout in pixels. The shape combo spans from 80 to 314, and the four rows sit at y = 72,
    // 104, 136 and 168.
    constexpr int kTop = 40, kRow = 32, kEditX = 80, kEditW = 70, kComboX = 156, kComboW = 158;
    label("形状", kTop);
    CmbCCType = ListCombo(this, "CmbCCType");
    CmbCCType->setGeometry(kEditX, kTop, kComboX + kComboW - kEditX, 22);
    CmbCCType->addItems({kNotSpecified, QStringLiteral("単独ｺﾝﾄﾛｰﾙﾁｪﾝｼﾞ"), QStringLiteral("連続ｺﾝﾄﾛｰﾙﾁｪﾝｼﾞ")});

    // The fields are references to the member pointers, so assigning row.edit and row.combo sets
    // EdtValue, CmbValue and the rest.
    struct TRow {
        const char* label;
        QLineEdit*& edit;
        const char* editName;
        QComboBox*& combo;
        const char* comboName;
    };
    const TRow rows[] = {
        {"開始値", EdtValue, "EdtValue", CmbValue, "CmbValue"},
        {"長さ", EdtLength, "EdtLength", CmbLength, "CmbLength"},
        {"終了値", EdtEndValue, "EdtEndValue", CmbEndValue, "CmbEndValue"},
        {"間隔", EdtInterval, "EdtInterval", CmbInterval, "CmbInterval"},
    };
    int y = kTop + kRow;
    for (const TRow& row : rows) {
        label(row.label, y);
        row.edit = Edit(this, row.editName);
        row.edit->setGeometry(kEditX, y, kEditW, 22);
        row.combo = ListCombo(this, row.comboName);
        row.combo->setGeometry(kComboX, y, kComboW, 22);
        y += kRow;
    }

    BtnOK = new QPushButton(QStringLiteral("決定"), this);
    BtnOK->setObjectName("BtnOK");
    BtnOK->setGeometry(130, 212, 88, 26);
    BtnCancel = new QPushButton(QStringLiteral("キャンセル"), this);
    BtnCancel->setObjectName("BtnCancel");
    BtnCancel->setGeometry(226, 212, 88, 26);
    for (QPushButton* button : {BtnOK, BtnCancel}) {
        // A click leaves the focus where it is, so that "決定" itself checks the field being typed
        // in; Tab still reaches the buttons. Enter is not a shortcut for either.
        button->setFocusPolicy(Qt::TabFocus);
        button->setAutoDefault(false);
        button->setDefault(false);
    }

    // Each control's key presses reach eventFilter first, so Enter and Escape act alike whichever
    // control has the focus.
    for (QWidget* control : std::initializer_list<QWidget*>{CmbCCType, EdtValue, CmbValue, EdtLength, CmbLength,
                                                            EdtEndValue, CmbEndValue, EdtInterval, CmbInterval,
                                                            BtnOK, BtnCancel})
        control->installEventFilter(this);

    connect(CmbCCType, &QComboBox::activated, this, &TFrmCCProp::CmbCCTypeChange);
    connect(CmbValue, &QComboBox::activated, this,
            [this](int index) { CmbValueChange(CmbValue, EdtValue, value_, index); });
    connect(CmbEndValue, &QComboBox::activated, this,
            [this](int index) { CmbValueChange(CmbEndValue, EdtEndValue, endValue_, index); });
    connect(CmbLength, &QComboBox::activated, this, &TFrmCCProp::CmbLengthChange);
    connect(CmbInterval, &QComboBox::activated, this, &TFrmCCProp::CmbIntervalChange);
    // Leaving an edit checks it. A refused text sends the focus back through Refuse.
    OnLeave(EdtValue, [this] { EdtValueExit(); });
    OnLeave(EdtEndValue, [this] { EdtEndValueExit(); });
    OnLeave(EdtLength, [this] { EdtLengthExit(); });
    OnLeave(EdtInterval, [this] { EdtIntervalExit(); });
    connect(BtnOK, &QPushButton::clicked, this, &TFrmCCProp::BtnOKClick);
    connect(BtnCancel, &QPushButton::clicked, this, [this] { CloseModal(*this, TModalResult::Cancel); });
}

// A field keeps the first selected moment's value while every later one agrees, and becomes not
// specified at the first difference. For example, values 64, 64, 80 give ValueNotSpecified. With
// nothing selected, all fields stay not specified and the label counts 0.
void TFrmCCProp::ReadSelection() {
    int count = 0;
    for (const TCCMoment& m : track_) {
        if (!m.selected) continue;
        // 0 is a single and 1 a continuous control change, the numbering that ShowValues and
        // CmbCCTypeChange share.
        const int type = m.IsContinuous() ? 1 : 0;
        if (count == 0) {
            type_ = type, value_ = m.value, length_ = m.length, endValue_ = m.endValue, interval_ = m.interval;
        } else {
            if (type_ != type) type_ = NotSpecified;
            if (value_ != m.value) value_ = ValueNotSpecified;
            if (length_ != m.length) length_ = NotSpecified;
            if (endValue_ != m.endValue) endValue_ = ValueNotSpecified;
            if (interval_ != m.interval) interval_ = NotSpecified;
        }
        ++count;
    }
    LblInformation->setText(QString::number(count) + QStringLiteral("個の") + QString::fromStdString(CCKindName(kind_)) +
                            QStringLiteral("が選択されています"));
}

void TFrmCCProp::FillPresets() {
    // Value items are laid out as index 0 not specified, index i + 1 preset i, and the other item
    // last; ShowValueField and CmbValueChange rely on this layout.
    QStringList values{kNotSpecified};
    for (size_t i = 0; i < presets_.size(); ++i) {
        const int v = presets_[i];
        if (kind_ == CCKindPitchBend) {
            // For example, preset 0 is labelled -12 semitones with -8192, and preset 12 is
            // labelled +0 with 0.
            const int semitones = static_cast<int>(i) - 12;
            values << (semitones >= 0 ? QStringLiteral("+") : QString()) + QString::number(semitones) +
                          QStringLiteral("半音[%1]").arg(v);
        } else {
            values << QStringLiteral("%1[%2]").arg(i + 1).arg(v);
        }
    }
    values << kOther;
    CmbValue->addItems(values);
    CmbEndValue->addItems(values);
    CmbLength->addItems(QStringList{kNotSpecified} + NoteLengthItems() + QStringList{kOther});
    // Items 1..4 stand for the interval equal to their index.
    CmbInterval->addItems({kNotSpecified, QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                           QStringLiteral("4"), kOther});
}

// A value matching no preset selects the other item, and the last matching preset wins. For
// example, with pitch bend, 682 selects item 14 and 1000 selects the other item.
void TFrmCCProp::ShowValueField(QLineEdit* edit, QComboBox* combo, int16_t value) {
    if (value == ValueNotSpecified) {
        edit->clear();
        combo->setCurrentIndex(0);
        return;
    }
    edit->setText(QString::number(value));
    int item = combo->count() - 1;
    for (size_t i = 0; i < presets_.size(); ++i)
        if (presets_[i] == value) item = static_cast<int>(i) + 1;
    combo->setCurrentIndex(item);
}

void TFrmCCProp::ShowValues() {
    // Maps NotSpecified, 0 and 1 to items 0, 1 and 2, the inverse of CmbCCTypeChange.
    CmbCCType->setCurrentIndex(type_ == NotSpecified ? 0 : type_ == 0 ? 1 : 2);
    ShowValueField(EdtValue, CmbValue, value_);
    ShowValueField(EdtEndValue, CmbEndValue, endValue_);

    if (length_ == NotSpecified) {
        EdtLength->clear();
        CmbLength->setCurrentIndex(0);
    } else {
        EdtLength->setText(QString::number(length_));
        const int preset = NoteLengthIndex(length_);
        // The preset index moves one past the not-specified item; a length with no preset shows
        // the other item.
        CmbLength->setCurrentIndex(preset >= 0 ? preset + 1 : CmbLength->count() - 1);
    }

    if (interval_ == NotSpecified) {
        EdtInterval->clear();
        CmbInterval->setCurrentIndex(0);
    } else {
        EdtInterval->setText(QString::number(interval_));
        CmbInterval->setCurrentIndex(interval_ >= 1 && interval_ <= 4 ? interval_ : CmbInterval->count() - 1);
    }

    // Only a single control change disables the ramp fields; an unspecified shape keeps them
    // editable.
    const bool ramp = type_ != 0;
    for (QWidget* w : std::initializer_list<QWidget*>{EdtLength, CmbLength, EdtEndValue, CmbEndValue, EdtInterval,
                                                      CmbInterval})
        w->setEnabled(ramp);
}

// ---- typed values ----

bool TFrmCCProp::Refuse(QLineEdit* edit, const char* text, const char* caption) {
    // The stored field keeps its previous value, and the focus returns to the edit for correction.
    dialogs_.MessageBox(std::string(text) + kEscapeHint, caption, TMsgButtons::Ok);
    edit->setFocus(Qt::OtherFocusReason);
    return false;
}

// Empty text means not specified. Otherwise the text must be an integer within minimum_..maximum_.
// After an accepted value, ShowValues re-selects the matching combo item.
bool TFrmCCProp::ReadValueField(QLineEdit* edit, const char* label, int16_t& stored) {
    const QString text = edit->text();
    if (text.isEmpty()) {
        stored = ValueNotSpecified;
    } else {
        const std::optional<int> v = IntegerOf(text);
        const std::string name = label;
        if (!v) return Refuse(edit, (name + "は数値で入力して下さい").c_str(), label);
        if (*v < minimum_ || *v > maximum_) return Refuse(edit, (name + "が範囲外です").c_str(), label);
        stored = static_cast<int16_t>(*v);
    }
    ShowValues();
    return true;
}

bool TFrmCCProp::EdtValueExit() { return ReadValueField(EdtValue, "開始値", value_); }

bool TFrmCCProp::EdtEndValueExit() { return ReadValueField(EdtEndValue, "終了値", endValue_); }

bool TFrmCCProp::EdtLengthExit() {
    const QString text = EdtLength->text();
    if (text.isEmpty()) {
        length_ = NotSpecified;
    } else {
        const std::optional<int> v = IntegerOf(text);
        if (!v) return Refuse(EdtLength, "長さは数値で入力して下さい", "長さ");
        if (*v < 1) return Refuse(EdtLength, "長さは１より小さく出来ません", "長さ");
        length_ = *v;
    }
    ShowValues();
    return true;
}

bool TFrmCCProp::EdtIntervalExit() {
    const QString text = EdtInterval->text();
    if (text.isEmpty()) {
        interval_ = NotSpecified;
    } else {
        const std::optional<int> v = IntegerOf(text);
        if (!v) return Refuse(EdtInterval, "間隔は数値で入力して下さい", "間隔");
        // The bound keeps the value within int16_t for the cast below.
        if (*v < 1 || *v > 32767) return Refuse(EdtInterval, "間隔は1～32767の範囲で入力して下さい", "間隔");
        interval_ = static_cast<int16_t>(*v);
    }
    ShowValues();
    return true;
}

// ---- presets ----

void TFrmCCProp::CmbCCTypeChange(int index) {
    // Index 0 gives NotSpecified (-1), 1 gives single and 2 gives continuous.
    type_ = index - 1;
    ShowValues();
}

void TFrmCCProp::CmbValueChange(QComboBox* combo, QLineEdit* edit, int16_t& stored, int index) {
    if (index == combo->count() - 1) {
        edit->setFocus(Qt::OtherFocusReason);
        return;
    }
    // For example, with pitch bend, index 13 stores presets_[12], which is 0.
    stored = index == 0 ? ValueNotSpecified : presets_[static_cast<size_t>(index - 1)];
    ShowValues();
}

void TFrmCCProp::CmbLengthChange(int index) {
    if (index == CmbLength->count() - 1) {
        EdtLength->setFocus(Qt::OtherFocusReason);
        return;
    }
    // Index i stores kNoteLengthPresets[i - 1], one past the not-specified item.
    length_ = index == 0 ? NotSpecified : kNoteLengthPresets[static_cast<size_t>(index - 1)];
    ShowValues();
}

void TFrmCCProp::CmbIntervalChange(int index) {
    if (index == CmbInterval->count() - 1) {
        EdtInterval->setFocus(Qt::OtherFocusReason);
        return;
    }
    interval_ = static_cast<int16_t>(index == 0 ? NotSpecified : index);
    ShowValues();
}

// ---- keys and buttons ----

bool TFrmCCProp::eventFilter(QObject* watched, QEvent* event) {
    // The form sees its controls' keys first: Enter moves on, Escape shows the stored values.
    if (event->type() == QEvent::KeyPress &&
        HandlePropertyDialogKey(*this, *static_cast<QKeyEvent*>(event), [this] { ShowValues(); })) {
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TFrmCCProp::keyPressEvent(QKeyEvent* event) {
    // The same keys while the form itself has the focus; neither closes the dialog.
    if (HandlePropertyDialogKey(*this, *event, [this] { ShowValues(); })) return;
    QDialog::keyPressEvent(event);
}

void TFrmCCProp::BtnOKClick() {
    // The field being typed in is checked as if the focus had left it.
    QWidget* focus = focusWidget();
    // The buttons take no focus on a click, so the edit being typed in still has it and is checked
    // here. A refusal keeps the dialog open.
    if (focus == EdtValue && !EdtValueExit()) return;
    if (focus == EdtEndValue && !EdtEndValueExit()) return;
    if (focus == EdtLength && !EdtLengthExit()) return;
    if (focus == EdtInterval && !EdtIntervalExit()) return;

    // With nothing specified, the track is neither changed nor re-sorted, but the dialog still
    // closes with OK.
    const bool any = type_ != NotSpecified || value_ != ValueNotSpecified || length_ != NotSpecified ||
                     endValue_ != ValueNotSpecified || interval_ != NotSpecified;
    if (any) {
        for (TCCMoment& m : track_) {
            if (!m.selected) continue;
            // Unspecified fields keep each moment's own value, so differing lengths in a mixed
            // selection survive a change of start value alone.
            if (type_ != NotSpecified) m.type = type_;
            if (value_ != ValueNotSpecified) m.value = value_;
            if (length_ != NotSpecified) m.length = length_;
            if (endValue_ != ValueNotSpecified) m.endValue = endValue_;
            if (interval_ != NotSpecified) m.interval = interval_;
        }
        track_.Sort();  // a changed start value may change the order at one tick
    }
    CloseModal(*this, TModalResult::Ok);
}
