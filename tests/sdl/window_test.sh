#!/usr/bin/env bash
# The program in a real window under a virtual X server: it opens its window, draws the
# setup screen, and ends at once with exit code 0 when the window is closed, when it is
# sent SIGTERM, and when ESC is typed on the setup screen. Without a display it fails
# with the classic message.
#   window_test.sh EVOFIELD X11_PROBE
set -euo pipefail

evofield=$1
probe=$2

# In a sanitizer build, the system's display libraries (D-Bus, X11, drivers loaded and
# unloaded at run time) keep a few blocks to the end; the program's own memory is checked
# by the headless tests, so leak checking is off for the window.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

if [[ -z "${EVOFIELD_UNDER_XVFB:-}" ]]; then
  exec env EVOFIELD_UNDER_XVFB=1 xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
fi

log=$(mktemp)
trap 'rm -f "$log"' EXIT

fail() {
  echo "FAIL: $*" >&2
  echo "--- the program's output:" >&2
  cat "$log" >&2
  exit 1
}

pid=
start() {
  "$evofield" >"$log" 2>&1 &
  pid=$!
  window=$(timeout 10 xdotool search --sync --onlyvisible --name '^evofield$' | head -n 1) ||
    fail "no window appeared"
}

# Waits up to two seconds for the program to end and checks its exit code.
expect_exit_zero() {
  local what=$1
  for _ in $(seq 1 40); do
    if ! kill -0 "$pid" 2>/dev/null; then
      local rc=0
      wait "$pid" || rc=$?
      [[ $rc -eq 0 ]] || fail "$what: exit code $rc"
      echo "ok: $what"
      return
    fi
    sleep 0.05
  done
  kill -KILL "$pid" 2>/dev/null || true
  fail "$what: still running two seconds later"
}

# The setup screen is drawn: a good share of the window is lit.
start
sleep 1
lit=$("$probe" lit "$window")
[[ $lit -gt 5000 ]] || fail "window looks blank ($lit lit pixels)"
echo "ok: setup screen drawn ($lit lit pixels)"
"$probe" close "$window"
expect_exit_zero "window closed on the setup screen"

start
sleep 0.5
kill -TERM "$pid"
expect_exit_zero "SIGTERM"

start
sleep 0.5
xdotool key --window "$window" Escape
expect_exit_zero "ESC on the setup screen"

# Closing while the simulation runs.
start
sleep 0.5
xdotool key --window "$window" s
sleep 1.5
kill -0 "$pid" 2>/dev/null || fail "the simulation ended by itself"
"$probe" close "$window"
expect_exit_zero "window closed while the simulation runs"

# No display at all.
rc=0
out=$(env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=x11 "$evofield" 2>/dev/null) || rc=$?
[[ "$out" == "Graphics error:Graphics hardware not detected" ]] || fail "no display: said '$out'"
[[ $rc -eq 1 ]] || fail "no display: exit code $rc"
echo "ok: no display"
