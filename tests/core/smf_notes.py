#!/usr/bin/python3
"""Prints the notes of a Standard MIDI File as read by mido, one line per note, sorted:
  PART KEY START LENGTH
in ticks of 48 a quarter note (rounded), PART counting the tracks after the first (the conductor)
from 0. A note-off ends the earliest sounding note of its key; all notes off (controller 123)
ends every note of its channel.
"""
import sys
from collections import defaultdict, deque

import mido


def main(path):
    midi = mido.MidiFile(path)
    scale = 48.0 / midi.ticks_per_beat
    notes = []
    for n, track in enumerate(midi.tracks[1:]):
        tick = 0
        sounding = defaultdict(deque)
        for msg in track:
            tick += msg.time
            if msg.type == "note_on" and msg.velocity > 0:
                sounding[(msg.channel, msg.note)].append(tick)
            elif msg.type in ("note_off", "note_on"):
                q = sounding[(msg.channel, msg.note)]
                if q:
                    start = q.popleft()
                    notes.append((n, msg.note, start, tick))
            elif msg.type == "control_change" and msg.control == 123:
                for (ch, key), q in sounding.items():
                    if ch == msg.channel:
                        while q:
                            notes.append((n, key, q.popleft(), tick))
    out = []
    for part, key, start, end in notes:
        s = round(start * scale)
        length = round(end * scale) - s
        if length > 0:
            out.append((part, key, s, length))
    for line in sorted(out):
        print("%d %d %d %d" % line)


if __name__ == "__main__":
    main(sys.argv[1])
