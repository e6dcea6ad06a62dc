/*
 * Builds small songs in code for tests and turns a song's events into text lines for comparison.
 * SongBuilder owns a TSong. Its methods create phrases, tracks and chord or scale scenes inside
 * that song and return references to them. A test first makes phrases by number, then places them
 * on arranger or rhythm tracks as (step, phrase index) pairs. eventLines and setupLines render a
 * TSongEvents built from such a song.
 */
#pragma once
// Small songs built in code, and what a song's events look like as text lines.
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "model/Tphrase.h"
#include "platform/Tmidisink.h"
#include "play/Tsongevents.h"
#include "song/Tsong.h"

struct SongBuilder {
    TSong song;

    // A library phrase (0..98) or rhythm phrase (1000..1038) of one 4/4 measure, octave 4.
    TPhrase& phrase(int number, int mode = TPhrase::ModeChordTone) {
        // Numbers from TSong::kRhythmBase upward become rhythm phrases; lower numbers become
        // ordinary phrases.
        auto p = std::make_unique<TPhrase>(&song, number >= TSong::kRhythmBase ? TPhrase::TypeRhythm : TPhrase::TypePhrase);
        p->SetMode(static_cast<int8_t>(mode));
        p->SetOctave(4);
        p->SetMeasureCnt(1, false);
        // The reference is taken before the unique_ptr moves into the song; the phrase object
        // itself does not move, so the returned reference stays usable.
        TPhrase& ref = *p;
        song.SetPhrase(number, std::move(p));
        return ref;
    }
    static void note(TPhrase& p, int position, int row, int length, int velocity = 100) {
        p.GetNoteTrack().Add(TNote(position, static_cast<int8_t>(row), length, static_cast<uint8_t>(velocity), false));
    }
    TArrangerTrack& arranger(int channel, const std::vector<std::pair<int, int>>& scenes, const std::string& name = "arr") {
        // The song takes the new track and returns it; scenesOn then sets its channel, name and
        // scenes.
        return scenesOn(*song.addArrangerTrack(std::make_unique<TArrangerTrack>(&song)), channel, scenes, name);
    }
    TRhythmTrack& rhythm(int channel, const std::vector<std::pair<int, int>>& scenes, const std::string& name = "rhy") {
        return scenesOn(*song.addRhythmTrack(std::make_unique<TRhythmTrack>(&song)), channel, scenes, name);
    }
    TPhrase& sequencer(int channel) {
        TSequencerTrack* t = song.addSequencerTrack(std::make_unique<TSequencerTrack>(&song));
        t->SetChannel(static_cast<uint8_t>(channel));
        // A sequencer track holds a phrase of its own, returned so notes go straight onto the
        // track.
        return *t->GetPhrase();
    }
    void chordAt(int step, int id, int root) {
        auto c = std::make_unique<TChordScene>(song.getChordPallet());
        c->setID(static_cast<uint8_t>(id));
        c->setRootID(root);
        song.setChordSceneAt(step, std::move(c));
    }
    void scaleAt(int step, int id, int root) {
        auto s = std::make_unique<TScaleScene>(song.getScalePallet());
        s->setID(static_cast<uint8_t>(id));
        s->setRootID(root);
        song.setScaleSceneAt(step, std::move(s));
    }

private:
    template <class TTrack>
    TTrack& scenesOn(TTrack& t, int channel, const std::vector<std::pair<int, int>>& scenes, const std::string& name) {
        t.SetChannel(static_cast<uint8_t>(channel));
        t.SetName(name);
        for (const auto& [step, index] : scenes) {
            using Scene = std::remove_pointer_t<decltype(t.GetScene(0))>;
            t.SetScene(step, std::make_unique<Scene>(static_cast<uint8_t>(index)));
        }
        return t;
    }
};

// "TICK BYTES" per event, "TICK tempo BPM" per tempo change.
inline std::vector<std::string> eventLines(const TSongEvents& e) {
    std::vector<std::string> lines;
    for (const TSongEvent& ev : e.events) {
        lines.push_back(std::to_string(ev.tick) + " " +
                        (ev.cls == TSongEvent::Tempo ? "tempo " + std::to_string(ev.msg) : hexShortMsg(ev.msg)));
    }
    return lines;
}

// The set-up messages of every track, one line each, a "|" after each track.
inline std::vector<std::string> setupLines(const TSongEvents& e) {
    std::vector<std::string> lines;
    for (const TSongTrackSetup& s : e.setup) {
        for (uint32_t m : s.msgs) lines.push_back(hexShortMsg(m));
        // The separator marks track boundaries, so a message moved from one track to the next
        // changes the lines.
        lines.push_back("|");
    }
    return lines;
}
