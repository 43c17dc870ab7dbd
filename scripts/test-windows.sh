#!/usr/bin/env bash
# The Windows builds: cross-compiles both programs and their tests with MinGW-w64,
# runs the 64-bit tests under Wine, and makes the two release ZIPs. 32-bit Wine is
# not installed (it needs Debian's i386 architecture), so the 32-bit build is
# built and packed but not run. Without the toolchain it says so and exits 0.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

for tool in x86_64-w64-mingw32-g++-posix i686-w64-mingw32-g++-posix wine; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "windows: $tool not found, Windows builds skipped (bash scripts/deps.sh windows installs the toolchain)"
        exit 0
    fi
done
jobs="$(nproc)"

cmake --preset windows-x64 >/dev/null
cmake --build --preset windows-x64 -j "$jobs"
# One Wine session for the whole test run: a server that shuts down between two tests
# resets the connection of a test starting at that moment ("wine client error"). A
# background program with no standard streams keeps the server up. Wine's services and
# the desktop process are started once, before any test, by a program that also has
# no standard streams: whichever process starts them lends them its streams, and a
# test's captured output would then stay open until the end of the session, so CTest
# would wait on it until its timeout. The prefix is made first, by one process, so
# that tests never race to make it.
export WINEPREFIX="$root/build-windows-x64/wineprefix" WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml,winemenubuilder.exe="
if [ ! -f "$WINEPREFIX/system.reg" ]; then
    wine wineboot -i </dev/null >/dev/null 2>&1
    wineserver -w
fi
wine ping -n 86400 127.0.0.1 </dev/null >/dev/null 2>&1 &
trap 'wineserver -k 2>/dev/null || true' EXIT
wine rundll32 user32.dll,GetDesktopWindow </dev/null >/dev/null 2>&1
ctest --preset windows-x64 -j "$jobs"
(cd build-windows-x64 && cpack -G ZIP >/dev/null && ls -1 romtools-*-win64.zip)

cmake --preset windows-x86 -DROMTOOLS_TESTS=OFF >/dev/null
cmake --build --preset windows-x86 -j "$jobs"
(cd build-windows-x86 && cpack -G ZIP >/dev/null && ls -1 romtools-*-win32.zip)
