#!/usr/bin/env bash
# The Windows ZIP, made with cpack run from another folder (which it must leave
# as it was), holds the two programs with their version information and, for
# Windows users, plain-text pages with CR LF line ends: a README about the
# programs (no build set-up), the licence and the third-party notices.
# Usage: windows_zip.sh BUILD_DIR PACKAGE_NAME VERSION
set -euo pipefail
build=$1 name=$2 version=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/cwd" "$work/unpacked"
rm -f "$build/$name.zip"
(cd "$work/cwd" && cpack --config "$build/CPackConfig.cmake" -G ZIP) >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log"; exit 1; }
left=$(ls -A "$work/cwd")
[ -z "$left" ] || { echo "cpack left files where it was run: $left"; exit 1; }
(cd "$work/unpacked" && cmake -E tar xf "$build/$name.zip")
dir="$work/unpacked/$name"
failed=0

contents=$(cd "$dir" && ls -A | sort | tr '\n' ' ')
expected="LICENSE.txt README.txt THIRD-PARTY-NOTICES.txt byte-orders.txt orderflip.exe romdig.exe "
[ "$contents" = "$expected" ] || { echo "the ZIP holds: $contents"; echo "expected:      $expected"; failed=1; }

for text in README.txt LICENSE.txt THIRD-PARTY-NOTICES.txt byte-orders.txt; do
    [ -f "$dir/$text" ] || continue
    bare=$(grep -c $'[^\r]$\|^$' "$dir/$text" || true)
    [ "$bare" -eq 0 ] || { echo "$text: $bare lines without CR LF"; failed=1; }
done

# What to say, and what a Windows user has no use for.
readme=$(tr -d '\r' <"$dir/README.txt")
for needed in romdig.exe orderflip.exe "drop" "cmd.exe" "start /wait" "for %f in" "$version"; do
    grep -qF -- "$needed" <<<"$readme" || { echo "README.txt does not mention '$needed'"; failed=1; }
done
for unwanted in '```' '](' 'apt-get' 'deps.sh' 'cmake' 'Debian' '.md'; do
    ! grep -qF -- "$unwanted" <<<"$readme" || { echo "README.txt has '$unwanted'"; failed=1; }
done
grep -q 'MIT License' "$dir/LICENSE.txt" || { echo "LICENSE.txt is not the MIT licence"; failed=1; }
for component in CLI11 nlohmann/json zlib winpthreads "MinGW-w64 runtime" "GCC Runtime Library Exception" \
                 BSD-3-Clause "Licence: MIT" "Licence: Zlib"; do
    grep -qF -- "$component" "$dir/THIRD-PARTY-NOTICES.txt" ||
        { echo "THIRD-PARTY-NOTICES.txt does not name $component"; failed=1; }
done

# Explorer's Properties > Details shows the version information.
for program in romdig orderflip; do
    info=$(strings -el "$dir/$program.exe")
    for field in FileVersion ProductVersion "$program.exe" "$version"; do
        grep -qxF -- "$field" <<<"$info" || { echo "$program.exe: no '$field' in its version information"; failed=1; }
    done
done
exit "$failed"
