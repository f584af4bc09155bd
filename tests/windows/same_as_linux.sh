#!/usr/bin/env bash
# The Windows runner (under Wine) against the Linux runner: one run with strangers and
# generation changes, its trace, generations table, screenshots and movie compared byte for
# byte.
# The chart of --plot has each host's fonts in its labels: it must only be of the same size.
# The golden trace is compared by the Windows build's own test suite.
#   same_as_linux.sh LINUX_RUNNER WINDOWS_RUNNER [FRAMES]
set -euo pipefail
linux=$(realpath "$1")
windows=$(realpath "$2")
frames=${3:-6000}
script=$(realpath "$(dirname "$0")/strangers.script")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for host in linux windows; do
  mkdir "$work/$host"
  (cd "$work/$host" && "${!host}" --script "$script" --frames "$frames" --trace trace.jsonl \
    --generations genes.csv --plot genes.png --screenshot-dir shots \
    --screenshot-frames 1,2500,"$frames" --movie movie.gif --movie-every 10)
done

files=(trace.jsonl genes.csv late.png movie.gif shots/frame-000001.png shots/frame-002500.png
  "shots/frame-$(printf %06d "$frames").png")
for file in "${files[@]}"; do
  cmp "$work/linux/$file" "$work/windows/$file"
done
# A PNG's size: its signature and the first 16 bytes of its header chunk.
cmp -n 24 "$work/linux/genes.png" "$work/windows/genes.png"
changes=$(awk -F, 'NR > 1 && $3 > 0' "$work/linux/genes.csv" | wc -l)
strangers=$(grep -o '"kind":1,' "$work/linux/trace.jsonl" | wc -l)
echo "same on Linux and Windows: ${#files[@]} files of a $frames-frame run, and a chart" \
  "($(stat -c %s "$work/linux/trace.jsonl") bytes of trace, $changes generation changes," \
  "$strangers stranger-frames)"
