#!/usr/bin/env bash
# Builds giflib static from Debian's source (giflib/bookworm) for a build that Debian has no
# giflib for: the Windows one (MinGW-w64) and the web one (emscripten). Installs gif_lib.h
# and libgif.a into PREFIX. Every build of it compiles the same source, so every build
# writes the same GIF bytes.
#
#   scripts/giflib.sh PREFIX CC AR        e.g. scripts/giflib.sh ~/p x86_64-w64-mingw32-gcc ar
#   scripts/giflib.sh --version           the Debian version it builds
set -euo pipefail
cd "$(dirname "$0")/.."
source=giflib/bookworm
scripts/debian-sources.sh "$source"
if [[ ${1:-} == --version ]]; then
  apt-get source --print-uris "$source" | sed -n "s/^'[^']*' [^_]*_\(.*\)\.dsc .*/\1/p"
  exit 0
fi
prefix=${1:?PREFIX CC AR}
cc=${2:?PREFIX CC AR}
ar=${3:?PREFIX CC AR}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Through apt-get, which checks what it fetches; its output is shown only when it fails.
(cd "$work" && apt-get source "$source" >apt.log 2>&1) || {
  cat "$work/apt.log" >&2
  exit 1
}
src=$(find "$work" -mindepth 1 -maxdepth 1 -type d -name 'giflib-*')
# Only the library: its utilities and documentation are not needed.
make -C "$src" -s libgif.a CC="$cc" AR="$ar" OFLAGS=-O2 >"$work/make.log" 2>&1 || {
  tail -n 40 "$work/make.log" >&2
  exit 1
}
mkdir -p "$prefix/include" "$prefix/lib"
cp "$src/gif_lib.h" "$prefix/include/"
cp "$src/libgif.a" "$prefix/lib/"
