#!/usr/bin/env bash
# Rewrites the stored trace and table of generations of every golden case (or of the cases
# named) with what the given build's evofield-headless writes now. Only after a change of
# behaviour that is meant.
#   tests/golden/refresh.sh BUILD_DIR [case ...]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
binary="${1:?usage: refresh.sh BUILD_DIR [case ...]}/bin/evofield-headless"
shift
cases=("$@")
if [ ${#cases[@]} -eq 0 ]; then
  for script in "$here"/*.script; do cases+=("$(basename "$script" .script)"); done
fi
for name in "${cases[@]}"; do
  script="$here/$name.script"
  frames="$(sed -n 's/^# frames \([0-9][0-9]*\)$/\1/p' "$script" | head -n 1)"
  seed="$(sed -n 's/^# seed \([0-9][0-9]*\)$/\1/p' "$script" | head -n 1)"
  "$binary" --script "$script" --frames "$frames" --seed "${seed:-0}" \
    --trace "$here/$name.trace.jsonl" --generations "$here/$name.generations.csv"
  echo "refreshed $name ($frames frames, seed ${seed:-0}:" \
    "$(wc -l < "$here/$name.trace.jsonl") trace lines," \
    "$(($(wc -l < "$here/$name.generations.csv") - 1)) rows of generations)"
done
