#pragma once
// What a song's edits change, copied so that it can be put back: the measures, the per-step lists
// (texts, scale and chord scenes, arranger and rhythm scenes), the sequencer phrases' notes and
// control changes (all of them, or only those of phrases with an element at or after a tick, the
// ones an edit from there can reach) and, when asked, the library phrases. Tracks are put back by index (the edits
// that use it add or remove none); library phrases are copied into the phrase in the slot, so a
// phrase keeps its identity (and the editors that show it).
#include <memory>
#include <vector>

class TSong;

class TSongState {
public:
    // `phrasesFromTick` -1 keeps every sequencer phrase's elements.
    TSongState(const TSong& song, bool library, int phrasesFromTick = -1);
    ~TSongState();
    TSongState(const TSongState&) = delete;
    TSongState& operator=(const TSongState&) = delete;

    void Restore(TSong& song) const;

private:
    struct Data;
    std::unique_ptr<Data> data_;
};
