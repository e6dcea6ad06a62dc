#pragma once
// "伴奏の生成": the styles of the library and of the user's style folder with their meter and feel,
// the sections of the measures it generates over (prefilled from the text row's section marks,
// editable), an audition of the chosen style over the song's first chords, and OK, which records
// the generation in the session as one undoable command.
#include <QDialog>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "song/Tcmdaccompany.h"
#include "song/Tstyle.h"

class QLabel;
class QPushButton;
class QTableWidget;
class QTimer;
class QTreeWidget;
class TDialogs;
class TSong;
class TSongSession;
class TTrdPlayPhrase;

inline constexpr const char* AccompanyMenuItem = "伴奏の生成...";
inline constexpr const char* AccompanyCaption = "伴奏の生成";

// The section marks the dialog starts with for measures first..end-1: the text row's marks inside
// them, and the section in force at the first measure when a mark before it sets one.
std::vector<TAccompanyMark> AccompanyStartMarks(const TSong& song, int firstMeasure, int endMeasure);

// The audition's song: a copy of `song` with the style's main A section generated over its first
// measures (up to four), the generated tracks soloed. Answers the copy and sets `loopEnd` to the
// tick where those measures end; none when the style cannot be generated there (`why` says why).
std::unique_ptr<TSong> AccompanyAuditionSong(const TSong& song, const TStyle& style, const TToneLookup* tones, int* loopEnd,
                                             std::string* why);

class TFrmAccompany : public QDialog {
public:
    // The most measures the audition plays, over and over.
    static constexpr int kAuditionMeasures = 4;

    // Over measures first..end-1 of the session's song; `whole` says the range is the whole song.
    TFrmAccompany(TSongSession& session, TDialogs& dialogs, int firstMeasure, int endMeasure, bool whole,
                  QWidget* parent = nullptr);
    // Stops the audition.
    ~TFrmAccompany() override;

    // The styles listed, in the list's order: the library's, then the user's.
    const std::vector<TStyleListEntry>& Styles() const { return styles_; }
    // Whether entry `row` comes from the user's folder.
    bool IsUserStyle(int row) const { return row >= libraryCount_; }
    // Selects the style with this file name (the library's first); false when none is listed.
    bool SelectStyle(const std::string& fileName);
    // The selected entry, or none.
    const TStyleListEntry* SelectedStyle() const;

    // The section list's marks in measure order; none, with the reason, when two share a measure.
    std::optional<std::vector<TAccompanyMark>> Marks(std::string* why) const;
    // Replaces the section list.
    void SetMarks(const std::vector<TAccompanyMark>& marks);

    // The audition: the selected style over the song's first chords through the session's port,
    // until pressed again, another style is chosen or the dialog closes.
    void BtnAuditionClick();
    bool Auditioning() const { return play_ != nullptr; }
    // Adds a section after the selected one (A, a measure later), removes the selected one.
    void BtnAddSectionClick();
    void BtnRemoveSectionClick();
    // Generates and records; a refusal (wrong sections, an unreadable style, a full library) is
    // said and the dialog stays open.
    void BtnOKClick();
    // Every way of closing stops the audition first.
    void done(int result) override;

    QLabel* LblStyles = nullptr;
    QTreeWidget* LstStyles = nullptr;  // name, meter and feel, tempo, folder
    QLabel* LblRange = nullptr;
    QLabel* LblSections = nullptr;
    QTableWidget* GrdSections = nullptr;  // measure (a spin box), section (a combo box)
    QLabel* LblSectionsHint = nullptr;
    QPushButton* BtnAddSection = nullptr;
    QPushButton* BtnRemoveSection = nullptr;
    QPushButton* BtnAudition = nullptr;
    QPushButton* BtnOK = nullptr;
    QPushButton* BtnCancel = nullptr;
    QTimer* Timer1 = nullptr;  // watches the audition's thread

private:
    void BuildControls();
    void FillStyles();
    void AddSectionRow(int measure, TStyleSection section);
    void StartAudition();
    void StopAudition();
    void Timer1Timer();
    // The selected style read from its file; none after saying why.
    std::unique_ptr<TStyle> ReadSelected();

    TSongSession& session_;
    TDialogs& dialogs_;
    const int first_;
    const int end_;
    std::vector<TStyleListEntry> styles_;
    int libraryCount_ = 0;
    // The audition: the song it plays (read by the thread) and the thread.
    std::unique_ptr<TSong> auditionSong_;
    std::unique_ptr<TTrdPlayPhrase> play_;
};
