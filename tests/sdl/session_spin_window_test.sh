#!/usr/bin/env bash
# Sessions whose input keeps the program spinning, replayed in the real window under a
# virtual X server. One whose end can never be reached (a five-line session, its end a
# call far beyond what the program asks) ends by itself with exit code 4 and one line
# naming that call. One that spins for minutes between its lines (pointer entries ten
# million calls apart at the setup screen) still answers the host: it pauses and goes on,
# and it closes at its close button and at SIGTERM.
#   session_spin_window_test.sh EVOFIELD EVOFIELD_HEADLESS WORKDIR
set -euo pipefail

evofield=$1
headless=$2
work=$3

source "$(dirname "$0")/window_session_lib.sh"

# A header, the end's checkpoint and an end call: from a short headless recording.
"$headless" --frames 5 --record short.ses 2>headless.log || fail "headless recording"
head -n 4 short.ses >spin.ses
grep '^c e ' short.ses >>spin.ses
echo "end call 999999999999999" >>spin.ses

# 1. It cannot be delivered: the replay ends by itself.
"$evofield" --replay spin.ses >spin.log 2>&1 &
pid=$!
wait_end "the session that cannot be delivered"
[[ $rc -eq 4 ]] || fail "the session that cannot be delivered: exit code $rc"
grep -q '^evofield: session:6: input call 999999999999999 cannot be delivered' spin.log ||
  fail "the session that cannot be delivered: no line names its call"
echo "ok: a session that cannot be delivered ends with exit code 4"

# 2. Minutes of spinning between lines: a thousand pointer entries, each ten million calls
# after the one before, at the setup screen.
{
  head -n 4 short.ses
  for i in $(seq 1 1000); do echo "p 10000000 $((100 + i % 2)) 100 0"; done
  grep '^c e ' short.ses
  echo "end call 10000000001"
} >slow.ses
for how in close SIGTERM; do
  "$evofield" --replay slow.ses >"slow-$how.log" 2>&1 &
  pid=$!
  window=$(find_window '^evofield - replaying$')
  if [[ $how == close ]]; then
    # Paused and continued by the window's own control on the way.
    xdotool key --window "$window" Pause
    timeout 10 xdotool search --sync --onlyvisible --name 'paused' >/dev/null ||
      fail "the spinning replay does not pause"
    xdotool key --window "$window" Pause
    xdotool windowclose "$window" 2>/dev/null || xdotool windowkill "$window"
  else
    kill -TERM "$pid"
  fi
  wait_end "the spinning replay at its $how"
  echo "ok: a spinning replay ends at its $how (exit code $rc)"
done
