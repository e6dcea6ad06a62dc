#pragma once
// What a song sends when it plays from a tick: one build used by song play, qvplay and the
// Standard MIDI File writer.
//
// Song ticks count from the song's start (48 a quarter note); the song ends at 24 x its length in
// steps. Every track plays on its own channel: a sequencer track its own phrase, arranger and
// rhythm tracks the library phrases their scenes place, each scene's span lasting until the
// track's next scene or the song's end. Ordinary phrases in scale or chord tones are realised
// against the scale or chord in force at each note's step.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "play/Tplayeventtrack.h"

class TPhrase;
class TSong;

struct TSongEvent {
    // Order at one tick, key by key: class, then track, then (controllers) kind, then insertion.
    enum Class : uint8_t { Tempo = 0, SpanSetup = 1, Controller = 2, Release = 3, Start = 4 };

    int32_t tick;
    uint8_t cls;
    uint8_t kind;    // controller kind 0..4; 0 for the other classes
    uint16_t track;  // index into TSongEvents::tracks
    uint32_t msg;    // packed short message; the tempo (quarter notes per minute) for Tempo

    bool operator==(const TSongEvent&) const = default;
};

struct TSongTrackInfo {
    enum Kind : uint8_t { Sequencer, Arranger, Rhythm };
    Kind kind;
    int index;        // in its own list
    uint8_t channel;  // 0..15
    std::string name;
    bool sends = false;  // sends anything: set-up, span set-up or events
    bool mute = false;   // the track's listening switches
    bool solo = false;
};

struct TSongTrackSetup {
    uint16_t track;
    std::vector<uint32_t> msgs;  // the track's first phrase's tone and start values
};

struct TSongEvents {
    int startTick = 0;
    int songEnd = 0;                     // 24 x the song's length in steps
    int16_t startTempo = 120;            // the tempo in force at the start tick
    std::vector<TSongTrackInfo> tracks;  // sequencer, arranger, rhythm tracks, each in list order
    std::vector<TSongTrackSetup> setup;  // tracks with a first phrase, in track order
    std::vector<TSongEvent> events;      // in sending order; tempo changes strictly after startTick, each to
                                         // another tempo than the one in force
    std::vector<uint8_t> endChannels;    // channels of the tracks that send anything, ascending
    bool cancelled = false;              // the build gave up: nothing else is filled in
};

// The song's events from startTick on. Raises what the phrases' scale and chord look-ups raise.
TSongEvents buildSongEvents(const TSong& song, int startTick);

struct TSongEventOptions {
    // The end of what plays: everything is cut there as if the song ended there (notes sounding
    // then are released at it); -1 for the song's end.
    int endTick = -1;
    // A phrase that plays in place of the song's phrase of this number (a library or rhythm slot,
    // or 2000 + a sequencer track's index): the edits of a phrase editor not written back yet.
    int phraseNumber = -1;
    const TPhrase* phrase = nullptr;
    // Only the spans of phraseNumber send anything (the tempo changes still apply).
    bool onlyPhrase = false;
    // Set from any thread (or a signal handler) to give up the build soon; it then answers events
    // with only `cancelled` set. Checked at every note, controller moment and event, and between
    // the ticks of the sort.
    const std::atomic<bool>* cancel = nullptr;
};

// The same with the options above. endTick <= startTick plays nothing.
TSongEvents buildSongEvents(const TSong& song, int startTick, const TSongEventOptions& options);

// Puts events into sending order: by tick, then class, track and controller kind, equals keeping
// their order; n log n however many tracks have events at one tick. Answers false, the events left
// as they were, when `cancel` is set before it is done (it is checked between steps).
bool sortSongEvents(std::vector<TSongEvent>& events, const std::atomic<bool>* cancel = nullptr);

// What song play sends of the events: a muted track, and while any track is soloed every track
// that is not, send nothing (its set-up, span set-ups and messages are dropped, tempo changes
// stay); the end channels are those of the tracks that still send.
void dropSilencedTracks(TSongEvents& events);

// The song's tempo map as song play from the start uses it: the start tempo at tick 0, then each
// tempo change before the song's end (of several at one tick the last track's), in tick order.
std::vector<TTempoChange> songTempoMap(const TSong& song);

// The first tick of a phrase number's first span on the song's arranger or rhythm tracks, or -1
// when no scene places it before the song's end.
int firstSpanTickOf(const TSong& song, int phraseNumber);

// Where a phrase number (a library or rhythm slot) stops being placed: the end of the first run of
// scenes placing it on one arranger or rhythm track (one scene, or several in a row) that ends
// after `tick`, of the runs on all tracks the one that starts first; the run ends at the next scene
// placing something else, or at the song's end. -1 when no run ends after `tick`.
int phraseRunEndOf(const TSong& song, int phraseNumber, int tick);

// General MIDI System On, pause 300, then each track's set-up followed by a pause of 10.
std::vector<TSetupStep> songSetupBlock(const TSongEvents& events);

// Song play of events: the set-up block, the start tempo and the tempo changes, the messages, all
// notes off on every used channel. What a request plays is built in Tplayrequest.
TPlayList songPlayList(const TSongEvents& events);

// The events as qvplay --events prints them: "setup BYTES" and "pause MS" lines, "S tempo BPM"
// with the start tick and its tempo, "TICK BYTES" per message and "TICK tempo BPM" per tempo
// change in sending order, then "end BYTES" for all notes off on each used channel.
std::string songEventsText(const TSongEvents& events);
// The same text handed to `write` a piece at a time (whole lines, some tens of kilobytes), so that
// it never stands whole in memory; stops as soon as write answers false. Answers whether every
// piece was written.
bool writeSongEventsText(const TSongEvents& events, const std::function<bool(std::string_view piece)>& write);

// Bytes in hexadecimal, separated by spaces ("90 3C 64").
std::string hexBytes(const uint8_t* data, std::size_t length);
std::string hexShortMsg(uint32_t packed);

// The first tick of the beat that holds a step (the grid cursor's), by the song's measures.
int songBeatStartTick(const TSong& song, int step);
