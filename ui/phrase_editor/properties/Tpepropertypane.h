#pragma once
// The phrase property pane: the contents of the editor's ScrProperty. Every property of the
// working phrase stands in a labelled control; an accepted change becomes a phrase command in the
// editor's history. The pane keeps no values of its own: after every command the window runs
// UpdateView and the pane shows the phrase again, so Escape (UpdateView) gives up refused text.
#include <QWidget>
#include <array>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TPEOwner;

class TPEPropertyPane : public QWidget {
    Q_OBJECT

public:
    explicit TPEPropertyPane(TPEOwner& editor);

    // The nine time signatures, once at the window's creation.
    void FillTimes();
    // Shows every property of the working phrase.
    void ShowPhrase();
    // Enables the controls that apply to a phrase of this number (library, rhythm, sequence).
    void EnableByPhraseNumber(int phraseNumber);

    // The index of the item an editable combo box's text equals, -1 when it is no item; a change
    // handler ignores a pick of this item again.
    static int Tag(const QComboBox* combo);

    QLineEdit* EdtName = nullptr;
    QComboBox* CmbTimes = nullptr;
    QComboBox* CmbMeasureCnt = nullptr;
    QComboBox* CmbMode = nullptr;
    QComboBox* CmbOctave = nullptr;
    QComboBox* CmbLoop = nullptr;
    QComboBox* CmbChdCngNoteDiv = nullptr;
    QComboBox* CmbScaleKey = nullptr;
    QComboBox* CmbScaleSelect = nullptr;
    QComboBox* CmbChordKey = nullptr;
    QComboBox* CmbChordSelect = nullptr;
    QComboBox* CmbTempo = nullptr;
    QComboBox* CmbInitializing = nullptr;
    QLabel* LblToneName = nullptr;
    QPushButton* BtnProgramSelect = nullptr;
    QComboBox* CmbVolume = nullptr;
    QComboBox* CmbExpression = nullptr;
    QComboBox* CmbPanpot = nullptr;
    QComboBox* CmbModuration = nullptr;
    QComboBox* CmbReverb = nullptr;
    QComboBox* CmbChorus = nullptr;
    QComboBox* CmbHarmonicContent = nullptr;
    QComboBox* CmbBrightness = nullptr;
    QComboBox* CmbAttackTime = nullptr;
    QComboBox* CmbReleaseTime = nullptr;
    QComboBox* CmbPitchBendSense = nullptr;
    QComboBox* CmbPitchBend = nullptr;
    QComboBox* CmbMonophonic = nullptr;
    QComboBox* CmbPortamento = nullptr;
    QComboBox* CmbPortamentoTime = nullptr;

protected:
    // Runs the leaving (Exit) handlers when a field loses the focus to another control.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // A numeric combo box with a range and a "無指定" value: the twelve 7-bit ones and the pitch bend.
    struct TNumberField {
        QComboBox* combo;
        int kind;         // TCmdPhrSelProp kind
        int minimum;
        int maximum;
        int unspecified;  // the value "無指定" stands for
        const char* messageLabel;
    };

    void BuildControls();
    QComboBox* AddCombo(const char* name, int row, const char* label, const char* hint, bool editable,
                        const QStringList& items, int left = 0, int width = 0);
    void AddHeading(int row, const char* text);
    static void ShowEditable(QComboBox* combo, const QString& text);
    static void SetTag(QComboBox* combo, int index);
    const TNumberField* NumberField(const QObject* combo) const;
    void ShowInputError(const std::string& message, QWidget* field);

    // Records TCmdPhrSelProp(kind, value) unless the value is already the phrase's; a refused value
    // is reported and, when `field` is given, the focus goes back to it.
    void RecordSelProp(int kind, int value, QWidget* field);

    void EdtNameExit();
    void CmbTimesChange(int index);
    void CmbMeasureCntChange(int index);
    void CmbMeasureCntExit();
    void ApplyMeasureCount(int count);
    void CmbTempoChange(int index);
    void CmbTempoExit();
    void CmbNumberChange(QComboBox* combo, int index);  // Cmb7BitsChange, CmbPitchBendChange
    void CmbNumberExit(QComboBox* combo);              // Cmb7BitsExit, CmbPitchBendExit
    void BtnProgramSelectClick();

    TPEOwner& editor_;
    std::array<TNumberField, 13> numberFields_{};
};
