/*
 * Opens a song file into the session, and summarises or runs the song it holds. OpenSongReporting
 * reads the file under a read-stop guard tied to the stop flag and reports to stderr. RunSong then
 * takes exactly one action, checked in a fixed order: export, summary, MusicXML, render, and play
 * when none of the others is set. PrintSongSummary walks every step of the song to count texts and
 * scenes, then lists the phrases and each kind of track.
 */
#include "song.h"

#include <cstdio>

#include "musicxml.h"
#include "session/Tsongsession.h"
#include "song/Tsong.h"
#include "song/Tsongfile.h"
#include "stop.h"

namespace {

void printTrack(const char* kind, int index, const TMidiTrack& track, const std::string& content) {
    std::printf("%s track %d \"%s\" channel %d: %s\n", kind, index, track.GetName().c_str(), track.GetChannel(),
                content.c_str());
}

template <class Track>
int sceneCount(const Track& track) {
    int n = 0;
    // A bool added to an int counts 1 for each step that holds a scene; a track of 8 steps with
    // scenes at 3 of them gives 3.
    for (int step = 0; step < track.GetStepCount(); ++step) n += track.GetScene(step) != nullptr;
    return n;
}

}  // namespace

void PrintSongSummary(const TSong& song) {
    std::string measures;
    for (int i = 0; i < song.getMeasureCount(); ++i) {
        const TMeasure m = song.getMeasure(i);
        // Each measure adds " numerator/denominator", so a 4/4 measure followed by a 3/4 one gives
        // " 4/4 3/4".
        measures += " " + std::to_string(m.getNumerator()) + "/" + std::to_string(m.getDenominator());
    }
    std::printf("measures %d:%s\n", song.getMeasureCount(), measures.c_str());
    std::printf("length %d steps\n", song.getStepCount());
    int texts = 0, scales = 0, chords = 0;
    for (int step = 0; step < song.getStepCount(); ++step) {
        texts += song.getText(step).has_value();
        scales += song.getScaleProgress().getSceneAt(step) != nullptr;
        chords += song.getChordProgress().getSceneAt(step) != nullptr;
    }
    std::printf("texts %d, scale scenes %d, chord scenes %d\n", texts, scales, chords);
    // Two number ranges are walked: library phrases from 0 up to kLibraryEnd and rhythm phrases
    // from kRhythmBase up to kRhythmEnd; numbers with no phrase print nothing.
    for (int base : {0, TSong::kRhythmBase}) {
        const int end = base == 0 ? TSong::kLibraryEnd : TSong::kRhythmEnd;
        for (int number = base; number < end; ++number)
            if (const TPhrase* p = song.GetPhrase(number))
                std::printf("phrase %d \"%s\": %zu notes\n", number, p->GetName().c_str(), p->GetNoteTrack().size());
    }
    for (int i = 0; i < song.getSequencerTrackCount(); ++i) {
        const TSequencerTrack& t = *song.getSequencerTrack(i);
        // Each sequencer track is taken to have a phrase here, since GetPhrase() is dereferenced
        // without a check.
        printTrack("sequencer", i, t, std::to_string(t.GetPhrase()->GetNoteTrack().size()) + " notes");
    }
    for (int i = 0; i < song.getArrangerTrackCount(); ++i)
        printTrack("arranger", i, *song.getArrangerTrack(i), std::to_string(sceneCount(*song.getArrangerTrack(i))) + " scenes");
    for (int i = 0; i < song.getRhythmTrackCount(); ++i)
        printTrack("rhythm", i, *song.getRhythmTrack(i), std::to_string(sceneCount(*song.getRhythmTrack(i))) + " scenes");
}

bool IsSongFile(const std::string& file) {
    const std::string ext = std::string(".") + SongFileExtension;
    // The size check comes first because compare() with a start of file.size() - ext.size() would
    // wrap for a name shorter than the extension; the match is case-sensitive.
    return file.size() >= ext.size() && file.compare(file.size() - ext.size(), ext.size(), ext) == 0;
}

bool OpenSongReporting(TSongSession& session, const std::string& file) {
    // The guard lives until the function returns, so the whole of session.Open runs with the stop
    // flag watched.
    const TSongReadStop reading(StopFlag());  // a stop signal ends the reading between two lines
    const TSessionOpen opened = session.Open(file);
    // The signal is checked before the open result, so a read that a signal cut short returns
    // false with no error text even though it failed.
    if (StopSignal()) return false;  // stopped while reading: nothing to say
    if (!opened.Opened()) {
        std::fprintf(stderr, "qvplay: %s: %s\n", file.c_str(), opened.error->text.c_str());
        return false;
    }
    // Skipped lines only warn: the song still opened, so the function answers true.
    if (opened.skipped) std::fprintf(stderr, "qvplay: %s: %s\n", file.c_str(), opened.skipped->text.c_str());
    return true;
}

int RunSong(TSongSession& session, const TSongRunOptions& o) {
    const TSong& song = session.Song();
    // Only the first option that is set acts; an export with summary also set exports and prints
    // nothing.
    if (o.exportPath) {
        if (const auto failed = session.Save(*o.exportPath)) {
            std::fprintf(stderr, "qvplay: %s\n", failed->text.c_str());
            return 1;
        }
        // This marks the work done, so FinalExitCode keeps 0 even when a signal comes later.
        OutputWritten();
        return 0;
    }
    if (o.summary) {
        PrintSongSummary(song);
        return 0;
    }
    if (o.musicXmlPath) return WriteMusicXmlReporting(song, *o.musicXmlPath);
    if (o.render) return RenderSong(session, o.play.from, o.play.allTracks, *o.render);
    return PlaySong(session, o.play);
}
