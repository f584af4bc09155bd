#!/usr/bin/env bash
# The style check outside a git checkout: it finds the sources by itself, fails on a badly
# formatted one, and fails when it finds none at all.
#   clang_format_check_test.sh CLANG_FORMAT SOURCE_DIR
set -euo pipefail
clang_format=$1
check=$2/tests/style/clang_format_check.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

mkdir -p "$work/empty" "$work/tree/sim" "$work/tree/build/default"
cp "$2/.clang-format" "$work/empty/" && cp "$2/.clang-format" "$work/tree/"
if sh "$check" "$clang_format" "$work/empty" 2>/dev/null; then fail "passed with no source"; fi

printf 'int Twice(int x) {\n  return 2 * x;\n}\n' >"$work/tree/sim/good.cpp"
printf 'int   Skewed( int x ){return x;}\n' >"$work/tree/build/default/generated.cpp"
sh "$check" "$clang_format" "$work/tree" >"$work/out" || fail "a formatted tree failed"
grep -q '^style: 1 files keep the format$' "$work/out" || fail "counted: $(cat "$work/out")"

printf 'int   Skewed( int x ){return x;}\n' >"$work/tree/sim/bad.cpp"
if sh "$check" "$clang_format" "$work/tree" 2>/dev/null; then fail "passed a badly formatted file"; fi
echo "style check: finds sources without git, fails on bad format and on no source"
