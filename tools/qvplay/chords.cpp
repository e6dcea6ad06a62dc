/*
 * Turns "MEASURE[.BEAT]:CHORD" items into chord positions on the song's step grid and records them
 * as one TCmdSetChords; HarmonizeSong records chord suggestions over the song. SetChordsFromText
 * answers an empty string on success and an error text otherwise. The first bad item returns at
 * once, so nothing is recorded unless every item is valid.
 */
#include "chords.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <vector>

#include "exchange/Tchordsymbol.h"
#include "model/Globalvalue.h"
#include "model/Tmeasure.h"
#include "session/Tsongsession.h"
#include "song/Tcmdrange.h"
#include "song/Tsong.h"

namespace {

// Only digits are accepted, and at most six of them, which keeps atoi inside int range. Zero is
// refused, so "007" gives 7, while "0", "" and "-1" give nullopt.
std::optional<int> positiveNumber(const std::string& s) {
    if (s.empty() || s.size() > 6 || s.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
    const int v = std::atoi(s.c_str());
    return v >= 1 ? std::optional<int>(v) : std::nullopt;
}

}  // namespace

std::string SetChordsFromText(TSongSession& session, const std::string& text) {
    const TSong& song = session.Song();
    std::vector<TChordAt> chords;
    std::istringstream in(text);
    std::string item;
    while (in >> item) {
        const size_t colon = item.find(':');
        if (colon == std::string::npos) return "--set-chords: \"" + item + "\" is not MEASURE:CHORD (such as 1:Am7)";
        const std::string where = item.substr(0, colon);
        const size_t dot = where.find('.');
        const auto measure = positiveNumber(where.substr(0, dot));
        // Without a dot the beat is 1, so "3:Am" means measure 3 beat 1, while "3.2:Am" means beat
        // 2.
        const auto beat = dot == std::string::npos ? std::optional<int>(1) : positiveNumber(where.substr(dot + 1));
        if (!measure || !beat) return "--set-chords: \"" + item + "\": a measure from 1, or MEASURE.BEAT";
        if (*measure > song.getMeasureCount())
            return "--set-chords: \"" + item + "\": the song has " + std::to_string(song.getMeasureCount()) + " measures";
        const TMeasure m = song.getMeasure(*measure - 1);
        // The beat's tick offset must lie inside the measure and fall on a step boundary;
        // otherwise the item is refused with that measure's beat.
        const int tick = (*beat - 1) * m.getTicksPerBeat();
        if (tick >= m.getTicks() || tick % kTicksPerStep != 0)
            return "--set-chords: \"" + item + "\": measure " + std::to_string(*measure) + " has no beat " + std::to_string(*beat);
        const TChordSymbolRead read = ReadChordSymbol(item.substr(colon + 1));
        if (!read.chord) return "--set-chords: " + read.error;
        // The position is the measure's start from getMeasureStartEighth plus the beat's offset in
        // steps.
        chords.push_back({song.getMeasureStartEighth(*measure - 1) + tick / kTicksPerStep, read.chord->id, read.chord->root,
                          read.chord->shift});
    }
    // Text that is empty or only whitespace reaches here with no chords.
    if (chords.empty()) return "--set-chords needs chords such as \"1:Am7 2:D7\"";
    session.Record(std::make_unique<TCmdSetChords>(&session.Song(), chords));
    return "";
}

void HarmonizeSong(TSongSession& session, TChordResolution resolution, TChordVocabulary vocabulary) {
    auto command = std::make_unique<TCmdHarmonize>(&session.Song(), 0, -1, resolution, vocabulary);
    // The suggestion count is read before Record takes ownership of the command through the move.
    const size_t placed = command->Suggestions().size();
    session.Record(std::move(command));
    std::fprintf(stderr, "qvplay: %zu chords suggested\n", placed);
}
