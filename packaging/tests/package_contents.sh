#!/usr/bin/env bash
# Each package holds its own files under /usr and none of the other's, declares
# what a Debian maintainer expects, and its programs run once unpacked. romdig
# must not need Qt; orderflip recommends Qt's translations.
# Usage: package_contents.sh DEB_DIR FILE_LIST VERSION
set -euo pipefail
. "$(dirname "$0")/check_tree.sh"
dir=$1 list=$2 version=$3
arch=$(dpkg --print-architecture)
failed=0
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT

for package in romdig orderflip; do
    deb="$dir/${package}_${version}_${arch}.deb"
    listing=$(dpkg-deb -c "$deb" | awk '{print $NF}')
    while read -r owner file; do
        [ -z "$file" ] && continue
        found=0
        grep -qxF "./usr/$file" <<<"$listing" && found=1
        if [ "$owner" = "$package" ] && [ "$found" -eq 0 ]; then
            echo "$package: not in the package: /usr/$file"; failed=1
        elif [ "$owner" != "$package" ] && [ "$found" -eq 1 ]; then
            echo "$package: holds $owner's /usr/$file"; failed=1
        fi
    done <"$list"

    field() { dpkg-deb -f "$deb" "$1"; }
    [ "$(field Package)" = "$package" ] || { echo "Package: $(field Package)"; failed=1; }
    [ "$(field Version)" = "$version" ] || { echo "$package Version: $(field Version)"; failed=1; }
    [ "$(field Section)" = utils ] || { echo "$package Section: $(field Section)"; failed=1; }
    [[ "$(field Maintainer)" =~ ^[^\<]+\ \<[^\>]+@[^\>]+\>$ ]] || { echo "Maintainer: $(field Maintainer)"; failed=1; }
    description=$(field Description)
    [ "$(wc -l <<<"$description")" -gt 3 ] || { echo "$package: no long description: $description"; failed=1; }
    # Found by dpkg-shlibdeps.
    depends=$(field Depends)
    [[ "$depends" == *libc6* ]] || { echo "$package Depends lacks libc6: $depends"; failed=1; }
    case $package in
    romdig)
        [[ "$depends" != *qt* ]] || { echo "romdig depends on Qt: $depends"; failed=1; }
        [[ "$depends" == *libssl3* && "$depends" == *zlib1g* ]] ||
            { echo "romdig Depends lacks libssl3 or zlib1g: $depends"; failed=1; } ;;
    orderflip)
        [[ "$depends" == *libqt6widgets6* ]] || { echo "orderflip Depends lacks Qt: $depends"; failed=1; }
        [ "$(field Recommends)" = qt6-translations-l10n ] ||
            { echo "orderflip Recommends: $(field Recommends)"; failed=1; } ;;
    esac
    dpkg-deb -x "$deb" "$root"
done

check_tree "$root/usr" "$list" "$version" || failed=1
exit "$failed"
