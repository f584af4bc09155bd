#!/usr/bin/env bash
# A session recorded in the real window under a virtual X server, typed and clicked with
# xdotool as a person would (Population Size and Mutation factor changed in the editor, by
# keys and by a click on the row; the evolution started, strangers dropped in, B, ESC, a
# second run, ESC, ESC), then replayed headless: every checkpoint matches, the replay draws
# as many frames as the window did, and two replays write byte-identical traces; written
# as a runner script, it runs the same. The same session replayed in the window (while
# re-recorded) and a second session ended by closing the window replay headless the same
# way; that one replayed in the window and continued there by the person gives a combined
# session that replays headless too, beginning as the one it continues.
#   session_through_window_test.sh EVOFIELD EVOFIELD_HEADLESS WORKDIR
set -euo pipefail

evofield=$1
headless=$2
work=$3

source "$(dirname "$0")/window_session_lib.sh"

# The window opens at twice 640 x 480 here: page pixel (x, y) is window point (2x, y*960/350).
click_page() {
  xdotool mousemove --window "$window" $(($1 * 2)) $(($2 * 960 / 350)) click 1
}

# The end checkpoint's frame: the frames the program drew before the session ended.
end_frame() { awk '$1 == "c" && $2 == "e" { print $3 }' "$1"; }

# Replays a session headless twice: exit 0, reason `session`, the session's frame count, the
# same trace both times.
replay_headless() {
  local session=$1 what=$2 code
  code=0
  "$headless" --replay "$session" --trace "$session.1.jsonl" 2>"$session.replay.log" || code=$?
  [[ $code -eq 0 ]] || fail "$what: headless replay exit code $code"
  "$headless" --replay "$session" --trace "$session.2.jsonl" 2>>"$session.replay.log" ||
    fail "$what: second replay"
  cmp -s "$session.1.jsonl" "$session.2.jsonl" || fail "$what: two replays differ"
  local end frames
  end=$(tail -n 1 "$session.1.jsonl")
  frames=$(end_frame "$session")
  [[ $end == "{\"type\":\"end\",\"frame\":$frames,\"reason\":\"session\",\"digest\":\""* ]] ||
    fail "$what: replay ended with $end, the session after $frames frames"
  echo "ok: $what: replayed headless twice, identical, $frames frames, $(wc -c <"$session") bytes"
}

# 1. Recorded in the window, ended by ESC at the setup screen.
"$evofield" --record window.ses >record.log 2>&1 &
pid=$!
window=$(find_window '^evofield - recording$')
sleep 0.5
xdotool key --window "$window" p BackSpace BackSpace
xdotool type --window "$window" 12
xdotool key --window "$window" Return
click_page 560 210 # Mutation factor's row
sleep 0.3
xdotool key --window "$window" BackSpace BackSpace BackSpace BackSpace BackSpace
xdotool type --window "$window" 0.5
xdotool key --window "$window" Return s
sleep 1.5
xdotool key --window "$window" space space
sleep 0.5
xdotool key --window "$window" b
sleep 1
xdotool key --window "$window" space Escape
sleep 0.5
xdotool key --window "$window" n BackSpace
xdotool type --window "$window" 3
xdotool key --window "$window" Return s
sleep 1.5
xdotool key --window "$window" b a
sleep 1
xdotool key --window "$window" Escape
sleep 0.5
xdotool key --window "$window" Escape
wait_end "recording"
[[ $rc -eq 0 ]] || fail "recording: exit code $rc"
tail -n 1 window.ses | grep -q '^end quit ' || fail "recording: the session does not end with the quit"
grep -q '^c s ' window.ses || fail "recording: no run started"
[[ $(grep -c '^c s ' window.ses) -eq 2 ]] || fail "recording: not two runs"
replay_headless window.ses "window session"

# The session as a runner script: its run is the recorded one, frame for frame.
"$headless" --replay window.ses --to-script window.script 2>to-script.log ||
  fail "--to-script failed"
limit=$(sed -n 's/^# Run it with --frames \([0-9]*\) .*/\1/p' window.script)
"$headless" --script window.script --frames "$limit" --trace script.jsonl 2>script.log ||
  fail "the written script did not run"
diff <(sed '$d' window.ses.1.jsonl) <(sed '$d' script.jsonl) >/dev/null ||
  fail "the written script's run parts from the session: $("$headless" --compare \
    window.ses.1.jsonl script.jsonl)"
[[ $(tail -n 1 window.ses.1.jsonl | sed 's/.*"digest"//') == \
  $(tail -n 1 script.jsonl | sed 's/.*"digest"//') ]] || fail "the written script ends elsewhere"
echo "ok: the session as a script ($(grep -vc '^#' window.script) lines) runs the same"

# 2. The same session replayed in the window at its pace, recorded again on the way.
"$evofield" --replay window.ses --record again.ses >again.log 2>&1 &
pid=$!
window=$(find_window '^evofield - replaying$')
wait_end "window replay"
[[ $rc -eq 0 ]] || fail "window replay: exit code $rc"
replay_headless again.ses "window session replayed in the window"
"$headless" --compare window.ses.1.jsonl again.ses.1.jsonl >/dev/null ||
  fail "the window's replay parted from the recording"

# 3. Ended by closing the window in the middle of a run.
"$evofield" --record closed.ses >closed.log 2>&1 &
pid=$!
window=$(find_window '^evofield - recording$')
sleep 0.3
xdotool key --window "$window" s
sleep 1
xdotool key --window "$window" space b
sleep 0.7
xdotool windowclose "$window" 2>/dev/null || xdotool windowkill "$window"
wait_end "closed recording"
tail -n 1 closed.ses | grep -Eq '^end (call|frame) ' || fail "closed: the session does not end in the run"
replay_headless closed.ses "session ended by closing the window"

# 4. That session replayed in the window and continued by the person where it ends: the new
# session holds both and replays headless to the quit.
"$evofield" --replay closed.ses --record resumed.ses >resumed.log 2>&1 &
pid=$!
window=$(find_window ' - replaying$')
# Handed over: the title says "recording" once the replay has reached the session's end.
timeout 30 xdotool search --sync --onlyvisible --name ' - recording$' >/dev/null ||
  fail "resumed: the replay did not hand over"
xdotool key --window "$window" space
sleep 0.5
xdotool key --window "$window" Escape
sleep 0.5
xdotool key --window "$window" Escape
wait_end "resumed"
[[ $rc -eq 0 ]] || fail "resumed: exit code $rc"
tail -n 1 resumed.ses | grep -q '^end quit ' || fail "resumed: the session does not end with the quit"
(($(end_frame resumed.ses) > $(end_frame closed.ses))) || fail "resumed: no frames after the hand-over"
replay_headless resumed.ses "session continued after its replay in the window"
"$headless" --replay closed.ses --trace closed-part.jsonl 2>/dev/null
head -n "$(($(wc -l <closed-part.jsonl) - 1))" resumed.ses.1.jsonl | cmp -s - <(sed '$d' closed-part.jsonl) ||
  fail "resumed: the continued session does not begin as the one it continues"
