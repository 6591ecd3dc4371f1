#!/usr/bin/env bash
# Test stage browser: the page in Debian's Chromium. Builds the page into
# build-browser/site, serves it on 127.0.0.1, installs playwright-core from
# tests/web's lock file (it drives /usr/bin/chromium and downloads no
# browser), and runs tests/web/*.test.mjs, each file on its own. The site is
# served as the README serves it: tools/serve_page.py, compressed. The speed
# comparison runs the native drawdemo of build/ (built here if missing).
set -euo pipefail
cd "$(dirname "$0")/../.."

tools/build_page.sh build-browser
if [ ! -x build/demos/drawdemo ]; then
  cmake -S . -B build >/dev/null
  cmake --build build --target drawdemo -j"$(nproc)"
fi
(cd tests/web && npm ci --no-audit --no-fund --loglevel=error)

port="$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')"
python3 tools/serve_page.py --port "$port" build-browser/site >/dev/null 2>&1 &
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
