#pragma once
// What a song sends, asked one way: song play from a tick, loop play of a range, a phrase being
// edited heard in its place (alone or with the rest of the song), with or without the listening
// switches. Every caller (the song editor's play commands and audio export, qvplay's play,
// --events and --render) turns its request into events or a play list here and nowhere else.
//
// Mute and solo: what the user hears honours them (play, loop play, audio render); files that
// carry the song to other programs (SMF, MusicXML) keep every track and do not come through here.
#include <atomic>

#include "play/Tplaylist.h"
#include "play/Tsongevents.h"

class TPhrase;
class TSong;

// Ticks a phrase heard alone rings out after its last note off before play ends (a beat).
inline constexpr int kAloneTail = 48;

struct TPlayRequest {
    // Where play starts (song ticks).
    int startTick = 0;
    // Loop play of [startTick, loopEnd) when loopEnd > startTick; -1 plays on to the song's end.
    int loopEnd = -1;
    // A phrase that sounds in place of the song's phrase of this number (a library or rhythm slot,
    // or 2000 + a sequencer track's index): an editor's working copy; -1 for none.
    int phraseNumber = -1;
    const TPhrase* phrase = nullptr;
    // With a phrase: whether the rest of the song sounds too. Without it the phrase plays alone and
    // play ends once it has sounded: a library or rhythm phrase with the run of scenes that places
    // it where play starts, then its last note off and a short ring-out (kAloneTail).
    bool accompaniment = true;
    // Whether muted tracks, and every track but the soloed ones, are left out.
    bool honourListening = true;
    // Set from any thread (or a signal handler) to give up the build soon.
    const std::atomic<bool>* cancel = nullptr;
};

// The song's events for the request: loop range cut, the phrase in place, silenced tracks
// dropped. A cancelled build answers events with only `cancelled` set.
TSongEvents songRequestEvents(const TSong& song, const TPlayRequest& request);

// The play list for the request (loop fields set for loop play); a cancelled build gives an
// empty list.
TPlayList songRequestPlayList(const TSong& song, const TPlayRequest& request);
