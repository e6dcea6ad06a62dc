#!/usr/bin/env bash
# Installs the build into a scratch prefix and runs qvplay from there, with the tone lists it
# installed:   install_prefix.sh BUILD_DIR PHRASE_FILE
set -euo pipefail
build=$1
phrase=$2
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
fail() {
  echo "install_prefix: $*" >&2
  exit 1
}

cmake --install "$build" --prefix "$prefix" >/dev/null

expected=(bin/qvplay share/quintavard/Tones/GM.QVMelTon share/quintavard/Tones/GMDrums.QVRhyTon
  share/quintavard/Tones/Init.QVRhySet share/applications/quintavard.desktop share/mime/packages/quintavard.xml)
if [ -x "$build/quintavard" ]; then
  expected+=(bin/quintavard)
  for size in 48 128 256; do expected+=("share/icons/hicolor/${size}x${size}/apps/quintavard.png"); done
fi
for f in "${expected[@]}"; do
  [ -s "$prefix/$f" ] || fail "the install has no $f"
done
for png in "$prefix"/share/icons/hicolor/*/apps/quintavard.png; do
  [ -e "$png" ] || continue
  [ "$(head -c 8 "$png" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] || fail "$png is not a PNG"
done
desktop-file-validate "$prefix/share/applications/quintavard.desktop" || fail "the desktop entry is not valid"

# events: runs the installed qvplay away from the build tree; prints its standard error.
events() {
  (cd / && QUINTAVARD_MIDI_OUT=none "$prefix/bin/qvplay" "$phrase" --events 2>&1 >/dev/null) ||
    fail "the installed qvplay failed"
}

err=$(events)
[ -z "$err" ] || fail "the installed qvplay did not find its tone lists: $err"

# The lists it read are the installed ones: without their rhythm kits it says so.
mkdir "$prefix/kits"
mv "$prefix"/share/quintavard/Tones/*.QVRhyTon "$prefix/kits/"
err=$(events)
grep -q '\*\.QVRhyTonが読めません' <<<"$err" || fail "removing the installed rhythm kits changed nothing: $err"

# A Tones folder beside the program comes first.
mkdir "$prefix/bin/Tones"
cp "$prefix"/share/quintavard/Tones/* "$prefix"/kits/* "$prefix/bin/Tones/"
err=$(events)
[ -z "$err" ] || fail "the Tones folder beside the program was not read first: $err"

echo "install_prefix: 1 passed, 0 failed"
