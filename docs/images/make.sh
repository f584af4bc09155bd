#!/usr/bin/env bash
# Makes the README's pictures of the page with a build's evofield-headless: the setup
# screen and a running evolution (screens.script), a movie of a run's first 600 frames
# (movie.script), the chart of a long evolution in automatic mode (evolution.script), the
# summary chart of an experiment of ten runs (experiment.toml) and the faceted chart of one
# of sixty (experiment-facets.toml). The runner writes the page's 640 x 350
# pixels; stretch.py shows them at 4:3, 640 x 480, the shape the window gives them. (window.png is a
# picture of the real window, taken by the window's test under X.)
#   docs/images/make.sh [BUILD_DIR]      (default build/default)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
binary="$(cd "${1:-$here/../../build/default}" && pwd)/bin/evofield-headless"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# The scripts name their screenshots without a folder: they land in the working folder.
(cd "$work" && "$binary" --script "$here/screens.script" --frames 0)
for name in setup-screen running; do
  python3 "$here/stretch.py" "$work/$name.png" "$here/$name.png"
  echo "made docs/images/$name.png"
done
# The movie keeps the page's own 640 x 350 pixels: every third frame, 200 pictures.
"$binary" --script "$here/movie.script" --frames 600 --movie "$here/run.gif" --movie-every 3
echo "made docs/images/run.gif"
# The charts are drawn at their own size.
"$binary" --script "$here/evolution.script" --frames 30000 --plot "$here/gene-averages.png"
echo "made docs/images/gene-averages.png"
sweep="$(dirname "$binary")/evofield-sweep"
"$sweep" run "$here/experiment.toml" --out "$work/experiment"
"$sweep" collect "$here/experiment.toml" --out "$work/experiment"
cp "$work/experiment/chart.png" "$here/experiment-summary.png"
echo "made docs/images/experiment-summary.png"
"$sweep" run "$here/experiment-facets.toml" --out "$work/facets"
"$sweep" collect "$here/experiment-facets.toml" --out "$work/facets"
cp "$work/facets/chart.png" "$here/experiment-facets.png"
echo "made docs/images/experiment-facets.png"
# The folders and their includes, drawn by Graphviz (Debian's graphviz) where it is there.
if command -v dot >/dev/null; then
  python3 "$here/../../tests/layering/check_layers.py" --dot "$here/../.." |
    dot -Tpng -Gdpi=64 -o "$here/layers.png"
  echo "made docs/images/layers.png"
fi
