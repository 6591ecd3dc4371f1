#!/usr/bin/env bash
# Installs the Debian packages the programs and their tests need (safe to run
# again), then configures and builds everything into build/ (the preset
# default of CMakePresets.json).
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  build-essential cmake pkg-config
  libsdl2-dev libpng-dev zlib1g-dev   # the window, screenshots, PNG icons
  libjpeg62-turbo-dev                 # bitmaps that hold a JPEG
  console-data                        # the code page 850 fonts
  libgtest-dev libbenchmark-dev       # tests and benchmarks
  xvfb xauth xdotool imagemagick      # the window tests under a virtual X server
  jwm x11-utils libx11-dev            # a window manager for them (the soak closes windows through it); X errors handled by the window
  clang-format                        # the format check
  nasm                                # the processor tests and the DOS test programs, in assembly
  libunicorn-dev libx86emu-dev        # reference cores the processor is compared with
  clang libclang-rt-14-dev            # the fuzz harnesses (libFuzzer)
  hyperfine                           # the benchmark of building against the installed kit
  python3 man-db lintian              # the install stage: the documents' quick starts, man -k, the packages
  emscripten libstb-dev nodejs        # the page: the programs built for the browser
  chromium                            # the page's tests (driven by playwright-core from npm)
  bcc bin86 elks-libc                 # the five programs as DOS .COM files, and the client library for DOS
  dosbox                              # a check that the DOS editions run under another DOS
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# npm installs the page tests' playwright-core; a Node.js from elsewhere
# brings its own npm, which Debian's npm package would fight with.
command -v npm >/dev/null || missing+=(npm)
if ((${#missing[@]})); then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
fi

cmake --preset default
cmake --build --preset default -j"$(nproc)"
