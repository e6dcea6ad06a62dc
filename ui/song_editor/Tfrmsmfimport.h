#pragma once
// The analysis of a Standard MIDI File being imported: whether the scale and chord rows are read
// from the music and how often a chord may change, and which of the file's tracks become phrases
// in chord tones or scale tones (the degree conversion, one measure a phrase).
#include <QDialog>
#include <string>
#include <vector>

#include "session/Tsongsession.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;
class TSong;

class TFrmSmfImport : public QDialog {
public:
    TFrmSmfImport(const std::vector<TSmfImportTrack>& tracks, QWidget* parent = nullptr);

    TSmfImportChoice Choice() const;

    QCheckBox* ChkHarmony = nullptr;
    QLabel* LblChords = nullptr;
    QComboBox* CmbChords = nullptr;  // 拍, 半小節, 小節
    QLabel* LblTracks = nullptr;
    QListWidget* LstTracks = nullptr;  // checkable; the drums (channel 9) cannot be chosen
    QRadioButton* RbnChordTone = nullptr;
    QRadioButton* RbnScaleTone = nullptr;
    QPushButton* BtnOK = nullptr;
    QPushButton* BtnCancel = nullptr;

private:
    void ChkHarmonyClick();
};
