#!/usr/bin/python3
"""Prints what the first part of a MusicXML score marks, one line each, in order:
  MEASURE OFFSET harmony ROOT ALTER KIND BASS
  MEASURE OFFSET key FIFTHS
  MEASURE OFFSET time BEATS/BEAT-TYPE
  MEASURE OFFSET words TEXT
  MEASURE OFFSET tempo BPM
MEASURE counts from 1 in order of appearance, OFFSET in ticks of 48 a quarter note from the
measure's start (following the score's divisions, backups and forwards); BASS is "-" when the
chord has none, otherwise its step and alteration; then each degree as TYPE-LETTER VALUE ALTER.
"""
import sys
import xml.etree.ElementTree as ET


def text(e, path, default=""):
    x = e.find(path)
    return x.text.strip() if x is not None and x.text else default


def main(path):
    root = ET.parse(path).getroot()
    part = root.find("part")
    divisions = 48.0
    for number, measure in enumerate(part.findall("measure"), start=1):
        at = 0.0
        for e in measure:
            if e.tag == "attributes":
                if e.find("divisions") is not None:
                    divisions = float(text(e, "divisions"))
                for k in e.findall("key"):
                    print("%d %d key %s" % (number, round(at), text(k, "fifths")))
                for t in e.findall("time"):
                    print("%d %d time %s/%s" % (number, round(at), text(t, "beats"), text(t, "beat-type")))
            elif e.tag == "harmony":
                off = e.find("offset")
                where = at + (float(off.text) * 48.0 / divisions if off is not None else 0)
                bass = e.find("bass")
                b = "-" if bass is None else text(bass, "bass-step") + text(bass, "bass-alter", "0")
                degrees = "".join(" %s%s%s" % (text(d, "degree-type")[:1], text(d, "degree-value"), text(d, "degree-alter", "0"))
                                  for d in e.findall("degree"))
                print("%d %d harmony %s %s %s %s%s" % (number, round(where), text(e, "root/root-step"),
                                                      text(e, "root/root-alter", "0"), text(e, "kind"), b, degrees))
            elif e.tag == "direction":
                off = e.find("offset")
                where = at + (float(off.text) * 48.0 / divisions if off is not None else 0)
                for w in e.iter("words"):
                    print("%d %d words %s" % (number, round(where), (w.text or "").strip()))
                snd = e.find("sound")
                if snd is not None and snd.get("tempo"):
                    print("%d %d tempo %d" % (number, round(where), round(float(snd.get("tempo")))))
            elif e.tag == "note":
                d = float(text(e, "duration", "0")) * 48.0 / divisions
                if e.find("chord") is not None:
                    continue
                if e.find("grace") is None:
                    at += d
            elif e.tag == "backup":
                at -= float(text(e, "duration")) * 48.0 / divisions
            elif e.tag == "forward":
                at += float(text(e, "duration")) * 48.0 / divisions


if __name__ == "__main__":
    main(sys.argv[1])
