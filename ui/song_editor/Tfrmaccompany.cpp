/*
 * Implements the accompaniment dialog and two free helpers it uses. The constructor builds the
 * controls, lists the library's styles and then the user's, and fills the section grid from
 * AccompanyStartMarks. The audition reads the selected style, generates it into a copy of the song
 * with AccompanyAuditionSong, and plays that copy on a TTrdPlayPhrase thread that Timer1 polls.
 * StopAudition destroys the thread before the copy it reads. OK collects the grid through Marks,
 * reads the style again, stops any audition and records one TCmdAccompany in the session.
 */
#include "ui/song_editor/Tfrmaccompany.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>
#include <set>

#include "model/Globalvalue.h"
#include "model/Tqverr.h"
#include "play/Tmidiout.h"
#include "play/Tplayrequest.h"
#include "play/Ttrdplayphrase.h"
#include "session/Tsongsession.h"
#include "song/Tsong.h"
#include "song/Tsongfile.h"
#include "ui/common/Tdialogs.h"

namespace {

// The section combo box's order.
constexpr TStyleSection kSections[] = {TStyleSection::Intro, TStyleSection::MainA, TStyleSection::MainB,
                                       TStyleSection::Ending};
// Parallel to kSections: entry i names kSections[i] and is also the combo box row for it.
const char* const kSectionNames[] = {"イントロ", "A", "B", "エンディング"};

// Any section missing from kSections falls back to row 1, the main A section.
int SectionRow(TStyleSection section) {
    for (int i = 0; i < 4; ++i)
        if (kSections[i] == section) return i;
    return 1;
}

}  // namespace

// Reads marks from measure 0 rather than from firstMeasure, so the last mark before the range is
// seen. With marks {0, Intro} and {4, A} and firstMeasure 6, `before` ends as A, `marks` stays
// empty, and the answer is {6, A}.
std::vector<TAccompanyMark> AccompanyStartMarks(const TSong& song, int firstMeasure, int endMeasure) {
    std::vector<TAccompanyMark> marks;
    std::optional<TStyleSection> before;
    for (const TAccompanyMark& m : SectionMarksFromTexts(song, 0, endMeasure)) {
        if (m.measure < firstMeasure) before = m.section;
        else marks.push_back(m);
    }
    // The carried section is put in front only when no mark already sits on the first measure; a
    // mark there wins.
    if (before && (marks.empty() || marks.front().measure != firstMeasure)) marks.insert(marks.begin(), {firstMeasure, *before});
    return marks;
}

std::unique_ptr<TSong> AccompanyAuditionSong(const TSong& song, const TStyle& style, const TToneLookup* tones, int* loopEnd,
                                             std::string* why) {
    // Round-trips the song through its text form to get a separate copy that generation can
    // change. A failed read answers null, with the read error's text as the reason, or an empty
    // reason when there is none.
    TSongReadResult copy = Text2Song(Song2Text(song), tones);
    if (!copy.song) {
        if (why) *why = copy.error ? copy.error->text : std::string();
        return nullptr;
    }
    TSong& s = *copy.song;
    // A song shorter than four measures auditions over all its measures; for example, a
    // two-measure song generates and loops over two.
    const int measures = std::min(TFrmAccompany::kAuditionMeasures, s.getMeasureCount());
    try {
        // The main A section throughout: an ending mark past the measures keeps the ending out.
        TCmdAccompany(&s, style, 0, measures, {{0, TStyleSection::MainA}, {measures, TStyleSection::Ending}}).Execute();
    } catch (const TQvErr& error) {
        if (why) *why = error.Message();
        return nullptr;
    }
    // The role tracks alone sound, whatever the song's own switches say.
    std::set<std::string> roles;
    for (int r = 0; r < kStyleRoleCount; ++r) roles.insert(StyleRoleTrackName(static_cast<TStyleRole>(r)));
    for (TTrackKind kind : {TTrackKind::Sequencer, TTrackKind::Arranger, TTrackKind::Rhythm}) {
        for (int i = 0; i < s.getTrackCount(kind); ++i) {
            TMidiTrack& track = *s.getTrack(kind, i);
            // Sequencer tracks never count as role tracks. Arranger and rhythm tracks named after
            // a style role are soloed and unmuted, and every other track has its solo cleared.
            const bool role = kind != TTrackKind::Sequencer && roles.count(track.GetName()) > 0;
            track.SetSolo(role);
            if (role) track.SetMute(false);
        }
    }
    // The loop ends where measure `measures` starts, taken in eighths and scaled to ticks by
    // kTicksPerStep.
    if (loopEnd) *loopEnd = s.getMeasureStartEighth(measures) * kTicksPerStep;
    return std::move(copy.song);
}

TFrmAccompany::TFrmAccompany(TSongSession& session, TDialogs& dialogs, int firstMeasure, int endMeasure, bool whole,
                             QWidget* parent)
    : QDialog(parent), session_(session), dialogs_(dialogs), first_(firstMeasure), end_(endMeasure) {
    BuildControls();
    // Measures are shown counting from 1, so first 0 and end 8 read as 1～8, or as 8 measures for
    // the whole song.
    LblRange->setText(whole ? QStringLiteral("ソング全体（%1小節）に生成します。").arg(end_ - first_)
                            : QStringLiteral("範囲の%1～%2小節に生成します。").arg(first_ + 1).arg(end_));
    // Runs after the range text is set so that, with no styles at all, its message replaces that
    // text.
    FillStyles();
    SetMarks(AccompanyStartMarks(session_.Song(), first_, end_));
}

// StopAudition joins the play thread while the song copy it reads still exists.
TFrmAccompany::~TFrmAccompany() { StopAudition(); }

void TFrmAccompany::BuildControls() {
    setObjectName(QStringLiteral("FrmAccompany"));
    setWindowTitle(QString::fromUtf8(AccompanyCaption));
    setFixedSize(520, 424);

    LblStyles = new QLabel(QStringLiteral("スタイル(&S):"), this);
    LblStyles->setObjectName(QStringLiteral("LblStyles"));
    LblStyles->setGeometry(12, 8, 300, 18);
    LstStyles = new QTreeWidget(this);
    LstStyles->setObjectName(QStringLiteral("LstStyles"));
    LstStyles->setGeometry(12, 28, 496, 190);
    LstStyles->setRootIsDecorated(false);
    LstStyles->setColumnCount(4);
    LstStyles->setHeaderLabels({QStringLiteral("名前"), QStringLiteral("拍子・ノリ"), QStringLiteral("テンポ"),
                                QStringLiteral("場所")});
    LstStyles->setColumnWidth(0, 170);
    LstStyles->setColumnWidth(1, 130);
    LstStyles->setColumnWidth(2, 52);
    LblStyles->setBuddy(LstStyles);

    LblRange = new QLabel(this);
    LblRange->setObjectName(QStringLiteral("LblRange"));
    LblRange->setGeometry(12, 224, 496, 18);

    LblSections = new QLabel(QStringLiteral("セクション(&E):"), this);
    LblSections->setObjectName(QStringLiteral("LblSections"));
    LblSections->setGeometry(12, 248, 200, 18);
    GrdSections = new QTableWidget(0, 2, this);
    GrdSections->setObjectName(QStringLiteral("GrdSections"));
    GrdSections->setGeometry(12, 268, 250, 144);
    GrdSections->setHorizontalHeaderLabels({QStringLiteral("小節"), QStringLiteral("セクション")});
    GrdSections->verticalHeader()->setVisible(false);
    GrdSections->verticalHeader()->setDefaultSectionSize(28);
    GrdSections->setSelectionBehavior(QAbstractItemView::SelectRows);
    GrdSections->setSelectionMode(QAbstractItemView::SingleSelection);
    GrdSections->setColumnWidth(0, 80);
    GrdSections->horizontalHeader()->setStretchLastSection(true);
    LblSections->setBuddy(GrdSections);
    BtnAddSection = new QPushButton(QStringLiteral("追加(&D)"), this);
    BtnAddSection->setObjectName(QStringLiteral("BtnAddSection"));
    BtnAddSection->setGeometry(270, 268, 72, 24);
    // With auto-default off, only OK is the default button, so Enter presses OK rather than
    // whichever button has focus.
    BtnAddSection->setAutoDefault(false);
    BtnRemoveSection = new QPushButton(QStringLiteral("削除(&R)"), this);
    BtnRemoveSection->setObjectName(QStringLiteral("BtnRemoveSection"));
    BtnRemoveSection->setGeometry(270, 296, 72, 24);
    BtnRemoveSection->setAutoDefault(false);
    LblSectionsHint = new QLabel(QStringLiteral("セクションがなければ、イントロ、A、\nエンディングの順に生成します。"), this);
    LblSectionsHint->setObjectName(QStringLiteral("LblSectionsHint"));
    LblSectionsHint->setGeometry(270, 326, 240, 34);

    BtnAudition = new QPushButton(QStringLiteral("試聴(&P)"), this);
    BtnAudition->setObjectName(QStringLiteral("BtnAudition"));
    BtnAudition->setGeometry(352, 268, 156, 24);
    BtnAudition->setAutoDefault(false);
    BtnOK = new QPushButton(QStringLiteral("OK"), this);
    BtnOK->setObjectName(QStringLiteral("BtnOK"));
    BtnOK->setGeometry(338, 386, 82, 26);
    BtnOK->setDefault(true);
    BtnCancel = new QPushButton(QStringLiteral("キャンセル"), this);
    BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
    BtnCancel->setGeometry(426, 386, 82, 26);
    BtnCancel->setAutoDefault(false);

    Timer1 = new QTimer(this);
    // Polls the play thread ten times a second for its end.
    Timer1->setInterval(100);

    connect(BtnAddSection, &QPushButton::clicked, this, [this] { BtnAddSectionClick(); });
    connect(BtnRemoveSection, &QPushButton::clicked, this, [this] { BtnRemoveSectionClick(); });
    connect(BtnAudition, &QPushButton::clicked, this, [this] { BtnAuditionClick(); });
    connect(BtnOK, &QPushButton::clicked, this, [this] { BtnOKClick(); });
    connect(BtnCancel, &QPushButton::clicked, this, [this] { CloseModal(*this, TModalResult::Cancel); });
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
    // Another style while one plays: the audition goes on with the new one.
    connect(LstStyles, &QTreeWidget::currentItemChanged, this, [this] {
        // Without an audition running, a new selection starts nothing.
        if (!Auditioning()) return;
        StopAudition();
        StartAudition();
    });
}

void TFrmAccompany::FillStyles() {
    const TToneLookup* tones = &session_.Tones();
    styles_ = ListStyles(DefaultStyleFolder(), tones);
    // Everything from this index on comes from the user's folder; IsUserStyle compares a row with
    // this count.
    libraryCount_ = static_cast<int>(styles_.size());
    for (TStyleListEntry& e : ListStyles(UserStyleFolder(), tones)) styles_.push_back(std::move(e));
    for (size_t i = 0; i < styles_.size(); ++i) {
        const TStyleListEntry& e = styles_[i];
        auto* item = new QTreeWidgetItem(LstStyles);
        item->setText(0, QString::fromStdString(e.name));
        item->setText(1, QString::fromStdString(e.feel));
        item->setText(2, QString::number(e.tempo));
        item->setText(3, IsUserStyle(static_cast<int>(i)) ? QStringLiteral("ユーザー") : QStringLiteral("ライブラリ"));
        item->setToolTip(0, QString::fromStdString(e.path));
    }
    const bool any = !styles_.empty();
    // Selecting the first row gives OK and the audition a style to use. With no styles both stay
    // disabled and the label names both folders.
    if (any) LstStyles->setCurrentItem(LstStyles->topLevelItem(0));
    BtnOK->setEnabled(any);
    BtnAudition->setEnabled(any);
    if (!any)
        LblRange->setText(QString::fromStdString("スタイルがありません（" + DefaultStyleFolder() + "、" + UserStyleFolder() + "）。"));
}

bool TFrmAccompany::SelectStyle(const std::string& fileName) {
    for (size_t i = 0; i < styles_.size(); ++i) {
        if (styles_[i].fileName != fileName) continue;
        LstStyles->setCurrentItem(LstStyles->topLevelItem(static_cast<int>(i)));
        return true;
    }
    return false;
}

const TStyleListEntry* TFrmAccompany::SelectedStyle() const {
    const int row = LstStyles->indexOfTopLevelItem(LstStyles->currentItem());
    // With no current item the row is -1 and the answer is null.
    return row >= 0 && row < static_cast<int>(styles_.size()) ? &styles_[static_cast<size_t>(row)] : nullptr;
}

std::unique_ptr<TStyle> TFrmAccompany::ReadSelected() {
    const TStyleListEntry* entry = SelectedStyle();
    if (!entry) {
        dialogs_.MessageBox("スタイルを選んでください。", AccompanyCaption);
        return nullptr;
    }
    // The file is read anew on each call; on failure the message names the path and the reader's
    // error, and null is returned.
    TStyleReadResult read = ReadStyleFile(entry->path, &session_.Tones());
    if (!read.style) dialogs_.MessageBox("[" + entry->path + "]を読み込めませんでした。\r\n" + read.error, AccompanyCaption);
    return std::move(read.style);
}

void TFrmAccompany::AddSectionRow(int measure, TStyleSection section) {
    const int row = GrdSections->rowCount();
    GrdSections->insertRow(row);
    auto* spin = new QSpinBox(GrdSections);
    // The spin box counts measures from 1. std::max keeps the range from inverting when end is not
    // past first. For example, first 0 and end 8 give 1..8, and a mark at measure 3 shows as 4.
    spin->setRange(first_ + 1, std::max(first_ + 1, end_));
    spin->setValue(measure + 1);
    GrdSections->setCellWidget(row, 0, spin);
    auto* combo = new QComboBox(GrdSections);
    for (const char* name : kSectionNames) combo->addItem(QString::fromUtf8(name));
    combo->setCurrentIndex(SectionRow(section));
    GrdSections->setCellWidget(row, 1, combo);
}

void TFrmAccompany::SetMarks(const std::vector<TAccompanyMark>& marks) {
    GrdSections->setRowCount(0);
    for (const TAccompanyMark& m : marks) AddSectionRow(m.measure, m.section);
}

std::optional<std::vector<TAccompanyMark>> TFrmAccompany::Marks(std::string* why) const {
    std::vector<TAccompanyMark> marks;
    for (int row = 0; row < GrdSections->rowCount(); ++row) {
        // AddSectionRow puts a spin box and a combo box into every row, which these casts rely on.
        const auto* spin = static_cast<const QSpinBox*>(GrdSections->cellWidget(row, 0));
        const auto* combo = static_cast<const QComboBox*>(GrdSections->cellWidget(row, 1));
        // Turns the shown value back into a 0-based measure. The clamp keeps a combo box index of
        // -1 (no item chosen) inside kSections.
        marks.push_back({spin->value() - 1, kSections[std::clamp(combo->currentIndex(), 0, 3)]});
    }
    // Sorting puts rows with the same measure next to each other, so one pass over neighbours
    // finds them. Rows showing 5, 3 and 5 sort to measures 2, 4, 4, and the message names measure
    // 5.
    std::stable_sort(marks.begin(), marks.end(), [](const auto& a, const auto& b) { return a.measure < b.measure; });
    for (size_t k = 1; k < marks.size(); ++k) {
        if (marks[k].measure != marks[k - 1].measure) continue;
        if (why) *why = std::to_string(marks[k].measure + 1) + "小節目に二つのセクションがあります。";
        return std::nullopt;
    }
    return marks;
}

void TFrmAccompany::BtnAddSectionClick() {
    const int selected = GrdSections->currentRow();
    int measure = first_;
    // Uses the spin box's 1-based value as a 0-based measure, which places the new row one measure
    // later. A selected row showing 3 (measure 2) adds a row at measure 3, shown as 4.
    if (selected >= 0) measure = static_cast<const QSpinBox*>(GrdSections->cellWidget(selected, 0))->value();
    else if (GrdSections->rowCount() > 0)
        measure = static_cast<const QSpinBox*>(GrdSections->cellWidget(GrdSections->rowCount() - 1, 0))->value();
    // The new row is kept inside the range: for a selected row showing `end_`, the new row gets
    // that same measure.
    AddSectionRow(std::min(measure, end_ - 1), TStyleSection::MainA);
    // Selecting the new row makes the next Add follow on from it.
    GrdSections->setCurrentCell(GrdSections->rowCount() - 1, 0);
}

void TFrmAccompany::BtnRemoveSectionClick() {
    const int row = GrdSections->currentRow();
    // With no row selected, nothing is removed.
    if (row >= 0) GrdSections->removeRow(row);
}

void TFrmAccompany::BtnAuditionClick() {
    if (Auditioning()) StopAudition();
    else StartAudition();
}

void TFrmAccompany::StartAudition() {
    std::unique_ptr<TStyle> style = ReadSelected();
    if (!style) return;
    int loopEnd = 0;
    std::string why;
    auditionSong_ = AccompanyAuditionSong(session_.Song(), *style, &session_.Tones(), &loopEnd, &why);
    if (!auditionSong_) {
        dialogs_.MessageBox(why, AccompanyCaption);
        return;
    }
    TPlayRequest request;
    request.loopEnd = loopEnd;
    TMidiOut& port = session_.Port();
    port.SetTick(0);
    play_ = std::make_unique<TTrdPlayPhrase>(
        port,
        TTrdPlayPhrase::TBuild([song = auditionSong_.get(), request](const std::atomic<bool>& stop) {
            TPlayRequest asked = request;
            // Each build points `cancel` at the thread's own stop flag, so stopping can cut short
            // the building of the play list.
            asked.cancel = &stop;
            return songRequestPlayList(*song, asked);
        }),
        0);
    BtnAudition->setText(QStringLiteral("試聴を止める(&P)"));
    Timer1->start();
}

void TFrmAccompany::StopAudition() {
    Timer1->stop();
    if (play_) {
        if (!play_->stopped()) play_->Stop();
        play_.reset();  // waits for the thread, which reads the audition's song
    }
    // Freed only after the thread is gone.
    auditionSong_.reset();
    BtnAudition->setText(QStringLiteral("試聴(&P)"));
}

void TFrmAccompany::Timer1Timer() {
    // While the thread runs, nothing happens. Once it stops on its own, its error is taken before
    // StopAudition destroys the thread, and only then reported.
    if (!play_ || !play_->stopped()) return;
    const std::optional<TQvErr> error = play_->error();
    StopAudition();
    if (error) dialogs_.MessageBox(error->Message(), AccompanyCaption);
}

void TFrmAccompany::BtnOKClick() {
    std::string why;
    // The sections are checked before the style file is read, so a section error shows without
    // touching the file.
    const std::optional<std::vector<TAccompanyMark>> marks = Marks(&why);
    if (!marks) {
        dialogs_.MessageBox(why, AccompanyCaption);
        return;
    }
    std::unique_ptr<TStyle> style = ReadSelected();
    if (!style) return;
    StopAudition();
    try {
        // The command's constructor can throw a TQvErr, which is reported below while the dialog
        // stays open.
        auto command = std::make_unique<TCmdAccompany>(&session_.Song(), *style, first_, end_, *marks);
        // A phrase editor that shows a slot the generation empties or fills lets go of it first.
        std::vector<int> numbers = command->RemovedNumbers();
        for (int n : command->LibraryNumbers()) numbers.push_back(n);
        // If any phrase editor refuses, nothing is recorded, the command is discarded and the
        // dialog stays open.
        for (int n : numbers)
            if (!session_.AskPhraseLeaving(n)) return;
        session_.Record(std::move(command));
    } catch (const TQvErr& error) {
        dialogs_.MessageBox(error.Message(), AccompanyCaption);
        return;
    }
    CloseModal(*this, TModalResult::Ok);
}

// OK, cancel and Escape all end in done(), so the audition stops on each of them.
void TFrmAccompany::done(int result) {
    StopAudition();
    QDialog::done(result);
}
