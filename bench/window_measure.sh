#!/bin/sh
# The window's cost, two builds side by side under a virtual X display (Xvfb, xdotool):
#   bench/window_measure.sh BASE_BIN_DIR NEW_BIN_DIR [SECONDS] [ROUNDS]
# Each BIN_DIR holds evofield and evofield-headless. The window replays a short session that
# starts an evolution of the largest population (35 creatures, 10 neighbours each), then
# runs at x1 for SECONDS (its CPU, in % of a core), then at F12 for SECONDS (its time a
# frame). A window that has --timing counts its own frames at F12; an older one records a
# session meanwhile, replayed headless to count them (recording costs the window time at
# every input call). Rounds alternate the builds; the medians and ranges close the report.
set -eu
BASE=$1 NEW=$2 T=${3:-10} ROUNDS=${4:-3}
WORK=$(mktemp -d)
XVFB_PID=
cleanup() {
  [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null
  rm -rf "$WORK"
}
trap cleanup EXIT
display=:$((90 + $$ % 100))
Xvfb "$display" -screen 0 1280x1024x24 >/dev/null 2>&1 &
XVFB_PID=$!
sleep 1
export DISPLAY=$display SDL_AUDIODRIVER=dummy

printf 'key P\nkey BACKSPACE\nkey BACKSPACE\ntype 35\nkey ENTER\nkey N\nkey BACKSPACE\ntype 10\nkey ENTER\nkey S\n' \
  >"$WORK/largest.script"
"$NEW/evofield-headless" --script "$WORK/largest.script" --frames 2 --record "$WORK/start.ses"

ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
# The program's process: the window runs in a child of the one started.
program() { awk '{ print $1; exit }' "/proc/$1/task/$1/children" 2>/dev/null || true; }
# Arithmetic with DECIMALS places: calc DECIMALS EXPRESSION.
calc() { awk "BEGIN { printf \"%.$1f\", $2 }"; }

measure() {
  bin=$1 name=$2
  if "$bin/evofield" --help | grep -q -- --timing; then
    counted=1
    rm -f "$WORK/timing.txt"
    "$bin/evofield" --replay "$WORK/start.ses" --timing "$WORK/timing.txt" &
  else
    counted=
    "$bin/evofield" --replay "$WORK/start.ses" --record "$WORK/run.ses" &
  fi
  pid=$!
  sleep 2
  child=$(program $pid)
  [ -n "$child" ] || child=$pid
  a=$(ticks "$child"); sleep "$T"; b=$(ticks "$child")
  x1=$(calc 2 "($b - $a) * 100 / $(getconf CLK_TCK) / $T")
  window=$(xdotool search --pid "$child" 2>/dev/null | head -1 || xdotool search --pid $pid | head -1)
  xdotool key --window "$window" F12
  a=$(ticks "$child"); sleep "$T"; b=$(ticks "$child")
  xdotool key --window "$window" F12
  # ESC ends the evolution and ESC on the setup screen the program, its session complete.
  sleep 0.3
  xdotool key --window "$window" Escape
  sleep 0.5
  xdotool key --window "$window" Escape
  wait $pid 2>/dev/null || true
  f12cpu=$(calc 1 "($b - $a) * 100 / $(getconf CLK_TCK) / $T")
  if [ -n "$counted" ]; then
    # The window's own count: frames shown and seconds run at the fastest speed.
    set -- $(awk '$1 == "fastest" { print $2, $4 }' "$WORK/timing.txt")
    us=$(calc 1 "$2 * 1000000 / $1")
    how=counted
  else
    frames=$("$bin/evofield-headless" --replay "$WORK/run.ses" --trace - 2>/dev/null | tail -1 |
      sed 's/.*"frame":\([0-9]*\).*/\1/')
    # Less the frames at x1 (18.2 a second) before F12.
    fast=$(calc 1 "$frames - 18.2 * ($T + 2)")
    us=$(calc 1 "$T * 1000000 / $fast")
    how=recorded
  fi
  echo "$name $bin: x1 ${x1}% of a core; F12 $us us a frame ($how), ${f12cpu}% of a core"
  echo "$name $x1 $us" >>"$WORK/results"
}

for round in $(seq "$ROUNDS"); do
  measure "$BASE" base
  measure "$NEW" new
done
for name in base new; do
  for column in 2 3; do
    awk -v n=$name -v c=$column '$1 == n { print $c }' "$WORK/results" | sort -n |
      awk -v n=$name -v c=$column '{ v[NR] = $1 } END {
        m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
        printf "%s %s: median %s, range %s-%s over %d rounds\n", n,
          c == 2 ? "x1 % of a core" : "F12 us a frame", m, v[1], v[NR], NR }'
  done
done
