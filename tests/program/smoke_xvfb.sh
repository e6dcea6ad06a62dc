#!/usr/bin/env bash
# The program end to end under a virtual display: it starts with the WAV render as its MIDI output,
# shows the first phrase editor after the splash, imports an example phrase through the File menu,
# test-plays it (Ctrl+P) into the WAV file, and ends with exit code 0 when the phrase editor is
# closed by its close box (answering "No" to keeping the changes).
#   smoke_xvfb.sh PROGRAM EXAMPLE_PHRASE WORKDIR     (run inside xvfb-run)
set -euo pipefail
program=$1 example=$2 work=$3
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$work"
wav="$work/testplay.wav"
rm -f "$wav"

QUINTAVARD_MIDI_OUT="wav:$wav" "$program" &
pid=$!
trap 'kill $pid 2>/dev/null || true' EXIT

fail() { echo "smoke: $*" >&2; exit 1; }

editor=$(timeout 30 xdotool search --sync --onlyvisible --name '^フレーズエディタ\[00\.' | head -1) ||
  fail "the first phrase editor did not appear"
echo "smoke: phrase editor window $editor: $(xdotool getwindowname "$editor")"
sleep 2  # the splash timer hides the song editor

# File > Import (Alt+F, I), the file name typed into the dialog's name field.
xdotool mousemove --window "$editor" 400 300 click 1
sleep 0.3
xdotool key alt+f; sleep 0.5; xdotool key i
timeout 10 xdotool search --sync --onlyvisible --name '^フレーズの読み込み$' >/dev/null ||
  fail "the import dialog did not open"
sleep 0.5
xdotool type --delay 20 "$example"
xdotool key Return
timeout 10 bash -c "until xdotool getwindowname $editor | grep -q 'スケールトーン'; do sleep 0.2; done" ||
  fail "the phrase was not imported: $(xdotool getwindowname "$editor")"
echo "smoke: imported: $(xdotool getwindowname "$editor")"

# Test play from the start; the window closes itself when the phrase ends.
xdotool mousemove --window "$editor" 400 300 click 1
sleep 0.3
xdotool key ctrl+p
timeout 10 xdotool search --sync --onlyvisible --name '^テスト演奏$' >/dev/null || fail "test play did not start"
timeout 30 bash -c "while xdotool search --onlyvisible --name '^テスト演奏\$' >/dev/null; do sleep 0.2; done" ||
  fail "test play did not end"
echo "smoke: test play ended"

# The close box: the phrase is modified, so the editor asks; No ends the program.
python3 "$here/xclose.py" "$editor"
sleep 1
xdotool key n
for _ in $(seq 50); do kill -0 $pid 2>/dev/null || break; sleep 0.2; done
kill -0 $pid 2>/dev/null && fail "the program did not end after its phrase editor was closed"
set +e; wait $pid; code=$?; set -e
trap - EXIT
[ "$code" -eq 0 ] || fail "exit code $code"

# What test play sent must have been heard: the render holds sound, not silence.
peak=$(sox "$wav" -n stat 2>&1 | awk '/Maximum amplitude/ {print $3}')
echo "smoke: WAV peak amplitude $peak"
awk -v p="$peak" 'BEGIN { exit !(p > 0.05) }' || fail "the WAV render is silent"
echo "smoke: ok"
