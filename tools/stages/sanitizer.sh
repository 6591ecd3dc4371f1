#!/usr/bin/env bash
# The sanitizer build (AddressSanitizer and UndefinedBehaviorSanitizer) in
# build-asan/, and the tests labelled "sanitizer" run against it.
set -euo pipefail
cd "$(dirname "$0")/../.."
cmake -S . -B build-asan -DKVIS_SANITIZE=ON -DKVIS_BUILD_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-asan -j"$(nproc)" >/dev/null
ctest --test-dir build-asan -L sanitizer --output-on-failure -j"$(nproc)" --repeat until-pass:2
# The host's faults and the hostile runs once more, 16 at once and each three
# times: the races they pin (a window lost as it opens, a frozen server, a
# reader that stalls) show under load, where one run of each would pass.
ctest --test-dir build-asan -R "HostFault|HostileRuns" --output-on-failure -j16 --repeat until-fail:3
