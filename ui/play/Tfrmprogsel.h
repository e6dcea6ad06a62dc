#pragma once
// The tone selection dialog: the melodic tones of the first sound module as a grid of names, 18
// to a column. Selecting a cell writes its bank MSB, bank LSB, program number and name into the
// four values the caller lends; the caller applies them only when the dialog ends with "決定".
// The space bar auditions the borrowed program on channel 1 while it is held.
#include <QDialog>
#include <QItemSelectionModel>
#include <QTableWidget>
#include <cstdint>
#include <functional>
#include <string>

#include "ui/common/Tvclkeys.h"

class QComboBox;
class QLabel;
class QPushButton;
class QTimer;
class TDialogs;
class TMidiOut;
class TSynthes;
struct TToneChoice;

// The string grid of the dialog. Every change of its current cell, by key, mouse or program, is
// first offered to the form's select-cell handler, which may refuse it (the cell stays where it
// was); the form's key handler sees the grid's keys before the grid does.
class TToneGrid : public QTableWidget {
public:
    using SelectCellHandler = std::function<bool(int column, int row)>;
    using KeyDownHandler = std::function<void(TVclKey& key, TShiftState shift)>;

    explicit TToneGrid(QWidget* parent);
    void SetOnSelectCell(SelectCellHandler handler) { onSelectCell_ = std::move(handler); }
    void SetOnKeyDown(KeyDownHandler handler) { onKeyDown_ = std::move(handler); }
    // Moves the current cell as the user does: the select-cell handler decides.
    void MoveTo(int column, int row);
    // Scrolls so that `column` is the leftmost visible one, now or once the grid has its size.
    void SetLeftColumn(int column);
    int LeftColumn() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    // Typing a letter does not jump to a tone: the grid knows no incremental search.
    void keyboardSearch(const QString&) override {}
    void updateGeometries() override;

private:
    class TSelection;
    bool OfferCell(const QModelIndex& index);

    SelectCellHandler onSelectCell_;
    KeyDownHandler onKeyDown_;
    int pendingLeftColumn_ = -1;
};

class TFrmProgSel : public QDialog {
public:
    static constexpr int kClientWidth = 789;
    static constexpr int kClientHeight = 538;
    static constexpr int kRowCount = 18;
    static constexpr int kColumnWidth = 128;
    static constexpr int kDefaultOctave = 4;

    // The four values are borrowed: every accepted cell selection writes them. `synthes` lists the
    // tones (module 0); `midiOut` sounds the audition; the unknown-tone message goes through
    // `dialogs`. None is owned and all must outlive the dialog.
    TFrmProgSel(const TSynthes& synthes, TMidiOut& midiOut, TDialogs& dialogs, std::string& toneName,
                int8_t& programNumber, uint8_t& bankLSB, uint8_t& bankMSB, QWidget* parent = nullptr);
    // Releases a sounding audition note.
    ~TFrmProgSel() override;

    // Handlers, named as the form's events.
    bool SgrTonesSelectCell(int column, int row);
    void SgrTonesKeyDown(TVclKey& key, TShiftState shift);
    void FormKeyDown(TVclKey& key, TShiftState shift);
    void Timer1Timer();

    int ToneCount() const { return toneCount_; }
    int AuditionCountdown() const { return countdown_; }
    uint8_t AuditionNote() const { return auditionNote_; }

    TToneGrid* SgrTones = nullptr;
    QLabel* Label12 = nullptr;
    QLabel* LblToneName = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* LblBMSB = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* LblBLSB = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* LblPNum = nullptr;
    QLabel* Label6 = nullptr;
    QComboBox* CmbOctave = nullptr;
    QLabel* Label3 = nullptr;
    QPushButton* BtnOK = nullptr;
    QPushButton* BtnCancel = nullptr;
    QTimer* Timer1 = nullptr;

protected:
    // The form sees the keys of its controls first (key preview).
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void BuildControls();
    void FormCreate();
    void ShowValues(int bankMSB, int bankLSB, int programNumber, const std::string& name);
    void ReleaseAudition();

    const TSynthes& synthes_;
    TMidiOut& midiOut_;
    TDialogs& dialogs_;
    std::string& toneName_;
    int8_t& programNumber_;
    uint8_t& bankLSB_;
    uint8_t& bankMSB_;
    int toneCount_ = 0;
    int countdown_ = 0;
    uint8_t auditionNote_ = 0;
};

// Runs the tone selection dialog modally over `parent` through `dialogs`, starting from `tone`.
// Answers true when it ended with "決定". Selections write into `tone` whatever the answer.
bool RunProgSel(QWidget* parent, const TSynthes& synthes, TMidiOut& midiOut, TDialogs& dialogs, TToneChoice& tone);
