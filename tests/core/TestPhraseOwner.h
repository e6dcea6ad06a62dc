#pragma once
// A stand-in song for phrase tests: the tables and measures a song would hand its phrases, and a
// log of notifications shared with the observers of a test.
#include <string>
#include <vector>

#include "model/Tchord.h"
#include "model/Tmeasure.h"
#include "model/Tphraseowner.h"
#include "model/Tscale.h"
#include "model/Tsubject.h"
#include "model/Ttimepos.h"

struct TestPhraseOwner : TPhraseOwner {
    TScalePallet scales;
    TChordPallet chords;
    TMeasureProgress measures;
    std::vector<std::string>* log = nullptr;
    std::string name = "owner";

    const TScalePallet* getScalePallet() const override { return &scales; }
    const TChordPallet* getChordPallet() const override { return &chords; }
    TTimePos songTickToTimePos(int tick) const override { return measures.songTickToTimePos(tick); }
    int getMeasureCount() const override { return measures.getMeasureCount(); }
    int getTotalEighths() const override { return measures.getTotalEighths(); }
    void Notify() override {
        if (log) log->push_back(name);
    }
};

struct LoggingObserver : TObserverForm {
    std::vector<std::string>* log;
    std::string name;
    LoggingObserver(std::vector<std::string>* log, std::string name) : log(log), name(std::move(name)) {}
    void UpdateView() override { log->push_back(name); }
};
