#!/usr/bin/env bash
# Builds everything and runs every test: the normal build, the ASan+UBSan build,
# each fuzz target for a short while, and the Windows builds under Wine.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

bash scripts/deps.sh all
bash scripts/deps.sh windows
jobs="$(nproc)"

cmake -S . -B build -G Ninja >/dev/null
cmake --build build -j "$jobs"
ctest --test-dir build -j "$jobs" --output-on-failure

cmake -S . -B build-asan -G Ninja -DROMTOOLS_SANITIZE=ON -DROMTOOLS_BENCH=OFF >/dev/null
cmake --build build-asan -j "$jobs"
ctest --test-dir build-asan -j "$jobs" --output-on-failure

bash scripts/fuzz.sh "${FUZZ_SECONDS:-30}"

bash scripts/test-windows.sh
