#!/usr/bin/env bash
# Benchmark: the DOS editions on the machine's processor against the
# compiled programs, headless, steady clock, KVIS_SPEED=max (hyperfine,
# whole runs, in the same session):
#   drawdemo   the five passes of the pixel phase (160,005 pixels) and the
#              start-up; target: the DOS edition within 3x of the compiled
#   filepick   entering a directory of 10,000 entries (ten times, back up
#              with [..] between), as the run that enters it less the run
#              that does not, a tenth; target: within 1.5x
# Needs build/ with kvis and the DOS editions (bcc). Prints the medians,
# their ratios and the core count.
set -euo pipefail
cd "$(dirname "$0")/.."
bin=build/demos
dos=build/dos
[ -x "$bin/kvis" ] || { echo "build/demos/kvis is not built" >&2; exit 1; }
[ -f "$dos/DRAWDEMO.COM" ] || { echo "the DOS editions are not built (bcc missing?)" >&2; exit 1; }
scratch="$(mktemp -d /tmp/kvis-dos-bench.XXXXXX)"
trap 'rm -rf "$scratch"' EXIT
runs="${KVIS_BENCH_RUNS:-5}"

# drawdemo: the shot waits for the pixel phase's end (the program's wait
# for a key), then a key ends it.
printf 'pick 220 160 1\nshot %s/end.png\nkey SPACE\n' "$scratch" >"$scratch/draw.txt"
# filepick: into BIG (row 1 of C's root) or straight to OK.
mkdir -p "$scratch/disk/BIG"
(cd "$scratch/disk/BIG" && seq -f 'N%05g.DAT' 0 9999 | xargs touch)
{ echo 'pick 220 160 1'; for _ in 1 2 3 4 5 6 7 8 9 10; do echo 'pick 220 120 1'; echo 'pick 220 120 2'; done
  echo 'press 120 425'; } >"$scratch/enter.txt"
printf 'pick 220 160 1\npress 120 425\n' >"$scratch/stay.txt"

common="KVIS_DISPLAY=headless KVIS_CLOCK=steady KVIS_SPEED=max KVIS_HOME=$PWD/data"
drives="KVIS_DRIVES='C=$scratch/disk;D=$PWD/$dos'"
hyperfine --warmup 1 --runs "$runs" --export-json "$scratch/draw.json" -N \
  -n compiled "env $common KVIS_DRIVES=C=$PWD/data KVIS_SCRIPT=$scratch/draw.txt $bin/drawdemo" \
  -n dos "env $common KVIS_DRIVES=C=$PWD/data KVIS_SCRIPT=$scratch/draw.txt $bin/kvis run $PWD/data/DOS/DRAWDEMO.COM" \
  >/dev/null
hyperfine --warmup 1 --runs "$runs" --export-json "$scratch/pick.json" \
  -n compiled-enter "env $common $drives KVIS_SCRIPT=$scratch/enter.txt $bin/filepick >/dev/null" \
  -n compiled-stay "env $common $drives KVIS_SCRIPT=$scratch/stay.txt $bin/filepick >/dev/null" \
  -n dos-enter "env $common $drives KVIS_SCRIPT=$scratch/enter.txt $bin/kvis run $PWD/$dos/FILEPICK.COM >/dev/null" \
  -n dos-stay "env $common $drives KVIS_SCRIPT=$scratch/stay.txt $bin/kvis run $PWD/$dos/FILEPICK.COM >/dev/null" \
  >/dev/null
python3 - "$scratch/draw.json" "$scratch/pick.json" "$(nproc)" <<'PY'
import json, sys
draw = {r["command"]: r["median"] for r in json.load(open(sys.argv[1]))["results"]}
pick = {r["command"]: r["median"] for r in json.load(open(sys.argv[2]))["results"]}
print(f"drawdemo run: compiled {draw['compiled']:.3f} s, DOS {draw['dos']:.3f} s, "
      f"ratio {draw['dos'] / draw['compiled']:.2f} (target 3)")
ce = (pick["compiled-enter"] - pick["compiled-stay"]) / 10
de = (pick["dos-enter"] - pick["dos-stay"]) / 10
print(f"filepick entering 10,000 entries: compiled {ce * 1000:.1f} ms, DOS {de * 1000:.1f} ms, "
      f"ratio {de / ce if ce > 0 else float('nan'):.2f} (target 1.5)")
print(f"medians of {sys.argv[3]} cores' host; whole runs")
PY
