#!/usr/bin/env bash
# Builds romdig and the sample ROM builder, makes a sample image in ./demo and
# extracts it there. Run it again to see a second run skip what is already there.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

bash scripts/deps.sh demo
cmake -S . -B build-demo -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DROMTOOLS_TESTS=OFF -DROMTOOLS_GUI=OFF -DROMTOOLS_BENCH=OFF -DROMTOOLS_PACKAGING=OFF >/dev/null
cmake --build build-demo --target romdig romgen

mkdir -p demo
cd demo
if [ ! -f sample.z64 ]; then
  ../build-demo/tools/romgen sample.z64
fi

echo "== romdig sample.z64 (the whole console output is in demo/romdig.log)"
status=0
LC_ALL=C ../build-demo/extractor/romdig sample.z64 </dev/null >romdig.log || status=$?
# The progress bars redraw in place; leave them out of this summary.
LC_ALL=C tr -d '\010\261\333' <romdig.log >romdig.txt
head -n 16 romdig.txt
echo "..."
tail -n 7 romdig.txt
rm romdig.txt
echo "== exit status $status"

echo "== what the run left in demo/"
printf '%6s files in all\n' "$(ls | wc -l)"
printf '%6s decoded blocks ("name offset")\n' "$(ls | grep -c ' [0-9a-f]*$' || true)"
ls | grep -v ' ' | sed -n 's/.*\.\([a-z0-9]*\)$/\1/p' | sort | uniq -c | sort -rn
ls -l sample.z64 sample.db
