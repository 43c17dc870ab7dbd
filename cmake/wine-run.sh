#!/usr/bin/env bash
# Runs a Windows program under Wine for CMake and CTest. The Wine prefix lives in
# the build folder that holds the program (or WINEPREFIX when set), so builds
# never share or touch the user's own prefix.
set -euo pipefail
program=$1
shift
if [ -z "${WINEPREFIX:-}" ]; then
    dir=$(cd "$(dirname "$program")" && pwd)
    while [ "$dir" != / ] && [ ! -f "$dir/CMakeCache.txt" ]; do dir=$(dirname "$dir"); done
    [ "$dir" = / ] && dir=$(cd "$(dirname "$program")" && pwd)
    export WINEPREFIX=$dir/wineprefix
fi
# Without the 32-bit Wine (wine32:i386) a 32-bit program does not run at all, yet
# wine64 ends with status 0 and no word under WINEDEBUG=-all: say so and fail instead.
pe=$(od -An -tu4 -j60 -N4 "$program" | tr -d ' ')
if [ "$(od -An -tx1 -j$((pe + 4)) -N2 "$program" | tr -d ' ')" = 4c01 ] && [ ! -x /usr/lib/wine/wine ]; then
    echo "wine-run.sh: $program is a 32-bit program and the 32-bit Wine (wine32:i386) is not installed" >&2
    exit 1
fi
export WINEDEBUG=${WINEDEBUG:--all}
# No Mono or Gecko download prompts, and no desktop menu entries, in a fresh prefix.
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml,winemenubuilder.exe=}
exec wine "$program" "$@"
