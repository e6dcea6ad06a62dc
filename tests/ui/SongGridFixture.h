#pragma once
// A song grid on its own: a song built for the case, a history and an owner that records what the
// grid asks of the song editor window.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "model/Tmeasure.h"
#include "model/Tqverr.h"
#include "song/Tcommand.h"
#include "song/Tsong.h"
#include "ui/song_editor/grid/Tsegridowner.h"
#include "ui/song_editor/grid/Tsepanebase.h"

class RecordingGridOwner : public TSEGridOwner {
public:
    void RecordSongCommand(std::unique_ptr<TCommand> command) override {
        names.push_back(command->GetName());
        try {
            recorder.Record(std::move(command));
        } catch (const TQvErr& e) {
            refused.push_back(e.what());
        }
    }
    bool GridHasFocus() const override { return focus; }
    void RepaintGrid() override { calls.push_back("RepaintGrid"); }
    void RepaintGridRect(int left, int top, int right, int bottom) override {
        rects.push_back(TSERect{left, top, right, bottom});
    }
    void RepaintPalettes() override { calls.push_back("RepaintPalettes"); }
    void RepaintTwelveKey() override { calls.push_back("RepaintTwelveKey"); }
    void ActivateScalePaletteKeyIn() override { calls.push_back("ScaleKeyIn"); }
    void ActivateChordPaletteKeyIn() override { calls.push_back("ChordKeyIn"); }
    void OpenPhraseAtStep(int phraseNumber, int step) override {
        opened.push_back({phraseNumber, step});
    }

    bool Called(const std::string& what) const {
        for (const std::string& c : calls) {
            if (c == what) return true;
        }
        return false;
    }

    TCommandRecorder recorder;
    std::vector<std::string> names;    // descriptions of the commands recorded, in order
    std::vector<std::string> refused;  // messages of commands whose execution raised
    std::vector<std::string> calls;
    std::vector<TSERect> rects;
    std::vector<std::pair<int, int>> opened;
    bool focus = true;
};

class SongGridTest : public testing::Test {
protected:
    // Replaces the measures by the given time-signature ids (0 = 3/4, 1 = 4/4, 5 = 6/8, 8 = 9/8).
    void SetMeasures(std::initializer_list<int> ids) {
        song.clearMeasures();
        for (int id : ids) song.addMeasure(TMeasure(id));
    }
    void AddTracks(int sequencer, int arranger, int rhythm) {
        for (int i = 0; i < sequencer; ++i) {
            auto t = std::make_unique<TSequencerTrack>(&song);
            song.addSequencerTrack(std::move(t));
        }
        for (int i = 0; i < arranger; ++i) {
            auto t = std::make_unique<TArrangerTrack>(&song);
            t->SetName("arr" + std::to_string(i));
            song.addArrangerTrack(std::move(t));
        }
        for (int i = 0; i < rhythm; ++i) {
            auto t = std::make_unique<TRhythmTrack>(&song);
            t->SetName("rhy" + std::to_string(i));
            song.addRhythmTrack(std::move(t));
        }
    }
    // The grid in an area of width x height, its lines built.
    void Build(int width = 600, int height = 400) {
        grid.SetArea(TSERect{0, 0, width, height});
        grid.BuildLines();
    }
    // Moves the cursor onto a row by clicking its title.
    void PutCursorOn(int kind, int index) {
        grid.BuildLines();
        const TSELine* line = grid.FindLine(kind, index);
        ASSERT_NE(line, nullptr);
        grid.ClickAt(20, line->rect.top + 1);
        ASSERT_EQ(grid.GetCursorKind(), kind);
        ASSERT_EQ(grid.GetCursorIndex(), index);
    }
    void GoRight(int steps) {
        for (int i = 0; i < steps; ++i) grid.CursorRight();
    }

    TSong song;
    RecordingGridOwner owner;
    TSEPaneBase grid{&owner, &song};
};
