#!/usr/bin/env bash
# The sanitizer build (AddressSanitizer and UndefinedBehaviorSanitizer) in
# build-asan/ (the preset sanitizer), and the tests labelled "sanitizer" run
# against it. The build's output is kept in build-asan/stage-*.log.
set -euo pipefail
cd "$(dirname "$0")/../.."
source tools/test_helpers.sh
logged build-asan/stage-configure.log cmake --preset sanitizer
logged build-asan/stage-build.log cmake --build --preset sanitizer -j"$(nproc)"
run_ctest build-asan -L sanitizer
