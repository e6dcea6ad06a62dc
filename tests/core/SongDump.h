/*
 * Writes a song's contents as text in a fixed order: measures, length, texts, scale and chord
 * scenes, library phrases then rhythm phrases, sequencer tracks, and finally arranger and rhythm
 * tracks with their scenes. Only steps and phrase numbers that hold something produce a line, so
 * empty slots leave the text unchanged.
 */
#pragma once
// Everything a song holds, as text: two songs with equal dumps are equal in every saved part.
#include <sstream>
#include <string>

#include "model/Tphrasetext.h"
#include "song/Tsong.h"

inline std::string SongDump(const TSong& song)
{
    std::ostringstream o;
    for (int i = 0; i < song.getMeasureCount(); ++i) o << "Measure " << song.getMeasure(i).getTimesID() << "\n";
    o << "Length " << song.getStepCount() << "\n";
    for (int s = 0; s < song.getStepCount(); ++s)
        if (auto t = song.getText(s)) o << "Text " << s << "," << QuoteItem(*t) << "\n";
    for (int s = 0; s < song.getStepCount(); ++s)
        if (auto* c = song.getScaleProgress().getSceneAt(s))
            o << "Scale " << s << "," << int(c->getID()) << "," << c->getRootID() << "," << int(c->getShift()) << "\n";
    for (int s = 0; s < song.getStepCount(); ++s)
        if (auto* c = song.getChordProgress().getSceneAt(s))
            o << "Chord " << s << "," << int(c->getID()) << "," << c->getRootID() << "," << int(c->getShift()) << "\n";
    // Each phrase's text is bracketed by its number and EndPhrase, so two neighbouring phrases
    // cannot run together in the dump.
    auto phrase = [&](int n) {
        if (const TPhrase* p = song.GetPhrase(n)) o << "Phrase " << n << "\n" << Phrase2Text(*p) << "EndPhrase\n";
    };
    for (int n = 0; n < TSong::kLibraryEnd; ++n) phrase(n);
    for (int n = TSong::kRhythmBase; n < TSong::kRhythmEnd; ++n) phrase(n);
    // Every track kind starts with the same line: quoted name, channel and both marks.
    auto head = [&](const char* key, const TMidiTrack& t) {
        o << key << " " << QuoteItem(t.GetName()) << "," << int(t.GetChannel()) << "," << t.GetFirstMark() << ","
          << t.GetSecondMark() << "\n";
    };
    for (int i = 0; i < song.getSequencerTrackCount(); ++i) {
        head("SequencerTrack", *song.getSequencerTrack(i));
        o << Phrase2Text(*song.getSequencerTrack(i)->GetPhrase()) << "EndPhrase\n";
    }
    // A generic lambda, so it accepts both arranger and rhythm tracks, which share GetStepCount
    // and GetScene; the step count is printed even when no scene is set.
    auto scenes = [&](const char* key, const auto& t) {
        head(key, t);
        o << "Steps " << t.GetStepCount() << "\n";
        for (int s = 0; s < t.GetStepCount(); ++s)
            if (auto* scene = t.GetScene(s)) o << "Scene " << s << "," << int(scene->GetPhraseIndex()) << "\n";
    };
    for (int i = 0; i < song.getArrangerTrackCount(); ++i) scenes("ArrangerTrack", *song.getArrangerTrack(i));
    for (int i = 0; i < song.getRhythmTrackCount(); ++i) scenes("RhythmTrack", *song.getRhythmTrack(i));
    return o.str();
}
