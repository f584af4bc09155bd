#!/usr/bin/env bash
# Lets `apt-get source` fetch Debian 12's (bookworm's) sources, for the libraries that the
# Windows and web builds compile themselves: adds a deb-src entry for bookworm when there
# is none that serves them. The release is named: without it apt may choose security
# sources that are not there.
set -euo pipefail
probe=${1:-libpng1.6/bookworm}
apt-get source --print-uris "$probe" >/dev/null 2>&1 && exit 0
sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
printf '%s\n' 'Types: deb-src' 'URIs: http://deb.debian.org/debian' 'Suites: bookworm' \
  'Components: main' 'Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg' |
  "${sudo_cmd[@]}" tee /etc/apt/sources.list.d/evofield-bookworm-src.sources >/dev/null
"${sudo_cmd[@]}" apt-get update
