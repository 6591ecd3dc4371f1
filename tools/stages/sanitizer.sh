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
# The host's faults and the hostile runs once more, 16 at once and each three
# times: the races they pin (a window lost as it opens, a frozen server, a
# reader that stalls) show under load, where one run of each would pass; so
# these repeats get no second try.
ctest --test-dir build-asan -R "HostFault|HostileRuns" --output-on-failure -j16 --repeat until-fail:3
