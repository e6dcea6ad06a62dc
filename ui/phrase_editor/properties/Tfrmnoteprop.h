#pragma once
// The note property dialog: pitch, velocity and length of the selected notes of a copy of the
// piano roll's note track. A field the selected notes disagree on, or that the user empties, is
// not specified and leaves that property of every note as it was. "決定" writes the specified
// values into the selected notes of the copy; the roll records the copy when it differs.
#include <QDialog>
#include <cstdint>
#include <string>
#include <vector>

#include "model/Tnote.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TDialogs;

class TFrmNoteProp : public QDialog {
public:
    static constexpr uint8_t kPitchNotSet = 255;
    static constexpr uint8_t kVelocityNotSet = 255;
    static constexpr int kLengthNotSet = -1;

    // `pitchLabels` are the row labels "0" to RollHeight - 1; `notes` is the copy to change.
    // Neither is owned. Refused values are reported through `dialogs`.
    TFrmNoteProp(const std::vector<std::string>& pitchLabels, TNoteTrack& notes, TDialogs& dialogs,
                 QWidget* parent = nullptr);

    uint8_t Pitch() const { return pitch_; }
    uint8_t Velocity() const { return velocity_; }
    int Length() const { return length_; }

    // Leaving an edit box: answers whether its text was taken (else the message has been shown
    // and the focus is back in the box).
    bool EdtNoteNumExit();
    bool EdtVelosityExit();
    bool EdtLengthExit();
    // Shows the stored values in every field.
    void Display();

    QLabel* LblInformation = nullptr;
    QLabel* LblNoteNum = nullptr;
    QLineEdit* EdtNoteNum = nullptr;
    QComboBox* CmbNoteNum = nullptr;
    QLabel* LblVelosity = nullptr;
    QLineEdit* EdtVelosity = nullptr;
    QComboBox* CmbVelosity = nullptr;
    QLabel* LblLength = nullptr;
    QLineEdit* EdtLength = nullptr;
    QComboBox* CmbLength = nullptr;
    QPushButton* BtnOK = nullptr;
    QPushButton* BtnCancel = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControls();
    void ReadSelection();
    void CmbNoteNumChange(int index);
    void CmbVelosityChange(int index);
    void CmbLengthChange(int index);
    void BtnOKClick();
    // Runs the leaving check of an edit box; true for other controls.
    bool ExitField(QObject* field);
    // Shows a refused value's message with the field's label as caption and returns to the field.
    void Refuse(QLineEdit* field, const QString& caption, const std::string& text);

    const std::vector<std::string>& pitchLabels_;
    TNoteTrack& notes_;
    TDialogs& dialogs_;
    uint8_t pitch_ = kPitchNotSet;
    uint8_t velocity_ = kVelocityNotSet;
    int length_ = kLengthNotSet;
    int selectedCount_ = 0;
    bool refused_ = false;  // the last field left was refused and nothing has been shown since
};
