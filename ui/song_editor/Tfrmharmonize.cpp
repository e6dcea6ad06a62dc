/*
 * Implements the chord-assignment options dialog: a label showing the target text passed in, a
 * combo box for how often chords change, and a pair of radio buttons for simple or jazz chords. OK
 * and Cancel close it through CloseModal with the matching result. The caller then reads
 * Resolution and Vocabulary, which turn the controls' state into enum values.
 */
#include "ui/song_editor/Tfrmharmonize.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <algorithm>

#include "ui/common/Tdialogs.h"

namespace {

// The combo box's order.
constexpr TChordResolution kResolutions[] = {TChordResolution::Beat, TChordResolution::Half,
                                             TChordResolution::Measure};

}  // namespace

TFrmHarmonize::TFrmHarmonize(const QString& target, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FrmHarmonize"));
    setWindowTitle(QStringLiteral("コード付け"));
    setFixedSize(300, 150);

    LblTarget = new QLabel(target, this);
    LblTarget->setObjectName(QStringLiteral("LblTarget"));
    LblTarget->setGeometry(12, 10, 276, 18);
    LblRate = new QLabel(QStringLiteral("コードの単位(&R):"), this);
    LblRate->setObjectName(QStringLiteral("LblRate"));
    LblRate->setGeometry(12, 40, 110, 22);
    CmbRate = new QComboBox(this);
    CmbRate->setObjectName(QStringLiteral("CmbRate"));
    CmbRate->setGeometry(126, 40, 110, 22);
    CmbRate->addItems({QStringLiteral("拍"), QStringLiteral("半小節"), QStringLiteral("小節")});
    LblRate->setBuddy(CmbRate);
    LblVocabulary = new QLabel(QStringLiteral("コードの種類:"), this);
    LblVocabulary->setObjectName(QStringLiteral("LblVocabulary"));
    LblVocabulary->setGeometry(12, 72, 110, 20);
    RbnSimple = new QRadioButton(QStringLiteral("シンプル(&S)"), this);
    RbnSimple->setObjectName(QStringLiteral("RbnSimple"));
    RbnSimple->setGeometry(126, 72, 80, 20);
    // Simple starts checked, so Vocabulary answers Simple unless jazz is picked. Both buttons
    // share this parent and so exclude each other.
    RbnSimple->setChecked(true);
    RbnJazz = new QRadioButton(QStringLiteral("ジャズ(&J)"), this);
    RbnJazz->setObjectName(QStringLiteral("RbnJazz"));
    RbnJazz->setGeometry(208, 72, 80, 20);

    BtnOK = new QPushButton(QStringLiteral("OK"), this);
    BtnOK->setObjectName(QStringLiteral("BtnOK"));
    BtnOK->setGeometry(118, 112, 82, 26);
    BtnOK->setDefault(true);
    BtnCancel = new QPushButton(QStringLiteral("キャンセル"), this);
    BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
    BtnCancel->setGeometry(206, 112, 82, 26);
    BtnCancel->setAutoDefault(false);
    connect(BtnOK, &QPushButton::clicked, this, [this] { CloseModal(*this, TModalResult::Ok); });
    connect(BtnCancel, &QPushButton::clicked, this, [this] { CloseModal(*this, TModalResult::Cancel); });
}

// std::max turns the -1 of a combo box with no current item into index 0, Beat.
TChordResolution TFrmHarmonize::Resolution() const { return kResolutions[std::max(0, CmbRate->currentIndex())]; }

TChordVocabulary TFrmHarmonize::Vocabulary() const {
    return RbnJazz->isChecked() ? TChordVocabulary::Jazz : TChordVocabulary::Simple;
}
