/*
 * Builds a large song in place for the benchmarks, sized by BenchSongShape. fillBenchSong resets
 * the measures, sets two chord scenes and one scale scene in every measure, and stores eight
 * looping library phrases and two rhythm phrases in the song. It then adds sequencer, arranger and
 * rhythm tracks whose scenes select those stored phrases by number. Measures and chord scenes must
 * exist before the tracks that are placed over them.
 */
#pragma once
// A large song for the benchmarks: sequencer tracks with a tempo moment every measure, arranger
// tracks looping chord-tone and scale-tone phrases that split at the chord and scale changes of
// every measure, and rhythm tracks.
#include <memory>

#include "model/Tphrase.h"
#include "song/Tsong.h"

struct BenchSongShape {
    int measures = 400;
    int sequencerTracks = 4;
    int arrangerTracks = 16;
    int rhythmTracks = 4;
};

// Positions are in eighths, 8 per measure; note ticks are 24 per eighth, so 192 per measure.
inline void fillBenchSong(TSong& song, const BenchSongShape& shape) {
    song.clearMeasures();
    for (int m = 0; m < shape.measures; ++m) song.addMeasure(TMeasure(1));
    song.setLength(song.getTotalEighths());
    for (int m = 0; m < shape.measures; ++m) {
        auto chord = std::make_unique<TChordScene>(song.getChordPallet());
        chord->setID(static_cast<uint8_t>(m % 4 == 3 ? 16 : 12));
        // Roots step by 5 semitones a measure; the second chord is a fifth above it, e.g. m=1
        // gives roots 5, then 0.
        chord->setRootID((m * 5) % 12);
        song.setChordSceneAt(8 * m, std::move(chord));
        auto chord2 = std::make_unique<TChordScene>(song.getChordPallet());
        chord2->setID(12);
        chord2->setRootID((m * 5 + 7) % 12);
        song.setChordSceneAt(8 * m + 4, std::move(chord2));
        auto scale = std::make_unique<TScaleScene>(song.getScalePallet());
        scale->setRootID((m * 7) % 12);
        song.setScaleSceneAt(8 * m, std::move(scale));
    }

    // Library phrases: two measures of eighth notes held across the half-measure chord change,
    // with an expression ramp; chord tones and scale tones, splitting.
    for (int n = 0; n < 8; ++n) {
        auto p = std::make_unique<TPhrase>(&song, TPhrase::TypePhrase);
        p->SetMode(n % 2 ? TPhrase::ModeScaleTone : TPhrase::ModeChordTone);
        p->SetOctave(static_cast<int8_t>(3 + n % 3));
        p->SetLoop(true);
        p->SetChdCngNoteDiv(true);
        p->SetInitValEnable(n % 3 == 0);
        p->SetVolume(100);
        // 16 eighths make 384 ticks, two measures; every fourth note is 72 ticks long, e.g. i=3
        // runs from 72 to 144 across the chord change at tick 96.
        for (int i = 0; i < 16; ++i) {
            p->GetNoteTrack().Add(TNote(24 * i, static_cast<int8_t>((i * 3 + n) % 7), i % 4 == 3 ? 72 : 24, 100, false));
        }
        p->GetCCTrack(0).Add(TCCMoment(1, 0, 40, false, 384, 120, 12));
        song.SetPhrase(n, std::move(p));
    }
    for (int n = 0; n < 2; ++n) {
        auto p = std::make_unique<TPhrase>(&song, TPhrase::TypeRhythm);
        p->SetMeasureCnt(1, false);
        p->SetLoop(true);
        // The tones are a local copy, so the edits only reach the phrase through SetRhythmTones.
        TRhythmSet tones = p->GetRhythmTones();
        for (int slot = 0; slot < 4; ++slot) {
            TRhythmTone t = tones.getTone(slot);
            t.noteNumber = static_cast<int8_t>(35 + 3 * slot);
            tones.setTone(slot, t);
        }
        p->SetRhythmTones(tones);
        for (int i = 0; i < 16; ++i) p->GetNoteTrack().Add(TNote(12 * i, static_cast<int8_t>((i + n) % 4), 6, 100, false));
        song.SetPhrase(TSong::kRhythmBase + n, std::move(p));
    }

    // Sequencer and then arranger tracks take consecutive channels modulo 16; with the defaults
    // the 20 tracks wrap, and arranger track 5 lands on 9, the rhythm channel.
    int channel = 0;
    for (int t = 0; t < shape.sequencerTracks; ++t) {
        auto track = std::make_unique<TSequencerTrack>(&song);
        track->SetChannel(static_cast<uint8_t>(channel++ % 16));
        TPhrase* p = track->GetPhrase();
        for (int m = 0; m < shape.measures; ++m) {
            for (int q = 0; q < 4; ++q) p->GetNoteTrack().Add(TNote(192 * m + 48 * q, static_cast<int8_t>(36 + (m + q + t) % 24), 40, 90, false));
            // Only the first sequencer track carries the tempo moments: 280 on even measures, 240
            // on odd ones.
            if (t == 0) p->GetCCTrack(5).Add(TCCMoment(0, 192 * m, static_cast<int16_t>(m % 2 ? 240 : 280), false, 12, 0, 1));
        }
        song.addSequencerTrack(std::move(track));
    }
    for (int t = 0; t < shape.arrangerTracks; ++t) {
        auto track = std::make_unique<TArrangerTrack>(&song);
        track->SetChannel(static_cast<uint8_t>(channel++ % 16));
        // Scenes are set through the pointer returned after the track is moved into the song.
        TArrangerTrack* raw = song.addArrangerTrack(std::move(track));
        // One scene every 8 measures; the phrase number cycles 0..7, offset by the track.
        for (int m = 0; m < shape.measures; m += 8) raw->SetScene(8 * m, std::make_unique<TArrangeScene>(static_cast<uint8_t>((m / 8 + t) % 8)));
    }
    for (int t = 0; t < shape.rhythmTracks; ++t) {
        auto track = std::make_unique<TRhythmTrack>(&song);
        track->SetChannel(9);
        TRhythmTrack* raw = song.addRhythmTrack(std::move(track));
        for (int m = 0; m < shape.measures; m += 4) raw->SetScene(8 * m, std::make_unique<TRhythmScene>(static_cast<uint8_t>((m / 4 + t) % 2)));
    }
}
