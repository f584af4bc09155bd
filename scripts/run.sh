#!/usr/bin/env bash
# Sets up, builds and starts evofield in a window. Only the window program is built, so
# the window opens as soon as it can; scripts/test.sh builds the rest.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default --target evofield
exec build/default/bin/evofield
