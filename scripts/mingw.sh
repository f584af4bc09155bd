#!/usr/bin/env bash
# Cross-builds evofield for Windows with Debian's MinGW-w64 into build/mingw/:
# bin/evofield.exe and bin/evofield-headless.exe, each a single file that needs nothing
# beside it. Debian packages no SDL2, libpng, cairo, zstd or giflib for MinGW, so SDL2,
# libpng, zlib, cairo, pixman, zstd and giflib are built static from Debian's own sources
# (GoogleTest from /usr/src/googletest, CLI11's headers copied), once per Debian version:
# they are kept outside the repository, in
# ${EVOFIELD_MINGW_CACHE:-${XDG_CACHE_HOME:-~/.cache}/evofield-mingw}, and a later run
# only builds evofield.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
# The cross compiler, Wine to run the results, and GoogleTest's sources (libgtest-dev
# brings them too).
scripts/install-deps.sh g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 wine wine64 \
  googletest

cache=${EVOFIELD_MINGW_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/evofield-mingw}
toolchain=$root/platform/windows/mingw-w64.cmake
jobs=${MINGW_JOBS:-$(($(nproc) < 6 ? $(nproc) : 6))}

# Debian's sources of bookworm (named: unnamed, apt may choose security sources that are
# not there). giflib is built by scripts/giflib.sh, as for the web page.
sources=(libsdl2/bookworm libpng1.6/bookworm zlib/bookworm cairo/bookworm pixman/bookworm
  libzstd/bookworm)
scripts/debian-sources.sh "${sources[0]}"

# The versions the libraries are built from, read from the names of their .dsc files.
source_version() {
  apt-get source --print-uris "$1" | sed -n "s/^'[^']*' [^_]*_\(.*\)\.dsc .*/\1/p"
}
installed_version() {
  dpkg-query -W -f='${Version}' "$1"
}

# Runs a command with its output into the log $1, shown only when the command fails.
logged() {
  local log=$1
  shift
  "$@" >>"$log" 2>&1 || {
    tail -n 40 "$log" >&2
    return 1
  }
}

# Builds every library into the prefix $1, working in the folder $2. The prefix counts
# as complete once it holds .complete, so a broken-off build is begun again.
build_libraries() {
  local prefix=$1 work=$2
  # (-Wno-dev -Wno-deprecated: the libraries' CMake files are not ours to mend.)
  local configure=(-G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DEVOFIELD_MINGW_PREFIX="$prefix"
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -Wno-dev -Wno-deprecated)
  # The sources through apt-get, which checks what it fetches. Where an archive lacks a
  # package's Debian changes (this one has no pixman_*.diff.gz), the upstream tarball apt-get
  # did fetch is unpacked as it is. (apt-get's output is shown only when a source is missing.)
  local source name
  for source in "${sources[@]}"; do
    name=${source%/*}
    (cd "$work" && apt-get source --download-only "$source" >>apt.log 2>&1) || true
    if ! (cd "$work" && dpkg-source --no-check -x "$name"_*.dsc >>apt.log 2>&1); then
      (cd "$work" && tar -xf "$name"_*.orig.tar.* 2>>apt.log) || {
        cat "$work/apt.log" >&2
        return 1
      }
    fi
  done

  # zlib: Debian's tarball lacks the win32/ folder the shared library needs, so only the
  # static target is built and installed by hand.
  local zlib_src
  zlib_src=$(find "$work" -mindepth 1 -maxdepth 1 -type d -name 'zlib-*')
  cmake -S "$zlib_src" -B "$work/zlib-build" "${configure[@]}" >/dev/null
  cmake --build "$work/zlib-build" --target zlibstatic -j "$jobs" >/dev/null
  mkdir -p "$prefix/lib" "$prefix/include"
  cp "$work/zlib-build/libzlibstatic.a" "$prefix/lib/libz.a"
  cp "$zlib_src/zlib.h" "$work/zlib-build/zconf.h" "$prefix/include/"

  local png_src
  png_src=$(find "$work" -mindepth 1 -maxdepth 1 -type d -name 'libpng1.6-*')
  cmake -S "$png_src" -B "$work/png-build" "${configure[@]}" -DPNG_SHARED=OFF -DPNG_STATIC=ON \
    -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF -DZLIB_ROOT="$prefix" >/dev/null
  cmake --build "$work/png-build" --target install -j "$jobs" >/dev/null

  # zlib's pkg-config file, which cairo's configure asks for through libpng's.
  printf '%s\n' "prefix=$prefix" 'libdir=${prefix}/lib' 'includedir=${prefix}/include' \
    'Name: zlib' 'Description: zlib' 'Version: 1.2' 'Libs: -L${libdir} -lz' \
    'Cflags: -I${includedir}' >"$prefix/lib/pkgconfig/zlib.pc"

  # pixman and cairo, for the charts: autotools. Debian's patches leave generated files older
  # than their sources; the autotools are not run again for that (ACLOCAL=true and so on).
  local autotools=(ACLOCAL=true AUTOMAKE=true AUTOCONF=true AUTOHEADER=true)
  local cross=(--host=x86_64-w64-mingw32 --prefix="$prefix" --disable-shared --enable-static
    CC=x86_64-w64-mingw32-gcc-posix CFLAGS=-O2 PKG_CONFIG_LIBDIR="$prefix/lib/pkgconfig")
  local pixman_src cairo_src
  pixman_src=$(find "$work" -mindepth 1 -maxdepth 1 -type d -name 'pixman-*')
  (cd "$pixman_src" &&
    logged "$work/pixman.log" ./configure "${cross[@]}" --disable-gtk --disable-libpng \
      --disable-openmp &&
    logged "$work/pixman.log" make -j "$jobs" -C pixman install "${autotools[@]}" &&
    logged "$work/pixman.log" make install-pkgconfigDATA "${autotools[@]}")
  cairo_src=$(find "$work" -mindepth 1 -maxdepth 1 -type d -name 'cairo-*')
  (cd "$cairo_src" &&
    logged "$work/cairo.log" ./configure "${cross[@]}" --enable-win32 --enable-win32-font \
      --enable-png --enable-svg --disable-xlib --disable-xcb --disable-ft --disable-fc \
      --disable-gobject --disable-trace --disable-interpreter --disable-script --disable-ps \
      --disable-pdf &&
    logged "$work/cairo.log" make -j "$jobs" -C src install "${autotools[@]}")

  local zstd_src
  zstd_src=$(find "$work" -mindepth 1 -maxdepth 1 -type d -name 'libzstd-*')
  cmake -S "$zstd_src/build/cmake" -B "$work/zstd-build" "${configure[@]}" -DZSTD_BUILD_SHARED=OFF \
    -DZSTD_BUILD_STATIC=ON -DZSTD_BUILD_PROGRAMS=OFF -DZSTD_BUILD_TESTS=OFF \
    -DZSTD_MULTITHREAD_SUPPORT=OFF >/dev/null
  cmake --build "$work/zstd-build" --target install -j "$jobs" >/dev/null

  local sdl_src
  sdl_src=$(find "$work" -mindepth 1 -maxdepth 1 -type d -name 'libsdl2-*')
  cmake -S "$sdl_src" -B "$work/sdl-build" "${configure[@]}" -DSDL_SHARED=OFF -DSDL_STATIC=ON \
    -DSDL_TEST=OFF >/dev/null
  cmake --build "$work/sdl-build" --target install -j "$jobs" >/dev/null

  cmake -S /usr/src/googletest -B "$work/gtest-build" "${configure[@]}" -DBUILD_GMOCK=OFF \
    >/dev/null
  cmake --build "$work/gtest-build" --target install -j "$jobs" >/dev/null

  "$root/scripts/giflib.sh" "$prefix" x86_64-w64-mingw32-gcc-posix x86_64-w64-mingw32-ar

  # CLI11 is headers only; the host's /usr/include cannot be used (it brings glibc's).
  cp -r /usr/include/CLI "$prefix/include/"
  mkdir -p "$prefix/share/cmake"
  cp -r /usr/share/cmake/CLI11 "$prefix/share/cmake/"
}

# The cache key: every Debian version built from, and this recipe itself.
recipe=$( (declare -f logged build_libraries && cat "$toolchain" scripts/giflib.sh) | sha256sum |
  cut -c1-10)
key="sdl2-$(source_version "${sources[0]}")_png-$(source_version "${sources[1]}")"
key+="_zlib-$(source_version "${sources[2]}")_cairo-$(source_version "${sources[3]}")"
key+="_pixman-$(source_version "${sources[4]}")_zstd-$(source_version "${sources[5]}")"
key+="_gif-$(scripts/giflib.sh --version)"
key+="_gtest-$(installed_version googletest)"
key+="_cli11-$(installed_version libcli11-dev)_gcc-$(installed_version g++-mingw-w64-x86-64-posix)"
key+="_$recipe"
prefix=$cache/$key
# One build of the libraries at a time: a second run waits, then takes them from the cache.
mkdir -p "$cache"
exec 9>"$cache/$key.lock"
flock 9
if [[ -f $prefix/.complete ]]; then
  echo "mingw: libraries from the cache, $prefix"
else
  echo "mingw: building the libraries into $prefix"
  began=$(date +%s)
  rm -rf "$prefix"
  mkdir -p "$prefix"
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  build_libraries "$prefix" "$work"
  touch "$prefix/.complete"
  echo "mingw: libraries built in $(($(date +%s) - began)) s"
fi
ln -sfn "$key" "$cache/current"
exec 9>&-

# A build that found its libraries in another folder of the cache is configured afresh:
# CMake keeps where it found each library, even when the prefix it is given changes.
if [[ -f build/mingw/CMakeCache.txt ]] &&
  grep -F "$cache/" build/mingw/CMakeCache.txt | grep -qvF "$prefix"; then
  rm -f build/mingw/CMakeCache.txt
fi
cmake --preset mingw -DEVOFIELD_MINGW_PREFIX="$prefix" >/dev/null
cmake --build --preset mingw -j "$jobs"

# The tests run under Wine; its prefix is made now, so that the first one starts at once.
platform/windows/wine-run.sh
