// The phrase property pane: its controls, showing the phrase, enabling by phrase number, and the
// change and leaving handlers that record phrase commands.
#include "ui/phrase_editor/properties/Tpepropertypane.h"

#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>
#include <limits>

#include "model/Globalvalue.h"
#include "model/Tphrase.h"
#include "model/Tqverr.h"
#include "song/Tcmdphrase.h"
#include "song/Tsong.h"
#include "ui/common/Tdialogs.h"
#include "ui/phrase_editor/Tpeformat.h"
#include "ui/phrase_editor/Tpeowner.h"
#include "ui/phrase_editor/properties/Tpepropertyfieldwidget.h"

namespace {

// Each control takes one 20-pixel row. Labels fill columns 2 to 94 and fields fill 98 to 242, so
// the pane is 98 + 144 + 4 = 246 pixels wide.
constexpr int kRowHeight = 20;
constexpr int kTop = 4;
constexpr int kLabelLeft = 2;
constexpr int kLabelWidth = 92;
constexpr int kFieldLeft = 98;
constexpr int kFieldWidth = 144;
constexpr int kPaneWidth = kFieldLeft + kFieldWidth + 4;

// The unspecified text is item 0 of every number list, and the number handlers compare picked or
// typed text against it before reading a number.
const QString kUnspecified = QStringLiteral("無指定");

QStringList Items(std::initializer_list<const char*> texts) {
    QStringList list;
    for (const char* text : texts) list << QString::fromUtf8(text);
    return list;
}

// Item 0 is always the unspecified text, so list index i + 1 holds values[i].
QStringList NumberItems(std::initializer_list<int> values) {
    QStringList list{kUnspecified};
    for (int value : values) list << QString::number(value);
    return list;
}

const QStringList& VolumeItems() {
    static const QStringList items = NumberItems({0, 16, 32, 48, 64, 80, 96, 112, 127});
    return items;
}

const QStringList& PanpotItems() {
    static const QStringList items = NumberItems({-64, -48, -32, -16, 0, 16, 32, 48, 63});
    return items;
}

// -12 to +12 semitones for a bend range of 12, largest first, cut toward zero.
const QStringList& PitchBendItems() {
    static const QStringList items = [] {
        QStringList list{kUnspecified};
        // Worked: n = 12 gives 8191, and n = 6 gives 49146 / 12 = 4095. The negative half divides
        // 8192 instead, so n = 12 gives -8192 and n = 1 gives -682.
        for (int n = 12; n >= 1; --n) list << QString::number(n * 8191 / 12);
        list << QStringLiteral("0");
        for (int n = 1; n <= 12; ++n) list << QString::number(-(n * 8192 / 12));
        return list;
    }();
    return items;
}

// The key combo boxes list the roots from B down to C: item i is root 11 - i.
const QStringList& KeyItems() {
    static const QStringList items = Items({"B", "A#", "A", "G#", "G", "F#", "F", "E", "D#", "D", "C#", "C"});
    return items;
}

// The single reader of a selectable property by kind. It is used both to show a value and to skip
// recording one that has not changed.
int SelPropValue(const TPhrase& p, int kind) { return TCmdPhrSelProp::ReadProperty(p, kind); }

// A typed count or tempo goes to a 16-bit setter: a number beyond 16 bits is held at the nearest
// 16-bit value, so that the setter refuses it with its own message instead of seeing it wrapped.
int16_t Clamp16(int value) {
    // Worked: 70000 becomes 32767 and -40000 becomes -32768; values already within 16 bits pass
    // unchanged.
    return static_cast<int16_t>(std::clamp(value, int{std::numeric_limits<int16_t>::min()},
                                           int{std::numeric_limits<int16_t>::max()}));
}

}  // namespace

// The editor reference serves for every read of the phrase and song and for every recorded
// command. All controls are built once, here.
TPEPropertyPane::TPEPropertyPane(TPEOwner& editor) : QWidget(nullptr), editor_(editor) {
    setObjectName("PropertyPane");
    BuildControls();
}

void TPEPropertyPane::AddHeading(int row, const char* text) {
    auto* heading = new QLabel(QString::fromUtf8(text), this);
    // A heading is wider than a label and ends 38 pixels into the field column.
    heading->setGeometry(kLabelLeft, kTop + row * kRowHeight, kFieldLeft + 38 - kLabelLeft, kRowHeight);
}

QComboBox* TPEPropertyPane::AddCombo(const char* name, int row, const char* label, const char* hint, bool editable,
                                     const QStringList& items, int left, int width) {
    if (label) {
        auto* caption = new QLabel(QString::fromUtf8(label), this);
        // name + 3 drops the three-letter prefix, so "CmbTimes" gets the label "LblTimes"; each
        // name passed needs at least three characters.
        caption->setObjectName(QStringLiteral("Lbl") + QString::fromLatin1(name + 3));
        caption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        caption->setGeometry(kLabelLeft, kTop + row * kRowHeight, kLabelWidth, kRowHeight);
    }
    auto* combo = new QComboBox(this);
    combo->setObjectName(QString::fromLatin1(name));
    // A left or width of 0 selects the default field column, so only the key, name and
    // initializing combos pass their own.
    combo->setGeometry(left ? left : kFieldLeft, kTop + row * kRowHeight, width ? width : kFieldWidth, kRowHeight);
    combo->setToolTip(QString::fromUtf8(hint));
    combo->setEditable(editable);
    combo->setMaxVisibleItems(26);
    if (editable) {
        // Typed text stays typed text: no completion, no new items, no input method.
        combo->setInsertPolicy(QComboBox::NoInsert);
        combo->setCompleter(nullptr);
        combo->setAttribute(Qt::WA_InputMethodEnabled, false);
        combo->lineEdit()->setAttribute(Qt::WA_InputMethodEnabled, false);
        // Only editable combos are watched, and eventFilter runs their leaving checks.
        combo->installEventFilter(this);
        // Tag -1 matches no item index, so the first pick always passes the change handlers' tag
        // test.
        SetTag(combo, -1);
    }
    combo->addItems(items);
    return combo;
}

void TPEPropertyPane::BuildControls() {
    int row = 0;
    AddHeading(row++, "▼フレーズプロパティ");

    auto* nameLabel = new QLabel(QStringLiteral("フレーズ名"), this);
    nameLabel->setObjectName("LblName");
    nameLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    nameLabel->setGeometry(kLabelLeft, kTop + row * kRowHeight, kLabelWidth, kRowHeight);
    EdtName = new QLineEdit(this);
    EdtName->setObjectName("EdtName");
    EdtName->setGeometry(kFieldLeft, kTop + row * kRowHeight, kFieldWidth, kRowHeight);
    EdtName->setToolTip(QStringLiteral("名前をキー入力出来ます"));
    // The name box is watched as well, so that leaving it records a changed name.
    EdtName->installEventFilter(this);
    ++row;

    // Created empty. FillTimes fills it from kTimesTable, whose order CmbTimesChange relies on.
    CmbTimes = AddCombo("CmbTimes", row++, "拍子", "拍子を選択出来ます", false, {});
    CmbMeasureCnt = AddCombo("CmbMeasureCnt", row++, "小節数", "小節数を選択&入力出来ます", true,
                             Items({"1", "2", "3", "4", "5", "6", "7", "8"}));
    CmbMode = AddCombo("CmbMode", row++, "音階モード", "どの音階を使って演奏させるかを選択出来ます", false,
                       Items({"クロマチックトーン", "スケールトーン", "コードトーン"}));
    CmbOctave = AddCombo("CmbOctave", row++, "オクターブ", "音の高さを選択出来ます", false,
                         Items({"0", "1", "2", "3", "4", "5", "6", "7"}));
    CmbLoop = AddCombo("CmbLoop", row++, "ループ", "フレーズ終端でループするかを選択出来ます", false,
                       Items({"しない", "する"}));
    CmbChdCngNoteDiv = AddCombo("CmbChdCngNoteDiv", row++, "コード変時音符",
                                "コードが変わった時に発声中の音符をどう扱うかを選択出来ます", false,
                                Items({"持続", "分割"}));

    AddHeading(row++, "▼テスト演奏プロパティ");
    const int keyWidth = 48;
    const int nameLeft = kFieldLeft + keyWidth + 2;
    // The key combo takes 48 pixels, and the type combo takes the remaining 144 - 48 - 2 = 94
    // pixels, two to its right, on the same row.
    const int nameWidth = kFieldWidth - keyWidth - 2;
    CmbScaleKey = AddCombo("CmbScaleKey", row, "スケール",
                           "スケールトーンモードでテスト演奏に使うスケールのキーを選択出来ます", false, KeyItems(), 0,
                           keyWidth);
    CmbScaleSelect = AddCombo("CmbScaleSelect", row++, nullptr,
                              "スケールトーンモードでテスト演奏に使うスケールの種類を選択出来ます", false, {}, nameLeft,
                              nameWidth);
    CmbChordKey = AddCombo("CmbChordKey", row, "コード", "コードトーンモードでテスト演奏に使うコードのキーを選択出来ます",
                           false, KeyItems(), 0, keyWidth);
    CmbChordSelect = AddCombo("CmbChordSelect", row++, nullptr,
                              "コードトーンモードでテスト演奏に使うコードの種類を選択出来ます", false, {}, nameLeft,
                              nameWidth);
    CmbTempo = AddCombo("CmbTempo", row++, "テンポ", "テスト演奏のテンポを入力or選択出来ます", true,
                        Items({"170", "160", "140", "130", "120", "110", "100", "90", "80"}));

    // The heading shares its row with CmbInitializing, which starts 40 pixels into the field
    // column so that the two do not overlap.
    AddHeading(row, "▼曲中初期化プロパティ");
    CmbInitializing = AddCombo("CmbInitializing", row++, nullptr,
                               "アレンジャトラック内で以下のプロパティで初期化するかを選択します", false,
                               Items({"初期化しない", "初期化する"}), kFieldLeft + 40, kFieldWidth - 40);

    auto* toneLabel = new QLabel(QStringLiteral("音色"), this);
    toneLabel->setObjectName("LblTone");
    toneLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    toneLabel->setGeometry(kLabelLeft, kTop + row * kRowHeight, kLabelWidth, kRowHeight);
    LblToneName = new QLabel(this);
    LblToneName->setObjectName("LblToneName");
    LblToneName->setFrameShape(QFrame::Panel);
    LblToneName->setFrameShadow(QFrame::Sunken);
    LblToneName->setGeometry(kFieldLeft, kTop + row * kRowHeight, kFieldWidth - 22, kRowHeight);
    LblToneName->setToolTip(QStringLiteral("現在選択されている音色名称です"));
    BtnProgramSelect = new QPushButton(QStringLiteral("..."), this);
    BtnProgramSelect->setObjectName("BtnProgramSelect");
    BtnProgramSelect->setGeometry(kFieldLeft + kFieldWidth - 20, kTop + row * kRowHeight, 20, kRowHeight);
    BtnProgramSelect->setToolTip(QStringLiteral("音色を選択出来ます"));
    connect(BtnProgramSelect, &QPushButton::clicked, this, &TPEPropertyPane::BtnProgramSelectClick);
    ++row;

    // combo is a reference to the member pointer, so the loop below sets the member itself. In
    // every entry, unspecified is one below minimum, outside the accepted range.
    struct TNumberDef {
        QComboBox*& combo;
        const char* name;
        const char* label;
        const char* hint;
        const QStringList& items;
        int kind;
        int minimum;
        int maximum;
        int unspecified;
        const char* messageLabel;
    };
    // The bend range offers the single preset 12, the range the pitch-bend presets are computed
    // for.
    static const QStringList bendSenseItems = NumberItems({12});
    // In the pane's row order.
    const TNumberDef defs[] = {
        {CmbVolume, "CmbVolume", "ボリューム", "ボリュームを入力or選択出来ます", VolumeItems(), 13, 0, 127, -1,
         "ボリューム"},
        {CmbExpression, "CmbExpression", "ｴｸｽﾌﾟﾚｯｼｮﾝ", "エクスプレッションを入力or選択出来ます", VolumeItems(), 14, 0,
         127, -1, "エクスプレッション"},
        {CmbPanpot, "CmbPanpot", "パンポット", "パンポットを入力or選択出来ます", PanpotItems(), 15, -64, 63, -65,
         "パンポット"},
        {CmbModuration, "CmbModuration", "ﾓｼﾞｭﾚｰｼｮﾝ", "モジュレーションを入力or選択出来ます", VolumeItems(), 20, 0,
         127, -1, "モジュレーション"},
        {CmbReverb, "CmbReverb", "リバーブ", "リバーブを入力or選択出来ます", VolumeItems(), 16, 0, 127, -1, "リバーブ"},
        {CmbChorus, "CmbChorus", "コーラス", "コーラスを入力or選択出来ます", VolumeItems(), 17, 0, 127, -1, "コーラス"},
        {CmbHarmonicContent, "CmbHarmonicContent", "ﾊｰﾓﾆｯｸｺﾝﾃﾝﾄ", "ハーモニックコンテントを入力or選択出来ます",
         PanpotItems(), 21, -64, 63, -65, "ハーモニックコンテント"},
        {CmbBrightness, "CmbBrightness", "ブライトネス", "ブライトネスを入力or選択出来ます", PanpotItems(), 22, -64, 63,
         -65, "ブライトネス"},
        {CmbAttackTime, "CmbAttackTime", "アタックタイム", "アタックタイムを入力or選択出来ます", PanpotItems(), 24, -64,
         63, -65, "アタックタイム"},
        {CmbReleaseTime, "CmbReleaseTime", "リリースタイム", "リリースタイムを入力or選択出来ます", PanpotItems(), 25,
         -64, 63, -65, "リリースタイム"},
        {CmbPitchBendSense, "CmbPitchBendSense", "ビッチベンド幅", "ピッチベンド幅を入力or選択出来ます", bendSenseItems,
         18, 0, 127, -1, "ピッチベンド幅"},
        {CmbPitchBend, "CmbPitchBend", "ビッチベンド", "ピッチベンドを入力or選択出来ます", PitchBendItems(), 19, -8192,
         8191, -8193, "ピッチベンド"},
    };
    // numberFields_ gets thirteen entries: the twelve defs in order here, then the portamento time
    // after the loop.
    size_t field = 0;
    for (const TNumberDef& def : defs) {
        def.combo = AddCombo(def.name, row++, def.label, def.hint, true, def.items);
        numberFields_[field++] = {def.combo, def.kind, def.minimum, def.maximum, def.unspecified, def.messageLabel};
    }
    CmbMonophonic = AddCombo("CmbMonophonic", row++, "モノ／ポリ", "モノ/ポリを選択出来ます", false,
                             Items({"無指定", "ポリフォニックモード", "モノフォニックモード"}));
    CmbPortamento = AddCombo("CmbPortamento", row++, "ポルタメント", "ポルタメントの有無を選択出来ます", false,
                             Items({"無指定", "オフ", "オン"}));
    for (QComboBox* combo : {CmbMonophonic, CmbPortamento}) combo->setAttribute(Qt::WA_InputMethodEnabled, false);
    CmbPortamentoTime = AddCombo("CmbPortamentoTime", row++, "ﾎﾟﾙﾀﾒﾝﾄﾀｲﾑ", "ポルタメントタイムを入力or選択出来ます",
                                 true, VolumeItems());
    // Added on its own because its row comes after the two non-numeric mode combos.
    numberFields_[field++] = {CmbPortamentoTime, 23, 0, 127, -1, "ポルタメントタイム"};

    // The height follows the row count, with the top margin repeated below the last row.
    resize(kPaneWidth, kTop + row * kRowHeight + kTop);

    // Picking an item (also the one already shown) runs the change handlers; showing the phrase
    // sets the controls without running them.
    connect(CmbTimes, &QComboBox::activated, this, &TPEPropertyPane::CmbTimesChange);
    connect(CmbMeasureCnt, &QComboBox::activated, this, &TPEPropertyPane::CmbMeasureCntChange);
    connect(CmbTempo, &QComboBox::activated, this, &TPEPropertyPane::CmbTempoChange);
    // Maps a picked index to a property value and records it. Index -1, from an emptied list, is
    // skipped, and RecordSelProp itself skips a value the phrase already has.
    const auto byIndex = [this](QComboBox* combo, int kind, int (*value)(int)) {
        connect(combo, &QComboBox::activated, this, [this, kind, value](int index) {
            if (index >= 0) RecordSelProp(kind, value(index), nullptr);
        });
    };
    const auto same = [](int index) { return index; };
    // Undoes the reversed order of KeyItems: index 0 (B) gives root 11, and index 11 (C) gives
    // root 0.
    const auto root = [](int index) { return 11 - index; };
    // Undoes the leading unspecified item: index 0 gives -1, and index 2 gives 1. ShowPhrase adds
    // the 1 back.
    const auto lessOne = [](int index) { return index - 1; };
    byIndex(CmbMode, 1, same);
    byIndex(CmbOctave, 2, same);
    byIndex(CmbLoop, 3, same);
    byIndex(CmbChdCngNoteDiv, 4, same);
    byIndex(CmbScaleKey, 5, root);
    byIndex(CmbScaleSelect, 6, same);
    byIndex(CmbChordKey, 7, root);
    byIndex(CmbChordSelect, 8, same);
    byIndex(CmbInitializing, 9, same);
    byIndex(CmbMonophonic, 10, lessOne);
    byIndex(CmbPortamento, 11, lessOne);
    // All number combos share one handler, which finds the kind, range and marker of the combo
    // through NumberField.
    for (const TNumberField& number : numberFields_) {
        QComboBox* combo = number.combo;
        connect(combo, &QComboBox::activated, this, [this, combo](int index) { CmbNumberChange(combo, index); });
    }
}

// ---- showing the phrase ----

int TPEPropertyPane::Tag(const QComboBox* combo) { return combo->property("Tag").toInt(); }

// The tag is kept as a dynamic property and holds the index last shown or picked; the change
// handlers ignore a pick equal to it.
void TPEPropertyPane::SetTag(QComboBox* combo, int index) { combo->setProperty("Tag", index); }

void TPEPropertyPane::ShowEditable(QComboBox* combo, const QString& text) {
    // Text that matches no item gives index -1. setEditText comes after setCurrentIndex so that
    // the shown text is the value, not whatever the index change left.
    const int index = combo->findText(text, Qt::MatchExactly);
    combo->setCurrentIndex(index);
    combo->setEditText(text);
    SetTag(combo, index);
}

void TPEPropertyPane::FillTimes() {
    // Item i corresponds to kTimesTable[i], as CmbTimesChange expects when it indexes the table.
    CmbTimes->clear();
    for (uint16_t times : kTimesTable) CmbTimes->addItem(QString::fromStdString(timesText(times)));
}

void TPEPropertyPane::ShowPhrase() {
    const TPhrase& p = editor_.Phrase();
    EdtName->setText(QString::fromStdString(p.GetName()));
    // A time signature not in the table leaves the combo's previous selection in place.
    const int timesID = timesIDOf(makeTimes(p.GetNumerator(), p.GetDenominator()));
    if (timesID >= 0) CmbTimes->setCurrentIndex(timesID);
    ShowEditable(CmbMeasureCnt, QString::number(p.GetMeasureCnt()));

    const auto select = [](QComboBox* combo, int index) {
        // An index outside the list, such as a palette ID beyond the refilled list, shows no
        // selection rather than a wrong item.
        combo->setCurrentIndex(index >= 0 && index < combo->count() ? index : -1);
    };
    select(CmbMode, p.GetMode());
    select(CmbOctave, p.GetOctave());
    select(CmbLoop, p.GetLoop() ? 1 : 0);
    select(CmbChdCngNoteDiv, p.GetChdCngNoteDiv() ? 1 : 0);
    select(CmbInitializing, p.GetInitValEnable() ? 1 : 0);
    // Adding 1 skips the unspecified item, so a stored -1 selects it and 0 selects the first real
    // item.
    select(CmbMonophonic, p.GetMonophonic() + 1);
    select(CmbPortamento, p.GetPortamento() + 1);

    const TSong& song = editor_.Song();
    // The scale and chord lists are rebuilt from the song's palettes on each showing, before their
    // selection is set, so the IDs index the current palettes.
    CmbScaleSelect->clear();
    for (int id = 0; id < song.getScalePallet()->getCount(); ++id)
        CmbScaleSelect->addItem(QString::fromStdString(song.getScalePallet()->getScale(static_cast<uint8_t>(id)).getName()));
    CmbChordSelect->clear();
    for (int id = 0; id < song.getChordPallet()->getCount(); ++id)
        CmbChordSelect->addItem(QString::fromStdString(song.getChordPallet()->getChord(static_cast<uint8_t>(id)).getName()));
    // 11 - root turns a root ID into its position in the reversed key list; a root outside 0 to 11
    // shows no selection.
    select(CmbScaleKey, 11 - p.GetScaleScene().getRootID());
    select(CmbScaleSelect, p.GetScaleScene().getID());
    select(CmbChordKey, 11 - p.GetChordScene().getRootID());
    select(CmbChordSelect, p.GetChordScene().getID());

    ShowEditable(CmbTempo, QString::number(p.GetTestTempo()));
    for (const TNumberField& number : numberFields_) {
        const int value = SelPropValue(p, number.kind);
        // A stored value equal to the field's unspecified marker shows the unspecified text, for
        // example -65 for panpot.
        ShowEditable(number.combo, value == number.unspecified ? kUnspecified : QString::number(value));
    }
    LblToneName->setText(QString::fromStdString(p.GetToneName()));
}

void TPEPropertyPane::EnableByPhraseNumber(int phraseNumber) {
    // The name box, CmbInitializing, and the volume, expression, panpot, reverb and chorus combos
    // are enabled for every phrase. Each other group follows one of these three tests.
    const bool library = TSong::IsLibraryNumber(phraseNumber);
    const bool rhythm = TSong::IsRhythmNumber(phraseNumber);
    const bool sequence = TSong::IsSequenceNumber(phraseNumber);
    for (QWidget* control : std::initializer_list<QWidget*>{EdtName, CmbInitializing, CmbVolume, CmbExpression,
                                                            CmbPanpot, CmbReverb, CmbChorus})
        control->setEnabled(true);
    for (QWidget* control : {CmbTimes, CmbMeasureCnt, CmbLoop, CmbTempo}) control->setEnabled(!sequence);
    for (QWidget* control :
         {CmbMode, CmbOctave, CmbChdCngNoteDiv, CmbScaleKey, CmbScaleSelect, CmbChordKey, CmbChordSelect})
        control->setEnabled(library);
    for (QWidget* control : std::initializer_list<QWidget*>{
             BtnProgramSelect, CmbModuration, CmbHarmonicContent, CmbBrightness, CmbAttackTime, CmbReleaseTime,
             CmbPitchBendSense, CmbPitchBend, CmbMonophonic, CmbPortamento, CmbPortamentoTime})
        control->setEnabled(!rhythm);
}

// ---- recording ----

void TPEPropertyPane::ShowInputError(const std::string& message, QWidget* field) {
    // The escape hint is added to every input message. When a field is given, the focus goes back
    // to it after the message.
    editor_.Dialogs().MessageBox(message + kEscapeHint, kInputCheckCaption);
    if (field) field->setFocus(Qt::OtherFocusReason);
}

void TPEPropertyPane::RecordSelProp(int kind, int value, QWidget* field) {
    TPhrase& p = editor_.Phrase();
    // An unchanged value records nothing, so re-showing or leaving a field again adds no command.
    if (SelPropValue(p, kind) == value) return;
    try {
        // A refused value arrives as TQvErr. Its message is shown, and the focus returns to field
        // if one was given; the typed text is left in place.
        editor_.RecordCommand(std::make_unique<TCmdPhrSelProp>(&editor_.Song(), &p, kind, value));
    } catch (const TQvErr& error) {
        ShowInputError(error.Message(), field);
    }
}

// Linear search over the thirteen number fields; any other control gives nullptr.
const TPEPropertyPane::TNumberField* TPEPropertyPane::NumberField(const QObject* combo) const {
    for (const TNumberField& number : numberFields_)
        if (number.combo == combo) return &number;
    return nullptr;
}

// ---- handlers ----

bool TPEPropertyPane::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::FocusOut) return false;
    // Another window or a popup taking the focus is no leaving: the focus comes back.
    const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
    if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason) return false;
    if (watched == EdtName) {
        EdtNameExit();
    } else if (watched == CmbMeasureCnt) {
        CmbMeasureCntExit();
    } else if (watched == CmbTempo) {
        CmbTempoExit();
    } else if (NumberField(watched)) {
        CmbNumberExit(static_cast<QComboBox*>(watched));
    }
    // Always false, so the watched control still gets its own focus-out handling.
    return false;
}

void TPEPropertyPane::EdtNameExit() {
    TPhrase& p = editor_.Phrase();
    const std::string name = EdtName->text().toStdString();
    // An unchanged name records nothing.
    if (name == p.GetName()) return;
    try {
        editor_.RecordCommand(std::make_unique<TCmdPhrName>(&editor_.Song(), &p, name));
    } catch (const TQvErr& error) {
        ShowInputError(error.Message(), EdtName);
    }
}

void TPEPropertyPane::CmbTimesChange(int index) {
    // Guards the table index, since the combo may hold an index outside kTimesTable.
    if (index < 0 || index >= static_cast<int>(kTimesTable.size())) return;
    TPhrase& p = editor_.Phrase();
    const uint16_t times = kTimesTable[static_cast<size_t>(index)];
    if (times == makeTimes(p.GetNumerator(), p.GetDenominator())) return;
    try {
        // The returned flag decides whether to ask first. On Cancel nothing is recorded, and the
        // view is updated instead.
        const bool lost = p.SetTimes(static_cast<int8_t>(timesNumerator(times)),
                                     static_cast<int8_t>(timesDenominator(times)), true);
        if (lost &&
            editor_.Dialogs().MessageBox("小節が縮小した結果削除される音符かＣＣがあります。実行してよろしいですか？",
                                         "拍子変更", TMsgButtons::OkCancel) != TModalResult::Ok) {
            editor_.UpdateView();
            return;
        }
        editor_.RecordCommand(std::make_unique<TCmdPhrCngTim>(&editor_.Song(), &p, times));
    } catch (const TQvErr& error) {
        // Passes no field, because a picked time signature has no typed text to return to.
        ShowInputError(error.Message(), nullptr);
    }
}

void TPEPropertyPane::CmbMeasureCntChange(int index) {
    // -1, or a pick equal to the tag, is ignored; otherwise the tag takes the new index before the
    // count is applied.
    if (index == -1 || index == Tag(CmbMeasureCnt)) return;
    SetTag(CmbMeasureCnt, index);
    if (const std::optional<int> count = IntegerOf(CmbMeasureCnt->itemText(index))) ApplyMeasureCount(*count);
}

void TPEPropertyPane::CmbMeasureCntExit() {
    // Reads the edit line, which holds either typed text or the picked item.
    const std::optional<int> count = IntegerOf(CmbMeasureCnt->currentText());
    if (!count) {
        ShowInputError("小節数は数値で入力して下さい。", CmbMeasureCnt);
        return;
    }
    ApplyMeasureCount(*count);
}

void TPEPropertyPane::ApplyMeasureCount(int count) {
    TPhrase& p = editor_.Phrase();
    if (count == p.GetMeasureCnt()) return;
    // The equality test above uses the full int. A typed 70000 is therefore not equal and reaches
    // SetMeasureCnt as 32767.
    const int16_t measures = Clamp16(count);
    try {
        // As with the time signature, a shrink that loses notes or CCs asks first, and Cancel
        // records nothing.
        const bool lost = p.SetMeasureCnt(measures, true);
        if (lost &&
            editor_.Dialogs().MessageBox("小節数が縮小した結果削除される音符かＣＣがあります。実行してよろしいですか？",
                                         "小節数変更", TMsgButtons::OkCancel) != TModalResult::Ok) {
            editor_.UpdateView();
            return;
        }
        editor_.RecordCommand(std::make_unique<TCmdPhrCngMeaCnt>(&editor_.Song(), &p, measures));
    } catch (const TQvErr& error) {
        ShowInputError(error.Message(), CmbMeasureCnt);
    }
}

void TPEPropertyPane::CmbTempoChange(int index) {
    // The same tag rule as the measure count: re-picking the shown item does nothing.
    if (index == -1 || index == Tag(CmbTempo)) return;
    SetTag(CmbTempo, index);
    if (const std::optional<int> tempo = IntegerOf(CmbTempo->itemText(index)))
        RecordSelProp(12, Clamp16(*tempo), CmbTempo);
}

void TPEPropertyPane::CmbTempoExit() {
    const std::optional<int> tempo = IntegerOf(CmbTempo->currentText());
    if (!tempo) {
        ShowInputError("テンポは数値で入力して下さい。", CmbTempo);
        return;
    }
    // Tempo is recorded as selectable property kind 12 through RecordSelProp, so a refused tempo
    // is reported by the command and the focus returns to CmbTempo.
    RecordSelProp(12, Clamp16(*tempo), CmbTempo);
}

void TPEPropertyPane::CmbNumberChange(QComboBox* combo, int index) {
    const TNumberField* number = NumberField(combo);
    // Does nothing for a combo that is not a number field, for index -1, or for the item already
    // tagged.
    if (!number || index == -1 || index == Tag(combo)) return;
    SetTag(combo, index);
    const QString text = combo->itemText(index);
    // Picking the unspecified item records the field's marker, one below its minimum, for example
    // -1 for volume.
    if (text == kUnspecified) {
        RecordSelProp(number->kind, number->unspecified, combo);
    } else if (const std::optional<int> value = IntegerOf(text)) {
        RecordSelProp(number->kind, *value, combo);
    }
}

void TPEPropertyPane::CmbNumberExit(QComboBox* combo) {
    const TNumberField* number = NumberField(combo);
    if (!number) return;
    const QString text = combo->currentText();
    // Starts as the marker, which is kept when the text is the unspecified item.
    int value = number->unspecified;
    if (text != kUnspecified) {
        const std::optional<int> typed = IntegerOf(text);
        // Worked: for panpot, a typed 64 lies outside -64 to 63, and text such as "abc" is no
        // number; both give the message with bounds -64 and 63.
        if (!typed || *typed < number->minimum || *typed > number->maximum) {
            ShowInputError(Sprintf("%sは%d～%dの整数値で入力して下さい。", number->messageLabel, number->minimum,
                                   number->maximum),
                           combo);
            return;
        }
        value = *typed;
    }
    RecordSelProp(number->kind, value, combo);
}

void TPEPropertyPane::BtnProgramSelectClick() {
    TPhrase& p = editor_.Phrase();
    // Starts from the phrase's current tone, and the chosen tone is read from it after SelectTone
    // answers true.
    TToneChoice tone{p.GetToneName(), p.GetProgramNumber(), p.GetBankLSB(), p.GetBankMSB()};
    if (editor_.Owner().SelectTone(&editor_.Window(), tone)) {
        try {
            // The program number is narrowed to 8 bits for the command, and the bank bytes are
            // passed MSB first.
            editor_.RecordCommand(std::make_unique<TCmdPhrPNum>(&editor_.Song(), &p, tone.bankMSB, tone.bankLSB,
                                                                static_cast<uint8_t>(tone.programNumber),
                                                                tone.toneName));
        } catch (const TQvErr& error) {
            // A refusal here is shown under an internal-error caption, with no field to return to.
            editor_.Dialogs().MessageBox(error.Message(), "内部エラー");
        }
    }
    // The dialog may have auditioned other tones: the port plays the phrase's tone again.
    editor_.SendPhraseTone();
}
