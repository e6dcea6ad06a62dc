#pragma once
// The control-change property dialog: the shape, start value, length, end value and interval of
// the selected control changes of one kind, each left unchanged while it is not specified. It
// works on a copy of the track that its opener records when the dialog ends with OK.
#include <QDialog>
#include <cstdint>
#include <vector>

#include "model/Tccmoment.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TDialogs;

class TFrmCCProp : public QDialog {
    Q_OBJECT

public:
    static constexpr int NotSpecified = -1;          // type, length, interval
    static constexpr int16_t ValueNotSpecified = -8193;  // start and end value

    // `track` is the opener's copy; the dialog changes its selected control changes on OK.
    TFrmCCProp(TDialogs& dialogs, int kind, TCCTrack& track, QWidget* parent = nullptr);

    int StoredType() const { return type_; }
    int16_t StoredValue() const { return value_; }
    int StoredLength() const { return length_; }
    int16_t StoredEndValue() const { return endValue_; }
    int16_t StoredInterval() const { return interval_; }

    QLabel* LblInformation = nullptr;
    QComboBox* CmbCCType = nullptr;
    QLineEdit* EdtValue = nullptr;
    QComboBox* CmbValue = nullptr;
    QLineEdit* EdtLength = nullptr;
    QComboBox* CmbLength = nullptr;
    QLineEdit* EdtEndValue = nullptr;
    QComboBox* CmbEndValue = nullptr;
    QLineEdit* EdtInterval = nullptr;
    QComboBox* CmbInterval = nullptr;
    QPushButton* BtnOK = nullptr;
    QPushButton* BtnCancel = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void BuildControls();
    void ReadSelection();
    void FillPresets();
    void ShowValues();
    void ShowValueField(QLineEdit* edit, QComboBox* combo, int16_t value);

    // Leaving an edit box; false when its text was refused.
    bool EdtValueExit();
    bool EdtEndValueExit();
    bool EdtLengthExit();
    bool EdtIntervalExit();
    bool ReadValueField(QLineEdit* edit, const char* label, int16_t& stored);
    bool Refuse(QLineEdit* edit, const char* text, const char* caption);

    void CmbCCTypeChange(int index);
    void CmbValueChange(QComboBox* combo, QLineEdit* edit, int16_t& stored, int index);
    void CmbLengthChange(int index);
    void CmbIntervalChange(int index);
    void BtnOKClick();

    TDialogs& dialogs_;
    int kind_;
    TCCTrack& track_;
    std::vector<int16_t> presets_;  // the value presets of the kind
    int minimum_, maximum_;

    int type_ = NotSpecified;
    int16_t value_ = ValueNotSpecified;
    int length_ = NotSpecified;
    int16_t endValue_ = ValueNotSpecified;
    int16_t interval_ = NotSpecified;
};
