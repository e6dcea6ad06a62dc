#!/usr/bin/env bash
# The song editor end to end under a virtual display: after the splash only the first phrase editor
# is on screen; its View menu shows the song editor; a phrase is placed on the first arranger track
# with the keyboard (the grid changes) and undone with Ctrl+Z (the grid is as before); "終了(&X)"
# in the song editor's File menu ends the program with exit code 0.
#   song_editor_xvfb.sh PROGRAM     (run inside xvfb-run)
set -euo pipefail
program=$1
here=$(cd "$(dirname "$0")" && pwd)

QUINTAVARD_MIDI_OUT=none "$program" &
pid=$!
trap 'kill $pid 2>/dev/null || true' EXIT

fail() { echo "song editor: $*" >&2; exit 1; }
grab() { sleep 0.5; python3 "$here/xgrab.py" "$1"; }

editor=$(timeout 30 xdotool search --sync --onlyvisible --name '^フレーズエディタ\[00\.' | head -1) ||
  fail "the first phrase editor did not appear"
sleep 2.5  # the splash timer hides the song editor
if xdotool search --onlyvisible --name '^クインタバード ソングエディタ$' >/dev/null; then
  fail "the song editor is still on screen after the splash"
fi

# View > Song editor (Alt+V, S) in the phrase editor.
xdotool mousemove --window "$editor" 400 300 click 1
sleep 0.3
xdotool key alt+v; sleep 0.5; xdotool key s
song=$(timeout 10 xdotool search --sync --onlyvisible --name '^クインタバード ソングエディタ$' | head -1) ||
  fail "the View menu did not show the song editor"
echo "song editor: window $song"
sleep 0.5

# A click on the measure row's title puts the cursor there at step 0 and gives the grid the keys;
# seven rows down is the first arranger track (past the tempo, text, scale and chord rows and the two
# sequencer tracks). Tab takes the focus away so that the caret does not blink in the pictures.
xdotool mousemove --window "$song" 210 40 click 1
sleep 0.3
for _ in 1 2 3 4 5 6 7; do xdotool key Down; sleep 0.05; done
xdotool key Tab
before=$(grab "$song")

xdotool key shift+Tab; sleep 0.2
xdotool key 0 Return; sleep 0.2
xdotool key Tab
placed=$(grab "$song")
[ "$placed" != "$before" ] || fail "typing 0 and Enter on the arranger track changed nothing"
echo "song editor: phrase 00 placed"

xdotool key ctrl+z
undone=$(grab "$song")
[ "$undone" = "$before" ] || fail "Ctrl+Z did not take the placed phrase back"
echo "song editor: undone"

# File > Exit (Alt+F, X): nothing is modified, so nothing is asked.
xdotool key alt+f; sleep 0.5; xdotool key x
for _ in $(seq 50); do kill -0 $pid 2>/dev/null || break; sleep 0.2; done
kill -0 $pid 2>/dev/null && fail "the program did not end after 終了"
set +e; wait $pid; code=$?; set -e
trap - EXIT
[ "$code" -eq 0 ] || fail "exit code $code"
echo "song editor: ok"
