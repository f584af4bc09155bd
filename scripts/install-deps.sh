#!/usr/bin/env bash
# Installs from Debian's packages everything that building, running, testing and packaging
# evofield need on a minimal Debian 12 system. Does nothing when all of it is there.
#
#   scripts/install-deps.sh [PACKAGE...]
#
# Extra package names (for the optional builds: the page, Windows, the schedulers) are
# installed together with the ones every build needs.
#
# As root it runs apt-get itself; otherwise through sudo. Without root and without sudo it
# prints the exact command to run as root and exits with code 1.
set -euo pipefail

packages=(
  # building
  build-essential cmake ninja-build pkg-config clang libclang-rt-dev
  libsdl2-dev libx11-dev libpng-dev libcli11-dev libgtest-dev libbenchmark-dev
  # the charts (cairo), the sweep's experiment files (toml++), compressed traces (zstd)
  libcairo2-dev libtomlplusplus-dev libzstd-dev
  # testing: the checkers, the style and naming checks, the window under a virtual X server (xvfb-run
  # needs xauth, which xvfb only recommends)
  python3 clang-format clang-tidy xvfb xauth xdotool x11-utils openbox time
  # the lineage's Newick read back by a standard parser, its docs' example run with pandas
  python3-dendropy python3-pandas
  # the statistics of the sweep's tables checked against R's own tests
  r-base-core
  # the sweep through GNU parallel and through a one-node Slurm cluster that CI starts
  parallel slurmctld slurmd slurm-client munge zstd
  # packaging: cpack reads the programs' library dependencies with file and dpkg-shlibdeps
  file dpkg-dev
  "$@"
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
((${#missing[@]})) || exit 0

# apt-get runs with the environment it needs, also through sudo (which drops variables
# set in front of it).
# apt-get waits for another package manager's lock instead of failing at once.
apt_env=(env DEBIAN_FRONTEND=noninteractive)
apt_options=(-o DPkg::Lock::Timeout=600)
install_line="apt-get update && apt-get install -y --no-install-recommends ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
  as_root=()
elif command -v sudo >/dev/null 2>&1; then
  as_root=(sudo)
else
  {
    echo "install-deps: these Debian packages are missing: ${missing[*]}"
    echo "install-deps: there is no sudo here; run this as root, then run this script again:"
    echo "    $install_line"
  } >&2
  exit 1
fi

echo "install-deps: installing ${missing[*]}"
"${as_root[@]}" "${apt_env[@]}" apt-get "${apt_options[@]}" update
"${as_root[@]}" "${apt_env[@]}" apt-get "${apt_options[@]}" install -y --no-install-recommends \
  "${missing[@]}"
