#!/usr/bin/env bash
# The libFuzzer harnesses of fuzz/, built with clang in build-fuzz/, each run
# for a bounded time from its seed corpus (a copy: the repository's corpus is
# not changed). Any finding fails the stage and names the input it left.
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds="${KVIS_FUZZ_SECONDS:-12}"

source tools/test_helpers.sh
logged build-fuzz/stage-configure.log cmake --preset fuzz
logged build-fuzz/stage-build.log cmake --build --preset fuzz -j"$(nproc)"

work="build-fuzz/run"
rm -rf "$work"
mkdir -p "$work/findings"
failed=()
for harness in pictures script settings cursor list_text short_names; do
  corpus="$work/corpus-$harness"
  mkdir -p "$corpus"
  cp fuzz/corpus/"$harness"/* tests/fixtures/crashes/"$harness"/* "$corpus"/
  [ "$harness" = pictures ] && cp data/icons/* data/images/* "$corpus"/
  echo "fuzz_$harness: ${seconds} s"
  if ! build-fuzz/fuzz_"$harness" -max_total_time="$seconds" -max_len=8192 -timeout=10 -rss_limit_mb=2048 \
      -print_final_stats=0 -artifact_prefix="$work/findings/$harness-" "$corpus" >"$work/$harness.log" 2>&1; then
    failed+=("$harness")
    tail -n 30 "$work/$harness.log"
    echo "fuzz_$harness found a fault; the input is kept in $work/findings/"
  fi
done
if ((${#failed[@]})); then
  echo "fuzz findings: ${failed[*]}"
  exit 1
fi
