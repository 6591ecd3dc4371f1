# Shell functions that tools/test.sh and the stages of tools/stages/ share
# (sourced, not run).

# logged LOG COMMAND...: runs the command with all its output in the file
# LOG (kept); when it fails, shows the log's last lines and where it is.
logged() {
  local log="$1"
  shift
  mkdir -p "$(dirname "$log")"
  local status=0
  "$@" >"$log" 2>&1 || status=$?
  if ((status != 0)); then
    echo "failed: $* (exit code $status); the last 40 lines of $log:"
    tail -n 40 "$log"
    return 1
  fi
}

# run_ctest BUILD_DIR [CTEST_ARGS...]: the build's tests (those CTEST_ARGS
# select), each once, except that a test labelled window that fails is run
# once more: those start X servers, window managers and programs side by
# side with everything else, and on a loaded machine one can miss its
# deadline. A window test that passes only on its second try is named.
# Fails when a test failed (a window test: twice).
run_ctest() {
  local dir="$1"
  shift
  local jobs status=0
  jobs="$(nproc)"
  ctest --test-dir "$dir" --output-on-failure -j"$jobs" "$@" -LE window || status=1
  if ! ctest --test-dir "$dir" --output-on-failure -j"$jobs" "$@" -L window; then
    local failed_log="$dir/Testing/Temporary/LastTestsFailed.log"
    local first=() again=()
    mapfile -t first < <(sed 's/^[0-9]*://' "$failed_log")
    echo "window tests that failed, run once more: ${#first[@]}"
    if ! ctest --test-dir "$dir" --output-on-failure -j"$jobs" --rerun-failed; then
      status=1
      mapfile -t again < <(sed 's/^[0-9]*://' "$failed_log")
    fi
    local -A still_failed=()
    local test
    for test in "${again[@]}"; do still_failed["$test"]=1; done
    for test in "${first[@]}"; do
      [ -n "${still_failed[$test]:-}" ] || echo "passed only on its second try: $test"
    done
  fi
  return "$status"
}
