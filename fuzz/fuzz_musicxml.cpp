// The MusicXML import on any bytes (a score, or a compressed archive when they start as a zip):
// no crash, no hang; it answers a song or a message, never both; a song keeps every note inside
// it, the notes it reports, and plays.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "FuzzSupport.h"
#include "exchange/Tmusicxmlimport.h"
#include "play/Tsongevents.h"
#include "song/Tsong.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QuietNotices();
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    TSmfLimits limits;
    limits.maxNotes = 5000;
    limits.maxMessages = 5000;
    limits.maxMetas = 500;
    const TMusicXmlImportResult r = ImportMusicXml(bytes, nullptr, limits);
    FUZZ_CHECK((r.song != nullptr) != r.error.has_value());
    if (!r.song) {
        FUZZ_CHECK(!r.error->text.empty());
        return 0;
    }
    const TSong& song = *r.song;
    FUZZ_CHECK(song.getMeasureCount() >= 8 && song.getMeasureCount() <= SongMaxMeasures);
    FUZZ_CHECK(r.report.playedMeasures >= 0 && r.report.parts >= 1);
    const int end = song.getTotalEighths() * 24;
    int notes = 0;
    for (int i = 0; i < song.getSequencerTrackCount(); ++i)
        for (const TNote& n : song.getSequencerTrack(i)->GetPhrase()->GetNoteTrack()) {
            FUZZ_CHECK(n.position >= 0 && n.position < end && n.length >= 1);
            ++notes;
        }
    FUZZ_CHECK(notes == r.report.song.notes);
    const TChordProgress& chords = song.getChordProgress();
    for (int step = 0; step < chords.getStepCount(); ++step) {
        if (const TChordScene* c = chords.getSceneAt(step)) FUZZ_CHECK(c->getID() < 26 && c->getRootID() >= 0 && c->getRootID() < 12);
    }
    buildSongEvents(song, 0);
    return 0;
}
