#!/usr/bin/env bash
# Each package's copyright file is in Debian's machine-readable format and gives
# every component the programs compile in or link a Files paragraph of its own,
# with its licence.
# Usage: copyright.sh DEB...
set -euo pipefail
components=(
    "the romtools authors|Expat"
    "CLI11|BSD-3-clause"
    "nlohmann/json|Expat"
    "zlib|Zlib"
    "OpenSSL|Apache-2.0"
    "Qt 6|LGPL-3 or GPL-2"
)
failed=0
for deb in "$@"; do
    package=$(dpkg-deb -f "$deb" Package)
    text=$(dpkg-deb --fsys-tarfile "$deb" | tar -xOf - "./usr/share/doc/$package/copyright")
    [ "$(head -n 1 <<<"$text")" = "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ] ||
        { echo "$package: copyright is not machine-readable"; failed=1; }
    for entry in "${components[@]}"; do
        name=${entry%%|*} licence=${entry#*|}
        if ! awk -v RS= -v name="$name" -v licence="License: $licence" '
                index($0, "Files:") == 1 && index($0, name) {
                    n = split($0, lines, "\n")
                    for (i = 1; i <= n; i++) if (lines[i] == licence) found = 1
                }
                END { exit !found }' <<<"$text"; then
            echo "$package: no Files paragraph names $name under $licence"
            failed=1
        fi
    done
done
exit "$failed"
