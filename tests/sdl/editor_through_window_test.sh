#!/usr/bin/env bash
# The program used through a real window under a virtual X server, as a person would:
# Population Size set to 12 in the setup screen's editor with typed keys, the evolution
# started, and then the window's picture measured a few seconds on. The picture keeps
# its 4:3 shape inside the window, letterboxed when the window has another shape, and the
# panel shows the ranked genes: a yellow header and 12 yellow creature rows, an empty
# row, the averages' two yellow rows. Closing the window ends the program with exit code 0.
#   editor_through_window_test.sh EVOFIELD X11_PROBE [SCREENSHOT.png]
# With SCREENSHOT.png, the first picture measured is also saved there.
set -euo pipefail

evofield=$1
probe=$2
screenshot=${3:-}

# The system's display libraries keep a few blocks to the end (see window_test.sh).
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

if [[ -z "${EVOFIELD_UNDER_XVFB:-}" ]]; then
  exec env EVOFIELD_UNDER_XVFB=1 xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
fi

log=$(mktemp)
measured=$(mktemp)
trap 'rm -f "$log" "$measured"; [[ -n "${pid:-}" ]] && kill -KILL "$pid" 2>/dev/null; true' EXIT

fail() {
  echo "FAIL: $*" >&2
  echo "--- the last measurement:" >&2
  cat "$measured" >&2
  echo "--- the program's output:" >&2
  cat "$log" >&2
  exit 1
}

# The header and 12 creatures, an empty row, "Averages:" and the averages; the rest of
# the 43 text rows holds no yellow (the key help is white).
expected_rows="YYYYYYYYYYYYY.YY$(printf '.%.0s' $(seq 1 27))"

value() { sed -n "s/^$1=//p" "$measured"; }

# Measures the window and checks what every window shape must show.
measure() {
  local what=$1
  shift
  "$probe" measure "$window" "$@" >"$measured" || fail "$what: the window could not be read"
  local rows divider divider_4to3 lit_outside
  rows=$(value panel_rows)
  divider=$(value divider_x)
  divider_4to3=$(value divider_x_4to3)
  lit_outside=$(value lit_outside)
  [[ "$rows" == "$expected_rows" ]] ||
    fail "$what: panel rows $rows, expected $expected_rows"
  # A picture stretched to the window's shape puts the divider far from where a 4:3
  # picture of the same height has it.
  awk -v a="$divider" -v b="$divider_4to3" 'BEGIN { d = a - b; exit !(d >= -2 && d <= 2) }' ||
    fail "$what: divider at x = $divider, a 4:3 picture has it at $divider_4to3"
  [[ $lit_outside -eq 0 ]] || fail "$what: $lit_outside lit pixels outside the 4:3 picture"
  echo "ok: $what: $(value window) window, picture $(value picture_width_4to3) x" \
    "$(value picture_height), divider at $divider (4:3: $divider_4to3), 13 + 2 yellow rows"
}

"$evofield" >"$log" 2>&1 &
pid=$!
window=$(timeout 10 xdotool search --sync --onlyvisible --name '^evofield$' | head -n 1) ||
  fail "no window appeared"
sleep 1

# Population Size: P opens its editor on "20", two Backspaces empty it, then 12 and Enter.
xdotool key --window "$window" p BackSpace BackSpace
xdotool type --window "$window" 12
xdotool key --window "$window" Return s
sleep 3
kill -0 "$pid" 2>/dev/null || fail "the program ended by itself"

# The window as it opened: 4:3 within a pixel or two, and the picture fills it.
measure "window as opened" ${screenshot:+"$screenshot"}
size=$(value window)
w=${size%x*}
h=${size#*x}
awk -v w="$w" -v h="$h" 'BEGIN { d = w * 3 / 4 - h; exit !(d >= -2 && d <= 2) }' ||
  fail "window as opened: $size is not 4:3"
[[ $(value picture_height) -eq $h ]] || fail "window as opened: the picture does not fill it"

# Wider than 4:3: the picture takes the full height and stands in the middle; taller than
# 4:3: the full width, bars above and below.
xdotool windowsize "$window" 1000 500
sleep 1
measure "window 1000 x 500"
[[ $(value picture_height) -eq 500 ]] || fail "window 1000 x 500: picture not of full height"

xdotool windowsize "$window" 600 700
sleep 1
measure "window 600 x 700"
[[ $(value picture_height) -eq 450 && $(value picture_top) -eq 125 ]] ||
  fail "window 600 x 700: picture not 450 high in the middle"

"$probe" close "$window"
for _ in $(seq 1 40); do
  if ! kill -0 "$pid" 2>/dev/null; then
    rc=0
    wait "$pid" || rc=$?
    pid=
    [[ $rc -eq 0 ]] || fail "window closed: exit code $rc"
    echo "ok: window closed, exit code 0"
    exit 0
  fi
  sleep 0.05
done
fail "window closed: still running two seconds later"
