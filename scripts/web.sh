#!/usr/bin/env bash
# evofield's web page: installs what is missing, builds the page and serves it.
#
#   scripts/web.sh [--port N]    build the page into build/web/site/ and serve it on
#                                127.0.0.1 (port 8000 unless given); Ctrl-C stops it
#   scripts/web.sh build         only build (page and Node.js runner)
#   scripts/web.sh install       only install what building and testing the page need
#   scripts/web.sh test          build, then the page's tests: the Node.js runner's golden
#                                traces and the page in headless Chromium
#
# Building and serving install only what they need (emscripten, CMake, Ninja, Python,
# Node.js); testing installs everything the project's tests use, Chromium included, from
# apt (scripts/install-deps.sh), and the Chromium driver and the accessibility checker for
# the tests (puppeteer-core, axe-core) from npm into tests/web/node_modules. The server
# sends the page's content security policy (scripts/serve_page.py).
set -euo pipefail
cd "$(dirname "$0")/.."

# emcc's own tools are Node.js programs that need Debian's Node.js modules.
export NODE_PATH=/usr/share/nodejs

# What building the page needs (the Node.js runner takes CLI11's headers from the host).
build_packages=(emscripten nodejs cmake ninja-build python3 libcli11-dev nlohmann-json3-dev)

install_for_building() {
  scripts/install-deps.sh --only "${build_packages[@]}"
}

install_for_testing() {
  # Debian's npm comes apart from its Node.js; a Node.js from elsewhere brings its own.
  local extra=(emscripten nodejs chromium)
  command -v npm >/dev/null || extra+=(npm)
  scripts/install-deps.sh "${extra[@]}"
  if [[ ! -d tests/web/node_modules/puppeteer-core || ! -d tests/web/node_modules/axe-core ]]; then
    (cd tests/web && npm ci --no-audit --no-fund --loglevel=error)
  fi
}

# giflib for the browser, compiled with emcc from Debian's source (scripts/giflib.sh, as for
# Windows), kept in ${EVOFIELD_WEB_CACHE:-~/.cache/evofield-web}, one folder per version.
web_libraries() {
  local cache=${EVOFIELD_WEB_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/evofield-web} key
  key="gif-$(scripts/giflib.sh --version)_emscripten-$(dpkg-query -W -f='${Version}' emscripten)"
  key+="_$(sha256sum scripts/giflib.sh | cut -c1-10)"
  web_prefix=$cache/$key
  mkdir -p "$cache"
  # One build at a time: a second waits, then takes it from the cache.
  exec 9>"$cache/$key.lock"
  flock 9
  if [[ ! -f $web_prefix/.complete ]]; then
    rm -rf "$web_prefix"
    scripts/giflib.sh "$web_prefix" emcc emar
    touch "$web_prefix/.complete"
  fi
  ln -sfn "$key" "$cache/current"
  exec 9>&-
}

build() {
  web_libraries
  cmake --preset web -DEVOFIELD_WEB_PREFIX="$web_prefix" >/dev/null
  cmake --build --preset web
}

command=serve
port=8000
while (($#)); do
  case $1 in
    --port)
      port=${2:?--port needs a number}
      shift 2
      ;;
    build | install | test | serve)
      command=$1
      shift
      ;;
    *)
      echo "web.sh: unknown argument '$1' (see the top of this script)" >&2
      exit 2
      ;;
  esac
done
if [[ ! $port =~ ^[0-9]+$ ]] || ((port < 1 || port > 65535)); then
  echo "web.sh: --port needs a number from 1 to 65535, not '$port'" >&2
  exit 2
fi

case $command in
  build)
    install_for_building
    build
    ;;
  install) install_for_testing ;;
  test)
    install_for_testing
    # The page's pictures are compared with the native runner's.
    cmake --preset default >/dev/null
    cmake --build --preset default --target evofield-headless
    build
    ctest --preset web
    ;;
  serve)
    install_for_building
    # A port that is taken is said before anything is built.
    python3 -c 'import socket, sys
s = socket.socket()
try:
    s.bind(("127.0.0.1", int(sys.argv[1])))
except OSError as e:
    sys.exit("web.sh: cannot serve on 127.0.0.1:%s: %s" % (sys.argv[1], e.strerror))' "$port"
    build
    exec python3 scripts/serve_page.py build/web/site "$port"
    ;;
esac
