// Harmony in the song editor: names spelled in the key in force ("調号に合わせた表記", kept between
// runs) in the grid, the status bar and the palettes; chord symbols typed on the chord row;
// "コード付け..." with its dialog and the chord palette's marks; and "小節線をずらす..." on the
// measure row's popup.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QStatusBar>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "ScriptedDialogs.h"
#include "SongBuilder.h"
#include "exchange/Tchordsymbol.h"
#include "play/Tmidiout.h"
#include "session/Tsongsession.h"
#include "song/Tcmdrange.h"
#include "song/Tsong.h"
#include "song/Tsongfile.h"
#include "ui/common/Tkeptsettings.h"
#include "ui/palettes/Tfrmchordpallet.h"
#include "ui/palettes/Tfrmscalepallet.h"
#include "ui/song_editor/Tfrmharmonize.h"
#include "ui/song_editor/Tfrmsongeditor.h"
#include "ui/song_editor/Tsechordcmd.h"
#include "ui/song_editor/Tsestructmenu.h"
#include "ui/song_editor/grid/Tsepanebase.h"

namespace {

std::string TempPath(const std::string& name) {
    return (std::filesystem::temp_directory_path() / ("qv_ui_harmony_" + std::to_string(::getpid()) + "_" + name)).string();
}

class SongHarmonyTest : public testing::Test {
protected:
    void SetUp() override { Open(""); }
    void TearDown() override { editor.reset(); }

    void Open(const std::string& settingsFile) {
        editor.reset();
        TFrmSongEditor::Options options;
        options.tonesFolder = std::string(QV_SOURCE_DIR) + "/Tones/";
        options.startupWaitMs = 0;
        options.showSplash = false;
        options.settingsFile = settingsFile;
        editor = std::make_unique<TFrmSongEditor>(session, dialogs, options);
        editor->show();
        editor->resize(900, 560);
        QCoreApplication::processEvents();
    }

    TSong& Song() { return editor->Session().Song(); }
    TSEPaneBase& Grid() { return editor->Grid(); }
    const TCommandRecorder& History() { return editor->Session().History(); }

    // The song's scale and chord rows emptied.
    void ClearHarmonyRows() {
        for (int step = 0; step < Song().getStepCount(); ++step) {
            Song().setScaleSceneAt(step, nullptr);
            Song().setChordSceneAt(step, nullptr);
        }
    }
    void PlaceScale(int step, int id, int root) {
        auto scene = std::make_unique<TScaleScene>(Song().getScalePallet());
        scene->setID(static_cast<uint8_t>(id));
        scene->setRootID(root);
        Song().setScaleSceneAt(step, std::move(scene));
    }
    void PlaceChord(int step, int id, int root, int shift) {
        auto scene = std::make_unique<TChordScene>(Song().getChordPallet());
        scene->setID(static_cast<uint8_t>(id));
        scene->setRootID(root);
        scene->setShift(shift);
        Song().setChordSceneAt(step, std::move(scene));
    }

    // The texts the grid drew on a row, as the window paints it now.
    std::vector<std::string> RowTexts(int kind) {
        editor->RepaintGrid();
        editor->PbxSongEditor->grab();
        const TSELine* line = Grid().FindLine(kind, 0);
        EXPECT_NE(line, nullptr);
        std::vector<std::string> texts;
        for (const auto& t : Grid().WrittenTexts()) {
            if (line && t.x > Grid().GetTitleWidth() && t.y >= line->rect.top && t.y < line->rect.bottom)
                texts.push_back(t.text.toStdString());
        }
        return texts;
    }
    std::string Status() { return editor->StbStatus->currentMessage().toStdString(); }

    // A song of 4/4 measures whose melody (sequencer track 0) outlines C, F, G7, C with passing
    // tones, opened in the editor.
    void OpenMelodySong() {
        SongBuilder b;
        TPhrase& melody = b.sequencer(0);
        const std::vector<std::vector<int>> tunes = {
            {0, 2, 4, 5, 7, 5, 4, 2}, {5, 7, 9, 7, 5, 4, 5, 9}, {11, 9, 7, 9, 5, 4, 2, 4}, {0, 4, 7, 4, 0, 0, 0, 0}};
        for (size_t m = 0; m < tunes.size(); ++m)
            for (size_t i = 0; i < 8; ++i)
                SongBuilder::note(melody, static_cast<int>(m) * 192 + static_cast<int>(i) * 24, 60 + tunes[m][i], 24);
        b.chordAt(0, 23, 1);  // a chord row to replace
        const std::string path = TempPath("melody.QVSong");
        std::ofstream(path, std::ios::binary) << SongFileBytes(b.song);
        ASSERT_TRUE(editor->OpenSongFile(path));
        std::filesystem::remove(path);
    }
    // The chord row as "step:root,id,shift" items.
    std::vector<std::string> ChordRow() {
        std::vector<std::string> row;
        for (int step = 0; step < Song().getStepCount(); ++step)
            if (const TChordScene* c = Song().getChordSceneAt(step))
                row.push_back(std::to_string(step) + ":" + std::to_string(c->getRootID()) + "," + std::to_string(c->getID()) +
                              "," + std::to_string(c->getShift()));
        return row;
    }

    ScriptedDialogs dialogs;
    TMidiOut midiOut{"none"};
    TSongSession session{midiOut};
    std::unique_ptr<TFrmSongEditor> editor;
};

}  // namespace

TEST_F(SongHarmonyTest, SpellingByKeyShowsInTheGridTheStatusBarAndThePalettes) {
    ASSERT_NE(editor->MitSpellInKey, nullptr);
    EXPECT_EQ(editor->MitSpellInKey->text(), QStringLiteral("調号に合わせた表記"));
    EXPECT_TRUE(editor->MitView->actions().contains(editor->MitSpellInKey));
    EXPECT_TRUE(editor->MitSpellInKey->isCheckable());
    EXPECT_FALSE(editor->MitSpellInKey->isChecked());  // the note-name table's sharps by default

    const struct {
        int scaleId, key;              // the scale at step 0
        int chordId, root, shift;      // the chord at step 2
        const char *scaleOff, *scaleOn;
        const char *chordOff, *chordOn;
        const char *rootOff, *rootOn;  // the chord's root in the palettes' note column
    } table[] = {
        {0, 8, 12, 8, 0, "G# MAJOR", "Ab MAJOR", "G# ", "Ab", "G#", "Ab"},     // A flat major
        {0, 3, 7, 3, 0, "D# MAJOR", "Eb MAJOR", "D# 7", "Eb7", "D#", "Eb"},    // E flat 7
        {0, 5, 12, 10, 0, "F MAJOR", "F MAJOR", "A# ", "Bb", "A#", "Bb"},      // B flat in F major
        {0, 2, 13, 6, 0, "D MAJOR", "D MAJOR", "F# m", "F#m", "F#", "F#"},     // F sharp in D major
        {0, 7, 12, 7, 1, "G MAJOR", "G MAJOR", "G ", "G/B", "G", "G"},         // a shift as a slash chord
        {0, 2, 12, 2, 1, "D MAJOR", "D MAJOR", "D ", "D/F#", "D", "D"},
        {1, 0, 3, 3, 0, "C N MINOR", "C N MINOR", "D# M7", "EbM7", "D#", "Eb"},  // E flat in C minor
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.chordOn);
        ClearHarmonyRows();
        PlaceScale(0, row.scaleId, row.key);
        PlaceChord(2, row.chordId, row.root, row.shift);
        Grid().PlaceCursor(kSEKindChord, 0, 3);
        ASSERT_FALSE(editor->MitSpellInKey->isChecked());

        for (const bool on : {true, false}) {
            editor->MitSpellInKey->trigger();
            ASSERT_EQ(editor->MitSpellInKey->isChecked(), on);
            EXPECT_EQ(RowTexts(kSEKindScale), std::vector<std::string>{on ? row.scaleOn : row.scaleOff});
            EXPECT_EQ(RowTexts(kSEKindChord), std::vector<std::string>{on ? row.chordOn : row.chordOff});
            // The status bar names the chord in force at the cursor.
            EXPECT_EQ(Status(), on ? row.chordOn : row.chordOff);
            const TPalletPicture& chords = editor->ChordPalette().ShownPicture();
            EXPECT_EQ(chords.rootNames[static_cast<size_t>(11 - row.root)], on ? row.rootOn : row.rootOff);
            EXPECT_EQ(editor->ScalePalette().ShownPicture().rootNames[static_cast<size_t>(11 - row.root)],
                      on ? row.rootOn : row.rootOff);
        }
    }
    // The scale row's status names the scale the same way.
    ClearHarmonyRows();
    PlaceScale(0, 0, 10);
    Grid().PlaceCursor(kSEKindScale, 0, 1);
    editor->MitSpellInKey->trigger();
    EXPECT_EQ(Status(), "Bb MAJOR");
    editor->MitSpellInKey->trigger();
    EXPECT_EQ(Status(), "A# MAJOR");
}

TEST_F(SongHarmonyTest, TheSpellingSettingIsKeptBetweenRuns) {
    const std::string file = TempPath("kept.conf");
    std::filesystem::remove(file);
    Open(file);
    EXPECT_FALSE(editor->MitSpellInKey->isChecked());
    editor->MitSpellInKey->trigger();
    EXPECT_TRUE(Grid().GetSpellInKey());
    EXPECT_TRUE(QSettings(QString::fromStdString(file), QSettings::IniFormat).value(kKeptSpellInKey).toBool());

    Open(file);  // the next run
    EXPECT_TRUE(editor->MitSpellInKey->isChecked());
    EXPECT_TRUE(Grid().GetSpellInKey());
    EXPECT_TRUE(editor->SpellInKey());
    editor->MitSpellInKey->trigger();
    Open(file);
    EXPECT_FALSE(editor->MitSpellInKey->isChecked());
    EXPECT_FALSE(Grid().GetSpellInKey());
    std::filesystem::remove(file);
}

TEST_F(SongHarmonyTest, ChordSymbolsTypedOnTheChordRowSetThatChordAtTheCursor) {
    ClearHarmonyRows();
    const struct {
        const char* typed;  // the first letter goes to the grid, the rest to the editor it opens
        int id, root, shift;
    } good[] = {
        {"Am7", 16, 9, 0}, {"G/B", 12, 7, 1},  {"Bb", 12, 10, 0},  {"F#m7-5", 17, 6, 0},
        {"C6", 8, 0, 0},   {"Dsus4", 11, 2, 0}, {"E7+5", 4, 4, 0}, {"Cdim7", 23, 0, 0},
        {"am7", 16, 9, 0},  // a small first letter is the root's capital
    };
    int step = 0;
    for (const auto& g : good) {
        SCOPED_TRACE(g.typed);
        editor->FocusGrid();
        Grid().PlaceCursor(kSEKindChord, 0, step);
        const int done = History().Current();
        QTest::keyClick(editor->CmbSongEditor, g.typed[0]);
        QLineEdit* typing = editor->ChordCmd().ChordEditor();
        ASSERT_NE(typing, nullptr);
        QTest::keyClicks(typing, QString::fromLatin1(g.typed + 1));
        QTest::keyClick(typing, Qt::Key_Return);
        EXPECT_EQ(editor->ChordCmd().ChordEditor(), nullptr);
        const TChordScene* set = Song().getChordSceneAt(step);
        ASSERT_NE(set, nullptr);
        EXPECT_EQ(set->getID(), g.id);
        EXPECT_EQ(set->getRootID(), g.root);
        EXPECT_EQ(set->getShift(), g.shift);
        EXPECT_EQ(History().Current(), done + 1);  // one command
        EXPECT_EQ(History().UndoName(), kDescSetChords);
        step += 4;
    }
    // Undo takes the last one away.
    editor->MitEditClick();
    editor->MitUndo->trigger();
    EXPECT_EQ(Song().getChordSceneAt(step - 4), nullptr);
    EXPECT_TRUE(dialogs.Requests().empty());

    // Symbols that are no chord are said, in the reader's words, and change nothing; the editor
    // keeps what was typed until Escape.
    const char* bad[] = {"H7", "Cx", "C/D", "Am7/", "Cmaj9", "C#/Q"};
    const std::vector<std::string> row = ChordRow();
    const int done = History().Current();
    Grid().PlaceCursor(kSEKindChord, 0, 1);
    for (const char* symbol : bad) {
        SCOPED_TRACE(symbol);
        editor->FocusGrid();
        QTest::keyClick(editor->CmbSongEditor, 'C');
        QLineEdit* typing = editor->ChordCmd().ChordEditor();
        ASSERT_NE(typing, nullptr);
        typing->setText(QString::fromLatin1(symbol));
        const size_t asked = dialogs.Messages().size();
        dialogs.Answer(TModalResult::Ok);
        QTest::keyClick(typing, Qt::Key_Return);
        ASSERT_EQ(dialogs.Messages().size(), asked + 1);
        EXPECT_EQ(dialogs.Messages().back().first, ReadChordSymbol(symbol).error);
        EXPECT_NE(dialogs.Messages().back().first.find(symbol), std::string::npos);
        EXPECT_EQ(dialogs.Messages().back().second, "クインタバード");
        ASSERT_EQ(editor->ChordCmd().ChordEditor(), typing);
        EXPECT_EQ(typing->text().toStdString(), symbol);
        QTest::keyClick(typing, Qt::Key_Escape);
        EXPECT_EQ(editor->ChordCmd().ChordEditor(), nullptr);
    }
    EXPECT_EQ(ChordRow(), row);
    EXPECT_EQ(History().Current(), done);

    // Letters that begin no chord, and other rows, type nothing.
    QTest::keyClick(editor->CmbSongEditor, 'H');
    EXPECT_EQ(editor->ChordCmd().ChordEditor(), nullptr);
    Grid().PlaceCursor(kSEKindText, 0, 1);
    QTest::keyClick(editor->CmbSongEditor, 'C');
    EXPECT_EQ(editor->ChordCmd().ChordEditor(), nullptr);
}

TEST_F(SongHarmonyTest, HarmonizeWritesTheSuggestionAsOneUndoableCommandAndThePaletteMarksIt) {
    OpenMelodySong();
    ASSERT_NE(editor->MitHarmonize, nullptr);
    EXPECT_TRUE(editor->MitEdit->actions().contains(editor->MitHarmonize));
    const std::vector<std::string> before = ChordRow();

    // Cancel changes nothing.
    dialogs.AnswerWindow(TModalResult::Cancel);
    editor->MitHarmonize->trigger();
    EXPECT_EQ(ChordRow(), before);

    // The whole song, a chord a measure, simple chords.
    dialogs.RunWindow([](QDialog& window) {
        auto& dialog = static_cast<TFrmHarmonize&>(window);
        EXPECT_EQ(dialog.LblTarget->text(), QStringLiteral("ソング全体"));
        EXPECT_EQ(dialog.CmbRate->count(), 3);
        dialog.CmbRate->setCurrentIndex(2);  // 小節
        dialog.RbnSimple->setChecked(true);
        dialog.BtnOK->click();
    });
    const int done = History().Current();
    editor->MitHarmonize->trigger();
    ASSERT_EQ(History().Current(), done + 1);
    EXPECT_EQ(History().UndoName(), kDescHarmonize);
    const std::vector<std::string> after = ChordRow();
    ASSERT_GE(after.size(), 4u);
    EXPECT_EQ(after[0], "0:0,12,0");   // C
    EXPECT_EQ(after[1], "8:5,12,0");   // F
    EXPECT_EQ(after[2].substr(0, 5), "16:7,");  // G or G7
    EXPECT_EQ(after[3], "24:0,12,0");  // C

    // The chord palette marks the suggestion at the cursor and its two alternatives, best first.
    const auto* command = dynamic_cast<const TCmdHarmonize*>(History().CommandAt(History().Current()));
    ASSERT_NE(command, nullptr);
    Grid().PlaceCursor(kSEKindChord, 0, 10);
    editor->ChordPalette().Repaint();
    const TChordSuggestion& second = command->Suggestions().at(1);
    ASSERT_EQ(second.step, 8);
    ASSERT_EQ(second.choices.size(), 3u);
    std::vector<std::pair<int, int>> cells;
    for (const TChordChoice& c : second.choices) cells.emplace_back(c.id, 11 - c.root);
    EXPECT_EQ(editor->ChordPalette().ShownPicture().suggested, cells);
    // The best one's mark is drawn in its cell's top right corner.
    const QImage& grid = editor->ChordPalette().PbxPallet->Image();
    EXPECT_EQ(grid.pixelColor(16 * (cells[0].first + 1) - 2, 16 * cells[0].second + 2), kPalletBestMarkColour);
    EXPECT_EQ(grid.pixelColor(16 * (cells[1].first + 1) - 2, 16 * cells[1].second + 2), kPalletOtherMarkColour);

    // Picking another chord keeps the marks; undoing the suggestion takes them and the chords away.
    ASSERT_TRUE(editor->ChordCmd().SetChordSymbol(8, "Dm"));
    editor->ChordPalette().Repaint();
    EXPECT_EQ(editor->ChordPalette().ShownPicture().suggested, cells);
    editor->MitEditClick();
    editor->MitUndo->trigger();
    editor->MitEditClick();
    editor->MitUndo->trigger();
    EXPECT_EQ(ChordRow(), before);
    editor->ChordPalette().Repaint();
    EXPECT_TRUE(editor->ChordPalette().ShownPicture().suggested.empty());

    // A range of the second measure, a chord a beat, jazz: only its steps change, and the chord in
    // force after it stays.
    Grid().PlaceCursor(kSEKindChord, 0, 8);
    Grid().ExtendRange(&TSEPaneBase::CursorRight);
    for (int i = 0; i < 6; ++i) Grid().ExtendRange(&TSEPaneBase::CursorRight);
    ASSERT_EQ(Grid().SelectedRange().first, 8);
    ASSERT_EQ(Grid().SelectedRange().End(), 16);
    dialogs.RunWindow([](QDialog& window) {
        auto& dialog = static_cast<TFrmHarmonize&>(window);
        EXPECT_EQ(dialog.LblTarget->text(), QStringLiteral("範囲: 小節 2"));
        dialog.CmbRate->setCurrentIndex(0);  // 拍
        dialog.RbnJazz->setChecked(true);
        dialog.BtnOK->click();
    });
    editor->MitHarmonize->trigger();
    const std::vector<std::string> ranged = ChordRow();
    EXPECT_EQ(ranged.front(), before.front());  // step 0 untouched
    for (const std::string& item : ranged) {
        const int step = std::stoi(item);
        EXPECT_TRUE(step == 0 || (step >= 8 && step <= 16)) << item;
    }
    EXPECT_EQ(Song().getChordInForce(16).getID(), Song().getChordInForce(7).getID());
    editor->MitEditClick();
    editor->MitUndo->trigger();
    EXPECT_EQ(ChordRow(), before);
}

TEST_F(SongHarmonyTest, HarmonizeWithoutNotesSaysSoAndChangesNothing) {
    for (int i = 0; i < Song().getSequencerTrackCount(); ++i) Song().getSequencerTrack(i)->GetPhrase()->GetNoteTrack().Clear();
    const std::vector<std::string> before = ChordRow();
    const int done = History().Current();
    dialogs.AnswerWindow(TModalResult::Ok).Answer(TModalResult::Ok);
    editor->MitHarmonize->trigger();
    ASSERT_EQ(dialogs.Messages().size(), 1u);
    EXPECT_EQ(dialogs.Messages()[0].first, "ソングに音符がないため、コードを付けられません。");
    EXPECT_EQ(ChordRow(), before);
    EXPECT_EQ(History().Current(), done);
}

TEST_F(SongHarmonyTest, TheMeasureRowPopupShiftsTheBarLinesByBeats) {
    OpenMelodySong();
    const TSELine* row = Grid().FindLine(kSEKindMeasure, 0);
    ASSERT_NE(row, nullptr);
    const QPoint cell(Grid().XOfStep(2) + Grid().GetStepWidth() / 2, row->rect.top + 4);
    const auto rightClick = [&] {
        QContextMenuEvent event(QContextMenuEvent::Mouse, cell, editor->PbxSongEditor->mapToGlobal(cell));
        QApplication::sendEvent(editor->PbxSongEditor, &event);
        QMenu* menu = editor->StructMenu().Popup();
        EXPECT_NE(menu, nullptr);
        QAction* item = menu ? menu->findChild<QAction*>(QStringLiteral("MitBarShift")) : nullptr;
        EXPECT_NE(item, nullptr);
        if (item) EXPECT_EQ(item->text(), QStringLiteral("小節線をずらす(&B)..."));
        return item;
    };
    const int measures = Song().getMeasureCount();
    const auto firstNote = [&] { return Song().getSequencerTrack(0)->GetPhrase()->GetNoteTrack().begin()->position; };
    ASSERT_EQ(firstNote(), 0);

    // Not a number, then zero, are said and asked again; one beat of rest goes before the music.
    dialogs.AnswerText("x").Answer(TModalResult::Ok).AnswerText("0").Answer(TModalResult::Ok).AnswerText("1");
    rightClick()->trigger();
    ASSERT_EQ(dialogs.Requests().size(), 5u);
    EXPECT_EQ(dialogs.Requests()[0].caption, "小節線をずらす");
    EXPECT_EQ(dialogs.Requests()[1].text, "拍数を整数で入力して下さい");
    EXPECT_EQ(dialogs.Requests()[2].text, "x");  // asked again with what was typed
    EXPECT_EQ(History().UndoName(), "小節線をずらす");
    EXPECT_EQ(firstNote(), 48);
    EXPECT_GE(Song().getMeasureCount(), measures);

    // And back: a negative count takes the beat of rest off again.
    dialogs.AnswerText("-1");
    rightClick()->trigger();
    EXPECT_EQ(firstNote(), 0);
    // A beat with music in it cannot be taken off: said, asked again, cancelled.
    const int done = History().Current();
    dialogs.AnswerText("-1").Answer(TModalResult::Ok).AnswerText(std::nullopt);
    rightClick()->trigger();
    EXPECT_EQ(History().Current(), done);
    EXPECT_EQ(firstNote(), 0);
    editor->MitEditClick();
    editor->MitUndo->trigger();
    EXPECT_EQ(firstNote(), 48);
}
