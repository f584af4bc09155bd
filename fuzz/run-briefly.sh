#!/usr/bin/env bash
# Runs each fuzz target for a short while from its committed seed corpus (copied, so the
# committed corpus stays as it is) and prints the executions and coverage of each.
set -euo pipefail
build=${1:-build/fuzz}
seconds=${FUZZ_SECONDS:-60}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for target in script_fuzz session_fuzz value_text_fuzz program_fuzz; do
  name=${target%_fuzz}
  mkdir -p "$work/$name"
  cp "$here/corpus/$name/"* "$work/$name/"
  echo "== $target: ${seconds}s"
  # The program target takes sessions of several runs and thousands of events.
  max_len=4096
  [[ $target == program_fuzz ]] && max_len=16384
  # A time bound for each input: an input that keeps the program spinning fails at it.
  timeout=20
  [[ $target == session_fuzz ]] && timeout=5
  "$build/fuzz/$target" -max_total_time="$seconds" -max_len="$max_len" -timeout="$timeout" \
    -print_final_stats=1 -artifact_prefix="$work/" "$work/$name" 2>"$work/$target.log" || {
    tail -n 40 "$work/$target.log"
    exit 1
  }
  grep -E '^(#[0-9]+.*(DONE|pulse)|stat::number_of_executed_units|stat::peak_rss_mb)' \
    "$work/$target.log" | tail -n 3
  grep -oE 'cov: [0-9]+ ft: [0-9]+' "$work/$target.log" | tail -n 1
done
