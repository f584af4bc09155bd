#!/usr/bin/env bash
# Cross-builds evofield for the Linux of another processor into build/ARCH/, with Debian's
# cross compiler and the libraries Debian installs for that architecture beside this
# machine's own; its programs and tests run here under qemu-user:
#
#   scripts/cross.sh aarch64    # 64-bit ARM: build/aarch64/, qemu-aarch64 -L /usr/aarch64-linux-gnu
#   scripts/cross.sh armhf      # 32-bit ARM: build/armhf/, qemu-arm -L /usr/arm-linux-gnueabihf
#   scripts/cross.sh i686       # 32-bit x86: build/i686/, qemu-i386 -L /usr/i686-linux-gnu
#   scripts/cross.sh ARCH TARGET...   # only those targets (CI: what its checks need)
#
# First it installs what that build needs (adding the architecture to dpkg's and running
# apt-get update when it is new), as scripts/install-deps.sh does: as root, else through
# sudo. The window is built where SDL2 and X11 are there for the architecture (they are
# installed for the two ARMs), else left out. `ctest --preset ARCH` runs the tests under qemu;
# `cpack --config build/ARCH/CPackConfig.cmake` packs what was built into a .deb for ARCH.
set -euo pipefail
cd "$(dirname "$0")/.."

arch=${1:-}
shift || true
targets=()
for target in "$@"; do targets+=(--target "$target"); done
case $arch in
  aarch64) triple=aarch64-linux-gnu debian=arm64 window=true ;;
  armhf) triple=arm-linux-gnueabihf debian=armhf window=true ;;
  i686) triple=i686-linux-gnu debian=i386 window=false ;;
  *)
    echo "usage: scripts/cross.sh aarch64|armhf|i686" >&2
    exit 2
    ;;
esac

# The libraries the runner and the tests link, for that architecture; the window's too.
packages=("g++-$triple" qemu-user)
for library in libcairo2-dev libzstd-dev libpng-dev libgif-dev libtomlplusplus-dev libgtest-dev; do
  packages+=("$library:$debian")
done
if $window; then
  packages+=("libsdl2-dev:$debian" "libx11-dev:$debian")
fi

if ! dpkg --print-foreign-architectures | grep -qx "$debian"; then
  as_root=()
  if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null 2>&1 || {
      echo "cross: run this as root, then this script again:" >&2
      echo "    dpkg --add-architecture $debian && apt-get update" >&2
      exit 1
    }
    as_root=(sudo)
  fi
  echo "cross: adding the architecture $debian"
  "${as_root[@]}" dpkg --add-architecture "$debian"
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 update
fi
scripts/install-deps.sh "${packages[@]}"

cmake --preset "$arch" >/dev/null
cmake --build --preset "$arch" -j "${CROSS_JOBS:-$(($(nproc) < 6 ? $(nproc) : 6))}" "${targets[@]}"
