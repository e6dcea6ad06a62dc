// The Standard MIDI File reader and the import on any bytes: no crash, no hang; it answers a file
// or a message, never both; an import keeps every note inside the song and within the limits, and
// the song it builds plays.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "FuzzSupport.h"
#include "exchange/Tsmfimport.h"
#include "exchange/Tsmfreader.h"
#include "play/Tsongevents.h"
#include "song/Tsong.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QuietNotices();
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    TSmfLimits limits;
    limits.maxNotes = 5000;
    limits.maxMessages = 5000;
    limits.maxMetas = 500;
    const TSmfReadResult read = ReadSmf(bytes, limits);
    FUZZ_CHECK(read.file.has_value() == read.error.empty());
    if (!read.file) return 0;
    FUZZ_CHECK(read.file->notes.size() <= limits.maxNotes);
    for (const TSmfNote& n : read.file->notes) FUZZ_CHECK(n.start <= n.end);

    TSmfImportOptions options;
    options.limits = limits;
    const TSmfImportResult r = ImportSmf(bytes, options, nullptr);
    FUZZ_CHECK(r.song != nullptr && !r.error);
    const TSong& song = *r.song;
    FUZZ_CHECK(song.getMeasureCount() >= 8 && song.getMeasureCount() <= SongMaxMeasures);
    const int end = song.getTotalEighths() * 24;
    int notes = 0;
    for (int i = 0; i < song.getSequencerTrackCount(); ++i)
        for (const TNote& n : song.getSequencerTrack(i)->GetPhrase()->GetNoteTrack()) {
            FUZZ_CHECK(n.position >= 0 && n.position < end && n.length >= 1);
            ++notes;
        }
    FUZZ_CHECK(notes == r.report.notes);
    buildSongEvents(song, 0);
    return 0;
}
