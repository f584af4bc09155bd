#!/bin/sh
# Checks that every C++ source of the tree keeps the project's format. In a git checkout
# the tracked sources are checked; elsewhere (an unpacked source tree, or no git) every
# source below the tree except the build folders. Checking no file at all is a failure,
# so a wrong folder cannot pass unnoticed.
#   clang_format_check.sh CLANG_FORMAT SOURCE_DIR
set -eu
clang_format=$1
cd "$2"
if ! command -v "$clang_format" >/dev/null 2>&1; then
  echo "style: clang-format is not installed (scripts/install-deps.sh brings it)" >&2
  exit 1
fi
list=$(mktemp)
trap 'rm -f "$list"' EXIT
if command -v git >/dev/null 2>&1 && git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  git ls-files -z -- '*.h' '*.cpp' >"$list"
else
  find . \( -path ./build -o -path './build-*' -o -path ./.git -o -name node_modules \) -prune \
    -o -type f \( -name '*.h' -o -name '*.cpp' \) -print0 >"$list"
fi
count=$(tr -cd '\0' <"$list" | wc -c)
if [ "$count" -eq 0 ]; then
  echo "style: no C++ source found below $(pwd)" >&2
  exit 1
fi
xargs -0 "$clang_format" --dry-run -Werror <"$list"
echo "style: $count files keep the format"
