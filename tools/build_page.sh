#!/usr/bin/env bash
# Builds the page (the five programs for the browser, WebAssembly through
# Debian's emscripten) into a folder of static files: BUILD_DIR/site
# (BUILD_DIR is build-web unless given). Serve that folder from localhost
# (a .wasm does not load from file://), e.g.
#   tools/serve_page.py --port 8000 build-web/site
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir="${1:-build-web}"
# Debian's emscripten finds its JavaScript optimiser's parser (node-acorn)
# here (the preset browser sets it for its configure step too).
export NODE_PATH=/usr/share/nodejs
cmake --preset browser -B "$build_dir"
cmake --build "$build_dir" -j"$(nproc)"
echo "the page: $build_dir/site"
