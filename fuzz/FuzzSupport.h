#pragma once
// Shared by the fuzz targets: a song stand-in and a quiet notice seam.
#include <cstdlib>
#include <cstdio>

#include "platform/Tnotice.h"
#include "tests/core/TestPhraseOwner.h"

// Notices are expected on bad input; printing each would only slow the run.
inline void QuietNotices() {
    static const bool once = [] {
        SetNoticeHandler([](const std::string&, const std::string&) {});
        return true;
    }();
    (void)once;
}

// A song of measures 3/4, 7/8, 4/4 and 6/8 (648 ticks), so sequence phrases meet mixed signatures.
inline TestPhraseOwner& FuzzSong() {
    static TestPhraseOwner* owner = [] {
        auto* o = new TestPhraseOwner;
        o->measures.clearMeasures();
        for (int id : {0, 6, 1, 5}) o->measures.addMeasure(TMeasure(id));
        return o;
    }();
    return *owner;
}

#define FUZZ_CHECK(cond)                                                        \
    do {                                                                        \
        if (!(cond)) {                                                          \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond); \
            std::abort();                                                       \
        }                                                                       \
    } while (0)
