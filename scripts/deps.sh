#!/usr/bin/env bash
# Installs the Debian packages a job needs, only when some are missing.
# Usage: scripts/deps.sh demo|all|windows
set -euo pipefail

case "${1:-all}" in
  demo) packages=(g++ cmake ninja-build libcli11-dev zlib1g-dev libssl-dev nlohmann-json3-dev) ;;
  all)  packages=(g++ cmake ninja-build libgtest-dev libgmock-dev libbenchmark-dev libcli11-dev qt6-base-dev
                  qt6-translations-l10n fonts-dejavu-core clang libclang-rt-14-dev zlib1g-dev libssl-dev nlohmann-json3-dev
                  scdoc lintian desktop-file-utils dpkg-dev man-db file) ;;
  # The Windows cross build: MinGW-w64 (64 and 32 bit), its zlib, the header-only
  # libraries and GoogleTest's sources, Wine to run the tests, and Xvfb with
  # xdotool and ImageMagick's import for the window's smoke test and screenshot.
  windows) packages=(cmake ninja-build g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix libz-mingw-w64-dev
                     libcli11-dev nlohmann-json3-dev googletest wine wine64 xvfb xauth xdotool imagemagick) ;;
  *) echo "usage: $0 demo|all|windows" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
