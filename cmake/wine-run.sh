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
export WINEDEBUG=${WINEDEBUG:--all}
# No Mono or Gecko download prompts, and no desktop menu entries, in a fresh prefix.
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml,winemenubuilder.exe=}
exec wine "$program" "$@"
