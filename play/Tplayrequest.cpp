#include "play/Tplayrequest.h"

#include <algorithm>

namespace {

bool loops(const TPlayRequest& request) { return request.loopEnd > request.startTick; }
bool alone(const TPlayRequest& request) { return request.phrase != nullptr && !request.accompaniment; }

}  // namespace

TSongEvents songRequestEvents(const TSong& song, const TPlayRequest& request) {
    TSongEventOptions options;
    if (loops(request)) {
        options.endTick = request.loopEnd;
    } else if (alone(request)) {
        // Its later placements would come after silence: the one where play starts is heard.
        if (const int end = phraseRunEndOf(song, request.phraseNumber, request.startTick); end > request.startTick)
            options.endTick = end;
    }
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
    if (!loops(request) && alone(request)) {
        // Ends with the last note off and a ring-out; controllers after it would only count on.
        int lastOff = -1;
        for (const TTimedMsg& m : list.events) {
            const uint8_t status = m.msg & 0xF0;
            if (status == 0x80 || (status == 0x90 && ((m.msg >> 16) & 0x7F) == 0)) lastOff = std::max(lastOff, m.tick);
        }
        if (lastOff < 0) return list;
        std::erase_if(list.events, [lastOff](const TTimedMsg& m) { return m.tick > lastOff; });
        list.events.push_back({lastOff + kAloneTail, 0});
        return list;
    }
    if (!loops(request)) return list;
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
