#!/usr/bin/env bash
# The Windows part of CI: the MinGW-w64 cross build (its libraries cached outside the
# repository by their Debian versions), its whole test suite under Wine in a Wine prefix of
# its own (unit tests, the golden trace byte for byte, the headless checkers through the
# Wine wrapper), the Windows runner against the Linux one on a run with strangers and
# generation changes, the window program under Wine on a virtual X server, and the zip for
# Windows users, whose runner must run from it. Needs the release build (build/default):
# its runner to compare with and its X client to look at the window.
set -euo pipefail
cd "$(dirname "$0")/../.."
began=$(date +%s)
scripts/mingw.sh
built=$(date +%s)

# Each program stands alone: it may load only DLLs that every Windows has.
for program in build/mingw/bin/evofield.exe build/mingw/bin/evofield-headless.exe; do
  foreign=$(x86_64-w64-mingw32-objdump -p "$program" | sed -n 's/^\tDLL Name: //p' |
    grep -viE '^(advapi32|gdi32|imm32|kernel32|msvcrt|ole32|oleaut32|setupapi|shell32|user32|version|winmm)\.dll$' || true)
  [[ -z $foreign ]] || {
    echo "windows: $program needs DLLs that Windows does not have: $foreign" >&2
    exit 1
  }
done

wine_home=$(mktemp -d)
trap 'WINEPREFIX=$wine_home/prefix wineserver -k 2>/dev/null || true; rm -rf "$wine_home"' EXIT
export WINEPREFIX=$wine_home/prefix WINEDEBUG=-all
platform/windows/wine-run.sh  # wineboot -i, before any test starts a program
# Now and then, with many programs starting at once, a program under Wine ends with exit
# code 1 and no output at all (twice in some 3500 runs here); a test that fails is run once
# more. The runs repeat exactly, so a failure of the program itself fails again.
ctest --preset mingw -j "$(nproc)" --repeat until-pass:2
tested=$(date +%s)

tests/windows/same_as_linux.sh build/default/bin/evofield-headless \
  build/mingw/tests/evofield-headless
tests/windows/window_under_wine.sh build/mingw/bin/evofield.exe build/default/tests/x11_probe

package_dir=$wine_home/package
cpack --config build/mingw/CPackConfig.cmake -B "$package_dir" >/dev/null
zip_files=("$package_dir"/evofield-*-windows-x64.zip)
[[ ${#zip_files[@]} -eq 1 && -f ${zip_files[0]} ]] || {
  echo "windows zip: cpack made no single zip in $package_dir" >&2
  exit 1
}
python3 - "${zip_files[0]}" "$package_dir/unpacked" <<'PY'
import sys, zipfile
archive = zipfile.ZipFile(sys.argv[1])
names = sorted(name.split("/", 1)[1] for name in archive.namelist() if not name.endswith("/"))
if names != ["README.txt", "evofield-headless.exe", "evofield.exe"]:
    sys.exit(f"windows zip: holds {names}")
archive.extractall(sys.argv[2])
PY
unpacked=$(echo "$package_dir"/unpacked/evofield-*)
printf 'key S\nat 300\nscreenshot zipped.png\n' >"$unpacked/run.script"
(cd "$unpacked" && platform_run=$OLDPWD/platform/windows/wine-run.sh &&
  "$platform_run" evofield-headless.exe --script run.script --frames 400)
[[ $(head -c 8 "$unpacked/zipped.png" | od -An -tx1 | tr -d ' \n') == 89504e470d0a1a0a ]] || {
  echo "windows zip: its runner wrote no PNG screenshot" >&2
  exit 1
}
echo "windows zip: $(basename "${zip_files[0]}") ($(stat -c %s "${zip_files[0]}") bytes)," \
  "its runner ran 400 frames under Wine"
echo "windows: $(($(date +%s) - began)) s in all (build $((built - began)) s," \
  "tests under Wine $((tested - built)) s)"
