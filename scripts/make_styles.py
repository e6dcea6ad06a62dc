#!/usr/bin/env python3
"""Writes the style library (Styles/*.QVStyle) from the grooves below.

Every groove here is written for this program from the common knowledge of how these styles are
played (where the kick, snare and hi-hat fall, how a bass or a comping part moves); none is taken
from another program. Pitched parts are chord degrees (row 0 the root, 1 the third, 2 the fifth,
3 the next chord tone up), so that the band follows the song's chord row; approach notes are scale
degrees. Run it from the repository's root: python3 scripts/make_styles.py
"""
import os

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "Styles")

# General MIDI drum notes by the names the patterns use.
KIT = {
    "kick": (36, "Bass Drum 1"), "snare": (38, "Acoustic Snare"), "stick": (37, "Side Stick"),
    "clap": (39, "Hand Clap"), "hh": (42, "Closed Hi-Hat"), "ph": (44, "Pedal Hi-Hat"),
    "oh": (46, "Open Hi-Hat"), "ride": (51, "Ride Cymbal 1"), "bell": (53, "Ride Bell"),
    "crash": (49, "Crash Cymbal 1"), "ltom": (45, "Low Tom"), "mtom": (47, "Low-Mid Tom"),
    "htom": (50, "High Tom"), "tamb": (54, "Tambourine"), "cow": (56, "Cowbell"),
    "shaker": (70, "Maracas"), "clave": (75, "Claves"), "conga": (63, "Open Hi Conga"),
    "lconga": (64, "Low Conga"), "mconga": (62, "Mute Hi Conga"), "brush": (40, "Electric Snare"),
    "guiro": (73, "Short Guiro"), "ftom": (41, "Low Floor Tom"),
}
VEL = {"X": 118, "x": 96, "o": 66, "g": 40}


def grid_notes(pattern, cell, rows_or_row, length=None, vel_scale=1.0):
    """Notes from a grid string: one character a cell (X accent, x normal, o soft, g ghost,
    '.' rest, '|' ignored). A pitched note lasts until the next hit unless length is given."""
    cells = [c for c in pattern if c != "|" and c != " "]
    hits = [i for i, c in enumerate(cells) if c in VEL]
    notes = []
    for k, i in enumerate(hits):
        nxt = hits[k + 1] if k + 1 < len(hits) else len(cells)
        ln = length if length is not None else max(1, (nxt - i) * cell - 2)
        rows = rows_or_row if isinstance(rows_or_row, (list, tuple)) else [rows_or_row]
        for r in rows:
            notes.append((i * cell, r, ln, min(127, int(VEL[cells[i]] * vel_scale))))
    return notes


def line_notes(text, cell):
    """A melodic line: space-separated tokens ROW[:CELLS][!|'|,] (a rest is '-:CELLS')."""
    notes, at = [], 0
    for tok in text.split():
        vel = 96
        if "!" in tok:
            vel, tok = 116, tok.replace("!", "")
        elif tok.endswith(","):
            vel, tok = 70, tok[:-1]
        row, _, n = tok.partition(":")
        n = int(n) if n else 1
        if row != "-":
            assert int(row) >= 0, "rows count up from 0: " + text
            notes.append((at * cell, int(row), n * cell - 2, vel))
        at += n
    return notes


class Phrase:
    def __init__(self, name, notes, measures=1, mode=2, octave=3, loop=True, div=False, drums=None):
        self.name, self.notes, self.measures = name, notes, measures
        self.mode, self.octave, self.loop, self.div, self.drums = mode, octave, loop, div, drums

    def body(self, num, den):
        out = ['Name "%s"' % self.name, "Type %d" % (2 if self.drums else 1), "Times %d,%d" % (num, den),
               "Mode %d" % self.mode, "Octave %d" % self.octave, "MeasureCnt %d" % self.measures,
               "RollHeight 16", "Loop %d" % self.loop, "ChdCngNoteDiv %d" % self.div]
        notes = self.notes
        if self.drums:
            for slot, inst in enumerate(self.drums):
                out.append('RhythmTone %d,%d,"%s"' % (slot, KIT[inst][0], KIT[inst][1]))
        for pos, row, ln, vel in sorted(notes):
            out.append("Note %d,%d,%d,%d" % (pos, row, ln, vel))
        return out


def drum_phrase(name, grids, cell, measures=1, loop=True):
    """grids: {instrument: pattern}; one pattern covers all the phrase's measures."""
    insts = list(grids)
    notes = []
    for slot, inst in enumerate(insts):
        notes += [(p, slot, 10, v) for p, _, _, v in grid_notes(grids[inst], cell, 0, length=10)]
    return Phrase(name, notes, measures, mode=2, loop=loop, drums=insts)


def shift(notes, ticks):
    return [(p + ticks, r, l, v) for p, r, l, v in notes]


class Style:
    def __init__(self, file, name, meter, tempo, feel=(0, 50)):
        self.file, self.name, self.meter, self.tempo, self.feel = file, name, meter, tempo, feel
        self.parts, self.phrases = [], []

    def part(self, role, ch, program, volume=100, pan=0, reverb=40, chorus=0):
        # A whole band at these volumes leaves the synthesizer headroom (no clipping in a render).
        self.parts.append((role, ch, program, 0, 0, volume * 3 // 4, pan, reverb, chorus))

    def add(self, role, section, phrase, flags=()):
        self.phrases.append((role, section, flags, phrase))

    def text(self):
        num, den = self.meter
        lines = ["Quintavard 001", "StyleEditor", "BeginStyle", 'Name "%s"' % self.name,
                 "Meter %d,%d" % self.meter, "Tempo %d,%d,%d" % self.tempo, "Feel %d,%d" % self.feel]
        for p in self.parts:
            lines.append("Part %s,%d,%d,%d,%d,%d,%d,%d,%d" % p)
        for role, section, flags, ph in self.phrases:
            lines.append("Phrase " + ",".join([role, section] + list(flags)))
            lines.append("BeginPhrase")
            lines += ph.body(num, den)
            lines.append("EndPhrase")
        lines.append("EndStyle")
        return "".join(l + "\r\n" for l in lines)

    def write(self):
        os.makedirs(OUT, exist_ok=True)
        with open(os.path.join(OUT, self.file + ".QVStyle"), "wb") as f:
            f.write(self.text().encode("cp932"))


def pitched_set(style, role, label, octave, cell, a, b, intro, ending, fill_a=None, fill_b=None,
                div=False, half=True, measure_cells=16, grid=True):
    """One pitched role: A, B, fills, intro, ending and the half-measure variants.
    Each of a, b, ... is (grid pattern, rows, measures) or (line, measures)."""
    def make(tag, part, loop=True):
        if part is None:
            return None
        if len(part) == 3:
            pattern, rows, measures = part
            notes = grid_notes(pattern, cell, rows)
        else:
            line, measures = part
            notes = line_notes(line, cell)
        return Phrase("%s %s" % (label, tag), notes, measures, octave=octave, loop=loop, div=div)

    pa, pb = make("A", a), make("B", b)
    style.add(role, "A", pa)
    style.add(role, "B", pb)
    style.add(role, "FillA", make("FillA", fill_a) or pa)
    style.add(role, "FillB", make("FillB", fill_b) or pb)
    style.add(role, "Intro", make("Intro", intro))
    style.add(role, "Ending", make("End", ending, loop=False))
    if half:
        for sec, ph in (("A", pa), ("B", pb)):
            halfcells = measure_cells // 2 * cell
            first = [n for n in ph.notes if n[0] < halfcells]
            if not first:  # a part that plays in the second half only keeps that half
                first = shift([n for n in ph.notes if n[0] < 2 * halfcells], -halfcells)
            notes = first + shift(first, halfcells)
            style.add(role, sec, Phrase("%s %sハーフ" % (label, sec), notes, 1, octave=octave, div=div), ("Half",))


def drum_set(style, label, cell, a, b, fill_a, fill_b, intro, ending, measures=1):
    style.add("Drums", "A", drum_phrase(label + " A", a, cell, measures))
    style.add("Drums", "B", drum_phrase(label + " B", b, cell, measures))
    style.add("Drums", "FillA", drum_phrase(label + " FillA", fill_a, cell))
    style.add("Drums", "FillB", drum_phrase(label + " FillB", fill_b, cell))
    style.add("Drums", "Intro", drum_phrase(label + " Intro", intro, cell))
    style.add("Drums", "Ending", drum_phrase(label + " End", ending, cell, loop=False))


def approach(style, label, octave, cell, line):
    """The bass's approach: the last beat before a chord change, in scale degrees (placed there)."""
    style.add("Bass", "A", Phrase(label + " 経過音", line_notes(line, cell), 1, mode=1, octave=octave), ("Approach",))


FILL16 = {"kick": "x.......x.......", "snare": "....x...xxoxXxxx", "hh": "x.x.x.x.........",
          "htom": "........x.x.....", "mtom": "............x.x.", "crash": "................"}

styles = []

# ---- 8-beat pop ----
s = Style("8BeatPop", "8ビート ポップ", (4, 4), (116, 90, 140))
s.part("Drums", 9, 0, 110); s.part("Bass", 1, 33, 105); s.part("Chords", 2, 4, 85, -20, 40)
s.part("Pad", 3, 48, 70, 25, 60, 20); s.part("Guitar", 4, 25, 80, 30, 40)
drum_set(s, "8ビート", 12,
         {"kick": "x.......x.x.....", "snare": "....x.......x...", "hh": "x.x.x.x.x.x.x.x."},
         {"kick": "x.....x.x.x.....", "snare": "....x.......x...", "oh": "x.x.x.x.x.x.x.x.", "crash": "x..............."},
         {"kick": "x.......x.......", "snare": "....x...x.oxX.xx", "hh": "x.x.x.x.........", "htom": "........x.x.....", "mtom": "............x.x."},
         {"kick": "x.......x.......", "snare": "....x...xxxxXxXx", "oh": "x.x.x.x.........", "crash": "................"},
         {"kick": "x.......x.......", "stick": "....x.......x...", "hh": "x.x.x.x.x.x.x.x."},
         {"kick": "X...............", "crash": "X...............", "snare": "X..............."})
pitched_set(s, "Bass", "8ビート ベース", 2, 12,
            ("x.x.x.x.x.x.x.x.", 0, 1), ("0:2 0:2 2:2 0:2 0:2 0:2 2:2 3:2", 1), ("x.......x.......", 0, 1),
            ("X...............", 0, 1), fill_b=("0:2 0:2 1:2 1:2 2:2 2:2 3:2 3:2", 1))
pitched_set(s, "Chords", "8ビート ピアノ", 4, 12,
            ("x...x.x...x.x...", [0, 1, 2], 1), ("x.x.x.x.x.x.x.x.", [0, 1, 2], 1), ("x...............", [0, 1, 2], 1),
            ("X...............", [0, 1, 2, 3], 1))
pitched_set(s, "Pad", "8ビート ストリングス", 4, 12,
            ("x...............", [1, 2, 3], 1), ("x.......x.......", [1, 2, 3], 1), ("x...............", [1, 2], 1),
            ("x...............", [0, 1, 2, 3], 1), div=True)
pitched_set(s, "Guitar", "8ビート ギター", 3, 12,
            ("....x.......x...", [1, 2, 3], 1), ("..x...x...x...x.", [1, 2, 3], 1), ("........x.......", [1, 2, 3], 1),
            ("x...............", [0, 1, 2, 3], 1))
styles.append(s)

# ---- 16-beat pop ----
s = Style("16BeatPop", "16ビート ポップ", (4, 4), (100, 80, 124))
s.part("Drums", 9, 0, 110); s.part("Bass", 1, 34, 105); s.part("Chords", 2, 5, 80, -25, 40)
s.part("Pad", 3, 89, 65, 20, 60, 30); s.part("Guitar", 4, 27, 75, 35, 30)
drum_set(s, "16ビート", 12,
         {"kick": "x.....x...x.....", "snare": "....x.......x...", "hh": "xoxoxoxoxoxoxoxo"},
         {"kick": "x.....x...x..x..", "snare": "....x..g.g..x...", "hh": "xoxoxoxoxoxoXoxo", "tamb": "....x.......x..."},
         {"kick": "x.....x.........", "snare": "....x...xoxoXxXx", "hh": "xoxoxoxo........"},
         {"kick": "x.....x.........", "snare": "....x.....xx....", "htom": "........xx......", "mtom": "............xx..", "ltom": "..............xx"},
         {"kick": "x.........x.....", "hh": "xoxoxoxoxoxoxoxo"},
         {"kick": "X...............", "crash": "X...............", "snare": "X..............."})
pitched_set(s, "Bass", "16ビート ベース", 2, 12,
            ("x..x..x...x..x..", 0, 1), ("x.xx..x.x.x..xx.", 0, 1), ("x...........x...", 0, 1), ("X...............", 0, 1))
pitched_set(s, "Chords", "16ビート エレピ", 4, 12,
            ("..x..x....x..x..", [0, 1, 2, 3], 1), ("x..x..x...x..x..", [0, 1, 2, 3], 1), ("x.......x.......", [1, 2, 3], 1),
            ("X...............", [0, 1, 2, 3], 1))
pitched_set(s, "Pad", "16ビート パッド", 4, 12,
            ("x...............", [1, 2, 3], 1), ("x...............", [0, 1, 2, 3], 1), ("x...............", [1, 2], 1),
            ("x...............", [0, 1, 2], 1), div=True)
pitched_set(s, "Guitar", "16ビート カッティング", 4, 12,
            ("oxoxoxoxoxoxoxox", [1, 2, 3], 1), ("xoxoXoxoxoxoXoxo", [1, 2, 3], 1), ("......x.......x.", [1, 2], 1),
            ("x...............", [1, 2, 3], 1))
styles.append(s)

# ---- rock ----
s = Style("Rock", "ロック", (4, 4), (128, 100, 168))
s.part("Drums", 9, 0, 115); s.part("Bass", 1, 34, 110); s.part("Guitar", 2, 30, 85, -30, 30)
s.part("Chords", 3, 29, 70, 30, 30); s.part("Pad", 4, 19, 55, 0, 70)
drum_set(s, "ロック", 12,
         {"kick": "x.......x.x.....", "snare": "....X.......X...", "hh": "x.x.x.x.x.x.x.x."},
         {"kick": "x.x.....x.x.....", "snare": "....X.......X...", "ride": "x.x.x.x.x.x.x.x.", "crash": "x..............."},
         {"kick": "x.......x.......", "snare": "....X...XxXxXXXX", "hh": "x.x.x.x........."},
         {"kick": "x...............", "snare": "....X...", "htom": "....x.x.........", "mtom": "........x.x.....", "ftom": "............x.x."},
         {"kick": "x...x...x...x...", "hh": "x.x.x.x.x.x.x.x.", "crash": "x..............."},
         {"kick": "X...............", "crash": "X...............", "snare": "X..............."})
pitched_set(s, "Bass", "ロック ベース", 1, 12,
            ("xxxxxxxxxxxxxxxx", 0, 1), ("x.x.x.x.x.x.x.x.", 0, 1), ("x...x...x...x...", 0, 1), ("X...............", 0, 1),
            fill_a=("x.x.x.x.x.x.x.x.", 0, 1))
pitched_set(s, "Guitar", "ロック パワーコード", 3, 12,
            ("x.x.x.x.x.x.x.x.", [0, 2], 1), ("X.......X.......", [0, 2, 3], 1), ("x...x...x...x...", [0, 2], 1),
            ("X...............", [0, 2, 3], 1))
pitched_set(s, "Chords", "ロック オルガン", 4, 12,
            ("x...............", [0, 1, 2], 1), ("x.......x.......", [0, 1, 2], 1), ("x...............", [0, 2], 1),
            ("x...............", [0, 1, 2], 1), div=True)
pitched_set(s, "Pad", "ロック ハモンド", 5, 12,
            ("x...............", [0, 2], 2), ("x...............", [0, 1], 1), ("x...............", [0], 1),
            ("x...............", [0, 2], 1), div=True, half=False)
styles.append(s)

# ---- ballad ----
s = Style("Ballad", "バラード", (4, 4), (72, 56, 88))
s.part("Drums", 9, 0, 90); s.part("Bass", 1, 32, 100); s.part("Chords", 2, 0, 90, -15, 60)
s.part("Pad", 3, 49, 75, 20, 80, 20); s.part("Counter", 4, 73, 70, 35, 70)
drum_set(s, "バラード", 12,
         {"kick": "x.......x.......", "stick": "....x.......x...", "hh": "x.x.x.x.x.x.x.x."},
         {"kick": "x.....x.x.......", "snare": "....x.......x...", "hh": "x.x.x.x.x.x.x.x."},
         {"kick": "x...............", "stick": "....x...........", "htom": "........x.x.....", "ltom": "............x.x."},
         {"kick": "x...............", "snare": "....x.......xxxx", "hh": "x.x.x.x........."},
         {"hh": "x.......x.......", "ride": "........x......."},
         {"kick": "x...............", "crash": "o..............."})
pitched_set(s, "Bass", "バラード ベース", 2, 12,
            ("x.......x.......", 0, 1), ("x.....x.x.......", 0, 1), ("x...............", 0, 1), ("x...............", 0, 1))
pitched_set(s, "Chords", "バラード ピアノ", 3, 12,
            ("0:2 2:2 3:2 4:2 5:2 4:2 3:2 2:2", 1), ("x.x.x.x.x.x.x.x.", [3, 5], 1), ("x...x...x...x...", [3, 4, 5], 1),
            ("x...............", [0, 1, 2, 3, 4], 1))
pitched_set(s, "Pad", "バラード ストリングス", 4, 12,
            ("x...............", [0, 1, 2], 2), ("x.......x.......", [1, 2, 3], 1), ("x...............", [1, 2], 1),
            ("x...............", [0, 1, 2], 1), div=True)
pitched_set(s, "Counter", "バラード フルート", 5, 24, ("2:4 1:2 0:2", 1), ("3:2 2:2 1:4", 1), ("0:8", 1), ("0:8", 1),
            grid=False, half=False)
styles.append(s)

# ---- slow rock (12/8 feel, written as triplets in 4/4) ----
s = Style("SlowRock", "スローロック 12/8", (4, 4), (64, 50, 80))
s.part("Drums", 9, 0, 100); s.part("Bass", 1, 33, 100); s.part("Chords", 2, 0, 90, -15, 50)
s.part("Pad", 3, 16, 60, 20, 60)
drum_set(s, "スローロック", 16,
         {"kick": "x.....x.....", "snare": "...x.....x..", "hh": "xxxxxxxxxxxx"},
         {"kick": "x....xx.....", "snare": "...x.....x..", "ride": "xxxxxxxxxxxx"},
         {"kick": "x.....", "snare": "...x..xxxXxx", "hh": "xxx..."},
         {"kick": "x.....", "snare": "...x..", "htom": "......xx....", "ltom": "........xxxx"},
         {"hh": "x..x..x..x..", "kick": "x.....x....."},
         {"kick": "X...........", "crash": "X..........."})
pitched_set(s, "Bass", "スローロック ベース", 2, 16,
            ("x.....x.....", 0, 1), ("x....xx.....", 0, 1), ("x.....x.....", 0, 1), ("x...........", 0, 1), measure_cells=12)
pitched_set(s, "Chords", "スローロック ピアノ", 4, 16,
            ("xxxxxxxxxxxx", [0, 1, 2], 1), ("XxxXxxXxxXxx", [0, 1, 2, 3], 1), ("x.....x.....", [0, 1, 2], 1),
            ("X...........", [0, 1, 2, 3], 1), measure_cells=12)
pitched_set(s, "Pad", "スローロック オルガン", 4, 16,
            ("x...........", [1, 2], 1), ("x...........", [0, 1, 2], 1), ("x...........", [1, 2], 1),
            ("x...........", [0, 1, 2], 1), div=True, measure_cells=12)
styles.append(s)

# ---- shuffle ----
s = Style("Shuffle", "シャッフル", (4, 4), (112, 90, 140), feel=(1, 67))
s.part("Drums", 9, 0, 110); s.part("Bass", 1, 33, 105); s.part("Chords", 2, 0, 85, -20, 40)
s.part("Guitar", 3, 26, 80, 30, 30)
drum_set(s, "シャッフル", 24,
         {"kick": "x...x...", "snare": "..x...x.", "hh": "xxxxxxxx"},
         {"kick": "x..xx...", "snare": "..x...x.", "ride": "xxxxxxxx"},
         {"kick": "x...", "snare": "..x.xxXx", "hh": "xx.."},
         {"kick": "x...", "snare": "..x.", "htom": "....xx..", "ltom": "......xx"},
         {"hh": "xxxxxxxx", "kick": "x...x..."},
         {"kick": "X.......", "crash": "X......."})
pitched_set(s, "Bass", "シャッフル ベース", 2, 24,
            ("0 0 1 1 2 2 3 2", 1), ("0 1 2 3 2 3 2 1", 1), ("0:2 2:2 0:4", 1), ("0!:8", 1), grid=False, measure_cells=8)
approach(s, "シャッフル ベース", 2, 24, "4 4")
pitched_set(s, "Chords", "シャッフル ピアノ", 4, 24,
            (".x.x.x.x", [0, 1, 2], 1), ("xx.x.xxx", [0, 1, 2, 3], 1), ("x...x...", [0, 1, 2], 1), ("X.......", [0, 1, 2, 3], 1),
            measure_cells=8)
pitched_set(s, "Guitar", "シャッフル ギター", 3, 24,
            ("0:1 2:1 0:1 3:1 0:1 2:1 0:1 3:1", 1), ("0:1 2:1 0:1 3:1 0:1 3:1 0:1 2:1", 1), ("0:4 2:4", 1), ("0:8", 1),
            grid=False, measure_cells=8)
styles.append(s)

# ---- swing ----
s = Style("Swing", "スウィング", (4, 4), (150, 100, 220), feel=(1, 67))
s.part("Drums", 9, 0, 100); s.part("Bass", 1, 32, 110); s.part("Chords", 2, 0, 80, -20, 50)
s.part("Counter", 3, 66, 70, 30, 50)
drum_set(s, "スウィング", 24,
         {"ride": "x.xxx.xx", "ph": "..x...x.", "kick": "g.g.g.g."},
         {"ride": "x.xxx.xx", "ph": "..x...x.", "snare": ".....g.o", "kick": "g.g.g.g."},
         {"ride": "x.xx", "snare": "....x.xX", "kick": "g......x"},
         {"ride": "x...", "snare": "..x.xxXx", "kick": "x......."},
         {"ride": "x.xxx.xx", "ph": "..x...x."},
         {"ride": "X.......", "crash": "X.......", "kick": "X......."})
pitched_set(s, "Bass", "スウィング ウォーキング", 2, 24,
            ("0:2 1:2 2:2 3:2", 1), ("0:2 2:2 3:2 2:2", 1), ("0:2 2:2 4:2 3:2", 1), ("0!:8", 1), grid=False, measure_cells=8)
approach(s, "スウィング ベース", 2, 24, "4:2")
pitched_set(s, "Chords", "スウィング コンピング", 4, 24,
            ("...x..x.", [1, 2, 3], 1), ("x...x..x", [1, 2, 3], 1), ("x.......", [1, 2, 3], 1), ("X.......", [0, 1, 2, 3], 1),
            measure_cells=8)
pitched_set(s, "Counter", "スウィング ヴァイブ", 5, 24, ("3:2 2:1 1:1 0:4", 1), ("-:4 2:1 3:1 4:2", 1), ("0:8", 1), ("0:8", 1),
            grid=False, half=False)
styles.append(s)

# ---- jazz waltz ----
s = Style("JazzWaltz", "ジャズワルツ", (3, 4), (160, 120, 200), feel=(1, 67))
s.part("Drums", 9, 0, 100); s.part("Bass", 1, 32, 110); s.part("Chords", 2, 0, 80, -20, 50)
s.part("Counter", 3, 11, 70, 30, 50)
drum_set(s, "ジャズワルツ", 24,
         {"ride": "x.xxx.", "ph": "..x.x.", "kick": "g....."},
         {"ride": "x.xxxx", "ph": "..x.x.", "snare": "...o..", "kick": "g....."},
         {"ride": "x.....", "snare": "..xxXx"},
         {"ride": "x.....", "snare": "..x.xX", "kick": "x....."},
         {"ride": "x.x.x.", "ph": "..x.x."},
         {"ride": "X.....", "crash": "X.....", "kick": "X....."})
pitched_set(s, "Bass", "ジャズワルツ ベース", 2, 24,
            ("0:2 2:2 1:2", 1), ("0:2 1:2 2:2", 1), ("0:2 2:2 3:2", 1), ("0!:6", 1), grid=False, half=False, measure_cells=6)
approach(s, "ジャズワルツ ベース", 2, 24, "4:2")
pitched_set(s, "Chords", "ジャズワルツ コンピング", 4, 24,
            ("..x.x.", [1, 2, 3], 1), ("x..x..", [1, 2, 3], 1), ("x.....", [1, 2, 3], 1), ("X.....", [0, 1, 2, 3], 1),
            half=False, measure_cells=6)
pitched_set(s, "Counter", "ジャズワルツ ヴァイブ", 5, 24, ("2:2 1:2 0:2", 1), ("0:2 1:2 3:2", 1), ("0:6", 1), ("0:6", 1),
            grid=False, half=False, measure_cells=6)
styles.append(s)

# ---- bossa nova ----
s = Style("BossaNova", "ボサノバ", (4, 4), (132, 110, 160))
s.part("Drums", 9, 0, 95); s.part("Bass", 1, 32, 100); s.part("Guitar", 2, 24, 90, -20, 40)
s.part("Pad", 3, 89, 55, 25, 60, 20); s.part("Counter", 4, 73, 65, 30, 60)
drum_set(s, "ボサノバ", 12,
         {"kick": "x..xx..xx..xx..x", "stick": "x..x..x...x..x..", "hh": "xoxoxoxoxoxoxoxo"},
         {"kick": "x..xx..xx..xx..x", "stick": "..x..x...x..x...", "ride": "x.x.x.x.x.x.x.x.", "shaker": "xoxoxoxoxoxoxoxo"},
         {"kick": "x..xx..x", "stick": "x..x..x.", "htom": "........x..x....", "ltom": "............x.x."},
         {"kick": "x..xx..x", "stick": "..x..x..", "snare": "........x.x.xxxx"},
         {"stick": "x..x..x...x..x..", "shaker": "xoxoxoxoxoxoxoxo"},
         {"kick": "x...............", "stick": "x...............", "ride": "x..............."})
pitched_set(s, "Bass", "ボサノバ ベース", 2, 12,
            ("0:3 2:5 0:3 2:5", 1), ("0:3 2:5 3:3 2:5", 1), ("x.......x.......", 0, 1), ("x...............", 0, 1))
pitched_set(s, "Guitar", "ボサノバ ギター", 4, 12,
            ("x..x..x...x..x..", [0, 1, 2, 3], 2), ("..x..x...x..x...", [0, 1, 2, 3], 1), ("x..x..x.........", [1, 2, 3], 1),
            ("x...............", [0, 1, 2, 3], 1))
pitched_set(s, "Pad", "ボサノバ パッド", 4, 12,
            ("x...............", [1, 3], 1), ("x...............", [1, 2, 3], 1), ("x...............", [1, 3], 1),
            ("x...............", [0, 1, 3], 1), div=True, half=False)
pitched_set(s, "Counter", "ボサノバ フルート", 5, 12, ("-:4 2:2 1:2 0:8", 1), ("3:4 2:4 1:8", 1), ("0:16", 1), ("0:16", 1),
            grid=False, half=False)
styles.append(s)

# ---- samba ----
s = Style("Samba", "サンバ", (4, 4), (100, 88, 120))
s.part("Drums", 9, 0, 105); s.part("Bass", 1, 33, 105); s.part("Guitar", 2, 24, 85, -20, 30)
s.part("Chords", 3, 0, 75, 20, 40)
drum_set(s, "サンバ", 6,
         {"kick": "x.....xxx.....xxx.....xxx.....xx", "shaker": "xoooxoooxoooxooox" + "ooox" + "ooox" + "ooox" + "ooo",
          "tamb": "x.x.x.x.x.x.x.x.x.x.x.x.x.x.x.x.", "clave": "x.....x.....x...........x...x..."},
         {"kick": "x.....xxx.....xxx.....xxx.....xx", "shaker": "xoooxoooxoooxoooxoooxoooxoooxooo",
          "cow": "x...x.x.....x...x...x.x.....x...", "snare": "..x.....x.x.....x...x.x...x..x.."},
         {"kick": "x.....xx", "snare": "........x.x.x.xxX.X.XxXx" + "xxxxxxxx", "shaker": "xooox"},
         {"kick": "x.....xx", "snare": "....x.x.", "htom": "........xxxx....", "mtom": "................xxxx....", "ltom": "........................xxxxXxXx"},
         {"shaker": "xoooxoooxoooxoooxoooxoooxoooxooo", "kick": "x...............x..............."},
         {"kick": "X...............", "crash": "X...............", "snare": "X..............."})
pitched_set(s, "Bass", "サンバ ベース", 2, 12,
            ("0:3 2:1 2:4 0:3 2:1 2:4", 1), ("0:3 2:1 2:2 0:2 0:3 2:1 3:2 2:2", 1), ("0:3 2:1 0:4", 1), ("0:16", 1),
            grid=False)
pitched_set(s, "Guitar", "サンバ ギター", 4, 12,
            ("x.xx.x.xx.x.x.x.", [0, 1, 2], 1), (".xx.x.x.xx.x.x.x", [0, 1, 2], 1), ("x.x.x.x.........", [0, 1, 2], 1),
            ("X...............", [0, 1, 2, 3], 1))
pitched_set(s, "Chords", "サンバ ピアノ", 5, 12,
            ("..x...x...x...x.", [0, 1], 1), ("x..x..x...x..x..", [0, 1, 2], 1), ("x...............", [0, 1, 2], 1),
            ("x...............", [0, 1, 2], 1))
styles.append(s)

# ---- reggae ----
s = Style("Reggae", "レゲエ", (4, 4), (76, 60, 96))
s.part("Drums", 9, 0, 100); s.part("Bass", 1, 33, 115); s.part("Guitar", 2, 27, 80, -25, 30)
s.part("Chords", 3, 16, 70, 25, 40)
drum_set(s, "レゲエ", 12,
         {"kick": "........x.......", "stick": "........x.......", "hh": "x.x.x.x.x.x.x.x."},
         {"kick": "x.......x.......", "snare": "........x.......", "hh": "x.xox.xox.xox.xo"},
         {"kick": "........x.......", "snare": "........x..xx.xx", "hh": "x.x.x.x........."},
         {"kick": "........x.......", "htom": "........x.x.....", "ltom": "............x.x."},
         {"stick": "........x.......", "hh": "x.x.x.x.x.x.x.x."},
         {"kick": "X...............", "crash": "X..............."})
pitched_set(s, "Bass", "レゲエ ベース", 2, 12,
            ("0:3 0:1 2:4 -:2 1:2 0:4", 1), ("0:4 -:2 2:2 3:3 2:1 0:4", 1), ("0:8 2:8", 1), ("0:16", 1), grid=False)
pitched_set(s, "Guitar", "レゲエ スカンク", 4, 12,
            ("....x.......x...", [0, 1, 2], 1), ("....x.x.....x.x.", [0, 1, 2], 1), ("....x...........", [0, 1, 2], 1),
            ("x...............", [0, 1, 2], 1))
pitched_set(s, "Chords", "レゲエ オルガン", 4, 12,
            ("....x.x.....x.x.", [1, 2, 3], 1), ("..x.x.x...x.x.x.", [1, 2, 3], 1), ("....x.x.........", [1, 2], 1),
            ("x...............", [1, 2, 3], 1))
styles.append(s)

# ---- funk ----
s = Style("Funk", "ファンク", (4, 4), (104, 88, 124))
s.part("Drums", 9, 0, 112); s.part("Bass", 1, 36, 112); s.part("Guitar", 2, 28, 80, -30, 20)
s.part("Chords", 3, 4, 75, 25, 40); s.part("Pad", 4, 61, 70, 10, 40)
drum_set(s, "ファンク", 12,
         {"kick": "x.x.......x..x..", "snare": "....X..g.g..X..g", "hh": "xxxxxxxxxxxxxoxx"},
         {"kick": "x..x..x...x..x..", "snare": "....X..g.g..X.g.", "hh": "xoxoxoxoxoxoxoxo", "oh": ".......x.......x"},
         {"kick": "x.x.......", "snare": "....X..g.XxXxXXX"},
         {"kick": "x.x.......x.....", "snare": "....X..gx.x.x.x.", "clap": "............x.x."},
         {"hh": "xxxxxxxxxxxxxxxx", "kick": "x.........x....."},
         {"kick": "X...............", "crash": "X...............", "snare": "X..............."})
pitched_set(s, "Bass", "ファンク ベース", 2, 12,
            ("0:2 0:1 3:1 -:2 2:1 0:1 -:2 0:1 0:1 3:2 2:2", 1), ("0:1 -:1 0:1 3:1 -:2 0:2 -:2 2:1 3:1 0:2 2:2", 1),
            ("0:2 0:2 2:2 3:2 0:8", 1), ("0:16", 1), grid=False)
pitched_set(s, "Guitar", "ファンク カッティング", 4, 12,
            ("x.gx.gx.gxgx.gxg", [1, 2, 3], 1), ("gxgxgxXxgxgxgXgx", [1, 2, 3], 1), ("x.gx.gx.........", [1, 2, 3], 1),
            ("X...............", [1, 2, 3], 1))
pitched_set(s, "Chords", "ファンク クラビ", 4, 12,
            ("..x..x....x..x..", [0, 1, 2], 1), ("x..x..x...x..x..", [0, 1, 3], 1), ("x...............", [0, 1, 2], 1),
            ("X...............", [0, 1, 2, 3], 1))
pitched_set(s, "Pad", "ファンク ブラス", 4, 12,
            ("............x.x.", [1, 2, 3], 1), ("x.........x.x...", [1, 2, 3], 1), ("x...............", [1, 2, 3], 1),
            ("X...............", [0, 1, 2, 3], 1))
styles.append(s)

# ---- country ----
s = Style("Country", "カントリー", (4, 4), (120, 96, 160))
s.part("Drums", 9, 0, 100); s.part("Bass", 1, 32, 105); s.part("Guitar", 2, 25, 85, -25, 30)
s.part("Chords", 3, 0, 75, 25, 40); s.part("Counter", 4, 110, 65, 10, 40)
drum_set(s, "カントリー", 12,
         {"kick": "x.......x.......", "stick": "....x.......x...", "hh": "x.x.x.x.x.x.x.x."},
         {"kick": "x.......x.......", "snare": "....x.......x...", "hh": "xxxxxxxxxxxxxxxx"},
         {"kick": "x.......x.......", "snare": "....x...x.x.xxxx"},
         {"kick": "x...............", "snare": "....x...xxxxXxXx"},
         {"stick": "....x.......x...", "hh": "x.x.x.x.x.x.x.x."},
         {"kick": "X...............", "crash": "X...............", "snare": "X..............."})
pitched_set(s, "Bass", "カントリー ベース", 2, 12,
            ("0:4 2:4 0:4 2:4", 1), ("0:4 2:4 3:4 2:4", 1), ("0:4 1:4 2:4 3:4", 1), ("0:16", 1), grid=False)
approach(s, "カントリー ベース", 2, 12, "4:4")
pitched_set(s, "Guitar", "カントリー ギター", 4, 12,
            ("....x.......x...", [0, 1, 2], 1), ("..x.x...x.x.x...", [0, 1, 2], 1), ("....x...........", [0, 1, 2], 1),
            ("x...............", [0, 1, 2, 3], 1))
pitched_set(s, "Chords", "カントリー ピアノ", 5, 12,
            ("....x.......x...", [0, 1, 2], 1), ("....x..x....x..x", [0, 1, 2], 1), ("x...............", [0, 1], 1),
            ("x...............", [0, 1, 2], 1))
pitched_set(s, "Counter", "カントリー フィドル", 5, 12, ("2:4 1:4 0:8", 1), ("0:2 1:2 2:4 3:8", 1), ("0:16", 1), ("0:16", 1),
            grid=False, half=False)
styles.append(s)

# ---- march ----
s = Style("March", "マーチ", (4, 4), (116, 100, 132))
s.part("Drums", 9, 0, 110); s.part("Bass", 1, 58, 100); s.part("Chords", 2, 61, 85, -20, 40)
s.part("Counter", 3, 72, 75, 25, 40); s.part("Pad", 4, 56, 70, 10, 40)
drum_set(s, "マーチ", 12,
         {"kick": "x.......x.......", "snare": "x..xx...x..xx...", "crash": "....x.......x..."},
         {"kick": "x...x...x...x...", "snare": "x.xxx.x.x.xxx.x.", "crash": "....x.......x..."},
         {"kick": "x.......x.......", "snare": "xxxxxxxxXxXxXXXX"},
         {"kick": "x...x...x...x...", "snare": "X.xxX.xxX.xxXXXX"},
         {"snare": "xxxxxxxxX...X..."},
         {"kick": "X...............", "crash": "X...............", "snare": "X..............."})
pitched_set(s, "Bass", "マーチ チューバ", 2, 12,
            ("0:4 2:4 0:4 2:4", 1), ("0:4 2:4 3:4 2:4", 1), ("0:4 1:4 2:4 3:4", 1), ("0:16", 1), grid=False)
pitched_set(s, "Chords", "マーチ ブラス", 4, 12,
            ("....x.......x...", [0, 1, 2], 1), ("..x...x...x...x.", [0, 1, 2], 1), ("x.x.x.x.x.x.x.x.", [0, 1, 2], 1),
            ("X...............", [0, 1, 2, 3], 1))
pitched_set(s, "Counter", "マーチ ピッコロ", 6, 12, ("0:2 1:2 2:4 3:4 2:4", 1), ("3:4 2:2 1:2 0:8", 1), ("0:4 1:4 2:4 3:4", 1),
            ("3:16", 1), grid=False, half=False)
pitched_set(s, "Pad", "マーチ ホルン", 4, 12,
            ("x.......x.......", [1, 2], 1), ("x...............", [1, 2], 1), ("x...............", [1, 2], 1),
            ("x...............", [0, 1, 2], 1), div=True)
styles.append(s)

# ---- waltz ----
s = Style("Waltz", "ワルツ", (3, 4), (150, 100, 190))
s.part("Drums", 9, 0, 85); s.part("Bass", 1, 42, 100); s.part("Chords", 2, 0, 85, -15, 50)
s.part("Pad", 3, 48, 70, 20, 70)
drum_set(s, "ワルツ", 12,
         {"kick": "x...........", "hh": "....x...x..."},
         {"kick": "x...........", "snare": "....o...o...", "ride": "x...x...x..."},
         {"kick": "x...........", "snare": "....x.x.xxxx"},
         {"kick": "x...........", "htom": "....x.x.....", "ltom": "........x.x."},
         {"hh": "x...x...x..."},
         {"kick": "X...........", "crash": "X..........."})
pitched_set(s, "Bass", "ワルツ ベース", 2, 12,
            ("0:12", 1), ("0:12 2:12", 2), ("0:4 1:4 2:4", 1), ("0:12", 1), half=False, measure_cells=12)
pitched_set(s, "Chords", "ワルツ ピアノ", 4, 12,
            ("....x...x...", [0, 1, 2], 1), ("....x.x.x...", [0, 1, 2], 1), ("x...x...x...", [1, 2, 3], 1),
            ("X...........", [0, 1, 2, 3], 1), half=False, measure_cells=12)
pitched_set(s, "Pad", "ワルツ ストリングス", 4, 12,
            ("x...........", [1, 2, 3], 1), ("x...........", [0, 1, 2, 3], 1), ("x...........", [1, 2], 1),
            ("x...........", [0, 1, 2], 1), div=True, half=False, measure_cells=12)
styles.append(s)

# ---- 6/8 ballad ----
s = Style("Ballad68", "6/8 バラード", (6, 8), (60, 44, 76))
s.part("Drums", 9, 0, 95); s.part("Bass", 1, 32, 100); s.part("Chords", 2, 0, 90, -15, 60)
s.part("Pad", 3, 49, 70, 20, 80, 20); s.part("Guitar", 4, 24, 70, 30, 50)
drum_set(s, "6/8バラード", 24,
         {"kick": "x.....", "stick": "...x..", "hh": "xxxxxx"},
         {"kick": "x....x", "snare": "...x..", "ride": "xxxxxx"},
         {"kick": "x.....", "snare": "...xxX"},
         {"kick": "x.....", "htom": "...xx.", "ltom": ".....x"},
         {"hh": "x..x.."},
         {"kick": "X.....", "crash": "X....."})
pitched_set(s, "Bass", "6/8バラード ベース", 2, 24,
            ("0:3 2:3", 1), ("0:3 2:2 3:1", 1), ("0:1 1:1 2:1 3:3", 1), ("0:6", 1), grid=False, half=False, measure_cells=6)
pitched_set(s, "Chords", "6/8バラード ピアノ", 3, 24,
            ("3 4 5 3 4 5", 1), ("3 4 5 6 5 4", 1), ("3:3 4:3", 1), ("0:6", 1), grid=False, half=False, measure_cells=6)
pitched_set(s, "Pad", "6/8バラード ストリングス", 4, 24,
            ("x.....", [1, 2, 3], 1), ("x.....", [0, 1, 2, 3], 1), ("x.....", [1, 2], 1),
            ("x.....", [0, 1, 2], 1), div=True, half=False, measure_cells=6)
pitched_set(s, "Guitar", "6/8バラード ギター", 4, 24,
            ("0 1 2 3 2 1", 1), ("0 2 3 1 2 3", 1), ("0:3 2:3", 1), ("0:6", 1), grid=False, half=False, measure_cells=6)
styles.append(s)

if __name__ == "__main__":
    for st in styles:
        st.write()
    print("%d styles in %s" % (len(styles), os.path.normpath(OUT)))
