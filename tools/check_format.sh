#!/usr/bin/env bash
# Checks that every C++ file of the tree is formatted as .clang-format says.
# With no arguments it checks the tracked sources; with file arguments, just
# those. Prints each file that differs and exits 1 if any does.
set -euo pipefail
cd "$(dirname "$0")/.."
formatter="${CLANG_FORMAT:-clang-format}"
if (($#)); then
  files=("$@")
else
  mapfile -t files < <(git ls-files '*.cpp' '*.h')
fi
# One formatter run over all files; it names each differing file in its
# warnings ("FILE:LINE:COL: error: code should be clang-formatted").
report="$("$formatter" --style=file --dry-run -Werror "${files[@]}" 2>&1 >/dev/null || true)"
mapfile -t differing < <(grep -o '^[^:]*:[0-9]*:[0-9]*: error' <<<"$report" | cut -d: -f1 | sort -u)
if ! "$formatter" --version >/dev/null 2>&1; then
  echo "$formatter is not installed (tools/setup.sh installs it)"
  exit 1
fi
for f in "${differing[@]}"; do
  echo "not formatted: $f (run: $formatter -i $f)"
done
((${#differing[@]} == 0))
