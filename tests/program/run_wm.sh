#!/usr/bin/env bash
# scripts/run without a display: a window manager runs in the virtual display, the phrase editor
# sits in a frame with a title bar, its close box ends the program, and scripts/run then ends
# everything it started.   run_wm.sh SOURCE_DIR
set -euo pipefail
src=$1
log=$(mktemp)
(cd "$src" && exec env -u DISPLAY QUINTAVARD_MIDI_OUT=none scripts/run) >"$log" 2>&1 &
run=$!
trap 'kill $run 2>/dev/null || true; wait $run 2>/dev/null || true; rm -f "$log"' EXIT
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

editor=$(timeout 30 xdotool search --sync --onlyvisible --name '^フレーズエディタ\[00\.' | head -1) ||
  fail "the phrase editor did not appear"
# Reparented into a frame whose top edge (the title bar) has a height.
parent=$(xwininfo -id "$editor" -children | awk '/Parent window id/ {print $4}')
root=$(xwininfo -root | awk '/Window id/ {print $4}')
[ "$parent" != "$root" ] || fail "the phrase editor has no frame"
extents=$(xprop -id "$editor" _NET_FRAME_EXTENTS | sed -n 's/.*= //p')
top=$(echo "$extents" | awk -F', ' '{print $3}')
[ -n "$top" ] && [ "$top" -ge 10 ] || fail "the phrase editor has no title bar (frame extents: $extents)"
echo "run_wm: frame extents (left, right, top, bottom): $extents"

# The close box: at the right end of the title bar, in the middle of its height.
sleep 2  # the splash timer hides the song editor first
eval "$(xdotool getwindowgeometry --shell "$editor")"  # X Y WIDTH HEIGHT of the client area
right=$(echo "$extents" | awk -F', ' '{print $2}')
xdotool mousemove $((X + WIDTH + right - 10)) $((Y - top / 2)) click 1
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
