#!/usr/bin/python3
"""Prints what a Standard MIDI File holds, as read by mido, one line per item:
  header FORMAT TICKS_PER_BEAT TRACKS
  track N NAME                  (the track name, decoded from Shift-JIS)
  N TICK time_signature NUM/DEN
  N TICK tempo BPM
  N TICK marker TEXT
  N TICK sysex BYTES            (the bytes between F0 and F7)
  N TICK BYTES                  (a channel message)
"""
import sys

import mido


def main(path):
    midi = mido.MidiFile(path, charset="cp932")
    print("header %d %d %d" % (midi.type, midi.ticks_per_beat, len(midi.tracks)))
    for n, track in enumerate(midi.tracks):
        tick = 0
        for msg in track:
            tick += msg.time
            if msg.type == "track_name":
                print("track %d %s" % (n, msg.name))
            elif msg.type == "time_signature":
                print("%d %d time_signature %d/%d" % (n, tick, msg.numerator, msg.denominator))
            elif msg.type == "set_tempo":
                print("%d %d tempo %d" % (n, tick, round(mido.tempo2bpm(msg.tempo))))
            elif msg.type == "marker":
                print("%d %d marker %s" % (n, tick, msg.text))
            elif msg.type == "sysex":
                print("%d %d sysex %s" % (n, tick, " ".join("%02X" % b for b in msg.data)))
            elif msg.type == "end_of_track":
                print("%d %d end_of_track" % (n, tick))
            elif not msg.is_meta:
                print("%d %d %s" % (n, tick, " ".join("%02X" % b for b in msg.bytes())))
            else:
                print("%d %d %s" % (n, tick, msg.type))


if __name__ == "__main__":
    main(sys.argv[1])
