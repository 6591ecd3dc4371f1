#!/usr/bin/env bash
# Test stage browser: the page in Debian's Chromium. Builds the page into
# build-browser/site, serves it on 127.0.0.1, installs playwright-core from
# tests/web's lock file (it drives /usr/bin/chromium and downloads no
# browser), and runs tests/web/*.test.mjs, each file on its own. The site is
# served as the README serves it: tools/serve_page.py, compressed. The speed
# comparison runs the native drawdemo of build/ (built here if missing).
# The builds' and the server's output is kept in build-browser/stage-*.log.
set -euo pipefail
cd "$(dirname "$0")/../.."
source tools/test_helpers.sh

logged build-browser/stage-page.log tools/build_page.sh build-browser
if [ ! -x build/demos/drawdemo ]; then
  logged build-browser/stage-native-configure.log cmake --preset default
  logged build-browser/stage-native-build.log cmake --build --preset default --target drawdemo -j"$(nproc)"
fi
logged build-browser/stage-npm.log bash -c 'cd tests/web && npm ci --no-audit --no-fund --loglevel=error'

port="$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')"
python3 tools/serve_page.py --port "$port" build-browser/site >build-browser/stage-server.log 2>&1 &
server=$!
trap 'kill "$server" 2>/dev/null' EXIT
for _ in $(seq 50); do
  python3 -c "import urllib.request; urllib.request.urlopen('http://127.0.0.1:$port/')" 2>/dev/null && break
  sleep 0.1
done

export KVIS_PAGE_URL="http://127.0.0.1:$port/"
export KVIS_SITE_DIR="$PWD/build-browser/site"
export KVIS_NATIVE_BIN_DIR="$PWD/build/demos"
status=0
for file in tests/web/*.test.mjs; do
  echo "-- $file"
  node --test "$file" || status=1
done
exit "$status"
