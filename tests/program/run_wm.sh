#!/usr/bin/env bash
# scripts/run without a display: a window manager runs in the virtual display, the phrase editor
# sits in a frame with a title bar, its close box ends the program, and scripts/run then ends
# everything it started.   run_wm.sh SOURCE_DIR
set -euo pipefail
src=$1
log=$(mktemp)
# In a session of its own, so that ending the test ends everything scripts/run started.
(cd "$src" && exec setsid env -u DISPLAY QUINTAVARD_MIDI_OUT=none scripts/run) >"$log" 2>&1 &
run=$!
trap 'kill -TERM -- -$run 2>/dev/null || true; wait $run 2>/dev/null || true; rm -f "$log"' EXIT
fail() {
  echo "run_wm: $*" >&2
  cat "$log" >&2
  exit 1
}

for _ in $(seq 600); do
  grep -q '^run: Quintavard is running' "$log" && break
  kill -0 $run 2>/dev/null || fail "scripts/run ended early"
  sleep 0.2
done
display=$(sed -n 's/^run: Quintavard is running (display \(:[0-9]*\)).*/\1/p' "$log")
[ -n "$display" ] || fail "scripts/run did not start the program"
export DISPLAY=$display

# The window manager announces itself on the root window.
check=$(xprop -root _NET_SUPPORTING_WM_CHECK | awk '/window id/ {print $NF}')
[ -n "$check" ] || fail "no window manager runs in $display"
wm=$(xprop -id "$check" _NET_WM_NAME | sed -n 's/.*= "\(.*\)"/\1/p')
echo "run_wm: window manager: $wm"

# find_editor: the phrase editor's window, or nothing. (A search may fail while windows come and
# go: it is simply tried again.)
find_editor() { xdotool search --onlyvisible --name '^フレーズエディタ\[00\.' 2>/dev/null | head -1 || true; }
editor=
for _ in $(seq 300); do
  editor=$(find_editor)
  [ -n "$editor" ] && break
  sleep 0.2
done
[ -n "$editor" ] || fail "the phrase editor did not appear"
sleep 2  # the splash timer hides the song editor; the phrase editor stays
editor=$(find_editor)
[ -n "$editor" ] || fail "the phrase editor is not on screen"
# Reparented into a frame whose top edge (the title bar) has a height.
parent=$(xwininfo -id "$editor" -children | awk '/Parent window id/ {print $4}') || fail "no window tree"
root=$(xwininfo -root | awk '/Window id/ {print $4}') || fail "no root window"
[ "$parent" != "$root" ] || fail "the phrase editor has no frame"
extents=$(xprop -id "$editor" _NET_FRAME_EXTENTS | sed -n 's/.*= //p') || fail "no frame extents"
top=$(echo "$extents" | awk -F', ' '{print $3}')
[ -n "$top" ] && [ "$top" -ge 10 ] || fail "the phrase editor has no title bar (frame extents: $extents)"
echo "run_wm: frame extents (left, right, top, bottom): $extents"

# The close box: at the right end of the title bar, in the middle of its height.
info=$(xwininfo -id "$editor") || fail "the phrase editor went away"  # its client area on the screen
x=$(awk '/Absolute upper-left X/ {print $4}' <<<"$info")
y=$(awk '/Absolute upper-left Y/ {print $4}' <<<"$info")
width=$(awk '/Width:/ {print $2}' <<<"$info")
right=$(echo "$extents" | awk -F', ' '{print $2}')
# The display may be gone before xdotool has let go of it: what counts is that the program ended.
xdotool mousemove $((x + width + right - 10)) $((y - top / 2)) click 1 2>/dev/null || true
for _ in $(seq 100); do
  kill -0 $run 2>/dev/null || break
  sleep 0.2
done
kill -0 $run 2>/dev/null && fail "the close box did not end the program"
set +e
wait $run
code=$?
set -e
trap 'rm -f "$log"' EXIT
[ "$code" -eq 0 ] || fail "scripts/run ended with $code"
xprop -root >/dev/null 2>&1 && fail "the virtual display still runs after the program ended"
echo "run_wm: 1 passed, 0 failed"
