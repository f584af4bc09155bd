#!/bin/sh
# Runs a Windows program under Wine, quietly and in a Wine prefix of its own:
# wine-run.sh PROGRAM.exe ARGUMENTS...   (WINEPREFIX overrides the prefix)
# The prefix is made on first use, once even when several runs start together; without
# arguments the script only makes it.
set -eu
: "${WINEPREFIX:=${XDG_CACHE_HOME:-$HOME/.cache}/evofield-mingw/wine}"
export WINEPREFIX
export WINEDEBUG=-all
if [ ! -f "$WINEPREFIX/.made" ]; then
  mkdir -p "$(dirname "$WINEPREFIX")"
  (
    flock 9
    if [ ! -f "$WINEPREFIX/.made" ]; then
      wineboot -i >/dev/null 2>&1 && wineserver -w && touch "$WINEPREFIX/.made"
    fi
  ) 9>"$WINEPREFIX.lock"
fi
# A window program needs a Wine session begun with a display: one begun by programs run
# without DISPLAY stays without one while it lasts. WINE_OWN_SESSION=1 waits for the
# running session to end first.
[ -z "${WINE_OWN_SESSION:-}" ] || wineserver -w
[ $# -eq 0 ] || exec wine "$@"
