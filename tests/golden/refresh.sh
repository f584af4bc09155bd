#!/usr/bin/env bash
# Rewrites the stored trace of every golden script (or of the scripts named) with what the
# given build's evofield-headless writes now. Only after a change of behaviour that is meant.
#   tests/golden/refresh.sh BUILD_DIR [case ...]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
binary="${1:?usage: refresh.sh BUILD_DIR [case ...]}/tools/evofield-headless"
shift
cases=("$@")
if [ ${#cases[@]} -eq 0 ]; then
  for script in "$here"/*.script; do cases+=("$(basename "$script" .script)"); done
fi
for name in "${cases[@]}"; do
  script="$here/$name.script"
  frames="$(sed -n 's/^# frames \([0-9][0-9]*\)$/\1/p' "$script" | head -n 1)"
  "$binary" --script "$script" --frames "$frames" --trace "$here/$name.trace.jsonl"
  echo "refreshed $name ($frames frames, $(wc -l < "$here/$name.trace.jsonl") lines)"
done
