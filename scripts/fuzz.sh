#!/usr/bin/env bash
# Runs every libFuzzer target for a bounded time each (default 30 s) on a scratch
# copy of its seed corpus, so the committed corpus stays small. Prints the
# executions reached and the result per target; exits non-zero on any crash.
# Without clang there is nothing to run: it says so and exits 0.
set -euo pipefail

seconds=${1:-30}
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$root/build-fuzz

if ! command -v clang >/dev/null 2>&1 || ! command -v clang++ >/dev/null 2>&1; then
    echo "fuzz: clang/clang++ not found, no fuzz targets run"
    exit 0
fi

mkdir -p "$build"
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DROMTOOLS_FUZZ=ON >"$build/configure.log" 2>&1 ||
    { cat "$build/configure.log"; exit 1; }
mapfile -t targets < <(grep -v '^$' "$build/fuzz/targets.txt")
cmake --build "$build" -j2 --target "${targets[@]/#/fuzz_}"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
status=0
for name in "${targets[@]}"; do
    corpus=$scratch/$name
    artifacts=$build/fuzz-artifacts/$name
    log=$build/fuzz-$name.log
    mkdir -p "$corpus" "$artifacts"
    cp -R "$root/fuzz/corpus/$name/." "$corpus/"
    if "$build/fuzz/fuzz_$name" "$corpus" -max_total_time="$seconds" -timeout=20 -print_final_stats=1 \
        -artifact_prefix="$artifacts/" >"$log" 2>&1; then
        result=clean
    else
        result="CRASH: see $log and $artifacts/"
        tail -n 40 "$log"
        status=1
    fi
    executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
    printf '%-16s %12s executions in %ss  %s\n' "$name" "${executions:-?}" "$seconds" "$result"
done
exit "$status"
