// The chord and scale palettes with a recording owner: counts of the held keys and of a sequencer
// track, the analysis lists, fit colours and the scene in force, clicks, cursor operations, the
// owner's keys, the location, the arpeggio audition, and a palette without a song.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "RecordingPalletOwner.h"
#include "song/Tcmdsong.h"

namespace {

using Bytes = std::vector<uint8_t>;

const QColor kLightYellow(255, 255, 170), kLightRed(255, 170, 170), kOlive(170, 170, 0), kDarkRed(170, 0, 0);

// Inside a cell of the grid, left of where its count is written: the cell's own colour, or the
// fill of the scene in force when it is stored at the location.
QColor CellColour(const TFrmPalletBase& pallet, int column, int row) {
    return pallet.PbxPallet->Image().pixelColor(16 * column + 3, 16 * row + 4);
}
// On the frame of the scene in force drawn inside its cell.
QColor FramePixel(const TFrmPalletBase& pallet, int column, int row) {
    return pallet.PbxPallet->Image().pixelColor(16 * column + 2, 16 * row + 8);
}
// Dark pixels of a cell's count (bold text has more).
int InkIn(const TFrmPalletBase& pallet, int column, int row) {
    int ink = 0;
    for (int x = 16 * column + 4; x < 16 * column + 15; ++x)
        for (int y = 16 * row + 2; y < 16 * row + 15; ++y)
            ink += qGray(pallet.PbxPallet->Image().pixel(x, y)) < 128;
    return ink;
}

void ShowActive(QWidget& window) {
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
}

void Click(QWidget* widget, int x, int y) { QTest::mousePress(widget, Qt::LeftButton, {}, QPoint(x, y)); }

void StoreChord(TSong& song, TCommandRecorder& history, int step, int id, int root, int shift = 0) {
    TChordScene scene(song.getChordPallet());
    scene.setID(static_cast<uint8_t>(id));
    scene.setRootID(root);
    scene.setShift(shift);
    history.Record(std::make_unique<TCmdChdCng>(&song, step, &scene, ChordSetDescription(scene)));
}

void HoldKeys(TFrm12Key& keys, std::initializer_list<int> pitchClasses) {
    for (int i : pitchClasses) QTest::mouseClick(keys.PnlKey[static_cast<size_t>(i)], Qt::LeftButton);
}

class Palettes : public ::testing::Test {
protected:
    RecordingPalletOwner owner;

    // A sequencer track "Bass" with C at step 0, E at step 1 and G at step 3.
    void AddBassTrack() {
        TSequencerTrack* track = owner.song->addSequencerTrack(std::make_unique<TSequencerTrack>(owner.song.get()));
        track->SetName("Bass");
        TNoteTrack& notes = track->GetPhrase()->GetNoteTrack();
        notes.Add(TNote(0, 48, 24, 100, false));
        notes.Add(TNote(24, 64, 24, 100, false));
        notes.Add(TNote(72, 67, 24, 100, false));
    }
    std::vector<Bytes> Sent() const {
        std::vector<Bytes> out;
        for (const TRecordedMsg& m : owner.recorder->Messages()) out.push_back(m.bytes);
        return out;
    }
};

TEST_F(Palettes, HeldKeysAreCountedInEveryChordCellWithTheMaximumInBold) {
    owner.CreateWindows();
    TFrmChordPallet& chord = *owner.chord;
    HoldKeys(*owner.twelveKey, {0, 4, 7});
    EXPECT_EQ(owner.twelveKey->KeyMask(), 0x91);
    EXPECT_EQ(std::count(owner.calls.begin(), owner.calls.end(), "RepaintPallets"), 3);

    const TPalletFit& fit = chord.ShownFit();
    ASSERT_TRUE(chord.CountsShown());
    EXPECT_EQ(fit.maximum, 3);
    for (const auto& [column, row] : {std::pair{12, 11}, {24, 11}, {3, 11}, {7, 11}}) {
        EXPECT_EQ(fit.count(column, row), 3) << column;
    }
    EXPECT_EQ(fit.count(13, 2), 2);  // A m
    EXPECT_EQ(fit.inForceCount, 3);
    EXPECT_EQ(owner.scale->ShownFit().count(0, 11), 3);  // C MAJOR

    // "2" at A m is plain while 3 is the maximum and bold once it is.
    const int plain = InkIn(chord, 13, 2);
    HoldKeys(*owner.twelveKey, {7});
    EXPECT_EQ(chord.ShownFit().maximum, 2);
    EXPECT_EQ(chord.ShownFit().count(13, 2), 2);
    EXPECT_GT(InkIn(chord, 13, 2), plain);
}

TEST_F(Palettes, TrackNotesAreCountedWithinTheAnalysisWidth) {
    AddBassTrack();
    owner.CreateWindows();
    TFrmChordPallet& chord = *owner.chord;
    chord.Repaint();
    ASSERT_EQ(chord.CmbAnaTrk->count(), 2);
    EXPECT_EQ(chord.CmbAnaTrk->itemText(0), QStringLiteral("１２キーウィンドゥ"));
    EXPECT_EQ(chord.CmbAnaTrk->itemText(1), QStringLiteral("Seq01:Bass"));

    chord.CmbAnaTrk->setCurrentIndex(1);
    chord.CmbAnaTrkChange();
    EXPECT_EQ(chord.AnalysisTrack(), 1);

    const struct {
        int item, width, shownItem, count;
    } widths[] = {
        {1, 1, 1, 2},  // "4分": C and E
        {2, 3, 2, 3},  // "2分": C, E and G
        {3, 0, 0, 1},  // "小節" is not offered: back to "8分", C alone
        {0, 0, 0, 1},
    };
    for (const auto& w : widths) {
        chord.CmbAnaLen->setCurrentIndex(w.item);
        chord.CmbAnaLenChange();
        EXPECT_EQ(chord.AnalysisWidth(), w.width) << w.item;
        EXPECT_EQ(chord.CmbAnaLen->currentIndex(), w.shownItem) << w.item;
        EXPECT_EQ(chord.ShownFit().count(12, 11), w.count) << w.item;
    }
    // From step 1 with width 3: E and G, and nothing of the C before the location.
    chord.CmbAnaLen->setCurrentIndex(2);
    chord.CmbAnaLenChange();
    owner.step = 1;
    chord.Repaint();
    EXPECT_EQ(chord.ShownFit().count(12, 11), 2);
    EXPECT_EQ(chord.ShownFit().count(13, 2), 1);
}

TEST_F(Palettes, AVanishedTrackShowsNoCountsOnceAndFallsBackToTheKeys) {
    AddBassTrack();
    owner.CreateWindows();
    HoldKeys(*owner.twelveKey, {0, 4, 7});
    for (TFrmPalletBase* pallet : {static_cast<TFrmPalletBase*>(owner.chord.get()),
                                   static_cast<TFrmPalletBase*>(owner.scale.get())}) {
        // The list still names a second track that the song no longer has.
        pallet->CmbAnaTrk->addItem(QStringLiteral("Seq02:Gone"));
        pallet->CmbAnaTrk->setCurrentIndex(2);
        pallet->CmbAnaTrkChange();
        EXPECT_EQ(pallet->AnalysisTrack(), 0);
        EXPECT_EQ(pallet->CmbAnaTrk->currentIndex(), 0);
        EXPECT_EQ(pallet->CmbAnaTrk->count(), 2);
    }
    EXPECT_FALSE(owner.chord->CountsShown());
    EXPECT_EQ(owner.chord->ShownFit().maximum, 0);
    // The scale palette counts the held keys at once.
    EXPECT_TRUE(owner.scale->CountsShown());
    EXPECT_EQ(owner.scale->ShownFit().count(0, 11), 3);

    owner.chord->Repaint();
    EXPECT_TRUE(owner.chord->CountsShown());
    EXPECT_EQ(owner.chord->ShownFit().count(12, 11), 3);
}

// Columns of ink in a band of a paint box's image.
std::vector<int> InkColumns(const QImage& image, int left, int right, int top, int bottom) {
    std::vector<int> columns;
    for (int x = left; x < right; ++x) {
        for (int y = top; y < bottom; ++y) {
            if (qGray(image.pixel(x, y)) < 128) {
                columns.push_back(x);
                break;
            }
        }
    }
    return columns;
}

TEST_F(Palettes, NamesAreWrittenDownwardsAndCentredAndRootsFromBToC) {
    owner.CreateWindows();
    TFrmChordPallet& chord = *owner.chord;
    chord.Repaint();
    const QImage& names = chord.PbxName->Image();
    // Inside column c, between its lines: character k is on the line at y 2 + 12 k.
    auto ink = [&](int c, int k) { return InkColumns(names, 16 * c + 1, 16 * c + 16, 2 + 12 * k, 13 + 12 * k); };
    for (int k = 0; k < 4; ++k) EXPECT_FALSE(ink(0, k).empty()) << "M7+5, character " << k;
    EXPECT_TRUE(ink(0, 4).empty());
    for (int k = 0; k < 6; ++k) EXPECT_TRUE(ink(12, k).empty()) << "the major triad has no name";
    const std::vector<int> m = ink(13, 0);
    ASSERT_FALSE(m.empty());
    EXPECT_NEAR((m.front() + m.back()) / 2.0, 16 * 13 + 8.5, 1.5);  // "m" centred in its column
    EXPECT_TRUE(ink(13, 1).empty());
    const std::vector<int> user = ink(24, 4);  // the "1" of USER1
    ASSERT_FALSE(user.empty());
    EXPECT_NEAR((user.front() + user.back()) / 2.0, 16 * 24 + 8.5, 1.5);

    // Root names: one letter in the natural rows, two characters in the sharp rows (row 1 is A#).
    const QImage& roots = chord.PbxNote->Image();
    for (int r = 0; r < 12; ++r) {
        const std::vector<int> cols = InkColumns(roots, 1, 24, 16 * r + 2, 16 * r + 15);
        ASSERT_FALSE(cols.empty()) << r;
        EXPECT_GE(cols.front(), 4) << r;
        const bool sharp = r == 1 || r == 3 || r == 5 || r == 8 || r == 10;
        EXPECT_EQ(cols.back() - cols.front() > 9, sharp) << r;
    }
}

TEST_F(Palettes, CellsShowTheirFitAndTheChordInForce) {
    owner.CreateWindows();
    TFrmChordPallet& chord = *owner.chord;
    TSong& song = *owner.song;
    chord.Repaint();
    // Default harmony, C major scale and chord, nothing stored: the C cell is framed.
    EXPECT_EQ(CellColour(chord, 12, 11), kLightYellow);
    EXPECT_EQ(FramePixel(chord, 12, 11), QColor(Qt::black));
    EXPECT_EQ(CellColour(chord, 12, 10), kLightRed);   // C# major
    EXPECT_EQ(CellColour(chord, 16, 2), kLightYellow);  // A m7
    EXPECT_EQ(CellColour(chord, 13, 11), kLightRed);    // C m

    // Stored at the location: filled, olive inside the scale and dark red outside; the song's
    // notification repaints.
    StoreChord(song, owner.history, 0, 12, 0);
    EXPECT_EQ(CellColour(chord, 12, 11), kOlive);
    StoreChord(song, owner.history, 0, 13, 0);
    EXPECT_EQ(CellColour(chord, 13, 11), kDarkRed);
    EXPECT_EQ(CellColour(chord, 12, 11), kLightYellow);
    EXPECT_EQ(chord.PbxShift->Image().pixelColor(2, 86), QColor(Qt::black));  // shift 0, filled

    // In force from an earlier step: only framed.
    owner.step = 3;
    chord.Repaint();
    EXPECT_EQ(CellColour(chord, 13, 11), kLightRed);
    EXPECT_EQ(FramePixel(chord, 13, 11), QColor(Qt::black));
    EXPECT_EQ(chord.PbxShift->Image().pixelColor(2, 86), QColor(Qt::white));

    // A scale stored at the location: the scale palette fills its cell black; the chord cells
    // follow the new scale (C m lies inside C N MINOR).
    TScaleScene minor(song.getScalePallet());
    minor.setID(1);
    owner.history.Record(std::make_unique<TCmdSclCng>(&song, 3, &minor, ScaleSetDescription(minor)));
    EXPECT_EQ(CellColour(*owner.scale, 1, 11), QColor(Qt::black));
    EXPECT_EQ(CellColour(*owner.scale, 0, 11), QColor(Qt::white));
    EXPECT_EQ(CellColour(chord, 12, 11), kLightRed);     // E is not in C N MINOR
    EXPECT_EQ(CellColour(chord, 13, 11), kLightYellow);  // C m is, and stays framed
    EXPECT_EQ(FramePixel(chord, 13, 11), QColor(Qt::black));
}

TEST_F(Palettes, ClicksChooseCellAndShiftWithinRange) {
    owner.CreateWindows();
    TFrmChordPallet& chord = *owner.chord;
    ShowActive(chord);
    const struct {
        int x, y, column, row;
    } cells[] = {{416, 100, 25, 6}, {0, -5, 0, 0}, {5, 400, 0, 11}, {-20, 17, 0, 1}, {200, 191, 12, 11}};
    for (const auto& c : cells) {
        Click(chord.PbxPallet, c.x, c.y);
        EXPECT_EQ(chord.CursorColumn(), c.column) << c.x << "," << c.y;
        EXPECT_EQ(chord.CursorRow(), c.row) << c.x << "," << c.y;
    }
    EXPECT_TRUE(chord.CmbKeyIn->hasFocus());
    const struct {
        int y, shift;
    } shifts[] = {{0, 4}, {170, -4}, {84, 0}, {100, -1}, {-30, 4}};
    for (const auto& s : shifts) {
        Click(chord.PbxShift, 10, s.y);
        EXPECT_EQ(chord.CursorShift(), s.shift) << s.y;
    }
    Click(owner.scale->PbxPallet, 500, 20);
    EXPECT_EQ(owner.scale->CursorColumn(), 11);
    EXPECT_EQ(owner.scale->CursorRow(), 1);

    // A double click stores the selection at the location through the owner.
    QTest::mouseDClick(chord.PbxPallet, Qt::LeftButton, {}, QPoint(16 * 13 + 8, 16 * 2 + 8));
    const TChordScene* stored = owner.song->getChordSceneAt(0);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->getID(), 13);
    EXPECT_EQ(stored->getRootID(), 9);
    EXPECT_EQ(owner.history.UndoName(), "Amコードに設定");
}

TEST_F(Palettes, CursorFramesShowOnlyWhileTheKeysHaveTheFocus) {
    owner.CreateWindows();
    for (TFrmPalletBase* pallet : {static_cast<TFrmPalletBase*>(owner.chord.get()),
                                   static_cast<TFrmPalletBase*>(owner.scale.get())}) {
        ShowActive(*pallet);
        pallet->PbxPalletMouseDown(16 * 5 + 3, 16 * 7 + 3);
        pallet->PbxShiftMouseDown(0, 16 * 7);  // shift -2; the default scene's shift 0 is in force
        ASSERT_TRUE(pallet->CmbKeyIn->hasFocus());
        EXPECT_EQ(pallet->PbxPallet->Image().pixelColor(16 * 5 + 1, 16 * 7 + 8), QColor(Qt::black));
        EXPECT_EQ(pallet->PbxShift->Image().pixelColor(2, 84 + 32 + 8), QColor(Qt::black));

        pallet->CmbAnaLen->setFocus();
        EXPECT_NE(pallet->PbxPallet->Image().pixelColor(16 * 5 + 1, 16 * 7 + 8), QColor(Qt::black));
        EXPECT_EQ(pallet->PbxShift->Image().pixelColor(2, 84 + 32 + 8), QColor(Qt::white));
        pallet->hide();
    }
}

TEST_F(Palettes, CursorOperationsWrapAndTheShiftStaysInRange) {
    owner.CreateWindows();
    for (TFrmPalletBase* pallet : {static_cast<TFrmPalletBase*>(owner.chord.get()),
                                   static_cast<TFrmPalletBase*>(owner.scale.get())}) {
        const int last = pallet->ColumnCount() - 1;
        pallet->moveCursorColumn(-1);
        EXPECT_EQ(pallet->CursorColumn(), last);
        pallet->moveCursorColumn(1);
        EXPECT_EQ(pallet->CursorColumn(), 0);
        pallet->moveCursorRow(-1);
        EXPECT_EQ(pallet->CursorRow(), 11);
        pallet->moveCursorRow(1);
        EXPECT_EQ(pallet->CursorRow(), 0);
        for (int i = 0; i < 6; ++i) pallet->stepShift(1);
        EXPECT_EQ(pallet->CursorShift(), 4);
        for (int i = 0; i < 10; ++i) pallet->stepShift(-1);
        EXPECT_EQ(pallet->CursorShift(), -4);
    }
    EXPECT_EQ(owner.chord->ColumnCount(), 26);
    EXPECT_EQ(owner.scale->ColumnCount(), 12);
}

TEST_F(Palettes, KeysReachTheOwnerWhichStoresAndRemovesScenes) {
    owner.CreateWindows();
    TFrmChordPallet& chord = *owner.chord;
    ShowActive(chord);
    EXPECT_EQ(owner.lineMode, TPalletOwner::kChordLineMode);
    ASSERT_TRUE(chord.CmbKeyIn->hasFocus());

    QWidget* keys = chord.CmbKeyIn;
    QTest::keyClick(keys, Qt::Key_Left, Qt::ControlModifier);   // column 0 -> 25
    QTest::keyClick(keys, Qt::Key_Up, Qt::ControlModifier);     // row 0 -> 11
    QTest::keyClick(keys, Qt::Key_Up, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(chord.CursorColumn(), 25);
    EXPECT_EQ(chord.CursorRow(), 11);
    EXPECT_EQ(chord.CursorShift(), 1);
    const TChordScene selected = chord.SelectedChord();
    EXPECT_EQ(selected.getID(), 25);
    EXPECT_EQ(selected.getRootID(), 0);
    EXPECT_EQ(selected.getShift(), 1);
    EXPECT_EQ(selected.getDisplayText(), "C USER2");
    QTest::keyClick(keys, Qt::Key_Return);
    const TChordScene* stored = owner.song->getChordSceneAt(0);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->getID(), 25);
    EXPECT_EQ(stored->getRootID(), 0);
    EXPECT_EQ(stored->getShift(), 1);

    QTest::keyClick(keys, Qt::Key_Space);
    EXPECT_EQ(chord.AuditionRemaining(), chord.AuditionTotal());
    EXPECT_EQ(chord.AuditionTotal(), 5);  // USER1 at C: three notes, the octave, the release
    QTest::keyClick(keys, Qt::Key_Delete, Qt::ShiftModifier);
    EXPECT_EQ(owner.song->getChordSceneAt(0), nullptr);
    EXPECT_EQ(owner.history.UndoName(), "コードシーン削除");
    owner.history.Undo();
    EXPECT_NE(owner.song->getChordSceneAt(0), nullptr);

    // Right without modifiers moves the location and takes the chord in force there.
    chord.moveCursorColumn(1);
    QTest::keyClick(keys, Qt::Key_Right);
    EXPECT_EQ(owner.step, 1);
    EXPECT_EQ(chord.CursorColumn(), 25);
    EXPECT_EQ(chord.MemTim8Loc->text(), QStringLiteral("(1:1:24)"));

    // The scale palette sets its own line mode and stores scales.
    ShowActive(*owner.scale);
    EXPECT_EQ(owner.lineMode, TPalletOwner::kScaleLineMode);
    owner.scale->PbxPalletMouseDown(16 * 1 + 3, 16 * 2 + 3);
    QTest::keyClick(owner.scale->CmbKeyIn, Qt::Key_Return, Qt::ControlModifier);
    ASSERT_NE(owner.song->getScaleSceneAt(1), nullptr);
    EXPECT_EQ(owner.song->getScaleSceneAt(1)->getID(), 1);
    EXPECT_EQ(owner.history.UndoName(), "AN MINORスケールに設定");
}

TEST_F(Palettes, SyncTakesTheSceneInForceAndButtonsMoveTheLocation) {
    AddBassTrack();
    owner.CreateWindows();
    StoreChord(*owner.song, owner.history, 4, 16, 9, 2);  // A m7, shift 2
    const struct {
        int step, column, row, shift;
        const char* location;
    } cases[] = {
        {6, 16, 2, 2, "(1:4:0)"},
        {4, 16, 2, 2, "(1:3:0)"},
        {2, 12, 11, 0, "(1:2:0)"},  // before it: the default chord
        {9, 16, 2, 2, "(2:1:24)"},
    };
    for (const auto& c : cases) {
        owner.step = c.step;
        owner.chord->syncToLocation();
        EXPECT_EQ(owner.chord->CursorColumn(), c.column) << c.step;
        EXPECT_EQ(owner.chord->CursorRow(), c.row) << c.step;
        EXPECT_EQ(owner.chord->CursorShift(), c.shift) << c.step;
        EXPECT_EQ(owner.chord->MemTim8Loc->text().toStdString(), c.location);
    }

    owner.step = 3;
    owner.calls.clear();
    QTest::mouseClick(owner.chord->BtnRight, Qt::LeftButton);
    EXPECT_EQ(owner.step, 4);
    EXPECT_EQ(owner.calls, (std::vector<std::string>{"CursorRightFromPalette", "RepaintOwner"}));
    EXPECT_EQ(owner.chord->CursorColumn(), 16);
    EXPECT_EQ(owner.scale->CursorColumn(), 0);
    QTest::mouseClick(owner.scale->BtnLeft, Qt::LeftButton);
    EXPECT_EQ(owner.step, 3);
    EXPECT_EQ(owner.chord->CursorColumn(), 12);
}

TEST_F(Palettes, AuditionPlaysTheArpeggioOneNotePerTick) {
    owner.CreateWindows();
    TFrmChordPallet& chord = *owner.chord;
    const struct {
        int column, row, shift;
        std::vector<uint8_t> notes;
    } cases[] = {
        {12, 11, 0, {60, 64, 67, 72}},      // C
        {12, 11, 1, {64, 67, 72, 76}},      // C, shift 1
        {16, 2, 0, {69, 72, 76, 79, 81}},   // A m7
    };
    for (const auto& c : cases) {
        owner.recorder->Clear();
        chord.PbxPalletMouseDown(16 * c.column, 16 * c.row);
        chord.PbxShiftMouseDown(0, 16 * (5 - c.shift));
        chord.startAudition();
        EXPECT_EQ(chord.AuditionTotal(), static_cast<int>(c.notes.size()) + 1);
        std::vector<Bytes> expected;
        for (size_t i = 0; i < c.notes.size(); ++i) {
            chord.Timer1Timer();
            expected.push_back({0x90, c.notes[i], 64});
            EXPECT_EQ(Sent(), expected) << "tick " << i;
            expected.push_back({0x80, c.notes[i], 64});
            // A second start while it plays changes nothing.
            chord.moveCursorColumn(1);
            chord.startAudition();
        }
        chord.Timer1Timer();
        chord.Timer1Timer();
        EXPECT_EQ(Sent(), expected);
        EXPECT_EQ(chord.AuditionRemaining(), 0);
    }
}

TEST_F(Palettes, ClosingOrDestroyingMidAuditionReleasesTheSoundingNote) {
    owner.CreateWindows();
    for (const bool destroy : {false, true}) {
        owner.recorder->Clear();
        owner.chord->PbxPalletMouseDown(16 * 12, 16 * 11);
        owner.chord->startAudition();
        owner.chord->Timer1Timer();
        owner.chord->Timer1Timer();
        if (destroy) {
            owner.chord.reset();
        } else {
            owner.chord->close();
            EXPECT_EQ(owner.chord->AuditionRemaining(), 0);
        }
        EXPECT_EQ(Sent().back(), (Bytes{0x80, 64, 64})) << destroy;
        EXPECT_EQ(Sent().size(), 4u);
    }
}

TEST(PalettesWithoutSong, StayClosedAndInert) {
    RecordingPalletOwner owner(false);
    owner.CreateWindows();
    for (TFrmPalletBase* pallet : {static_cast<TFrmPalletBase*>(owner.chord.get()),
                                   static_cast<TFrmPalletBase*>(owner.scale.get())}) {
        EXPECT_FALSE(pallet->IsOpen());
        EXPECT_FALSE(pallet->isVisible());
        pallet->startAudition();
        pallet->Timer1Timer();
        pallet->syncToLocation();
        pallet->Repaint();
        EXPECT_FALSE(pallet->OwnerKeyDown(VK_RETURN, {}));
        EXPECT_EQ(pallet->MakeSetCommand(0), nullptr);
        EXPECT_EQ(pallet->AuditionRemaining(), 0);
    }
    EXPECT_TRUE(owner.calls.empty());
    EXPECT_EQ(owner.recorder->Count(), 0u);
}

}  // namespace
