#!/usr/bin/env bash
# The install step as a user without root sees it, against a fake system on which no
# package is installed: without sudo it names the exact command to run as root and exits
# 1; with sudo, apt-get gets its environment through sudo.
#   install_deps_test.sh SOURCE_DIR
set -euo pipefail
script=$1/scripts/install-deps.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fake=$work/bin
mkdir -p "$fake"
for tool in bash env grep; do ln -s "$(command -v "$tool")" "$fake/$tool"; done
printf '#!/bin/sh\necho 1000\n' >"$fake/id"
printf '#!/bin/sh\nexit 1\n' >"$fake/dpkg-query" # nothing is installed
chmod +x "$fake/id" "$fake/dpkg-query"
fail() { echo "FAIL: $*" >&2; exit 1; }

# No root, no sudo.
status=0
PATH=$fake "$fake/bash" "$script" extra-package >"$work/out" 2>"$work/err" || status=$?
((status == 1)) || fail "exit code $status without sudo, expected 1"
grep -q '^    apt-get update && apt-get install -y --no-install-recommends build-essential .* extra-package$' \
  "$work/err" || fail "no exact command to run as root: $(cat "$work/err")"

# No root, with sudo: apt-get keeps DEBIAN_FRONTEND (sudo drops variables set before it).
printf '#!/bin/sh\necho "$@" >>%s\n' "$work/sudo.log" >"$fake/sudo"
chmod +x "$fake/sudo"
PATH=$fake "$fake/bash" "$script" >"$work/out" 2>"$work/err" || fail "failed with sudo: $(cat "$work/err")"
grep -q '^env DEBIAN_FRONTEND=noninteractive apt-get .*update$' "$work/sudo.log" ||
  fail "apt-get update not run through sudo with its environment: $(cat "$work/sudo.log")"
grep -q '^env DEBIAN_FRONTEND=noninteractive apt-get .* install -y --no-install-recommends build-essential' \
  "$work/sudo.log" || fail "apt-get install not run through sudo with its environment"
echo "install step: exact command without sudo, environment kept through sudo"
