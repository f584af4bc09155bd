#!/bin/sh
# Checks the names of every project source that the build compiles against the naming
# rules of the tree's .clang-tidy, through the build's compile_commands.json. Without
# clang-tidy, or with no source checked, the check fails and says so.
#   clang_tidy_naming_check.sh RUN_CLANG_TIDY SOURCE_DIR BUILD_DIR
set -eu
run_clang_tidy=$1
source_dir=$2
build_dir=$3
if ! command -v "$run_clang_tidy" >/dev/null 2>&1; then
  echo "names: run-clang-tidy is not installed (scripts/install-deps.sh brings clang-tidy)" >&2
  exit 1
fi
if [ ! -f "$build_dir/compile_commands.json" ]; then
  echo "names: no compile_commands.json in $build_dir" >&2
  exit 1
fi
files="^$source_dir/(platform|sim|ui|harness|app|outputs|sweep|programs|tests|bench|fuzz)/"
count=$(grep -cE "\"file\": \"$source_dir/(platform|sim|ui|harness|app|outputs|sweep|programs|tests|bench|fuzz)/" \
  "$build_dir/compile_commands.json" || true)
if [ "$count" -eq 0 ]; then
  echo "names: no source of $source_dir in $build_dir/compile_commands.json" >&2
  exit 1
fi
log=$(mktemp)
trap 'rm -f "$log"' EXIT
if ! "$run_clang_tidy" -p "$build_dir" -quiet "$files" >"$log" 2>&1; then
  # Each header's findings come once per source that includes it: show each once.
  sed 's/\x1b\[[0-9;]*m//g' "$log" | grep -E ' error: ' | awk '!seen[$0]++' >&2 || cat "$log" >&2
  exit 1
fi
echo "names: $count sources keep the naming rules"
