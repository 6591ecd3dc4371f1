#!/usr/bin/env bash
# Benchmark: configuring and building the example of examples/shopping against
# an installed kit, from an empty build directory each time (hyperfine). The
# kit is installed from build/ (run tools/setup.sh first) into a scratch
# prefix; the figure is what a programmer waits for after `find_package`.
# Target: under 10 s. Prints hyperfine's summary and the median.
set -euo pipefail
cd "$(dirname "$0")/.."
scratch="$(mktemp -d /tmp/kvis-kit-bench.XXXXXX)"
trap 'rm -rf "$scratch"' EXIT
cmake --install build --prefix "$scratch/prefix" >/dev/null
hyperfine --warmup 1 --runs "${KVIS_BENCH_RUNS:-10}" --export-json "$scratch/result.json" \
  --prepare "rm -rf '$scratch/example'" \
  "cmake -S examples/shopping -B '$scratch/example' -DCMAKE_PREFIX_PATH='$scratch/prefix' >/dev/null && cmake --build '$scratch/example' >/dev/null"
python3 -c "import json,sys; r=json.load(open(sys.argv[1]))['results'][0]; print(f\"median {r['median']:.2f} s ({len(r['times'])} runs, $(nproc) cores)\")" "$scratch/result.json"
