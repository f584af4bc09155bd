#!/usr/bin/env bash
# The part of CI for other processors: the aarch64 and armhf cross builds (scripts/cross.sh,
# which installs what they need; only the programs and the simulation's tests are built),
# under qemu-user their golden cases, the simulation's tests, the headless and session
# checkers and the checks of the simulation's machine code; three long runs against the
# x86-64 runner by their end digests; and each one's .deb, labelled with its architecture,
# unpacked with dpkg-deb -x (it cannot be installed beside this machine's) and its runner
# run from there under qemu.
#   tests/cpu/ci.sh X86_64_RUNNER
set -euo pipefail
cd "$(dirname "$0")/../.."
reference=$(realpath "$1")
began=$(date +%s)
jobs=$(nproc)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

runners=()
for arch in aarch64 armhf; do
  case $arch in
    aarch64) triple=aarch64-linux-gnu debian=arm64 qemu=qemu-aarch64 ;;
    armhf) triple=arm-linux-gnueabihf debian=armhf qemu=qemu-arm ;;
  esac
  arch_began=$(date +%s)
  scripts/cross.sh "$arch" evofield evofield-headless evofield-sweep sim_tests
  built=$(date +%s)
  ctest --preset "$arch" -j "$jobs" -R '^(golden|headless|session|cpu)\.'
  ctest --preset "$arch" -j "$jobs" -L '^sim$'
  tested=$(date +%s)

  package_dir=$work/$arch
  cpack --config "build/$arch/CPackConfig.cmake" -B "$package_dir" >/dev/null
  packages=("$package_dir"/evofield_*_"$debian".deb)
  [[ ${#packages[@]} -eq 1 && -f ${packages[0]} ]] || {
    echo "cpu: cpack made no single evofield_*_$debian.deb in $package_dir" >&2
    exit 1
  }
  labelled=$(dpkg-deb -f "${packages[0]}" Architecture)
  [[ $labelled == "$debian" ]] || {
    echo "cpu: the $arch package says it is for '$labelled'" >&2
    exit 1
  }
  dpkg-deb -x "${packages[0]}" "$package_dir/root"
  for program in evofield evofield-headless evofield-sweep; do
    [[ -x $package_dir/root/usr/bin/$program ]] || {
      echo "cpu: no $program in the $arch package" >&2
      exit 1
    }
  done
  printf 'key S\nat 300\nscreenshot %s\n' "$package_dir/packed.png" >"$package_dir/run.script"
  "$qemu" -L "/usr/$triple" "$package_dir/root/usr/bin/evofield-headless" \
    --script "$package_dir/run.script" --frames 400 >/dev/null
  [[ $(head -c 8 "$package_dir/packed.png" | od -An -tx1 | tr -d ' \n') == 89504e470d0a1a0a ]] || {
    echo "cpu: the runner of the $arch package wrote no PNG screenshot" >&2
    exit 1
  }
  echo "cpu: $(basename "${packages[0]}") ($labelled), its runner ran 400 frames under $qemu"
  echo "cpu: $arch built in $((built - arch_began)) s, tested under qemu in" \
    "$((tested - built)) s"
  runners+=("build/$arch/tests/evofield-headless")
done

tests/cpu/same_as_x86_64.sh "$reference" "${runners[@]}"
echo "cpu: $(($(date +%s) - began)) s in all"
