/*
 * Builds the Standard MIDI File import analysis dialog from the file's track list and, after it
 * closes, turns its controls back into a TSmfImportChoice. The constructor lays out fixed-position
 * widgets and adds one checkable list row per track, in the order of `tracks`, so a row's index is
 * its track's index. ChkHarmonyClick keeps the chord-unit label and combo box enabled only while
 * the harmony box is checked. Choice maps the combo index through kResolutions and collects the
 * checked, enabled rows.
 */
#include "ui/song_editor/Tfrmsmfimport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <algorithm>

#include "model/Tphrase.h"
#include "song/Tsong.h"
#include "ui/common/Tdialogs.h"

namespace {

// The combo box's order.
constexpr TChordResolution kResolutions[] = {TChordResolution::Beat, TChordResolution::Half,
                                             TChordResolution::Measure};

}  // namespace

TFrmSmfImport::TFrmSmfImport(const std::vector<TSmfImportTrack>& tracks, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FrmSmfImport"));
    setWindowTitle(QStringLiteral("SMFインポート"));
    setFixedSize(340, 318);

    ChkHarmony = new QCheckBox(QStringLiteral("スケールとコードを音符から読み取る(&H)"), this);
    ChkHarmony->setObjectName(QStringLiteral("ChkHarmony"));
    ChkHarmony->setGeometry(12, 10, 316, 20);
    ChkHarmony->setChecked(true);
    LblChords = new QLabel(QStringLiteral("コードの単位(&R):"), this);
    LblChords->setObjectName(QStringLiteral("LblChords"));
    LblChords->setGeometry(30, 38, 110, 22);
    CmbChords = new QComboBox(this);
    CmbChords->setObjectName(QStringLiteral("CmbChords"));
    CmbChords->setGeometry(144, 38, 110, 22);
    CmbChords->addItems({QStringLiteral("拍"), QStringLiteral("半小節"), QStringLiteral("小節")});
    LblChords->setBuddy(CmbChords);

    LblTracks = new QLabel(QStringLiteral("度数に変換するトラック(&T):"), this);
    LblTracks->setObjectName(QStringLiteral("LblTracks"));
    LblTracks->setGeometry(12, 72, 316, 18);
    LstTracks = new QListWidget(this);
    LstTracks->setObjectName(QStringLiteral("LstTracks"));
    LstTracks->setGeometry(12, 92, 316, 140);
    LblTracks->setBuddy(LstTracks);
    // Each row shows the name, the channel padded to two digits and the note count, e.g. channel 3
    // with 120 notes gives "ch03  (120音)".
    for (const TSmfImportTrack& track : tracks) {
        const QString text = QStringLiteral("%1  ch%2  (%3音)")
                                 .arg(QString::fromStdString(track.name))
                                 .arg(track.channel, 2, 10, QLatin1Char('0'))
                                 .arg(track.notes);
        auto* item = new QListWidgetItem(text, LstTracks);
        // Setting a check state gives the row its check box; rows start unchecked, so no track is
        // converted unless the user picks it.
        item->setCheckState(Qt::Unchecked);
        // Drums have no pitch to follow a chord.
        if (track.channel == kDrumChannel) item->setFlags(item->flags() & ~Qt::ItemIsEnabled);
    }
    RbnChordTone = new QRadioButton(QStringLiteral("コードトーン(&C)"), this);
    RbnChordTone->setObjectName(QStringLiteral("RbnChordTone"));
    RbnChordTone->setGeometry(12, 240, 150, 20);
    RbnChordTone->setChecked(true);
    RbnScaleTone = new QRadioButton(QStringLiteral("スケールトーン(&S)"), this);
    RbnScaleTone->setObjectName(QStringLiteral("RbnScaleTone"));
    RbnScaleTone->setGeometry(170, 240, 158, 20);

    BtnOK = new QPushButton(QStringLiteral("OK"), this);
    BtnOK->setObjectName(QStringLiteral("BtnOK"));
    BtnOK->setGeometry(158, 280, 82, 26);
    BtnOK->setDefault(true);
    BtnCancel = new QPushButton(QStringLiteral("キャンセル"), this);
    BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
    BtnCancel->setGeometry(246, 280, 82, 26);
    BtnCancel->setAutoDefault(false);

    // The box starts checked and the chord controls start enabled, so nothing needs to run at
    // construction; each later toggle enables or disables them together.
    connect(ChkHarmony, &QCheckBox::toggled, this, [this] { ChkHarmonyClick(); });
    connect(BtnOK, &QPushButton::clicked, this, [this] { CloseModal(*this, TModalResult::Ok); });
    connect(BtnCancel, &QPushButton::clicked, this, [this] { CloseModal(*this, TModalResult::Cancel); });
}

void TFrmSmfImport::ChkHarmonyClick() {
    LblChords->setEnabled(ChkHarmony->isChecked());
    CmbChords->setEnabled(ChkHarmony->isChecked());
}

TSmfImportChoice TFrmSmfImport::Choice() const {
    TSmfImportChoice choice;
    choice.harmony = ChkHarmony->isChecked();
    // currentIndex() is -1 when nothing is selected; clamping to 0 gives Beat instead of reading
    // before the array. Otherwise index 0, 1, 2 gives Beat, Half, Measure, matching the items
    // added in the constructor.
    choice.chords = kResolutions[std::max(0, CmbChords->currentIndex())];
    for (int i = 0; i < LstTracks->count(); ++i) {
        const QListWidgetItem* item = LstTracks->item(i);
        // A disabled (drum) row is skipped even if it is checked; the row index pushed is also the
        // index of the track in the constructor's `tracks`.
        if ((item->flags() & Qt::ItemIsEnabled) && item->checkState() == Qt::Checked) choice.degreeTracks.push_back(i);
    }
    // The two radio buttons share a parent and so exclude each other; anything but the scale-tone
    // button gives ChordTone.
    choice.mode = RbnScaleTone->isChecked() ? TDegreeMode::ScaleTone : TDegreeMode::ChordTone;
    return choice;
}
