#!/usr/bin/env bash
# The sanitizer build (AddressSanitizer and UndefinedBehaviorSanitizer) in
# build-asan/, and the tests labelled "sanitizer" run against it.
set -euo pipefail
cd "$(dirname "$0")/../.."
cmake -S . -B build-asan -DKVIS_SANITIZE=ON -DKVIS_BUILD_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-asan -j"$(nproc)" >/dev/null
ctest --test-dir build-asan -L sanitizer --output-on-failure -j"$(nproc)" --repeat until-pass:2
