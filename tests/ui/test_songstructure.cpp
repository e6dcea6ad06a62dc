// Editing the song's tracks, measures and texts through the song editor: the grid's popup menus,
// its keys and double clicks, the text row's in-place editor, the history, and the phrase editors
// that follow their sequencer tracks.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QTest>
#include <functional>

#include "ScriptedDialogs.h"
#include "play/Tmidiout.h"
#include "model/Tphrasetext.h"
#include "song/Tcommand.h"
#include "song/Tsong.h"
#include "song/Tsongfile.h"
#include "ui/phrase_editor/Tfrmphraseeditor.h"
#include "session/Tsongsession.h"
#include "ui/song_editor/Tfrmsongeditor.h"
#include "ui/song_editor/grid/Tsepanebase.h"
#include "ui/song_editor/Tsestructmenu.h"

namespace {

class SongStructureTest : public testing::Test {
protected:
    void SetUp() override {
        TFrmSongEditor::Options options;
        options.tonesFolder = std::string(QV_SOURCE_DIR) + "/Tones/";
        options.startupWaitMs = 0;
        options.showSplash = false;
        editor = std::make_unique<TFrmSongEditor>(session, dialogs, options);
        editor->show();
        editor->resize(900, 560);
        QCoreApplication::processEvents();
    }
    void TearDown() override { editor.reset(); }

    TSong& Song() { return editor->Session().Song(); }
    TSEPaneBase& Grid() { return editor->Grid(); }
    TSEStructMenu& Menu() { return editor->StructMenu(); }

    void Key(TVclKey key, TShiftState shift = {}) {
        TVclKey k = key;
        editor->CmbSongEditorKeyDown(k, shift);
        EXPECT_EQ(k, 0) << "key " << key << " not consumed";
    }
    // Paint-box point in the middle of a line, at x.
    QPoint At(const TSELine& line, int x) const { return QPoint(x, (line.rect.top + line.rect.bottom) / 2); }
    QPoint TitleOf(int kind, int index) {
        const TSELine* line = Grid().FindLine(kind, index);
        EXPECT_NE(line, nullptr) << kind << "/" << index;
        return line ? At(*line, 10) : QPoint();
    }
    QPoint ChannelOf(int kind, int index) {
        const TSELine* line = Grid().FindLine(kind, index);
        EXPECT_NE(line, nullptr);
        return line ? At(*line, Grid().GetTitleWidth() - 45) : QPoint();
    }
    QPoint CellOf(int kind, int step) {
        const TSELine* line = Grid().FindLine(kind, 0);
        EXPECT_NE(line, nullptr);
        return line ? At(*line, Grid().XOfStep(step) + Grid().GetStepWidth() / 2) : QPoint();
    }
    // A right click on the paint box as the window system reports it; answers the popup.
    QMenu* RightClick(const QPoint& at) {
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, editor->PbxSongEditor->mapToGlobal(at));
        QApplication::sendEvent(editor->PbxSongEditor, &event);
        return Menu().Popup();
    }
    static QAction* Item(QMenu* menu, const char* name) {
        QAction* item = menu ? menu->findChild<QAction*>(QString::fromLatin1(name)) : nullptr;
        EXPECT_NE(item, nullptr) << name;
        return item;
    }
    // Chooses an item as a click would: the item acts and the menu closes.
    static void Choose(QMenu* menu, const char* name) {
        if (QAction* item = Item(menu, name)) item->trigger();
        if (menu) menu->close();
    }
    void DoubleClick(const QPoint& at) { QTest::mouseDClick(editor->PbxSongEditor, Qt::LeftButton, Qt::NoModifier, at); }
    void Undo() {
        editor->MitEditClick();
        editor->MitUndo->trigger();
    }
    void Redo() {
        editor->MitEditClick();
        editor->MitRedo->trigger();
    }

    ScriptedDialogs dialogs;
    TMidiOut midiOut{"none"};
    TSongSession session{midiOut};
    std::unique_ptr<TFrmSongEditor> editor;
};

}  // namespace

TEST_F(SongStructureTest, AnArrangerTrackAddedFromThePopupTakesATypedPhraseNumber) {
    const int lines = editor->ScbVBar->maximum();
    QMenu* menu = RightClick(TitleOf(kSEKindArranger, 0));
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->isVisible());
    // Only the second track can move up; the first cannot.
    EXPECT_FALSE(Item(menu, "MitTrkUp")->isEnabled());
    EXPECT_TRUE(Item(menu, "MitTrkDown")->isEnabled());
    Choose(menu, "MitTrkAddArranger");

    // Put after the clicked track, with the cursor on it; the vertical bar reaches one line more.
    ASSERT_EQ(Song().getArrangerTrackCount(), 3);
    const TArrangerTrack& added = *Song().getArrangerTrack(1);
    EXPECT_EQ(added.GetName(), "アレンジャトラック");
    EXPECT_EQ(added.GetChannel(), 4);  // the lowest channel no track of the song uses
    EXPECT_EQ(Song().getArrangerTrack(2)->GetName(), "ベース　どぅびどぅばーー");
    EXPECT_EQ(Grid().GetCursorKind(), kSEKindArranger);
    EXPECT_EQ(Grid().GetCursorIndex(), 1);
    EXPECT_EQ(editor->ScbVBar->maximum(), lines + 1);
    EXPECT_EQ(editor->Session().History().UndoName(), "アレンジャトラックの追加");

    Key('1');
    Key('2');
    Key(VK_RETURN);
    const int step = Grid().GetCursorStep();
    ASSERT_NE(added.GetScene(step), nullptr);
    EXPECT_EQ(added.GetScene(step)->GetPhraseIndex(), 12);
    EXPECT_EQ(editor->Session().History().Count(), 2);

    // From a group's title a track goes to the group's end; a rhythm track takes channel 9 when it is
    // free, here the next free one after the arranger track's.
    Choose(RightClick(TitleOf(kSEKindRhythm, -1)), "MitTrkAddRhythm");
    ASSERT_EQ(Song().getRhythmTrackCount(), 3);
    EXPECT_EQ(Song().getRhythmTrack(2)->GetChannel(), 5);
    EXPECT_EQ(Grid().GetCursorKind(), kSEKindRhythm);
    EXPECT_EQ(Grid().GetCursorIndex(), 2);

    Undo();
    Undo();
    Undo();
    EXPECT_EQ(Song().getArrangerTrackCount(), 2);
    EXPECT_EQ(Song().getRhythmTrackCount(), 2);
    EXPECT_EQ(editor->ScbVBar->maximum(), lines);
    // The cursor was on the third rhythm track: it stays on a track that exists.
    EXPECT_EQ(Grid().GetCursorKind(), kSEKindRhythm);
    EXPECT_EQ(Grid().GetCursorIndex(), 1);
    EXPECT_TRUE(dialogs.Requests().empty());
}

TEST_F(SongStructureTest, RenamingAsksAgainWithTheRefusedTextAndACancelRecordsNothing) {
    // A double click on a sequencer track's name: an empty name is refused by the phrase's check.
    dialogs.AnswerText("").Answer(TModalResult::Ok).AnswerText("メロディ");
    DoubleClick(TitleOf(kSEKindSequencer, 1));
    EXPECT_EQ(Song().getSequencerTrack(1)->GetName(), "メロディ");
    EXPECT_EQ(Song().GetPhrase(2001)->GetName(), "メロディ");
    EXPECT_EQ(editor->Session().History().Count(), 1);
    EXPECT_EQ(editor->Session().History().UndoName(), "トラック名変更");
    ASSERT_EQ(dialogs.Requests().size(), 3u);
    EXPECT_EQ(dialogs.Requests()[0].caption, "トラック名の変更");
    EXPECT_EQ(dialogs.Requests()[0].text, "対旋律　どぼどぼどーー");
    EXPECT_EQ(dialogs.Requests()[1].kind, ScriptedRequest::Kind::Message);
    EXPECT_EQ(dialogs.Requests()[2].text, "");

    // F2 on a rhythm track renames it too; a cancel changes nothing.
    Grid().PlaceCursor(kSEKindRhythm, 0, 0);
    dialogs.AnswerText(std::nullopt);
    Key(VK_F1 + 1);
    EXPECT_EQ(Song().getRhythmTrack(0)->GetName(), "ドラム　どぅんどぅん");
    EXPECT_EQ(editor->Session().History().Count(), 1);

    Undo();
    EXPECT_EQ(Song().getSequencerTrack(1)->GetName(), "対旋律　どぼどぼどーー");
}

// Every command recorded shows in the caption's modified mark at once, whether it came from a
// key, a dialog or the text row's editor; undoing back to the saved state takes the mark away.
TEST_F(SongStructureTest, TheCaptionsModifiedMarkFollowsEveryRecordedCommandAtOnce) {
    const auto marked = [this] { return editor->windowTitle().endsWith(QStringLiteral(" *")); };
    ASSERT_FALSE(marked());
    const std::function<void()> edits[] = {
        [this] { dialogs.AnswerText("メロディ"); DoubleClick(TitleOf(kSEKindSequencer, 1)); },
        [this] { dialogs.AnswerText("07"); DoubleClick(ChannelOf(kSEKindRhythm, 0)); },
        [this] { Grid().PlaceCursor(kSEKindMeasure, 0, 8); dialogs.AnswerText("2"); Key(VK_INSERT); },
        [this] {
            Grid().PlaceCursor(kSEKindText, 0, 3);
            Key(VK_RETURN);
            ASSERT_NE(Menu().TextEditor(), nullptr);
            Menu().TextEditor()->setText(QStringLiteral("サビ"));
            Menu().EndTextEdit(true);
        },
    };
    for (size_t i = 0; i < std::size(edits); ++i) {
        const int at = editor->Session().History().Current();
        edits[i]();
        ASSERT_EQ(editor->Session().History().Current(), at + 1) << i;
        EXPECT_TRUE(marked()) << i;
        Undo();
        EXPECT_FALSE(marked()) << i;
    }
}

TEST_F(SongStructureTest, TheChannelIsSetFromTheChannelBoxAndThePopup) {
    // Asked with the channel as the grid shows it; full-width digits are taken, 16 is not.
    dialogs.AnswerText("16").Answer(TModalResult::Ok).AnswerText("１２");
    DoubleClick(ChannelOf(kSEKindArranger, 1));
    EXPECT_EQ(Song().getArrangerTrack(1)->GetChannel(), 12);
    ASSERT_EQ(dialogs.Requests().size(), 3u);
    EXPECT_EQ(dialogs.Requests()[0].caption, "チャンネルの設定");
    EXPECT_EQ(dialogs.Requests()[0].text, "03");
    EXPECT_EQ(dialogs.Requests()[2].text, "16");
    EXPECT_EQ(editor->Session().History().UndoName(), "チャンネル(12)に設定");

    dialogs.AnswerText("5");
    Choose(RightClick(TitleOf(kSEKindRhythm, 1)), "MitTrkChannel");
    EXPECT_EQ(Song().getRhythmTrack(1)->GetChannel(), 5);
    EXPECT_EQ(editor->Session().History().Count(), 2);

    // The same channel again is no change and is not recorded.
    dialogs.AnswerText("05");
    DoubleClick(ChannelOf(kSEKindRhythm, 1));
    EXPECT_EQ(editor->Session().History().Count(), 2);
}

TEST_F(SongStructureTest, ARemovedTrackComesBackWholeWithUndo) {
    const std::string before = Song2Text(Song());
    Grid().PlaceCursor(kSEKindArranger, 1, 40);
    Key(VK_DELETE, {ssCtrl});
    ASSERT_EQ(Song().getArrangerTrackCount(), 1);
    EXPECT_EQ(Song().getArrangerTrack(0)->GetName(), "伴奏　ぱやぱやーー");
    EXPECT_EQ(editor->Session().History().UndoName(), "アレンジャトラックの削除");
    // The cursor moved to the track that is left.
    EXPECT_EQ(Grid().GetCursorKind(), kSEKindArranger);
    EXPECT_EQ(Grid().GetCursorIndex(), 0);

    Undo();
    EXPECT_EQ(Song2Text(Song()), before);

    // The last rhythm track from the popup; redo of the arranger removal after undoing it.
    Redo();
    Choose(RightClick(TitleOf(kSEKindRhythm, 0)), "MitTrkRemove");
    EXPECT_EQ(Song().getRhythmTrackCount(), 1);
    Undo();
    Undo();
    EXPECT_EQ(Song2Text(Song()), before);
}

// Ctrl+Delete removes only what its row names: removing the last tracks of a group keeps the
// cursor on a track row, and on the scale, chord and text rows it does nothing.
TEST_F(SongStructureTest, CtrlDeleteRemovesOnlyWhatItsRowNames) {
    auto chord = std::make_unique<TChordScene>(Song().getChordPallet());
    Song().setChordSceneAt(0, std::move(chord));
    while (Song().getSequencerTrackCount() < 2) Menu().AddTrack(TTrackKind::Sequencer, -1);
    const int arrangers = Song().getArrangerTrackCount();
    ASSERT_GT(arrangers, 0);
    const auto progress = [this] { return Song().getChordProgress().getSceneAt(0) != nullptr; };
    Grid().PlaceCursor(kSEKindSequencer, Song().getSequencerTrackCount() - 1, 0);
    while (Song().getSequencerTrackCount() > 0) {
        Key(VK_DELETE, {ssCtrl});
        EXPECT_TRUE(TSEGridCursor::IsTrackKind(Grid().GetCursorKind()));
    }
    Key(VK_DELETE, {ssCtrl});  // now on an arranger track: that track goes, nothing else
    EXPECT_EQ(Song().getArrangerTrackCount(), arrangers - 1);
    EXPECT_TRUE(progress());

    const int recorded = editor->Session().History().Count();
    for (int row : {kSEKindText, kSEKindScale, kSEKindChord}) {
        Grid().PlaceCursor(row, 0, 0);
        Key(VK_DELETE, {ssCtrl});
    }
    EXPECT_EQ(editor->Session().History().Count(), recorded);
    EXPECT_TRUE(progress());
}

TEST_F(SongStructureTest, PhraseEditorsFollowTheirSequencerTracks) {
    TFrmPhraseEditor& second = editor->PhraseEditor(1);
    ASSERT_TRUE(editor->OpenPhraseEditor(2001));
    ASSERT_TRUE(second.isVisible());
    ASSERT_EQ(second.PhraseNumber(), 2001);

    // Moving the track up carries its editor's number along; undo and redo too.
    Grid().PlaceCursor(kSEKindSequencer, 1, 0);
    Key(VK_UP, {ssCtrl});
    EXPECT_EQ(Song().getSequencerTrack(0)->GetName(), "対旋律　どぼどぼどーー");
    EXPECT_EQ(Grid().GetCursorIndex(), 0);
    EXPECT_EQ(second.PhraseNumber(), 2000);
    Undo();
    EXPECT_EQ(second.PhraseNumber(), 2001);
    Redo();
    EXPECT_EQ(second.PhraseNumber(), 2000);
    Undo();

    // A track added before it, then the one before it removed.
    Grid().PlaceCursor(kSEKindSequencer, 0, 0);
    Choose(RightClick(TitleOf(kSEKindSequencer, -1)), "MitTrkAddSequencer");
    EXPECT_EQ(second.PhraseNumber(), 2001);  // added at the group's end
    Grid().PlaceCursor(kSEKindSequencer, 0, 0);
    Key(VK_INSERT);  // after the first track
    EXPECT_EQ(Song().getSequencerTrackCount(), 4);
    EXPECT_EQ(second.PhraseNumber(), 2002);
    Grid().PlaceCursor(kSEKindSequencer, 0, 0);
    Key(VK_DELETE, {ssCtrl});
    EXPECT_EQ(second.PhraseNumber(), 2001);
    EXPECT_EQ(Song().GetPhrase(second.PhraseNumber())->GetName(), second.Phrase().GetName());

    // Removing the edited track asks its editor first; No closes it, and the track goes.
    second.Phrase().SetModified(true);
    dialogs.Answer(TModalResult::No);
    Grid().PlaceCursor(kSEKindSequencer, 1, 0);
    Key(VK_DELETE, {ssCtrl});
    EXPECT_FALSE(second.isVisible());
    EXPECT_EQ(Song().getSequencerTrackCount(), 2);

    // Cancel keeps both the editor and the track.
    ASSERT_TRUE(editor->OpenPhraseEditor(2001));
    second.Phrase().SetModified(true);
    dialogs.Answer(TModalResult::Cancel);
    Grid().PlaceCursor(kSEKindSequencer, 1, 0);
    Key(VK_DELETE, {ssCtrl});
    EXPECT_TRUE(second.isVisible());
    EXPECT_EQ(Song().getSequencerTrackCount(), 2);
    second.Phrase().SetModified(false);

    // An undo that takes the edited track out of the song closes its editor.
    Grid().PlaceCursor(kSEKindSequencer, 1, 0);
    Key(VK_INSERT);
    ASSERT_TRUE(editor->OpenPhraseEditor(2002));
    TFrmPhraseEditor& third = editor->PhraseEditor(2);
    ASSERT_EQ(third.PhraseNumber(), 2002);
    Undo();
    EXPECT_FALSE(third.isVisible());
    EXPECT_TRUE(second.isVisible());
    EXPECT_EQ(second.PhraseNumber(), 2001);
}

TEST_F(SongStructureTest, MeasuresAreInsertedRemovedAndResignedFromTheMeasureRow) {
    ASSERT_NE(Grid().FindLine(kSEKindMeasure, 0), nullptr);
    const int rowTop = Grid().FindLine(kSEKindMeasure, 0)->rect.top;
    const TMeasure third = Song().getMeasures().getMeasure(2);
    const int length = Grid().SongLength();
    const QPoint cell(Grid().XOfStep(Grid().MeasureToStep(2, 0)) + Grid().GetStepWidth() / 2, rowTop + 4);

    // Two measures before the third, of its signature; 0 is refused and asked again.
    dialogs.AnswerText("0").Answer(TModalResult::Ok).AnswerText("2");
    Choose(RightClick(cell), "MitMeaInsert");
    EXPECT_EQ(Song().getMeasureCount(), 10);
    EXPECT_EQ(Grid().SongLength(), length + 2 * third.getEighths());
    EXPECT_EQ(Song().getStepCount(), Grid().SongLength());
    EXPECT_EQ(editor->ScbHBar->maximum(), 10);
    EXPECT_EQ(editor->Session().History().UndoName(), "小節の挿入");
    ASSERT_EQ(dialogs.Requests().size(), 3u);
    EXPECT_EQ(dialogs.Requests()[0].caption, "小節の挿入");
    EXPECT_EQ(dialogs.Requests()[2].text, "0");

    // The signature menu of the popup, the measure's own signature checked.
    const int target = third.getTimesID() == 0 ? 8 : 0;
    const TMeasure changed(target);
    QMenu* menu = RightClick(cell);
    for (int id = 0; id < 9; ++id) {
        const std::string name = "MitMeaTimes" + std::to_string(id);
        EXPECT_EQ(Item(menu, name.c_str())->isChecked(), id == third.getTimesID()) << id;
    }
    const int before = Grid().SongLength();
    Choose(menu, ("MitMeaTimes" + std::to_string(target)).c_str());
    EXPECT_EQ(Song().getMeasures().getMeasure(2).getTimesID(), target);
    EXPECT_EQ(Grid().SongLength(), before + changed.getEighths() - third.getEighths());
    EXPECT_EQ(Song().getStepCount(), Grid().SongLength());
    EXPECT_EQ(editor->Session().History().UndoName(), "拍子(" + std::to_string(changed.getNumerator()) + "/" +
                                                 std::to_string(changed.getDenominator()) + ")に変更");

    // A double click on a measure box opens the signature menu on its own.
    const int fourth = Song().getMeasures().getMeasure(3).getTimesID() == 4 ? 5 : 4;
    const QPoint box(Grid().StepX(3, 0) + Grid().GetStepWidth() / 2, rowTop + Grid().GetLineHeight() + 8);
    DoubleClick(box);
    ASSERT_NE(Menu().Popup(), nullptr);
    EXPECT_EQ(Menu().Popup()->objectName(), QStringLiteral("MitMeaTimes"));
    Choose(Menu().Popup(), ("MitMeaTimes" + std::to_string(fourth)).c_str());
    EXPECT_EQ(Song().getMeasures().getMeasure(3).getTimesID(), fourth);

    // The cursor on the last step: removing the last measure keeps it inside the song.
    Grid().PlaceCursor(kSEKindMeasure, 0, Grid().SongLength() - 1);
    Key(VK_DELETE, {ssCtrl});
    EXPECT_EQ(Song().getMeasureCount(), 9);
    EXPECT_LE(Grid().GetCursorStep(), Grid().SongLength());
    EXPECT_EQ(Song().getStepCount(), Grid().SongLength());
    EXPECT_EQ(editor->ScbHBar->maximum(), 9);

    for (int i = 0; i < 4; ++i) Undo();
    EXPECT_EQ(Song().getMeasureCount(), 8);
    EXPECT_EQ(Grid().SongLength(), length);
    EXPECT_EQ(editor->ScbHBar->maximum(), 8);
    EXPECT_LE(Grid().GetCursorStep(), Grid().SongLength());
}

TEST_F(SongStructureTest, TheTextRowIsEditedInPlace) {
    // A double click on a step of the text row opens the editor there; Enter keeps the text.
    DoubleClick(CellOf(kSEKindText, 6));
    QLineEdit* field = Menu().TextEditor();
    ASSERT_NE(field, nullptr);
    EXPECT_TRUE(field->isVisible());
    EXPECT_TRUE(field->text().isEmpty());
    QInputMethodEvent typing;
    typing.setCommitString(QStringLiteral("サビ"));
    QApplication::sendEvent(field, &typing);
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(Menu().TextEditor(), nullptr);
    EXPECT_EQ(Song().getText(6), std::optional<std::string>("サビ"));
    EXPECT_EQ(editor->Session().History().UndoName(), "テキストの設定");
    EXPECT_TRUE(editor->CmbSongEditor->hasFocus());

    // Enter on the text row opens it with the step's text; Escape keeps the text as it was.
    Grid().PlaceCursor(kSEKindText, 0, 6);
    Key(VK_RETURN);
    field = Menu().TextEditor();
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->text(), QStringLiteral("サビ"));
    field->setText(QStringLiteral("Aメロ"));
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_EQ(Menu().TextEditor(), nullptr);
    EXPECT_EQ(Song().getText(6), std::optional<std::string>("サビ"));
    EXPECT_EQ(editor->Session().History().Count(), 1);

    // Emptied, the text goes.
    Key(VK_RETURN);
    ASSERT_NE(Menu().TextEditor(), nullptr);
    Menu().TextEditor()->clear();
    QTest::keyClick(Menu().TextEditor(), Qt::Key_Return);
    EXPECT_EQ(Song().getText(6), std::nullopt);
    EXPECT_EQ(editor->Session().History().UndoName(), "テキストの削除");
    Undo();
    EXPECT_EQ(Song().getText(6), std::optional<std::string>("サビ"));

    // A click elsewhere on the grid keeps what was typed, as leaving a cell does.
    Key(VK_RETURN);
    ASSERT_NE(Menu().TextEditor(), nullptr);
    Menu().TextEditor()->setText(QStringLiteral("間奏"));
    QTest::mouseClick(editor->PbxSongEditor, Qt::LeftButton, Qt::NoModifier, CellOf(kSEKindText, 20));
    QCoreApplication::processEvents();
    EXPECT_EQ(Menu().TextEditor(), nullptr);
    EXPECT_EQ(Song().getText(6), std::optional<std::string>("間奏"));
}

TEST_F(SongStructureTest, AMeasureEditReachesThePhraseEditorsOfSequencerTracks) {
    TFrmPhraseEditor& first = editor->PhraseEditor(1);
    TFrmPhraseEditor& second = editor->PhraseEditor(2);
    ASSERT_TRUE(editor->OpenPhraseEditor(2000));
    ASSERT_TRUE(editor->OpenPhraseEditor(2001));
    const auto firstTick = [](const TPhrase& phrase) { return phrase.GetNoteTrack().begin()->position; };
    const int tick = firstTick(first.Phrase());
    const int shift = Song().getMeasures().getMeasure(0).getTicks();

    // Inserting a measure at the start: an editor without edits of its own shows the moved notes.
    // One with edits is asked first; Cancel leaves everything, No gives its edits up.
    second.Phrase().SetModified(true);
    dialogs.Answer(TModalResult::Cancel);
    Grid().PlaceCursor(kSEKindMeasure, 0, 0);
    Key(VK_INSERT);
    EXPECT_EQ(Song().getMeasureCount(), 8);
    EXPECT_EQ(first.Phrase().GetNoteTrack().begin()->position, tick);

    dialogs.Answer(TModalResult::No).AnswerText("1");
    Key(VK_INSERT);
    ASSERT_EQ(Song().getMeasureCount(), 9);
    EXPECT_EQ(firstTick(first.Phrase()), tick + shift);
    EXPECT_EQ(firstTick(second.Phrase()), firstTick(*Song().GetPhrase(2001)));
    EXPECT_FALSE(second.Phrase().IsModified());

    // Undo moves them back in the editors as well.
    Undo();
    EXPECT_EQ(firstTick(first.Phrase()), tick);
    EXPECT_EQ(Phrase2Text(second.Phrase()), Phrase2Text(*Song().GetPhrase(2001)));
}
