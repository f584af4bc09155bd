#!/usr/bin/env bash
# Proves the README's set-up on a new machine: builds a minimal Debian 12 tree
# (debootstrap's minbase variant, nothing else in it), clones the project into it and runs
# the README's test command there as root, from nothing. Fails if any step fails.
#
#   tests/fresh-machine/run.sh [--source DIR] [--command CMD]
#
# Two things are cached outside the repository, in $EVOFIELD_FRESH_CACHE (default
# /var/cache/evofield/fresh-machine), so that later runs skip the downloads: a tarball of
# the bare tree as debootstrap left it, and apt's folder of downloaded packages. Never an
# installed state: every run installs everything again from the packages.
# Needs root (for debootstrap, mount and chroot).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/../.." && pwd)
command='scripts/test.sh'
while (($#)); do
  case $1 in
    --source) source_dir=$(cd "$2" && pwd); shift 2 ;;
    --command) command=$2; shift 2 ;;
    *) echo "fresh-machine: unknown argument '$1'" >&2; exit 2 ;;
  esac
done

if [ "$(id -u)" -ne 0 ]; then
  echo "fresh-machine: needs root (debootstrap, mount and chroot)" >&2
  exit 1
fi
host_tools=()
for tool in debootstrap git; do
  command -v "$tool" >/dev/null 2>&1 || host_tools+=("$tool")
done
if ((${#host_tools[@]})); then
  apt-get -o DPkg::Lock::Timeout=600 update
  DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y \
    --no-install-recommends "${host_tools[@]}"
fi

suite=bookworm
mirror=${EVOFIELD_FRESH_MIRROR:-http://deb.debian.org/debian}
cache=${EVOFIELD_FRESH_CACHE:-/var/cache/evofield/fresh-machine}
bare_tarball=$cache/$suite-minbase.tar
archives=$cache/apt-archives
mkdir -p "$cache" "$archives/partial"

work=$(mktemp -d /var/tmp/evofield-fresh.XXXXXX)
tree=$work/tree
mkdir -p "$tree"
began=$(date +%s)
step_began=$began
step() { # prints how long the step before took
  local now
  now=$(date +%s)
  echo "fresh-machine: $1 ($((now - step_began)) s)"
  step_began=$now
}

cleanup() {
  local pid root
  # Whatever the tests left running inside the tree (a virtual X server, a stray program).
  for pid in /proc/[0-9]*; do
    root=$(readlink "$pid/root" 2>/dev/null) || continue
    [[ $root == "$tree" ]] && kill -KILL "${pid#/proc/}" 2>/dev/null || true
  done
  for mount_point in var/cache/apt/archives sys proc dev; do
    mountpoint -q "$tree/$mount_point" 2>/dev/null &&
      { umount -R "$tree/$mount_point" 2>/dev/null || umount -R -l "$tree/$mount_point"; }
  done
  rm -rf --one-file-system "$work"
}
trap cleanup EXIT
# Stopped from outside, it still unmounts and removes the tree.
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

if [[ -f $bare_tarball ]]; then
  tar -xpf "$bare_tarball" --numeric-owner -C "$tree"
  step "bare $suite tree unpacked from the cache"
else
  debootstrap --variant=minbase "$suite" "$tree" "$mirror" >"$work/debootstrap.log" 2>&1 || {
    tail -n 20 "$work/debootstrap.log" >&2
    echo "fresh-machine: debootstrap failed" >&2
    exit 1
  }
  tar -cpf "$bare_tarball.partial" --numeric-owner -C "$tree" .
  mv "$bare_tarball.partial" "$bare_tarball"
  step "bare $suite tree made by debootstrap and cached"
fi

cp /etc/resolv.conf "$tree/etc/resolv.conf"
mount -t proc proc "$tree/proc"
mount -t sysfs sysfs "$tree/sys"
mount --rbind /dev "$tree/dev"
mount --make-rslave "$tree/dev"
mount --bind "$archives" "$tree/var/cache/apt/archives"

git clone -q --no-hardlinks "$source_dir" "$tree/root/evofield"
step "project cloned into the tree ($(git -C "$tree/root/evofield" rev-parse --short HEAD))"

in_tree() {
  chroot "$tree" /usr/bin/env -i HOME=/root LANG=C.UTF-8 TERM=dumb CI="${CI:-}" \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin "$@"
}
in_tree dpkg-query -W -f='${Package}\n' | sort >"$work/packages-before"

status=0
in_tree /bin/bash -c "cd /root/evofield && $command" || status=$?

in_tree dpkg-query -W -f='${Package}\n' | sort >"$work/packages-after"
added=$(comm -13 "$work/packages-before" "$work/packages-after" | wc -l)
echo "fresh-machine: $added packages were installed into the bare tree"
if ((status != 0)); then
  step "'$command' FAILED with exit code $status"
  exit "$status"
fi
step "'$command' passed"
echo "fresh-machine: $(($(date +%s) - began)) s in all; package cache $(du -sh "$archives" | cut -f1)"
