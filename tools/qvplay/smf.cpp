/*
 * Checks and runs a MIDI file import for qvplay. --degrees text becomes a sorted list of tracks
 * with no repeats, which is checked against the preview's sequencer tracks before Import is called
 * with the choice. ImportMusicXmlReporting shares the track check.
 */
#include "smf.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "session/Tsongsession.h"
#include "song/Tsong.h"
#include "stop.h"

// Each comma-separated item must be a whole decimal from 0 to 65535. An empty text, "1,,2" or a
// trailing comma fails on its empty item. For example, "2,0,2" gives {0, 2}.
bool ParseDegreeTracks(const std::string& text, TSmfImportChoice& choice) {
    std::vector<int> tracks;
    std::size_t at = 0;
    // The loop runs once more after the last comma. Because at then equals the size, a trailing
    // comma yields an empty item, which fails.
    while (at <= text.size()) {
        const std::size_t comma = std::min(text.find(',', at), text.size());
        const std::string item = text.substr(at, comma - at);
        char* end = nullptr;
        const long v = std::strtol(item.c_str(), &end, 10);
        if (item.empty() || *end != '\0' || v < 0 || v > 65535) return false;
        tracks.push_back(static_cast<int>(v));
        at = comma + 1;
    }
    std::sort(tracks.begin(), tracks.end());
    tracks.erase(std::unique(tracks.begin(), tracks.end()), tracks.end());
    choice.degreeTracks = std::move(tracks);
    return true;
}

bool DegreeTracksExist(const std::string& file, const std::vector<TSmfImportTrack>& tracks, const TSmfImportChoice& choice) {
    for (const int track : choice.degreeTracks) {
        // Reports the first track number past the end; an empty preview is reported as "0 to 0".
        if (track >= static_cast<int>(tracks.size())) {
            std::fprintf(stderr, "qvplay: %s: --degrees: the import makes %zu sequencer tracks (0 to %zu)\n", file.c_str(),
                         tracks.size(), tracks.empty() ? 0 : tracks.size() - 1);
            return false;
        }
    }
    return true;
}

bool ImportSmfReporting(TSongSession& session, const std::string& file, const TSmfImportChoice& choice) {
    // A failed read has no file in the preview, and its error text is reported instead.
    const TSmfPreview preview = session.ReadSmf(file);
    if (StopSignal()) return false;
    if (!preview.file) {
        std::fprintf(stderr, "qvplay: %s: %s\n", file.c_str(), preview.error->text.c_str());
        return false;
    }
    if (!DegreeTracksExist(file, preview.tracks, choice)) return false;
    const TSessionImport imported = session.Import(preview, choice);
    if (StopSignal()) return false;
    if (!imported.report.empty()) std::fprintf(stderr, "qvplay: %s: %s\n", file.c_str(), imported.report.c_str());
    return true;
}
