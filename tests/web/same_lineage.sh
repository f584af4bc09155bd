#!/usr/bin/env bash
# The Node.js runner's lineage and tree against the native runner's: two runs with strangers,
# survivors and generation changes (tests/golden/two_runs.script), the same files byte for
# byte.
#   same_lineage.sh NODE RUNNER_JS NATIVE_RUNNER
set -euo pipefail
node=$1
runner_js=$2
native=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
options=(--script "$(dirname "$0")/../golden/two_runs.script" --frames 2000)
"$native" "${options[@]}" --lineage "$work/native.csv" --newick "$work/native.nwk"
"$node" "$runner_js" "${options[@]}" --lineage "$work/node.csv" --newick "$work/node.nwk"
cmp "$work/native.csv" "$work/node.csv"
cmp "$work/native.nwk" "$work/node.nwk"
echo "same lineage from Node.js and natively: $(wc -l <"$work/node.csv") lines"
