#!/usr/bin/env bash
# The Windows window program under Wine on a virtual X server: it draws the setup screen,
# starts an evolution on S, takes strangers and automatic mode, keeps moving, and ends with
# exit code 0 after ESC, ESC. F12 runs it fast for a while on the way. With PNG given, the window's picture of the running
# evolution is saved there.
#   window_under_wine.sh EVOFIELD_EXE X11_PROBE [PNG]
set -euo pipefail

evofield=$(realpath "$1")
probe=$(realpath "$2")
picture=${3:+$(realpath "$3")}
wine_run=$(realpath "$(dirname "$0")/../../platform/windows/wine-run.sh")

# 1024 x 768: the window opens at 640 x 480, the picture's own size.
if [[ -z "${EVOFIELD_UNDER_XVFB:-}" ]]; then
  exec env EVOFIELD_UNDER_XVFB=1 xvfb-run -a -s "-screen 0 1024x768x24" "$0" "$@"
fi

log=$(mktemp)
pid=
trap '[[ -n $pid ]] && kill "$pid" 2>/dev/null; rm -f "$log"' EXIT
fail() {
  echo "FAIL: window under Wine: $*" >&2
  cat "$log" >&2
  exit 1
}

WINE_OWN_SESSION=1 "$wine_run" "$evofield" >"$log" 2>&1 &
pid=$!
window=$(timeout 30 xdotool search --sync --onlyvisible --name '^evofield$' | head -n 1) ||
  fail "no window appeared"
sleep 1
lit=$("$probe" lit "$window")
[[ $lit -gt 5000 ]] || fail "the setup screen looks blank ($lit lit pixels)"

"$probe" focus "$window"
xdotool key s
sleep 1
xdotool key space
xdotool key space
xdotool key space
xdotool key a
xdotool key F12
sleep "${WINDOW_FAST_SECONDS:-2}"
xdotool key F12
sleep 2
before=$("$probe" digest "$window")
sleep 0.5
after=$("$probe" digest "$window")
[[ $before != "$after" ]] || fail "the field does not move ($after)"
rows=$("$probe" measure "$window" ${picture:+"$picture"} | sed -n 's/^panel_rows=//p')
[[ $rows == *Y* ]] || fail "no ranked genes in the panel ($rows)"

xdotool key Escape
sleep 1
xdotool key Escape
for _ in $(seq 1 100); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$pid" 2>/dev/null && fail "still running ten seconds after ESC, ESC"
rc=0
wait "$pid" || rc=$?
pid=
[[ $rc -eq 0 ]] || fail "exit code $rc"
echo "window under Wine: setup screen ($lit lit pixels), a moving evolution, ended by ESC, ESC"
