# What the window's session tests share, sourced by them after they have read their
# arguments: each runs under its own virtual X server, in its work folder, with helpers to
# fail with the programs' logs, to wait for the program's end and to find its window.
# The caller sets $work and keeps the program's process id in $pid.

export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
if [[ -z "${EVOFIELD_UNDER_XVFB:-}" ]]; then
  exec env EVOFIELD_UNDER_XVFB=1 xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
fi

mkdir -p "$work"
cd "$work"
rm -f ./*.ses ./*.jsonl ./*.log
trap '[[ -n "${pid:-}" ]] && kill -KILL "$pid" 2>/dev/null; true' EXIT

fail() {
  echo "FAIL: $*" >&2
  for f in ./*.log; do
    [[ -s $f ]] && { echo "--- $f:" >&2; cat "$f" >&2; }
  done
  exit 1
}

# Waits up to 60 s for the program to end (a spinning replay never would); leaves its exit
# code in $rc.
wait_end() {
  for _ in $(seq 1 1200); do
    if ! kill -0 "$pid" 2>/dev/null; then
      rc=0
      wait "$pid" || rc=$?
      pid=
      return
    fi
    sleep 0.05
  done
  fail "$1: the program did not end"
}

find_window() {
  timeout 10 xdotool search --sync --onlyvisible --name "$1" | head -n 1 ||
    fail "no window titled $1"
}
