#!/usr/bin/env bash
# Opening a song from the command line, under a virtual display: the song editor comes up with the
# song's file in its caption and stays on screen after the splash, with no phrase editor; "終了(&X)"
# ends the program without a question (nothing is modified) and with exit code 0. A file that
# cannot be read shows its message, then start-up goes on with the first phrase editor.
#   song_file_xvfb.sh PROGRAM SONG.QVSong     (run inside xvfb-run)
set -euo pipefail
program=$1
song_file=$2

fail() { echo "song file: $*" >&2; exit 1; }

ends_with_zero() {
  local pid=$1
  for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.2; done
  kill -0 "$pid" 2>/dev/null && fail "the program did not end after 終了"
  set +e; wait "$pid"; local code=$?; set -e
  [ "$code" -eq 0 ] || fail "exit code $code"
}

QUINTAVARD_MIDI_OUT=none "$program" "$song_file" &
pid=$!
trap 'kill $pid 2>/dev/null || true' EXIT

name=$(basename "$song_file")
song=$(timeout 30 xdotool search --sync --onlyvisible --name "^クインタバード ソングエディタ - ${name//./\\.}\$" | head -1) ||
  fail "the song editor did not show $name"
sleep 2.5  # past the splash timer
xdotool search --onlyvisible --name "^クインタバード ソングエディタ - " >/dev/null ||
  fail "the song editor left the screen with the splash"
if xdotool search --onlyvisible --name '^フレーズエディタ' >/dev/null; then
  fail "a phrase editor is on screen"
fi
echo "song file: $name shown in window $song"

xdotool mousemove --window "$song" 400 300 click 1
sleep 0.3
xdotool key alt+f; sleep 0.5; xdotool key x
ends_with_zero $pid
trap - EXIT

# An unreadable file: its message, then the usual start-up.
QUINTAVARD_MIDI_OUT=none "$program" /nonexistent/None.QVSong &
pid=$!
trap 'kill $pid 2>/dev/null || true' EXIT
box=$(timeout 30 xdotool search --sync --onlyvisible --name '^エラー$' | head -1) ||
  fail "no message for an unreadable file"
xdotool windowactivate --sync "$box" 2>/dev/null || xdotool windowfocus --sync "$box"
xdotool key Return
timeout 30 xdotool search --sync --onlyvisible --name '^フレーズエディタ\[00\.' >/dev/null ||
  fail "start-up did not go on after the message"
echo "song file: an unreadable file reported, start-up content shown"
kill $pid 2>/dev/null || true
wait $pid 2>/dev/null || true
trap - EXIT
echo "song file: ok"
