# Every note-on of a Standard MIDI File as mido reads it, at its tick rescaled to 48 a quarter note
# (rounded to the nearest, halves up), as qvplay --events prints a note: "TICK 9C KK VV".
import sys

import mido

midi = mido.MidiFile(sys.argv[1])
ppq = midi.ticks_per_beat
for track in midi.tracks:
    tick = 0
    for msg in track:
        tick += msg.time
        if msg.type == "note_on" and msg.velocity > 0:
            print(f"{(tick * 96 + ppq) // (2 * ppq)} {0x90 | msg.channel:02X} {msg.note:02X} {msg.velocity:02X}")
