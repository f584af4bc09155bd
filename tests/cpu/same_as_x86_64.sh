#!/usr/bin/env bash
# Runners for other processors against the x86-64 one: three long runs with strangers and
# automatic generations (a run of each seed), compared by the digest of their end state and
# byte for byte in their generation changes (the trace keeps only those and the end) and
# their tables of generations.
#   same_as_x86_64.sh X86_64_RUNNER RUNNER... (each RUNNER may be a script that starts one
#   under qemu-user)
# RUNS_FRAMES sets the length of each run (default 200000).
set -euo pipefail
reference=$(realpath "$1")
shift
frames=${RUNS_FRAMES:-200000}
script=$(realpath "$(dirname "$0")/../windows/strangers.script")
seeds=(1 2026 4000000000)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# run RUNNER NAME: the three runs side by side, into $work/NAME/SEED.*
run() {
  local runner=$1 name=$2 seed pids=()
  mkdir -p "$work/$name"
  for seed in "${seeds[@]}"; do
    "$runner" --script "$script" --seed "$seed" --frames "$frames" --trace-every "$frames" \
      --trace "$work/$name/$seed.jsonl" --generations "$work/$name/$seed.csv" &
    pids+=($!)
  done
  for pid in "${pids[@]}"; do wait "$pid"; done
}

run "$reference" x86_64
for seed in "${seeds[@]}"; do
  grep -q '"type":"end".*"digest"' "$work/x86_64/$seed.jsonl" || {
    echo "same as x86-64: the x86-64 run of seed $seed has no end digest" >&2
    exit 1
  }
done
index=0
for runner in "$@"; do
  index=$((index + 1))
  began=$(date +%s)
  run "$runner" "other$index"
  for seed in "${seeds[@]}"; do
    for kind in jsonl csv; do
      cmp "$work/x86_64/$seed.$kind" "$work/other$index/$seed.$kind" || {
        echo "same as x86-64: $runner differs in the run of seed $seed ($kind)" >&2
        tail -n 1 "$work/x86_64/$seed.jsonl" "$work/other$index/$seed.jsonl" >&2
        exit 1
      }
    done
  done
  digests=$(for seed in "${seeds[@]}"; do
    sed -n 's/.*"type":"end".*"digest":"\([0-9a-f]*\)".*/\1/p' "$work/x86_64/$seed.jsonl"
  done | tr '\n' ' ')
  changes=$(awk -F, 'FNR > 1 && $3 > 0' "$work/x86_64/"*.csv | wc -l)
  echo "same as x86-64: $runner, three runs of $frames frames (seeds ${seeds[*]}), end digests" \
    "${digests% }, $changes generation changes ($(($(date +%s) - began)) s)"
done
