#!/usr/bin/env bash
# Sets up, builds and starts evofield in a window.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default
exec build/default/app/evofield
