#!/usr/bin/env bash
# Times the Linux romdig and romdig.exe under Wine extracting the same 64 MB sample
# image in batch mode, in one run, and prints the medians and their ratio. Builds
# nothing: give it a Linux build folder (for romdig and romgen) and a Windows one.
# Usage: bench/romdig/wine_vs_linux.sh LINUX_BUILD WINDOWS_BUILD [REPETITIONS]
set -euo pipefail

if [ $# -lt 2 ]; then
    echo "usage: $0 LINUX_BUILD WINDOWS_BUILD [REPETITIONS]" >&2
    exit 2
fi
linux_build=$(cd "$1" && pwd)
windows_build=$(cd "$2" && pwd)
repetitions=${3:-5}
here=$(cd "$(dirname "$0")" && pwd)
wine_run=$here/../../cmake/wine-run.sh

romgen=$linux_build/tools/romgen
romdig=$linux_build/extractor/romdig
romdig_exe=$windows_build/extractor/romdig.exe
for program in "$romgen" "$romdig" "$romdig_exe"; do
    [ -x "$program" ] || { echo "missing: $program (build it first)" >&2; exit 2; }
done
export WINEPREFIX=${WINEPREFIX:-$windows_build/wineprefix}

scratch=$(mktemp -d "${TMPDIR:-/tmp}/romdig-wine-bench-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"

# The extract benchmark's image: the default set of seed 11, sized for 64 MB.
"$romgen" game.z64 --seed 11 --size-mb 64 >/dev/null

now() { date +%s%N; }
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
fastest() { sort -n | head -1; }
ms() { awk -v ns="$1" 'BEGIN { printf "%.0f ms", ns / 1e6 }'; }

# One timed extraction into an empty folder; standard output goes nowhere.
extract() {
    rm -rf out && mkdir out
    local start end
    start=$(now)
    "$@" --batch -q -o out game.z64 >/dev/null
    end=$(now)
    echo $((end - start))
}

# Wine's prefix and server are made ready first; their start is not the program's time.
"$wine_run" "$romdig_exe" --version >/dev/null
# A romdig.exe left waiting for a file name keeps the Wine server up between the runs
# (a server that ends just as the next program starts fails that program). Closing
# the FIFO at the end gives it its end of input, and it ends by itself.
mkfifo hold
"$wine_run" "$romdig_exe" <hold >/dev/null 2>&1 &
keeper=$!
exec 3>hold
trap 'exec 3>&-; wait "$keeper" || true; rm -rf "$scratch"' EXIT

linux_times=() wine_times=() startup_times=()
for ((i = 0; i < repetitions; ++i)); do
    linux_times+=("$(extract "$romdig")")
    wine_times+=("$(extract "$wine_run" "$romdig_exe")")
    start=$(now)
    "$wine_run" "$romdig_exe" --version >/dev/null
    startup_times+=($(($(now) - start)))
done
files=$(find out -type f | wc -l)

linux=$(printf '%s\n' "${linux_times[@]}" | median)
wine=$(printf '%s\n' "${wine_times[@]}" | median)
startup=$(printf '%s\n' "${startup_times[@]}" | median)
# On a busy machine Wine's many server round trips vary most: the fastest runs too.
linux_fast=$(printf '%s\n' "${linux_times[@]}" | fastest)
wine_fast=$(printf '%s\n' "${wine_times[@]}" | fastest)
startup_fast=$(printf '%s\n' "${startup_times[@]}" | fastest)
echo "64 MB sample image, $files files, romdig --batch -q, $repetitions runs each: median (fastest)"
echo "  Linux romdig:                $(ms "$linux") ($(ms "$linux_fast"))"
echo "  romdig.exe under Wine:       $(ms "$wine") ($(ms "$wine_fast"))"
echo "  a program's start under Wine: $(ms "$startup") ($(ms "$startup_fast"))"
awk -v w="$wine" -v l="$linux" -v wf="$wine_fast" -v lf="$linux_fast" \
    'BEGIN { printf "  Wine / Linux:                %.1fx (%.1fx)\n", w / l, wf / lf }'
