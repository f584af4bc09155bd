#!/usr/bin/env bash
# The Node.js runner's movie against the native runner's: the same run with strangers and
# generation changes (tests/windows/strangers.script, without its screenshot, which this
# build cannot take), the same GIF byte for byte.
#   same_movie.sh NODE RUNNER_JS NATIVE_RUNNER
set -euo pipefail
node=$1
runner_js=$2
native=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
grep -v '^screenshot' "$(dirname "$0")/../windows/strangers.script" >"$work/run.script"
options=(--script "$work/run.script" --frames 2000 --movie-every 10)
"$native" "${options[@]}" --movie "$work/native.gif"
"$node" "$runner_js" "${options[@]}" --movie "$work/node.gif"
cmp "$work/native.gif" "$work/node.gif"
echo "same movie from Node.js and natively: $(stat -c %s "$work/node.gif") bytes, 200 pictures"
