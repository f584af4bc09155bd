#!/usr/bin/env bash
# The real window treated roughly, under a virtual X server.
#   window_faults.sh EVOFIELD X11_PROBE [GROUP...]
# Groups (default: close disturb wm):
#   close    the window's close request on the setup screen, in the editor and during the
#            simulation: exit code 0 within a second each
#   disturb  without a window manager: the window made 10 x 10 pixels, unmapped (what a
#            window manager does to minimise) and left without the focus, on the setup
#            screen and during the simulation: the frames go on, and the picture is
#            back and moving once the window is restored
#   wm       under openbox (skipped if it is not installed): minimised for real, the focus
#            given to another window, closed from the window manager
#   destroy  the window destroyed from outside (xdotool windowclose) during the
#            simulation, and while paused: exit code 0 within a second
set -euo pipefail

# The system's display libraries (D-Bus, Mesa) keep blocks to the end of the process that
# a sanitizer build reports as leaks; the program's own memory is leak-checked by the
# headless tests.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

evofield=$1
probe=$2
shift 2
groups=("$@")
((${#groups[@]})) || groups=(close disturb wm)

if [[ -z "${EVOFIELD_UNDER_XVFB:-}" ]]; then
  exec env EVOFIELD_UNDER_XVFB=1 xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$evofield" \
    "$probe" "${groups[@]}"
fi

fail() {
  echo "FAIL: $*" >&2
  [[ -n "${pid:-}" ]] && kill -KILL "$pid" 2>/dev/null
  exit 1
}

pid=
window=
start() {
  "$evofield" >/dev/null 2>"${TMPDIR:-/tmp}/window-faults.$$.err" &
  pid=$!
  window=$(timeout 10 xdotool search --sync --name '^evofield$' | head -n 1) ||
    fail "no window appeared"
  sleep 0.5
}

key() {
  xdotool key --window "$window" "$@"
  sleep 0.3
}

# The program ends with exit code 0 within a second of the request.
expect_exit_zero() {
  local what=$1
  for _ in $(seq 1 20); do
    if ! kill -0 "$pid" 2>/dev/null; then
      local rc=0
      wait "$pid" || rc=$?
      [[ $rc -eq 0 ]] || fail "$what: exit code $rc: $(head -c 300 "${TMPDIR:-/tmp}/window-faults.$$.err")"
      echo "ok: $what"
      pid=
      return
    fi
    sleep 0.05
  done
  fail "$what: still running a second later"
}

voluntary_switches() { awk '/^voluntary_ctxt_switches/ {print $2}' "/proc/$pid/status"; }
cpu_ticks() { awk '{print $14 + $15}' "/proc/$pid/stat"; }

# Alive and pacing frames: a frame waits for the next clock tick (18.2 a second), so the
# program wakes at least that often; it must not spin either.
expect_running() {
  local what=$1
  kill -0 "$pid" 2>/dev/null || fail "$what: the program is gone"
  local switches ticks hz
  switches=$(voluntary_switches)
  ticks=$(cpu_ticks)
  sleep 2
  kill -0 "$pid" 2>/dev/null || fail "$what: the program is gone"
  switches=$(($(voluntary_switches) - switches))
  ticks=$(($(cpu_ticks) - ticks))
  hz=$(getconf CLK_TCK)
  ((switches >= 20)) || fail "$what: only $switches wake-ups in 2 s; the frames stopped"
  ((ticks * 100 < 2 * hz * 60)) || fail "$what: $ticks CPU ticks in 2 s; it spins"
  echo "ok: $what (running: $((switches / 2)) wake-ups/s, $((ticks * 100 / (2 * hz))) % CPU)"
}

# The window shows a picture again and, in the simulation, one that moves.
digest() {
  local out
  for _ in $(seq 1 20); do
    if out=$("$probe" digest "$window" 2>/dev/null); then
      echo "$out"
      return
    fi
    sleep 0.1
  done
  fail "the window cannot be read"
}
expect_picture() {
  local what=$1 moving=$2 first second
  first=$(digest)
  sleep 0.4
  second=$(digest)
  ((${first%% *} > 5000)) || fail "$what: window looks blank (${first%% *} lit pixels)"
  if [[ $moving == moving && ${first#* } == "${second#* }" ]]; then
    fail "$what: the picture stands still"
  fi
  echo "ok: $what (picture back, ${second%% *} lit pixels${moving:+, $moving})"
}

dummy_pid=
dummy=
make_dummy() {
  local id_file="${TMPDIR:-/tmp}/window-faults.$$.dummy"
  "$probe" dummy >"$id_file" &
  dummy_pid=$!
  for _ in $(seq 1 50); do
    [[ -s $id_file ]] && break
    sleep 0.05
  done
  dummy=$(cat "$id_file")
  rm -f "$id_file"
  [[ -n $dummy ]] || fail "no second window"
}
drop_dummy() {
  kill "$dummy_pid" 2>/dev/null || true
  wait "$dummy_pid" 2>/dev/null || true
}

group_close() {
  start
  "$probe" close "$window"
  expect_exit_zero "closed on the setup screen"

  start
  key p
  key 5
  "$probe" close "$window"
  expect_exit_zero "closed in the editor"

  start
  key s
  sleep 1
  "$probe" close "$window"
  expect_exit_zero "closed during the simulation"
}

group_disturb() {
  start
  xdotool windowsize "$window" 10 10
  sleep 0.5
  kill -0 "$pid" 2>/dev/null || fail "10 x 10 on the setup screen: the program is gone"
  xdotool windowsize "$window" 640 480
  sleep 0.5
  expect_picture "setup screen after 10 x 10" still
  xdotool windowunmap "$window"
  sleep 0.5
  xdotool windowmap "$window"
  sleep 0.5
  expect_picture "setup screen after unmapping" still

  key s
  xdotool windowsize "$window" 10 10
  expect_running "simulation at 10 x 10"
  xdotool windowsize "$window" 640 480
  sleep 0.5
  expect_picture "simulation after 10 x 10" moving

  xdotool windowunmap "$window"
  expect_running "simulation unmapped"
  xdotool windowmap "$window"
  sleep 0.5
  expect_picture "simulation mapped again" moving

  make_dummy
  "$probe" focus "$dummy"
  [[ $(xdotool getwindowfocus) != "$window" ]] || fail "the focus did not move"
  expect_running "simulation without the focus"
  expect_picture "simulation without the focus" moving
  drop_dummy

  "$probe" close "$window"
  expect_exit_zero "closed after the disturbances"
}

group_wm() {
  if ! command -v openbox >/dev/null; then
    echo "skipped: no openbox, no window manager to minimise with"
    return
  fi
  openbox >/dev/null 2>&1 &
  local wm_pid=$!
  # The window manager has taken the screen once it names itself on the root window; on a
  # busy or small machine that takes longer than a moment.
  local waited
  for waited in $(seq 1 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
    sleep 0.1
  done
  start
  xdotool windowactivate --sync "$window" 2>/dev/null
  key s
  xdotool windowminimize --sync "$window"
  for waited in $(seq 1 50); do
    xprop -id "$window" WM_STATE | grep -q Iconic && break
    sleep 0.1
  done
  xprop -id "$window" WM_STATE | grep -q Iconic || fail "the window manager did not minimise"
  expect_running "simulation minimised"
  xdotool windowactivate --sync "$window" 2>/dev/null
  sleep 0.5
  expect_picture "simulation restored" moving

  make_dummy
  xdotool windowactivate --sync "$dummy" 2>/dev/null
  expect_running "simulation behind another window"
  drop_dummy

  "$probe" wmclose "$window"
  expect_exit_zero "closed by the window manager"
  kill "$wm_pid" 2>/dev/null || true
  wait "$wm_pid" 2>/dev/null || true
}

group_destroy() {
  start
  key s
  sleep 1
  xdotool windowclose "$window" 2>/dev/null || true
  expect_exit_zero "window destroyed during the simulation"

  # Paused, nothing is drawn into the window, so no failed request tells of its loss.
  start
  key s
  sleep 0.5
  key Pause
  [[ $(xdotool getwindowname "$window") == "evofield - paused"* ]] || fail "not paused"
  xdotool windowclose "$window" 2>/dev/null || true
  expect_exit_zero "window destroyed while paused"
}

trap 'drop_dummy 2>/dev/null; rm -f "${TMPDIR:-/tmp}/window-faults.$$.err"' EXIT
for group in "${groups[@]}"; do
  case $group in
    close | disturb | wm | destroy) "group_$group" ;;
    *) fail "unknown group '$group'" ;;
  esac
done
