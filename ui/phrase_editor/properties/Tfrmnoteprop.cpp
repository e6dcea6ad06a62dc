/*
 * Edits the pitch, velocity and length of the selected notes in a TNoteTrack through three
 * edit/combo rows. ReadSelection folds the selection into three stored fields and Display shows
 * them. Combo choices, and edits as the focus leaves them, update a field and redisplay.
 * pitchLabels_ fills the pitch combo and also bounds the pitches the edit accepts. The refused_
 * flag stops a refusal from being reported again by BtnOKClick, which writes each specified field
 * into every selected note and closes with OK.
 */
#include "ui/phrase_editor/properties/Tfrmnoteprop.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <array>
#include <optional>

#include "model/Globalvalue.h"
#include "ui/common/Tdialogs.h"
#include "ui/phrase_editor/Tpeformat.h"
#include "ui/phrase_editor/properties/Tpepropertyfieldwidget.h"

namespace {

const QString kNotSpecified = QStringLiteral("無指定");
const QString kOther = QStringLiteral("その他");

// Levels 1..8 at combo items 1..8. The eighth is 127, not 8 × 16, since 127 is the largest
// velocity the field accepts.
constexpr std::array<const char*, 8> kVelocityItems = {"１ [16]", "２ [32]", "３ [48]", "４ [64]",
                                                       "５ [80]", "６ [96]", "７ [112]", "８ [127]"};
// After the not-specified item and the eight levels.
constexpr int kVelocityOther = 9;
// The CmbLength index that Display and CmbLengthChange treat as the other item.
constexpr int kLengthOther = 16;

}  // namespace

// CustomizeWindowHint with only WindowTitleHint gives a title bar without the window's close
// button.
TFrmNoteProp::TFrmNoteProp(const std::vector<std::string>& pitchLabels, TNoteTrack& notes, TDialogs& dialogs,
                           QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      pitchLabels_(pitchLabels),
      notes_(notes),
      dialogs_(dialogs) {
    setObjectName("FrmNoteProp");
    setWindowTitle(QStringLiteral("音符のプロパティ"));
    BuildControls();
    ReadSelection();
    Display();
}

void TFrmNoteProp::BuildControls() {
    setFixedSize(300, 170);
    LblInformation = new QLabel(this);
    LblInformation->setObjectName("LblInformation");
    LblInformation->setGeometry(12, 10, 276, 16);

    // The fields are references to the member pointers, so the loop assigns LblNoteNum, EdtNoteNum
    // and the rest.
    struct TRow {
        QLabel*& label;
        QLineEdit*& edit;
        QComboBox*& combo;
        const char* caption;
        const char* editName;
        const char* comboName;
    };
    const TRow rows[] = {
        {LblNoteNum, EdtNoteNum, CmbNoteNum, "音程", "EdtNoteNum", "CmbNoteNum"},
        {LblVelosity, EdtVelosity, CmbVelosity, "強度", "EdtVelosity", "CmbVelosity"},
        {LblLength, EdtLength, CmbLength, "音長", "EdtLength", "CmbLength"},
    };
    int y = 36;
    for (const TRow& row : rows) {
        row.label = new QLabel(QString::fromUtf8(row.caption), this);
        row.label->setGeometry(12, y + 3, 40, 16);
        row.edit = new QLineEdit(this);
        row.edit->setObjectName(row.editName);
        row.edit->setGeometry(56, y, 64, 22);
        row.edit->installEventFilter(this);
        // Leaving an edit checks it through ExitField, which dispatches on the edit.
        OnLeave(row.edit, [this, edit = row.edit] { ExitField(edit); });
        // Typing clears refused_, so BtnOKClick checks the new text instead of treating the old
        // refusal as current.
        connect(row.edit, &QLineEdit::textEdited, this, [this] { refused_ = false; });
        row.combo = new QComboBox(this);
        row.combo->setObjectName(row.comboName);
        row.combo->setGeometry(126, y, 162, 22);
        row.combo->installEventFilter(this);
        y += 30;
    }

    CmbNoteNum->addItem(kNotSpecified);
    for (const std::string& label : pitchLabels_) CmbNoteNum->addItem(QString::fromStdString(label));
    CmbVelosity->addItem(kNotSpecified);
    for (const char* item : kVelocityItems) CmbVelosity->addItem(QString::fromUtf8(item));
    CmbVelosity->addItem(kOther);
    CmbLength->addItem(kNotSpecified);
    CmbLength->addItems(NoteLengthItems());
    CmbLength->addItem(kOther);

    BtnOK = new QPushButton(QStringLiteral("決定"), this);
    BtnOK->setObjectName("BtnOK");
    BtnOK->setGeometry(118, 132, 80, 26);
    BtnOK->setAutoDefault(false);
    BtnOK->installEventFilter(this);
    BtnCancel = new QPushButton(QStringLiteral("キャンセル"), this);
    BtnCancel->setObjectName("BtnCancel");
    BtnCancel->setGeometry(206, 132, 82, 26);
    BtnCancel->setAutoDefault(false);
    BtnCancel->installEventFilter(this);

    setTabOrder(EdtNoteNum, CmbNoteNum);
    setTabOrder(CmbNoteNum, EdtVelosity);
    setTabOrder(EdtVelosity, CmbVelosity);
    setTabOrder(CmbVelosity, EdtLength);
    setTabOrder(EdtLength, CmbLength);
    setTabOrder(CmbLength, BtnOK);
    setTabOrder(BtnOK, BtnCancel);

    connect(CmbNoteNum, &QComboBox::activated, this, &TFrmNoteProp::CmbNoteNumChange);
    connect(CmbVelosity, &QComboBox::activated, this, &TFrmNoteProp::CmbVelosityChange);
    connect(CmbLength, &QComboBox::activated, this, &TFrmNoteProp::CmbLengthChange);
    connect(BtnOK, &QPushButton::clicked, this, &TFrmNoteProp::BtnOKClick);
    connect(BtnCancel, &QPushButton::clicked, this, [this] { CloseModal(*this, TModalResult::Cancel); });
}

// The first selected note sets the fields, and each later note that differs turns that field into
// its not-set value. With nothing selected, every field stays not set and the label counts 0. The
// pitch is the note's row.
void TFrmNoteProp::ReadSelection() {
    bool first = true;
    for (const TNote& note : notes_) {
        if (!note.selected) continue;
        ++selectedCount_;
        if (first) {
            pitch_ = static_cast<uint8_t>(note.row);
            velocity_ = note.velocity;
            length_ = note.length;
            first = false;
            continue;
        }
        if (pitch_ != static_cast<uint8_t>(note.row)) pitch_ = kPitchNotSet;
        if (velocity_ != note.velocity) velocity_ = kVelocityNotSet;
        if (length_ != note.length) length_ = kLengthNotSet;
    }
    LblInformation->setText(QString::fromStdString(Sprintf("%i個の音符が選択されています", selectedCount_)));
}

void TFrmNoteProp::Display() {
    // Each redisplay clears refused_, so after an accepted value or Escape, OK can proceed.
    refused_ = false;
    if (pitch_ == kPitchNotSet) {
        EdtNoteNum->clear();
        CmbNoteNum->setCurrentIndex(0);
    } else {
        EdtNoteNum->setText(QString::number(pitch_));
        // Pitch p selects item p + 1. A pitch beyond the labels selects -1, which leaves the combo
        // with no current item.
        CmbNoteNum->setCurrentIndex(pitch_ + 1 < CmbNoteNum->count() ? pitch_ + 1 : -1);
    }

    if (velocity_ == kVelocityNotSet) {
        EdtVelosity->clear();
        CmbVelosity->setCurrentIndex(0);
    } else {
        EdtVelosity->setText(QString::number(velocity_));
        int item = kVelocityOther;
        // For example, 127 gives item 8, 96 gives item 6, and 100 or 0 gives the other item 9.
        if (velocity_ == 127) item = 8;
        else if (velocity_ != 0 && velocity_ % 16 == 0) item = velocity_ / 16;
        CmbVelosity->setCurrentIndex(item);
    }

    if (length_ == kLengthNotSet) {
        EdtLength->clear();
        CmbLength->setCurrentIndex(0);
    } else {
        EdtLength->setText(QString::number(length_));
        const int preset = NoteLengthIndex(length_);
        // The preset index moves one past the not-specified item; a length with no preset shows
        // kLengthOther.
        CmbLength->setCurrentIndex(preset >= 0 ? preset + 1 : kLengthOther);
    }
}

// Marks the refusal before refocusing; the stored field keeps its value.
void TFrmNoteProp::Refuse(QLineEdit* field, const QString& caption, const std::string& text) {
    dialogs_.MessageBox(text + kEscapeHint, caption.toStdString());
    refused_ = true;
    field->setFocus(Qt::OtherFocusReason);
}

bool TFrmNoteProp::EdtNoteNumExit() {
    const QString text = EdtNoteNum->text();
    // Whitespace-only text also counts as empty and sets the field to not set.
    if (text.trimmed().isEmpty()) {
        pitch_ = kPitchNotSet;
    } else {
        const std::optional<int> value = IntegerOf(text);
        if (!value) {
            Refuse(EdtNoteNum, LblNoteNum->text(), "音程は数値で入力して下さい");
            return false;
        }
        // Accepts 0..pitchLabels_.size() - 1, the pitches the combo lists.
        if (*value < 0 || *value >= static_cast<int>(pitchLabels_.size())) {
            Refuse(EdtNoteNum, LblNoteNum->text(), "音程が範囲外です");
            return false;
        }
        pitch_ = static_cast<uint8_t>(*value);
    }
    Display();
    return true;
}

bool TFrmNoteProp::EdtVelosityExit() {
    const QString text = EdtVelosity->text();
    if (text.trimmed().isEmpty()) {
        velocity_ = kVelocityNotSet;
    } else {
        const std::optional<int> value = IntegerOf(text);
        if (!value) {
            Refuse(EdtVelosity, LblVelosity->text(), "強度は数値で入力して下さい");
            return false;
        }
        // A velocity of 0 is a note-off: such a note could be neither pasted nor read back from a
        // phrase file, so the field takes 1..127.
        if (*value < 1 || *value > 127) {
            Refuse(EdtVelosity, LblVelosity->text(), "強度が範囲外です");
            return false;
        }
        velocity_ = static_cast<uint8_t>(*value);
    }
    Display();
    return true;
}

bool TFrmNoteProp::EdtLengthExit() {
    const QString text = EdtLength->text();
    if (text.trimmed().isEmpty()) {
        length_ = kLengthNotSet;
    } else {
        const std::optional<int> value = IntegerOf(text);
        if (!value) {
            Refuse(EdtLength, LblLength->text(), "音長は数値で入力して下さい");
            return false;
        }
        if (*value < 1) {
            Refuse(EdtLength, LblLength->text(), "音長は１より小さく出来ません");
            return false;
        }
        length_ = *value;
    }
    Display();
    return true;
}

void TFrmNoteProp::CmbNoteNumChange(int index) {
    // Index 0, or -1 for no item, gives not set, and item i + 1 gives pitch i. This combo has no
    // other item.
    pitch_ = index <= 0 ? kPitchNotSet : static_cast<uint8_t>(index - 1);
    Display();
}

void TFrmNoteProp::CmbVelosityChange(int index) {
    // The other item only moves the focus; the stored velocity stays.
    if (index == kVelocityOther) {
        EdtVelosity->setFocus(Qt::OtherFocusReason);
        return;
    }
    velocity_ = index <= 0 ? kVelocityNotSet : kVelocityLevels[static_cast<std::size_t>(index)];
    Display();
}

void TFrmNoteProp::CmbLengthChange(int index) {
    if (index == kLengthOther) {
        EdtLength->setFocus(Qt::OtherFocusReason);
        return;
    }
    // Item i stores kNoteLengthPresets[i - 1].
    length_ = index <= 0 ? kLengthNotSet : kNoteLengthPresets[static_cast<std::size_t>(index - 1)];
    Display();
}

// Any other widget, including a combo, a button or null, counts as accepted.
bool TFrmNoteProp::ExitField(QObject* field) {
    if (field == EdtNoteNum) return EdtNoteNumExit();
    if (field == EdtVelosity) return EdtVelosityExit();
    if (field == EdtLength) return EdtLengthExit();
    return true;
}

void TFrmNoteProp::BtnOKClick() {
    // A value typed but not yet checked (the button took no focus) is checked first; one that
    // leaving the field has just refused is not reported twice.
    if (refused_ || !ExitField(focusWidget())) return;
    // With nothing specified, the notes stay untouched, but the dialog still closes with OK.
    if (pitch_ != kPitchNotSet || velocity_ != kVelocityNotSet || length_ != kLengthNotSet) {
        for (TNote& note : notes_) {
            if (!note.selected) continue;
            // The pitch is written back as the note's row.
            if (pitch_ != kPitchNotSet) note.row = static_cast<int8_t>(pitch_);
            if (velocity_ != kVelocityNotSet) note.velocity = velocity_;
            if (length_ != kLengthNotSet) note.length = length_;
        }
    }
    CloseModal(*this, TModalResult::Ok);
}

// Installed on every edit, combo and button, so Enter and Escape behave alike whichever of them
// has the focus.
bool TFrmNoteProp::eventFilter(QObject* watched, QEvent* event) {
    // The form sees its controls' keys first: Enter moves on, Escape shows the stored values.
    if (event->type() == QEvent::KeyPress &&
        HandlePropertyDialogKey(*this, *static_cast<QKeyEvent*>(event), [this] { Display(); })) {
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
