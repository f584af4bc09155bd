#!/usr/bin/env bash
# The window's host controls and what a person meets first, under a virtual X server:
# the title shows the state; Pause stops the frames, F11 steps one, Pause continues; Print
# Screen, Ctrl+Print Screen and Ctrl+F11 take screenshots, Ctrl+F12 records a GIF; the
# click that gives the window the focus does not reach the program; with no display that
# shows a window, the graphics error and exit code 1; --timing counts the frames at each
# speed; on a screen smaller than 640 x 480 the window opens fitting it, at 4:3.
#   host_controls_test.sh EVOFIELD X11_PROBE
set -euo pipefail

evofield=$1
probe=$2
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

if [[ -z "${EVOFIELD_UNDER_XVFB:-}" ]]; then
  # The small screen needs a server of its own.
  EVOFIELD_UNDER_XVFB=small xvfb-run -a -s "-screen 0 600x400x24" "$0" "$@"
  exec env EVOFIELD_UNDER_XVFB=1 xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
fi

log=$(mktemp)
# The program's working folder, where Print Screen puts its pictures.
shots=$(mktemp -d)
pid=
dummy_pid=
cleanup() {
  [[ -n $pid ]] && kill -KILL "$pid" 2>/dev/null
  [[ -n $dummy_pid ]] && kill "$dummy_pid" 2>/dev/null
  rm -f "$log"
  rm -rf "$shots"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  cat "$log" >&2
  exit 1
}

start() {
  (cd "$shots" && exec "$evofield" "$@") >"$log" 2>&1 &
  pid=$!
  window=$(timeout 10 xdotool search --sync --onlyvisible --name '^evofield$' | head -n 1) ||
    fail "no window appeared"
  sleep 0.5
}
title() { xdotool getwindowname "$window"; }
key() {
  xdotool key --window "$window" "$@"
  sleep 0.3
}
ended() {
  for _ in $(seq 1 80); do
    if ! kill -0 "$pid" 2>/dev/null; then
      local rc=0
      wait "$pid" || rc=$?
      pid=
      return "$rc"
    fi
    sleep 0.05
  done
  return 99
}

if [[ $EVOFIELD_UNDER_XVFB == small ]]; then
  start
  w= h=
  for _ in $(seq 1 20); do
    read -r w h < <(xdotool getwindowgeometry "$window" 2>/dev/null |
      sed -n 's/.*Geometry: \([0-9]*\)x\([0-9]*\).*/\1 \2/p') || true
    [[ -n $w && -n $h ]] && break
    sleep 0.1
  done
  [[ -n $w && -n $h ]] || fail "small screen: the window's size cannot be read"
  ((w <= 600 && h <= 400)) || fail "small screen: the window is $w x $h"
  ((w * 3 / 4 - h <= 1 && h - w * 3 / 4 <= 1)) || fail "small screen: $w x $h is not 4:3"
  echo "ok: on a 600 x 400 screen the window opens at $w x $h"
  key Escape
  ended || fail "ESC did not end the program"
  exit 0
fi

# With no display that shows a window: the graphics error, exit code 1, no window.
for driver in offscreen dummy ""; do
  rc=0
  out=$(env -u DISPLAY -u WAYLAND_DISPLAY ${driver:+SDL_VIDEODRIVER=$driver} \
    timeout 10 "$evofield" 2>/dev/null) || rc=$?
  [[ $out == "Graphics error:"* && $rc -eq 1 ]] ||
    fail "no display (driver '${driver:-any}'): exit code $rc, said '$out'"
  echo "ok: no display (driver '${driver:-any}'): '$out', exit code 1"
done

# The title follows the state; pause, step and continue. The frames at each speed counted.
start --timing "$shots/timing.txt"
[[ $(title) == evofield ]] || fail "setup screen: title '$(title)'"
key s
sleep 1
running=$(title)
[[ $running == "evofield - running - generation "*" - best "* ]] || fail "running: title '$running'"
echo "ok: running, title '$running'"
key Pause
paused=$(title)
[[ $paused == "evofield - paused - generation "* ]] || fail "paused: title '$paused'"
sleep 1
[[ $(title) == "$paused" ]] || fail "paused: the title moved on to '$(title)'"
key F11
[[ $(title) == "evofield - paused - "* ]] || fail "after a step: title '$(title)'"
key F12
[[ $(title) == "evofield - paused - "* ]] || fail "speed changed while paused: title '$(title)'"
key Pause
[[ $(title) == "evofield - fast - "* ]] || fail "continued fast: title '$(title)'"
sleep 2
fast=$(title)
[[ $fast != "${paused/paused/fast}" ]] || fail "fast: the run stood still ($fast)"
echo "ok: paused '$paused', then fast '$fast'"
key shift+F12
[[ $(title) == "evofield - x4 - "* ]] || fail "x4: title '$(title)'"
key Print
sleep 0.3
shot=$(ls "$shots"/evofield-*.png 2>/dev/null | head -n 1)
[[ -n $shot && $(head -c 8 "$shot" | od -An -tx1 | tr -d ' \n') == 89504e470d0a1a0a ]] ||
  fail "Print Screen: no PNG in the working folder"
echo "ok: Print Screen saved $(basename "$shot")"
# Desktops often keep Print Screen for themselves: Ctrl+Print Screen and Ctrl+F11 take the
# screenshot too, and Ctrl+F11 steps no frame.
for combo in ctrl+Print ctrl+F11; do
  before=$(ls "$shots"/evofield-*.png | wc -l)
  sleep 1.1 # the next second, so the next name
  key "$combo"
  (($(ls "$shots"/evofield-*.png | wc -l) > before)) || fail "$combo: no new PNG"
  [[ $(title) == "evofield - x4 - "* ]] || fail "after $combo: title '$(title)'"
done
echo "ok: Ctrl+Print Screen and Ctrl+F11 saved screenshots"
# Two screenshots within a second: the second gets a name of its own, none is replaced.
before=$(ls "$shots"/evofield-*.png | wc -l)
xdotool key --window "$window" Print ctrl+F11
sleep 0.5
after=$(ls "$shots"/evofield-*.png | wc -l)
((after == before + 2)) || fail "two screenshots at once: $((after - before)) new PNG"
echo "ok: two screenshots at once saved two files"
# Ctrl+F12 records a GIF of what is shown, the title saying so while it records.
key ctrl+F12
[[ $(title) == "evofield - x4 - "*" - recording GIF" ]] || fail "recording: title '$(title)'"
sleep 1
key ctrl+F12
[[ $(title) == "evofield - x4 - "* && $(title) != *"recording GIF"* ]] ||
  fail "after recording: title '$(title)'"
gif=$(ls "$shots"/evofield-*.gif 2>/dev/null | head -n 1)
[[ -n $gif && $(head -c 6 "$gif") == GIF89a ]] || fail "Ctrl+F12: no GIF in the working folder"
pictures=$("${PILLOW_PYTHON:-python3}" -c 'import sys; from PIL import Image; print(Image.open(sys.argv[1]).n_frames)' "$gif")
((pictures > 10)) || fail "Ctrl+F12: the GIF holds $pictures pictures after a second at x4"
echo "ok: Ctrl+F12 recorded $(basename "$gif"), $pictures pictures"
key F12
key F12
[[ $(title) == "evofield - running - "* ]] || fail "back to x1: title '$(title)'"
echo "ok: x4 and back to x1"
# The program never saw a control key: ESC still returns to the setup screen at once.
key Escape
[[ $(title) == evofield ]] || fail "after ESC: title '$(title)'"
key Escape
ended || fail "ESC on the setup screen did not end the program"
echo "ok: controls never reached the program"
# A frame begun at one speed and shown at the next may be left undrawn.
timing=$(cat "$shots/timing.txt") || fail "--timing: no file"
awk 'NR == 1 && $0 != "speed frames drawn seconds" { exit 1 }
     NR == 2 && !($1 == "x1" && $2 > 10 && $3 >= $2 - 2 && $4 > 1) { exit 1 }
     NR == 3 && !($1 == "x4" && $2 > 10 && $3 >= $2 - 2 && $4 > 1) { exit 1 }
     NR == 4 && !($1 == "fastest" && $2 > $3 && $3 > 10 && $4 > 1) { exit 1 }
     END { if (NR != 4) exit 1 }' <<<"$timing" || fail "--timing wrote '$timing'"
echo "ok: --timing wrote $(tr '\n' ';' <<<"$timing")"

# The click that gives the window the focus does not act. A window manager focuses the
# window on the press and then lets the press through, some tens of milliseconds later.
start
read -r wx wy ww wh < <(xdotool getwindowgeometry --shell "$window" |
  awk -F= '/^X=/{x=$2} /^Y=/{y=$2} /^WIDTH=/{w=$2} /^HEIGHT=/{h=$2} END{print x, y, w, h}')
# EXIT's box, at page (560, 293), in screen pixels.
ex=$((wx + 560 * ww / 640))
ey=$((wy + 293 * wh / 350))
id_file=$(mktemp)
"$probe" dummy >"$id_file" &
dummy_pid=$!
for _ in $(seq 1 50); do
  [[ -s $id_file ]] && break
  sleep 0.05
done
dummy=$(cat "$id_file")
rm -f "$id_file"
xdotool windowfocus --sync "$dummy"
xdotool mousemove "$ex" "$ey"
sleep 0.5
[[ $(xdotool getwindowfocus) != "$window" ]] || fail "the focus did not leave"
xdotool windowfocus "$window" sleep 0.05 click 1
sleep 0.7
kill -0 "$pid" 2>/dev/null || fail "the click that gave the focus ended the program"
echo "ok: the click that gave the focus did not act"
sleep 0.3
xdotool click 1
ended || fail "a click on EXIT with the focus did not end the program"
echo "ok: the next click on EXIT ended the program"
kill "$dummy_pid" 2>/dev/null || true
