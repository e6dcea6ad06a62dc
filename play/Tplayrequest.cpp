#include "play/Tplayrequest.h"

#include <algorithm>

TSongEvents songRequestEvents(const TSong& song, const TPlayRequest& request) {
    TSongEventOptions options;
    if (request.loopEnd > request.startTick) options.endTick = request.loopEnd;
    if (request.phrase != nullptr) {
        options.phraseNumber = request.phraseNumber;
        options.phrase = request.phrase;
        options.onlyPhrase = !request.accompaniment;
    }
    options.cancel = request.cancel;
    TSongEvents events = buildSongEvents(song, request.startTick, options);
    if (!events.cancelled && request.honourListening && !options.onlyPhrase) dropSilencedTracks(events);
    return events;
}

TPlayList songRequestPlayList(const TSong& song, const TPlayRequest& request) {
    const TSongEvents events = songRequestEvents(song, request);
    if (events.cancelled) return {};
    TPlayList list = songPlayList(events);
    if (request.loopEnd <= request.startTick) return list;
    const int end = std::min(request.loopEnd, events.songEnd);
    if (end <= request.startTick) return list;
    // The turn lasts until its end even when its last message comes earlier.
    list.events.push_back({end, 0});
    list.loopEnd = end;
    // The controllers in force at the start: the set-up's control changes and pitch bends,
    // without bank selects.
    for (const TSongTrackSetup& setup : events.setup) {
        for (uint32_t msg : setup.msgs) {
            const uint8_t status = msg & 0xF0;
            const uint8_t data1 = (msg >> 8) & 0x7F;
            if ((status == 0xB0 && data1 != 0 && data1 != 32) || status == 0xE0) list.loopResend.push_back(msg);
        }
    }
    return list;
}
