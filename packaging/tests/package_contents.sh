#!/usr/bin/env bash
# The package holds every installed file under /usr, declares what a Debian
# maintainer expects, and its programs run once unpacked.
# Usage: package_contents.sh DEB FILE_LIST VERSION
set -euo pipefail
. "$(dirname "$0")/check_tree.sh"
deb=$1 list=$2 version=$3
failed=0

listing=$(dpkg-deb -c "$deb" | awk '{print $NF}')
while read -r file; do
    [ -z "$file" ] && continue
    grep -qxF "./usr/$file" <<<"$listing" || { echo "not in the package: /usr/$file"; failed=1; }
done <"$list"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = romtools ] || { echo "Package: $(field Package)"; failed=1; }
[ "$(field Version)" = "$version" ] || { echo "Version: $(field Version)"; failed=1; }
[ "$(field Section)" = utils ] || { echo "Section: $(field Section)"; failed=1; }
[[ "$(field Maintainer)" =~ ^[^\<]+\ \<[^\>]+@[^\>]+\>$ ]] || { echo "Maintainer: $(field Maintainer)"; failed=1; }
# Found by dpkg-shlibdeps: the C library for both, Qt for the window.
for library in libc6 libqt6widgets6; do
    [[ "$(field Depends)" == *"$library"* ]] || { echo "Depends lacks $library: $(field Depends)"; failed=1; }
done
description=$(field Description)
[ "$(wc -l <<<"$description")" -gt 3 ] || { echo "no long description: $description"; failed=1; }

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg-deb -x "$deb" "$root"
check_tree "$root/usr" "$list" "$version" || failed=1
exit "$failed"
