#!/usr/bin/env bash
# The whole test run, after tools/setup.sh: first each extra stage in
# tools/stages/ (builds of their own: the sanitizer build, fuzzing, the
# browser page, the installed kit), then the main build's tests with ctest.
# Exits non-zero when a stage or a test failed.
set -uo pipefail
cd "$(dirname "$0")/.."

failed=()
for stage in tools/stages/*.sh; do
  [ -e "$stage" ] || continue
  name="$(basename "$stage" .sh)"
  echo "== stage $name"
  if ! bash "$stage"; then
    failed+=("$name")
    echo "== stage $name FAILED"
  fi
done

source tools/test_helpers.sh
run_ctest build
status=$?
if ((${#failed[@]})); then
  echo "failed stages: ${failed[*]}"
  status=1
fi
exit "$status"
