#!/usr/bin/env bash
# scripts/web.sh on a port that another program holds: one line, exit code 1, no traceback,
# and nothing built or served.
#   tests/web/taken_port_test.sh PROJECT_DIR
set -uo pipefail
project=$1
holder_out=$(mktemp)
python3 -c 'import socket, sys, time
s = socket.socket()
s.bind(("127.0.0.1", 0))
s.listen(1)
print(s.getsockname()[1], flush=True)
time.sleep(30)' >"$holder_out" &
holder=$!
trap 'kill $holder 2>/dev/null; rm -f "$holder_out"' EXIT
for _ in $(seq 50); do
  [[ -s $holder_out ]] && break
  sleep 0.1
done
port=$(head -1 "$holder_out")
err=$("$project/scripts/web.sh" --port "$port" 2>&1 >/dev/null)
code=$?
lines=$(printf '%s\n' "$err" | grep -c .)
if [[ $code -ne 1 || $lines -ne 1 || $err == *Traceback* || $err != *"$port"* ]]; then
  echo "FAIL: exit code $code, $lines line(s): $err"
  exit 1
fi
echo "ok: a taken port: exit code 1, one line: $err"
