#!/bin/sh
# A build without the window (-DEVOFIELD_BUILD_SDL=OFF, as where SDL2 is not installed)
# has nothing that needs it: no window program, no window backend, none of the window's
# tests (which once stayed in and broke such a build).
#   without_window_test.sh CMAKE SOURCE_DIR WORK_DIR
set -eu
cmake=$1 source=$2 work=$3
rm -rf "$work"
"$cmake" -S "$source" -B "$work" -G Ninja -DCMAKE_BUILD_TYPE=Release -DEVOFIELD_BUILD_SDL=OFF \
  -DEVOFIELD_BUILD_BENCH=OFF >"$work.log" 2>&1 || {
  cat "$work.log" >&2
  exit 1
}
window=$(ninja -C "$work" -t targets all | sed 's/:.*//' |
  grep -E '(^|/)(evofield|sdl_tests|sdl_pacing_probe|x11_probe|libplatform_sdl\.a)$' || true)
rm -rf "$work" "$work.log"
if [ -n "$window" ]; then
  echo "a build without the window still has: $window" >&2
  exit 1
fi
echo "a build without the window has none of its parts"
