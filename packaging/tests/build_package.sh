#!/usr/bin/env bash
# Builds the two Debian packages as a user would, with cpack run from another
# folder, which it must leave as it was; then copies them into OUT_DIR.
# Usage: build_package.sh BUILD_DIR OUT_DIR VERSION
set -euo pipefail
build=$1 out=$2 version=$3
rm -rf "$out"
mkdir -p "$out/cwd"
arch=$(dpkg --print-architecture)
rm -f "$build"/{romdig,orderflip}_*.deb
(cd "$out/cwd" && cpack --config "$build/CPackConfig.cmake" -G DEB) >"$out/cpack.log" 2>&1 ||
    { cat "$out/cpack.log"; exit 1; }
left=$(ls -A "$out/cwd")
[ -z "$left" ] || { echo "cpack left files where it was run: $left"; exit 1; }
for package in romdig orderflip; do
    deb="$build/${package}_${version}_${arch}.deb"
    [ -f "$deb" ] || { echo "no $deb:"; ls "$build"; exit 1; }
    cp "$deb" "$out/"
done
