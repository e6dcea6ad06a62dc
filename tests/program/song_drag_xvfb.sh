#!/usr/bin/env bash
# Dragging a phrase list entry onto a track under a virtual display: the song editor is shown from
# the first phrase editor's View menu; entry 00 of the library list is dragged with the mouse onto
# the first arranger track, which places it there (the grid changes); Ctrl+Z takes it back (the
# grid is as before); a drop on the text row places nothing.
#   song_drag_xvfb.sh PROGRAM     (run inside xvfb-run)
set -euo pipefail
program=$1
here=$(cd "$(dirname "$0")" && pwd)

QUINTAVARD_MIDI_OUT=none "$program" &
pid=$!
trap 'kill $pid 2>/dev/null || true' EXIT

fail() { echo "song drag: $*" >&2; exit 1; }
# The grid's pixels only (right of the phrase list, whose current entry a drag moves).
grab() { sleep 0.5; python3 "$here/xgrab.py" "$1" 200; }

editor=$(timeout 30 xdotool search --sync --onlyvisible --name '^フレーズエディタ\[00\.' | head -1) ||
  fail "the first phrase editor did not appear"
sleep 2.5
xdotool mousemove --window "$editor" 400 300 click 1
sleep 0.3
xdotool key alt+v; sleep 0.5; xdotool key s
song=$(timeout 10 xdotool search --sync --onlyvisible --name '^クインタバード ソングエディタ$' | head -1) ||
  fail "the View menu did not show the song editor"
sleep 0.5

# The grid's measure row title takes the focus, which Tab then moves away (no caret in pictures).
xdotool mousemove --window "$song" 210 40 click 1
xdotool key Tab
before=$(grab "$song")

# Window coordinates: the menu bar (about 17 pixels), the list's first entry 16 pixels below the
# client's top; the grid 201 pixels right of the client's left, its first arranger row 204..220
# below the grid's top (measure, tempo, text, scale, chord rows, the separator, the sequencer
# group with two tracks, the arranger group's title); step 4 at 233 right of the grid's left.
drag() {  # from list entry 00 to (x, y), in small moves as a hand would
  xdotool mousemove --window "$song" 60 41; sleep 0.2
  xdotool mousedown 1; sleep 0.2
  local i
  for i in $(seq 1 12); do
    xdotool mousemove --window "$song" $((60 + ($1 - 60) * i / 12)) $((41 + ($2 - 41) * i / 12)); sleep 0.05
  done
  sleep 0.3
  xdotool mouseup 1; sleep 0.3
  # The focus back as in the first picture: a click on the measure row's title, then Tab.
  xdotool mousemove --window "$song" 210 40 click 1; sleep 0.2
  xdotool key Tab
}

drag 435 83  # the text row: refused
[ "$(grab "$song")" = "$before" ] || fail "a drop on the text row changed the grid"
echo "song drag: refused on the text row"

drag 435 237
placed=$(grab "$song")
[ "$placed" != "$before" ] || fail "dropping entry 00 on the arranger track changed nothing"
echo "song drag: phrase 00 placed"

xdotool mousemove --window "$song" 210 40 click 1
xdotool key ctrl+z; xdotool key Tab
[ "$(grab "$song")" = "$before" ] || fail "Ctrl+Z did not take the dropped phrase back"
echo "song drag: undone"

xdotool key alt+f; sleep 0.5; xdotool key x
for _ in $(seq 50); do kill -0 $pid 2>/dev/null || break; sleep 0.2; done
kill -0 $pid 2>/dev/null && fail "the program did not end after 終了"
set +e; wait $pid; code=$?; set -e
trap - EXIT
[ "$code" -eq 0 ] || fail "exit code $code"
echo "song drag: ok"
