#!/usr/bin/env bash
# Installs from Debian's packages everything that building, running, testing and packaging
# evofield need on a minimal Debian 12 system. Does nothing when all of it is there.
#
#   scripts/install-deps.sh [PACKAGE...]
#   scripts/install-deps.sh --only PACKAGE...
#
# Extra package names (for the optional builds: the page, Windows, the schedulers) are
# installed together with the ones every build needs; with --only, just the ones named
# (building and serving the web page needs no compilers, libraries or test tools).
#
# As root it runs apt-get itself; otherwise through sudo. Without root and without sudo it
# prints the exact command to run as root and exits with code 1.
set -euo pipefail

if [[ ${1:-} == --only ]]; then
  shift
  packages=("$@")
else
  packages=(
    # building
    build-essential cmake ninja-build pkg-config clang libclang-rt-dev
    libsdl2-dev libx11-dev libpng-dev libcli11-dev nlohmann-json3-dev libgtest-dev libbenchmark-dev
    # the charts (cairo), the sweep's experiment files (toml++), compressed traces (zstd), movies
    # (giflib)
    libcairo2-dev libtomlplusplus-dev libzstd-dev libgif-dev
    # testing: the checkers (Pillow reads the movies back), the style and naming checks, the window
    # under a virtual X server (xvfb-run needs xauth, which xvfb only recommends)
    python3 python3-pil clang-format clang-tidy xvfb xauth xdotool x11-utils openbox time
    # the Python package (python/): its readers, their tests, installing it, its notebook
    python3-pandas python3-numpy python3-zstandard python3-pytest python3-venv python3-pip
    python3-setuptools python3-matplotlib python3-ipykernel jupyter-nbconvert
    # the lineage's Newick read back by a standard parser
    python3-dendropy
    # the statistics of the sweep's tables checked against R's own tests
    r-base-core
    # the sweep through GNU parallel and through a one-node Slurm cluster that CI starts
    parallel slurmctld slurmd slurm-client munge zstd
    # packaging: cpack reads the programs' library dependencies with file and dpkg-shlibdeps
    file dpkg-dev
    "$@"
  )
fi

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
