#pragma once
// "コード付け": how often the suggested chords may change (拍, 半小節, 小節) and from which chords
// they are chosen (シンプル: triads and the dominant seventh; ジャズ: with the sevenths, sixths and
// 7sus4), for the grid's range or the whole song.
#include <QDialog>

#include "song/Tharmony.h"

class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;

class TFrmHarmonize : public QDialog {
public:
    // `target` says what is harmonised ("ソング全体", "小節 3～6").
    explicit TFrmHarmonize(const QString& target, QWidget* parent = nullptr);

    TChordResolution Resolution() const;
    TChordVocabulary Vocabulary() const;

    QLabel* LblTarget = nullptr;
    QLabel* LblRate = nullptr;
    QComboBox* CmbRate = nullptr;  // 拍, 半小節, 小節
    QLabel* LblVocabulary = nullptr;
    QRadioButton* RbnSimple = nullptr;
    QRadioButton* RbnJazz = nullptr;
    QPushButton* BtnOK = nullptr;
    QPushButton* BtnCancel = nullptr;
};
